// The frame's change callbacks as the control registry sees them. The registry is part of every
// build; the frames (frame.h) only of one that holds the text-mode setup, so the registry refers
// to them weakly: a build without frames installs no callback.
#pragma once

#include "uefi/base.h"

#define VORN_NEIGHBOUR __attribute__((weak))

VORN_NEIGHBOUR void FrameSwitchTabCallback(VOID *Container, VOID *Object, VOID *Cookie);
VORN_NEIGHBOUR void FrameGoToPageCallback(VOID *Container, VOID *Object, VOID *Cookie);
VORN_NEIGHBOUR void FrameValueChangedCallback(VOID *Container, VOID *Object, VOID *Cookie);
VORN_NEIGHBOUR void FramePasswordChangedCallback(VOID *Container, VOID *Object, VOID *Cookie);
