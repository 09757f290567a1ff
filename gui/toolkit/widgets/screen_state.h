// Whether the screen is at rest: cleared while a drop-down's list is open or a page container
// slides, so the front-end's periodic refresh waits until nothing moves.
#pragma once

#include "uefi/base.h"

extern BOOLEAN gScreenSettled;
