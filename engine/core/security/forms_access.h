// What the security modules and the board's hooks use of the forms layer: its variable list and working cache.
// Weak, so that these modules link without the forms layer; every caller says what it does when one is missing.
#pragma once

#include "engine/forms/cache/cache_calls.h"
#include "setup_data.h"
#include "uefi/base.h"

#define VORN_FORMS_CALL __attribute__((weak))

VORN_FORMS_CALL UINT32 GetVariableCount();
VORN_FORMS_CALL VARIABLE_INFO *GetVariableInfo(UINT32 varIndex);
VORN_FORMS_CALL VOID *GetVariableFromStorage(UINT32 varIndex, UINTN *size);
VORN_FORMS_CALL VARIABLE_CACHE_ENTRY *VariableCacheEntry(VARIABLE_CACHE_ENTRY *Cache, UINT32 VarIndex);
VORN_FORMS_CALL EFI_STATUS SetCachedValueQuiet(UINT32 VarIndex, UINT32 Offset, UINTN Width, VOID *Buffer);
VORN_FORMS_CALL UINT16 GetIfrStorageOffset(const UINT8 *QuestionOpcode, const CONTROL_INFO *Control);
VORN_FORMS_CALL UINT32 GetPageCount();
VORN_FORMS_CALL EFI_STATUS GetPageInfo(UINT32 pageIndex, PAGE_INFO **page);

// The engine variable with this GUID and name (case-sensitive), or false.
bool FindEngineVariableIndex(const EFI_GUID &Guid, const CHAR16 *Name, UINT32 *Index);
// The working cache's bytes of that variable, for the caller to change in place; false when it has none.
bool FindWorkingVariable(const CHAR16 *Name, const EFI_GUID &Guid, UINT8 **Data, UINTN *Size);
