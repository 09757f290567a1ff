// What the form browser asks of the driver-callback module: whether a driver callback that the
// engine runs is in progress, and which package list and variable it concerns. Declarations only:
// the callback module defines them.
#pragma once

#include "setup_data.h"

// TRUE while the in-callback flag or the nesting flag is set.
BOOLEAN IsDriverCallbackInProgress();
// The top of the callback context stack; FALSE when it is empty.
BOOLEAN GetCallbackContext(EFI_HII_HANDLE *HiiHandle, UINT32 *VarIndex);
