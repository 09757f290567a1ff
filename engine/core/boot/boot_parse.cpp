// Bounded readers of load options, device paths, Key#### and "LegacyDevOrder".
#include "engine/core/boot/boot_parse.h"

UINTN BoundedDevicePathSize(const UINT8 *path, UINTN size) {
  if (path == nullptr) return 0;
  UINTN at = 0;
  while (size - at >= kDevicePathNodeHeader) {
    const UINT8 type = path[at] & 0x7F;
    const UINT8 subType = path[at + 1];
    const UINTN length = ReadU16At(path + at + 2);
    // A node shorter than its header would stall the walk; a longer one than the bytes left reads
    // past the variable.
    if (length < kDevicePathNodeHeader || length > size - at) return 0;
    at += length;
    if (type == END_DEVICE_PATH_TYPE &&
        (subType == END_ENTIRE_DEVICE_PATH_SUBTYPE || subType == END_INSTANCE_DEVICE_PATH_SUBTYPE)) {
      // An end node carries nothing; a longer one is not a path the firmware would build.
      return length == kDevicePathNodeHeader ? at : 0;
    }
  }
  return 0;
}

bool ReadBbsDeviceType(const UINT8 *path, UINTN size, UINT16 *deviceType) {
  constexpr UINTN kBbsTypeOffset = 4;
  if (path == nullptr || size < kBbsTypeOffset + 2) return false;
  if ((path[0] & 0x7F) != BBS_DEVICE_PATH || path[1] != BBS_BBS_DP) return false;
  if (ReadU16At(path + 2) < kBbsTypeOffset + 2) return false;
  if (deviceType != nullptr) *deviceType = ReadU16At(path + kBbsTypeOffset);
  return true;
}

bool ParseLoadOption(const UINT8 *bytes, UINTN size, LOAD_OPTION_VIEW *out) {
  if (bytes == nullptr || out == nullptr || size < kLoadOptionHeader) return false;
  LOAD_OPTION_VIEW view = {};
  view.Attributes = ReadU32At(bytes);
  const UINTN pathSize = ReadU16At(bytes + 4);
  // The description ends at the first NUL character inside the variable.
  UINTN at = kLoadOptionHeader;
  bool terminated = false;
  while (size - at >= 2) {
    if (ReadU16At(bytes + at) == 0) {
      terminated = true;
      break;
    }
    at += 2;
  }
  if (!terminated) return false;
  view.Description = bytes + kLoadOptionHeader;
  view.DescriptionChars = (at - kLoadOptionHeader) / 2;
  at += 2;
  if (pathSize > size - at) return false;
  view.FilePath = bytes + at;
  view.FilePathSize = pathSize;
  // The first path must end inside the list; whatever follows it (a second path) is walked by
  // those that read it.
  if (BoundedDevicePathSize(view.FilePath, pathSize) == 0) return false;
  at += pathSize;
  if (at < size) {
    view.OptionalData = bytes + at;
    view.OptionalDataSize = size - at;
  }
  *out = view;
  return true;
}

bool ParseKeyOption(const UINT8 *bytes, UINTN size, KEY_OPTION_VIEW *out) {
  constexpr UINT32 kKeyCountShift = 30;
  if (bytes == nullptr || out == nullptr || size < kKeyOptionHeader) return false;
  KEY_OPTION_VIEW view = {};
  view.KeyData = ReadU32At(bytes);
  view.BootOptionCrc = ReadU32At(bytes + 4);
  view.BootOption = ReadU16At(bytes + 8);
  view.KeyCount = view.KeyData >> kKeyCountShift;
  if (size - kKeyOptionHeader < kKeyOptionKeyBytes * view.KeyCount) return false;
  for (UINTN i = 0; i < view.KeyCount; ++i) {
    const UINT8 *key = bytes + kKeyOptionHeader + kKeyOptionKeyBytes * i;
    view.ScanCodes = static_cast<UINT16>(view.ScanCodes | ReadU16At(key));
    view.UnicodeChars = static_cast<UINT16>(view.UnicodeChars | ReadU16At(key + 2));
  }
  *out = view;
  return true;
}

bool ReadLegacyGroup(const UINT8 *order, UINTN size, UINTN offset, LEGACY_GROUP_VIEW *out) {
  if (order == nullptr || out == nullptr || offset > size || size - offset < kLegacyGroupHeader) return false;
  const UINT16 length = ReadU16At(order + offset + kLegacyGroupTypeBytes);
  // Length counts its own two bytes and the entries; the group must fit what is left.
  if (length == 0 || length >= size || length < 2 || (length & 1) != 0) return false;
  if (length > size - offset - kLegacyGroupTypeBytes) return false;
  out->Offset = offset;
  out->Type = ReadU32At(order + offset);
  out->Length = length;
  out->EntryCount = (length - 2u) / 2u;
  return true;
}

UINT16 LegacyGroupEntry(const UINT8 *order, const LEGACY_GROUP_VIEW &group, UINTN index) {
  return ReadU16At(order + group.Offset + kLegacyGroupHeader + 2 * index);
}

void SetLegacyGroupEntry(UINT8 *order, const LEGACY_GROUP_VIEW &group, UINTN index, UINT16 value) {
  WriteU16At(order + group.Offset + kLegacyGroupHeader + 2 * index, value);
}
