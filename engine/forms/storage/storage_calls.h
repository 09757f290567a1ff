// What the form browser calls of question storage and configuration routing. Declarations only:
// the storage module defines them.
#pragma once

#ifndef VORN_NEIGHBOUR
#define VORN_NEIGHBOUR __attribute__((weak))
#endif

#include "setup_data.h"

// A new pool buffer with the variable's stored bytes, or null with *Size 0.
VORN_NEIGHBOUR VOID *GetVariableFromStorage(UINT32 VarIndex, UINTN *Size);
// Writes a whole routed store of Size bytes through HII configuration routing.
VORN_NEIGHBOUR EFI_STATUS RouteVariableConfig(VARIABLE_INFO *Record, VOID *Value, UINTN Size);
// The "GUID=...&NAME=...&PATH=..." header of a store in a new pool string; *Length its characters.
VORN_NEIGHBOUR EFI_STATUS GetConfigHeader(VARIABLE_INFO *Record, CHAR16 **Header, UINTN *Length);
