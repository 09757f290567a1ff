// The frame's change callbacks that the control-type registry installs, declared here until the
// frame module's own header takes over (then this file goes). Weak: a build without frames
// installs no callback.
#pragma once

#include "uefi/base.h"

#define VORN_NEIGHBOUR __attribute__((weak))

VORN_NEIGHBOUR void FrameSwitchTabCallback(VOID *Container, VOID *Object, VOID *Cookie);
VORN_NEIGHBOUR void FrameGoToPageCallback(VOID *Container, VOID *Object, VOID *Cookie);
VORN_NEIGHBOUR void FrameValueChangedCallback(VOID *Container, VOID *Object, VOID *Cookie);
VORN_NEIGHBOUR void FramePasswordChangedCallback(VOID *Container, VOID *Object, VOID *Cookie);
