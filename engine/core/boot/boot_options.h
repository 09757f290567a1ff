// The boot and driver option arrays the forms layer reads and rewrites when it caches and saves the boot, driver
// and legacy orders (the records themselves are in boot_calls.h). Declared for the forms layer; the boot-option
// module defines them.
#pragma once

#include "engine/core/boot/boot_calls.h"
#include "uefi/base.h"
#include "uefi/device_path.h"

extern BOOT_OPTION_INFO *gBootOptions;
extern UINTN gBootOptionCount;
extern BOOT_OPTION_INFO *gDriverOptions;
extern UINTN gDriverOptionCount;

// A linear search by OptionNumber; NULL when no driver option has the number.
BOOT_OPTION_INFO *FindDriverOption(UINT16 Number);

// A BBS option's FilePath starts with a BBS device path node (type 5, sub-type 1).
inline bool IsBbsBootOption(const BOOT_OPTION_INFO *option) {
  const EFI_DEVICE_PATH_PROTOCOL *path = option != nullptr ? option->FilePath : nullptr;
  return path != nullptr && (path->Type & 0x7F) == BBS_DEVICE_PATH && path->SubType == BBS_BBS_DP;
}
