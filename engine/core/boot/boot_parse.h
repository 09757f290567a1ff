// Readers of the boot variables the OS writes: Boot####/Driver#### load options, the device
// paths inside them, Key#### hot keys and the groups of "LegacyDevOrder". Each is a small
// function over a buffer and its length that trusts no length field inside it; nothing here
// allocates or calls firmware, so the same code runs under the fuzzers.
#pragma once

#include "uefi/base.h"
#include "uefi/device_path.h"

// --- Device paths -------------------------------------------------------------------------------
inline constexpr UINTN kDevicePathNodeHeader = 4;

// The bytes of the first device path in the buffer, its end node included; 0 when a node is
// shorter than its header, runs past the buffer, the end node is not 4 bytes long, or no end node
// comes first.
UINTN BoundedDevicePathSize(const UINT8 *path, UINTN size);

// Calls visit(node, nodeLength) for each node of the first path until the end node or until it
// returns false. A node below the header size or past the buffer ends the walk.
template <typename F>
void ForEachDevicePathNode(const UINT8 *path, UINTN size, F &&visit) {
  UINTN at = 0;
  while (path != nullptr && size - at >= kDevicePathNodeHeader && at <= size) {
    const UINT8 type = path[at] & 0x7F;
    const UINTN length = static_cast<UINTN>(path[at + 2]) | (static_cast<UINTN>(path[at + 3]) << 8);
    if (length < kDevicePathNodeHeader || length > size - at) return;
    if (type == END_DEVICE_PATH_TYPE) return;
    if (!visit(path + at, length)) return;
    at += length;
  }
}

// A BBS node (type 5, bit 7 masked, sub-type 1) at the head of a path of `size` bytes, with room
// for its device-type word; *deviceType gets that word.
bool ReadBbsDeviceType(const UINT8 *path, UINTN size, UINT16 *deviceType);

// --- Load options ---------------------------------------------------------------------------------
// An EFI_LOAD_OPTION as stored: UINT32 Attributes, UINT16 FilePathListLength, the NUL-terminated
// UCS-2 description, the FilePathList, then optional data up to the end.
struct LOAD_OPTION_VIEW {
  UINT32 Attributes;
  const UINT8 *Description;  // UCS-2, not aligned; DescriptionChars characters and a NUL
  UINTN DescriptionChars;
  const UINT8 *FilePath;
  UINTN FilePathSize;
  const UINT8 *OptionalData;  // NULL when there is none
  UINTN OptionalDataSize;
};

inline constexpr UINTN kLoadOptionHeader = 6;

// FALSE for an option shorter than its header, without the description's NUL, whose
// FilePathList overruns it, or whose first device path is not well formed inside the list.
bool ParseLoadOption(const UINT8 *bytes, UINTN size, LOAD_OPTION_VIEW *out);

// --- Key#### ----------------------------------------------------------------------------------
inline constexpr UINTN kKeyOptionHeader = 12;  // the keys start at byte 12 (stored format)
inline constexpr UINTN kKeyOptionKeyBytes = 4;

struct KEY_OPTION_VIEW {
  UINT32 KeyData;
  UINT32 BootOptionCrc;
  UINT16 BootOption;
  UINTN KeyCount;
  UINT16 ScanCodes;     // OR of every key's scan code
  UINT16 UnicodeChars;  // OR of every key's character
};

// FALSE when the variable is shorter than 12 bytes plus 4 for every key it counts.
bool ParseKeyOption(const UINT8 *bytes, UINTN size, KEY_OPTION_VIEW *out);

// --- "LegacyDevOrder" ------------------------------------------------------------------------------
// A group: UINT32 BBS device type, UINT16 Length (2 + 2 x entries), then UINT16 entries; it takes
// Length + 4 bytes.
inline constexpr UINTN kLegacyGroupTypeBytes = 4;
inline constexpr UINTN kLegacyGroupHeader = 6;
inline constexpr UINT16 kLegacyEntryDisabled = 0xFF00;

struct LEGACY_GROUP_VIEW {
  UINTN Offset;  // of the group in the variable
  UINT32 Type;
  UINT16 Length;
  UINTN EntryCount;
};

// The group at `offset`, when its header and its entries fit the bytes left and its Length is
// neither 0 nor as large as the whole variable.
bool ReadLegacyGroup(const UINT8 *order, UINTN size, UINTN offset, LEGACY_GROUP_VIEW *out);
UINT16 LegacyGroupEntry(const UINT8 *order, const LEGACY_GROUP_VIEW &group, UINTN index);
void SetLegacyGroupEntry(UINT8 *order, const LEGACY_GROUP_VIEW &group, UINTN index, UINT16 value);

// Little-endian access to unaligned bytes.
inline UINT16 ReadU16At(const UINT8 *p) {
  return static_cast<UINT16>(p[0] | (p[1] << 8));
}
inline UINT32 ReadU32At(const UINT8 *p) {
  return static_cast<UINT32>(p[0]) | (static_cast<UINT32>(p[1]) << 8) | (static_cast<UINT32>(p[2]) << 16) |
         (static_cast<UINT32>(p[3]) << 24);
}
inline UINT64 ReadU64At(const UINT8 *p) {
  return static_cast<UINT64>(ReadU32At(p)) | (static_cast<UINT64>(ReadU32At(p + 4)) << 32);
}
inline void WriteU16At(UINT8 *p, UINT16 v) {
  p[0] = static_cast<UINT8>(v);
  p[1] = static_cast<UINT8>(v >> 8);
}
