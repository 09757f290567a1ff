// The user-defaults image (engine variable 3): a UINT32 count, then one record per engine variable (its index,
// data size, vendor GUID, name and data). The image is a stored variable, so the reader trusts neither the count
// nor any size or name in it: it stops at the first record that does not fit.
#pragma once

#include "uefi/base.h"

#pragma pack(push, 1)
struct USER_DEFAULTS_RECORD {
  UINT32 VarIndex;
  UINT16 Size;
  EFI_GUID VendorGuid;
  CHAR16 Name[40];  // NUL-terminated, the rest zero
  // Size bytes of data follow.
};
#pragma pack(pop)
static_assert(sizeof(USER_DEFAULTS_RECORD) == 102);
static_assert(offsetof(USER_DEFAULTS_RECORD, Size) == 4 && offsetof(USER_DEFAULTS_RECORD, VendorGuid) == 6);
static_assert(offsetof(USER_DEFAULTS_RECORD, Name) == 22);

inline constexpr UINTN kUserDefaultsCountSize = sizeof(UINT32);

// One record as the reader hands it out; Data points into the image.
struct USER_DEFAULTS_ENTRY {
  UINT32 VarIndex;
  UINT16 Size;
  EFI_GUID VendorGuid;
  CHAR16 Name[41];
  const UINT8 *Data;
};

class UserDefaultsReader {
 public:
  UserDefaultsReader(const UINT8 *image, UINTN size);
  // The next record; false after the last one the count names, at the end of the image, or at a record whose
  // header or data runs past the image or whose name has no terminator.
  bool Next(USER_DEFAULTS_ENTRY *entry);

 private:
  const UINT8 *image_;
  UINTN size_;
  UINTN at_;
  UINT32 left_;
};
