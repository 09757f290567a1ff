#include "engine/forms/save/user_defaults_image.h"

#include <cstring>

UserDefaultsReader::UserDefaultsReader(const UINT8 *image, UINTN size)
    : image_(image), size_(image != nullptr ? size : 0), at_(kUserDefaultsCountSize), left_(0) {
  if (size_ >= kUserDefaultsCountSize) std::memcpy(&left_, image_, sizeof(left_));
}

bool UserDefaultsReader::Next(USER_DEFAULTS_ENTRY *entry) {
  if (left_ == 0 || entry == nullptr || at_ > size_ || size_ - at_ < sizeof(USER_DEFAULTS_RECORD)) return false;
  USER_DEFAULTS_RECORD record;
  std::memcpy(&record, image_ + at_, sizeof(record));
  if (record.Size > size_ - at_ - sizeof(record)) return false;
  UINTN length = 0;
  while (length < sizeof(record.Name) / sizeof(CHAR16) && record.Name[length] != 0) ++length;
  if (length == sizeof(record.Name) / sizeof(CHAR16)) return false;

  entry->VarIndex = record.VarIndex;
  entry->Size = record.Size;
  std::memcpy(&entry->VendorGuid, image_ + at_ + offsetof(USER_DEFAULTS_RECORD, VendorGuid), sizeof(EFI_GUID));
  std::memcpy(entry->Name, record.Name, sizeof(record.Name));
  entry->Name[40] = 0;
  entry->Data = image_ + at_ + sizeof(record);
  at_ += sizeof(record) + record.Size;
  --left_;
  return true;
}
