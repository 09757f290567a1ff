// Lookups in the forms layer's variable list and working cache.
#include "engine/core/security/forms_access.h"

namespace {

bool NamesEqual(const CHAR16 *a, const CHAR16 *b) {
  for (UINTN i = 0; i < kVariableNameChars; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == 0) return true;
  }
  return false;
}

}  // namespace

bool FindEngineVariableIndex(const EFI_GUID &Guid, const CHAR16 *Name, UINT32 *Index) {
  auto count = &GetVariableCount;
  auto info = &GetVariableInfo;
  if (count == nullptr || info == nullptr || Name == nullptr) return false;
  const UINT32 variables = count();
  for (UINT32 i = 0; i < variables; ++i) {
    const VARIABLE_INFO *record = info(i);
    if (record == nullptr || !(record->VendorGuid == Guid) || !NamesEqual(record->Name, Name)) continue;
    *Index = i;
    return true;
  }
  return false;
}

bool FindWorkingVariable(const CHAR16 *Name, const EFI_GUID &Guid, UINT8 **Data, UINTN *Size) {
  *Data = nullptr;
  *Size = 0;
  auto entry = &VariableCacheEntry;
  auto cache = &gVariableCache;
  UINT32 index = 0;
  if (entry == nullptr || cache == nullptr || *cache == nullptr || !FindEngineVariableIndex(Guid, Name, &index)) {
    return false;
  }
  VARIABLE_CACHE_ENTRY *cached = entry(*cache, index);
  if (cached == nullptr || cached->Buffer == nullptr) return false;
  *Data = cached->Buffer;
  *Size = cached->Size;
  return true;
}
