// What the form browser asks of the driver-callback module: whether a driver callback that the
// engine runs is in progress, and which package list and variable it concerns. Declarations only:
// the callback module defines them.
#pragma once

#ifndef VORN_NEIGHBOUR
#define VORN_NEIGHBOUR __attribute__((weak))
#endif

#include "setup_data.h"

// TRUE while the in-callback flag or the nesting flag is set.
VORN_NEIGHBOUR BOOLEAN IsDriverCallbackInProgress();
// The top of the callback context stack; FALSE when it is empty.
VORN_NEIGHBOUR BOOLEAN GetCallbackContext(EFI_HII_HANDLE *HiiHandle, UINT32 *VarIndex);
