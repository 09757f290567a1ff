// What the form browser calls of question storage and configuration routing. Declarations only:
// the storage module defines them.
#pragma once

#include "setup_data.h"

// A new pool buffer with the variable's stored bytes, or null with *Size 0.
VOID *GetVariableFromStorage(UINT32 VarIndex, UINTN *Size);
// Writes a whole routed store of Size bytes through HII configuration routing.
EFI_STATUS RouteVariableConfig(VARIABLE_INFO *Record, VOID *Value, UINTN Size);
// The "GUID=...&NAME=...&PATH=..." header of a store in a new pool string; *Length its characters.
EFI_STATUS GetConfigHeader(VARIABLE_INFO *Record, CHAR16 **Header, UINTN *Length);
