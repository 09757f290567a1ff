// Helpers over the cached forms of the order variables: unaligned 16- and 32-bit access, the walk over the groups
// of a legacy order (whose lengths come from a variable and are checked against it), and the language code test.
#pragma once

#include <cstring>

#include "uefi/base.h"
#include "uefi/device_path.h"
#include "uefi/legacy_bios.h"

inline UINT16 LoadU16(const UINT8 *at) {
  UINT16 value;
  std::memcpy(&value, at, sizeof(value));
  return value;
}
inline void StoreU16(UINT8 *at, UINT16 value) {
  std::memcpy(at, &value, sizeof(value));
}
inline UINT32 LoadU32(const UINT8 *at) {
  UINT32 value;
  std::memcpy(&value, at, sizeof(value));
  return value;
}

// Offsets of questions without storage.
inline constexpr UINT16 kNoStorageOffset = 0xFFFF;
// No cached variable grows past this; it bounds offset + width before anything is allocated.
inline constexpr UINTN kMaxCachedVariableSize = 0x100000;

inline constexpr UINT32 kBbsTypeHardDisk = 2;

// A legacy group: UINT32 device type, UINT16 Length (2 + 2 x entries), then the entries; Length + 4 bytes.
inline UINTN LegacyGroupSize(const UINT8 *group) {
  return static_cast<UINTN>(LoadU16(group + 4)) + 4;
}

enum class LegacyWalk {
  End,      // every group fitted and the walk reached the end of the list
  Stopped,  // the visitor stopped it
  Broken,   // a group whose Length is below 2, not smaller than the list, or runs past its end
};

// Calls visit(group, entries) for each group of a list of `size` bytes until it returns false.
template <typename F>
LegacyWalk ForEachLegacyGroup(const UINT8 *list, UINTN size, F &&visit) {
  if (list == nullptr) return LegacyWalk::End;
  UINTN at = 0;
  while (at < size) {
    if (size - at < 6) return LegacyWalk::Broken;
    const UINTN length = LoadU16(list + at + 4);
    if (length < 2 || length >= size || length > size - at - 4) return LegacyWalk::Broken;
    if (!visit(list + at, length / 2 - 1)) return LegacyWalk::Stopped;
    at += length + 4;
  }
  return LegacyWalk::End;
}

// Whether a cached language value (its bytes, usually with the terminator) names the language: every byte of
// the value equals the code's byte at the same place, the code's terminator included. An empty value names the
// first language it is compared with.
inline bool LanguageCodeMatches(const UINT8 *value, UINTN size, const CHAR8 *code) {
  if (code == nullptr) return false;
  const UINTN codeSize = std::strlen(code) + 1;
  if (size > codeSize) return false;
  return size == 0 || std::memcmp(value, code, size) == 0;
}

// The device's handle that a BBS table entry keeps in its IBV1 and IBV2 fields.
inline EFI_HANDLE BbsEntryHandle(const BBS_TABLE &entry) {
  const UINT64 value = static_cast<UINT64>(entry.IBV2) << 32 | entry.IBV1;
  EFI_HANDLE handle = nullptr;
  std::memcpy(&handle, &value, sizeof(handle));
  return handle;
}

// A messaging node of a USB kind (USB, USB class, USB WWID) anywhere in a well-formed path.
bool DevicePathHasUsbNode(const EFI_DEVICE_PATH_PROTOCOL *path);
