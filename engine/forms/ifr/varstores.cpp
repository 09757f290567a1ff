// Variable stores, the varstore map of the formset being parsed, and GUID-info records.
#include "engine/forms/ifr/varstores.h"

#include <cstring>

#include "engine/core/base/pool.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/forms/ifr/ifr_accessors.h"
#include "engine/forms/ifr/ifr_walk.h"
#include "engine/forms/ifr/setup_data_builder.h"

namespace {

// Field offsets of the three store opcodes.
constexpr UINTN kVarStoreGuidOffset = 2;
constexpr UINTN kVarStoreIdOffset = 18;
constexpr UINTN kVarStoreSizeOffset = 20;
constexpr UINTN kVarStoreNameOffset = 22;
constexpr UINTN kNameValueIdOffset = 2;
constexpr UINTN kNameValueGuidOffset = 4;
constexpr UINTN kEfiVarStoreIdOffset = 2;
constexpr UINTN kEfiVarStoreGuidOffset = 4;
constexpr UINTN kEfiVarStoreAttributesOffset = 20;
constexpr UINTN kEfiVarStoreSizeOffset = 24;
constexpr UINTN kEfiVarStoreNameOffset = 26;

struct VarStoreMapEntry {
  UINT32 VarStoreId;
  UINT32 VarIndex;
  EFI_HII_HANDLE HiiHandle;
};

GrowBuffer gVarStoreMap(16 * sizeof(VarStoreMapEntry));

// What a store opcode describes.
struct StoreDescription {
  EFI_GUID Guid;
  UINT16 VarStoreId;
  UINT16 Size;
  UINT32 Attributes;
  UINT32 Flags;
  CHAR16 Name[kVariableNameChars];
};

bool DescribeStore(const UINT8 *op, StoreDescription *store) {
  *store = {};
  const UINT8 length = IfrLength(op);
  switch (IfrOpCode(op)) {
    case EFI_IFR_VARSTORE_OP:
      if (!IfrField(op, kVarStoreGuidOffset, &store->Guid) || !IfrField(op, kVarStoreIdOffset, &store->VarStoreId) ||
          !IfrField(op, kVarStoreSizeOffset, &store->Size)) {
        return false;
      }
      CopyAsciiVariableName(store->Name, op + kVarStoreNameOffset,
                            length > kVarStoreNameOffset ? length - kVarStoreNameOffset : 0);
      return true;
    case EFI_IFR_VARSTORE_NAME_VALUE_OP:
      store->Flags = kVariableFlagNameValue;
      return IfrField(op, kNameValueIdOffset, &store->VarStoreId) && IfrField(op, kNameValueGuidOffset, &store->Guid);
    case EFI_IFR_VARSTORE_EFI_OP:
      store->Flags = kVariableFlagEfiStore;
      if (!IfrField(op, kEfiVarStoreIdOffset, &store->VarStoreId) ||
          !IfrField(op, kEfiVarStoreGuidOffset, &store->Guid) ||
          !IfrField(op, kEfiVarStoreAttributesOffset, &store->Attributes) ||
          !IfrField(op, kEfiVarStoreSizeOffset, &store->Size)) {
        return false;
      }
      CopyAsciiVariableName(store->Name, op + kEfiVarStoreNameOffset,
                            length > kEfiVarStoreNameOffset ? length - kEfiVarStoreNameOffset : 0);
      return true;
    default:
      return false;
  }
}

bool SameName(const CHAR16 *a, const CHAR16 *b) {
  return StrnCmp(a, b, kVariableNameChars) == 0;
}

// Whether an existing record is the store the opcode describes.
bool StoreMatches(UINT32 index, const VARIABLE_INFO &record, const StoreDescription &store, EFI_HII_HANDLE hiiHandle) {
  if (!GuidBytesEqual(&record.VendorGuid, &store.Guid)) return false;
  if ((store.Flags & kVariableFlagNameValue) != 0) return true;
  if (!SameName(record.Name, store.Name)) return false;
  return record.HiiHandle == hiiHandle || index == kVarSetup || IsPlainVariableStore(index, record) ||
         (record.HiiHandle == nullptr && record.Size == store.Size);
}

void CopyName(CHAR16 *name, const CHAR16 *text) {
  std::memset(name, 0, kVariableNameChars * sizeof(CHAR16));
  if (text != nullptr) StrnCpy(name, text, kVariableNameChars - 1);
}

const VarStoreMapEntry *MapEntries() {
  return reinterpret_cast<const VarStoreMapEntry *>(gVarStoreMap.Data());
}

UINTN MapCount() {
  return gVarStoreMap.Size() / sizeof(VarStoreMapEntry);
}

// For a name/value store the question's VarStoreInfo names the value: each name is a variable of
// its own, sized by the question.
UINT32 BindNameValueQuestion(UINT32 storeIndex, EFI_HII_HANDLE hiiHandle, const UINT8 *questionOpcode) {
  const UINT16 nameToken = IfrU16(questionOpcode, kIfrVarStoreInfoOffset);
  const UINT16 width = GetIfrStorageWidth(questionOpcode);
  CHAR16 *text = HiiGetString(hiiHandle, nameToken, nullptr);
  if (text == nullptr) return storeIndex;
  CHAR16 name[kVariableNameChars];
  CopyName(name, text);
  FreePoolAndNull(&text);

  VARIABLE_INFO *store = BuildVariable(storeIndex);
  if (store->Name[0] == 0) {
    CopyName(store->Name, name);
    store->Size = width;
    store->NameToken = nameToken;
    return storeIndex;
  }
  // A value already bound (the store itself or an earlier copy) is shared, so one value has one
  // cache entry and one write.
  for (UINT32 index = 0; index < BuildVariableCount(); ++index) {
    const VARIABLE_INFO *record = BuildVariable(index);
    if ((record->Flags & kVariableFlagNameValue) != 0 && record->HiiHandle == hiiHandle &&
        GuidBytesEqual(&record->VendorGuid, &store->VendorGuid) && SameName(record->Name, name)) {
      return index;
    }
  }
  VARIABLE_INFO copy = *store;
  CopyName(copy.Name, name);
  copy.Size = width;
  copy.NameToken = nameToken;
  UINT32 index = storeIndex;
  if (EFI_ERROR(AppendVariable(&copy, &index))) return storeIndex;
  return index;
}

}  // namespace

void CopyAsciiVariableName(CHAR16 *name, const UINT8 *ascii, UINTN available) {
  std::memset(name, 0, kVariableNameChars * sizeof(CHAR16));
  for (UINTN i = 0; i < available && i + 1 < kVariableNameChars && ascii[i] != 0; ++i) name[i] = ascii[i];
}

EFI_STATUS MapVarStore(UINT16 varStoreId, UINT32 varIndex, EFI_HII_HANDLE hiiHandle) {
  const VarStoreMapEntry entry = {varStoreId, varIndex, hiiHandle};
  return gVarStoreMap.Append(&entry, sizeof(entry)) ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}

EFI_STATUS ParseVarStore(const UINT8 *varStoreOpcode, EFI_HII_HANDLE hiiHandle) {
  if (varStoreOpcode == nullptr) return EFI_INVALID_PARAMETER;
  StoreDescription store;
  // A store opcode too short for its GUID, id and size describes nothing.
  if (!DescribeStore(varStoreOpcode, &store)) return EFI_SUCCESS;

  for (UINT32 index = 0; index < BuildVariableCount(); ++index) {
    VARIABLE_INFO *record = BuildVariable(index);
    if (!StoreMatches(index, *record, store, hiiHandle)) continue;
    record->HiiHandle = hiiHandle;
    record->Flags = store.Flags;
    record->VarStoreId = store.VarStoreId;
    if ((store.Flags & kVariableFlagNameValue) != 0) {
      CopyName(record->Name, nullptr);
    } else {
      record->Size = store.Size;
    }
    return MapVarStore(store.VarStoreId, index, hiiHandle);
  }

  VARIABLE_INFO record = {};
  record.VendorGuid = store.Guid;
  CopyName(record.Name, store.Name);
  record.Attributes = store.Attributes;
  record.VarStoreId = store.VarStoreId;
  record.Flags = store.Flags;
  record.HiiHandle = hiiHandle;
  record.Size = store.Size;
  UINT32 index = 0;
  const EFI_STATUS status = AppendVariable(&record, &index);
  if (EFI_ERROR(status)) return status;
  return MapVarStore(store.VarStoreId, index, hiiHandle);
}

UINT32 GetQuestionVariable(UINT16 varStoreId, EFI_HII_HANDLE hiiHandle, const UINT8 *questionOpcode) {
  for (UINTN at = 0; at < MapCount(); ++at) {
    const VarStoreMapEntry &entry = MapEntries()[at];
    if (entry.VarStoreId != varStoreId || entry.HiiHandle != hiiHandle) continue;
    const VARIABLE_INFO *record = BuildVariable(entry.VarIndex);
    if (record != nullptr && (record->Flags & kVariableFlagNameValue) != 0 && questionOpcode != nullptr) {
      return BindNameValueQuestion(entry.VarIndex, hiiHandle, questionOpcode);
    }
    return entry.VarIndex;
  }
  return 0;
}

void FreeVarStoreMap() {
  gVarStoreMap.Free();
}

BOOLEAN FindSetupVariable(const EFI_GUID *formSetGuid, UINT32 *index) {
  if (formSetGuid == nullptr) return FALSE;
  for (UINT32 at = 0; at < BuildVariableCount(); ++at) {
    const VARIABLE_INFO *record = BuildVariable(at);
    if (GuidBytesEqual(&record->VendorGuid, formSetGuid) &&
        (StrCmp(record->Name, u"Setup") == 0 || StrCmp(record->Name, u"setup") == 0)) {
      if (index != nullptr) *index = at;
      return TRUE;
    }
  }
  return FALSE;
}

UINT32 FindOrAddGuidInfo(const EFI_GUID *formSetGuid, UINT16 classId, UINT16 subClass) {
  for (UINT32 at = 0; at < BuildGuidInfoCount(); ++at) {
    const GUID_INFO *record = BuildGuidInfo(at);
    if (GuidBytesEqual(&record->FormSetGuid, formSetGuid) && record->Class == classId && record->SubClass == subClass)
      return at;
  }
  const GUID_INFO record = {*formSetGuid, classId, subClass};
  UINT32 index = 0;
  if (EFI_ERROR(AppendGuidInfo(&record, &index))) return kNoGuidInfo;
  return index;
}
