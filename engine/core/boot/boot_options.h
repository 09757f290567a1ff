// The boot and driver option records the forms layer reads and rewrites when it caches and saves the boot,
// driver and legacy orders. Declared for the forms layer; the boot-option module defines them.
#pragma once

#include "uefi/base.h"
#include "uefi/device_path.h"

// One device of a legacy option's group: its BBS table index and display name.
struct LEGACY_DEVICE_ENTRY {
  UINT16 BbsIndex;
  CHAR16 Name[51];
};

// One Boot#### or Driver#### option.
struct BOOT_OPTION_INFO {
  UINT16 OptionNumber;
  UINT32 Attributes;  // load-option attributes; kLoadOptionActive, kLoadOptionHidden
  CHAR16 *Description;
  EFI_DEVICE_PATH_PROTOCOL *FilePath;
  UINT8 *OptionalData;
  UINT64 OptionalDataSize;
  UINT64 LegacyGroupOffset;  // BBS options: the group's offset in the rebuilt "LegacyDevOrder"
  UINT16 LegacyDeviceCount;
  LEGACY_DEVICE_ENTRY *LegacyDevices;
};

inline constexpr UINT32 kLoadOptionActive = 0x00000001;
inline constexpr UINT32 kLoadOptionHidden = 0x00000008;

extern BOOT_OPTION_INFO *gBootOptions;
extern UINTN gBootOptionCount;
extern BOOT_OPTION_INFO *gDriverOptions;
extern UINTN gDriverOptionCount;

// Linear searches by OptionNumber; NULL when no option has the number.
BOOT_OPTION_INFO *FindBootOption(UINT16 Number);
BOOT_OPTION_INFO *FindDriverOption(UINT16 Number);

// A BBS option's FilePath starts with a BBS device path node (type 5, sub-type 1).
inline bool IsBbsBootOption(const BOOT_OPTION_INFO *option) {
  const EFI_DEVICE_PATH_PROTOCOL *path = option != nullptr ? option->FilePath : nullptr;
  return path != nullptr && (path->Type & 0x7F) == BBS_DEVICE_PATH && path->SubType == BBS_BBS_DP;
}
