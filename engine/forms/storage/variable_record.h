// Reading and writing the fields of a VARIABLE_INFO. Records lie packed in the variable list, so no field is
// reached through a pointer to it; and a name that fills all 40 characters has no terminator in the record, so
// names are read through a terminated copy.
#pragma once

#include <cstring>

#include "setup_data.h"
#include "uefi/base.h"

inline UINT32 RecordFlags(const VARIABLE_INFO *record) {
  return record->Flags;
}
inline UINT16 RecordSize(const VARIABLE_INFO *record) {
  return record->Size;
}
inline UINT32 RecordVarStoreId(const VARIABLE_INFO *record) {
  return record->VarStoreId;
}
inline EFI_HII_HANDLE RecordHiiHandle(const VARIABLE_INFO *record) {
  return record->HiiHandle;
}
inline EFI_GUID RecordGuid(const VARIABLE_INFO *record) {
  EFI_GUID guid;
  std::memcpy(&guid, reinterpret_cast<const UINT8 *>(record) + offsetof(VARIABLE_INFO, VendorGuid), sizeof(guid));
  return guid;
}
// Attributes 0 read as non-volatile, boot-service and run-time access.
inline UINT32 RecordAttributes(const VARIABLE_INFO *record) {
  const UINT32 attributes = record->Attributes;
  return attributes != 0 ? attributes : kDefaultVariableAttributes;
}
inline void SetRecordAttributes(VARIABLE_INFO *record, UINT32 attributes) {
  record->Attributes = attributes;
}
inline bool IsNameValueStore(const VARIABLE_INFO *record) {
  return (RecordFlags(record) & kVariableFlagNameValue) != 0;
}

// The record's name with a terminator, at most 40 characters.
class VariableName {
 public:
  explicit VariableName(const VARIABLE_INFO *record) {
    std::memcpy(name_, reinterpret_cast<const UINT8 *>(record) + offsetof(VARIABLE_INFO, Name),
                kVariableNameChars * sizeof(CHAR16));
    name_[kVariableNameChars] = 0;
  }
  const CHAR16 *Text() const { return name_; }
  bool Equals(const VARIABLE_INFO *other) const {
    VariableName that(other);
    for (UINTN i = 0; i <= kVariableNameChars; ++i) {
      if (name_[i] != that.name_[i]) return false;
      if (name_[i] == 0) return true;
    }
    return true;
  }

 private:
  CHAR16 name_[kVariableNameChars + 1];
};

// The index of a record of the current variable list; 0 when the record is not in it.
UINT32 FindVariableIndex(const VARIABLE_INFO *record);
