// Variable stores of the formset being parsed: each VARSTORE, VARSTORE_NAME_VALUE and VARSTORE_EFI
// bound to a VARIABLE_INFO of the build (shared with other formsets where the stores are the
// same), each question bound to the variable that stores it, and the GUID-info records.
#pragma once

#include "setup_data.h"

// Binds a variable-store opcode of the formset with that handle.
EFI_STATUS ParseVarStore(const UINT8 *varStoreOpcode, EFI_HII_HANDLE hiiHandle);
// Adds the map entry of a store by hand (VarStoreId 0: the formset's default store).
EFI_STATUS MapVarStore(UINT16 varStoreId, UINT32 varIndex, EFI_HII_HANDLE hiiHandle);
// The variable index of a question's store; 0 when the formset declared no such store.
UINT32 GetQuestionVariable(UINT16 varStoreId, EFI_HII_HANDLE hiiHandle, const UINT8 *questionOpcode);
// Drops the map once a formset has been parsed.
void FreeVarStoreMap();
// TRUE when a variable of that GUID is named "Setup" or "setup"; *index receives it.
BOOLEAN FindSetupVariable(const EFI_GUID *formSetGuid, UINT32 *index);
// The index of the GUID-info record {GUID, class, subclass}, appended when new; 0xFFFFFFFF when
// the pool is exhausted.
UINT32 FindOrAddGuidInfo(const EFI_GUID *formSetGuid, UINT16 classId, UINT16 subClass);
inline constexpr UINT32 kNoGuidInfo = 0xFFFFFFFF;

// Copies an ASCII store name into a record's Name: at most 39 characters and the terminator.
void CopyAsciiVariableName(CHAR16 *name, const UINT8 *ascii, UINTN available);
