// What the POST core calls of the boot option, launcher, legacy group and boot menu modules,
// declared here until those modules' own headers take over (then this file goes). Weak: without
// those modules nothing can be booted, which the POST flow reports as having no option.
#pragma once

#include "uefi/base.h"
#include "uefi/device_path.h"
#include "uefi/legacy_bios.h"

#define VORN_NEIGHBOUR __attribute__((weak))

// One device of a legacy option's group.
struct LEGACY_DEVICE_ENTRY {
  UINT16 BbsIndex;
  CHAR16 Name[51];
};

// One Boot#### or Driver#### option.
struct BOOT_OPTION_INFO {
  UINT16 OptionNumber;
  UINT32 Attributes;
  CHAR16 *Description;
  EFI_DEVICE_PATH_PROTOCOL *FilePath;
  UINT8 *OptionalData;
  UINT64 OptionalDataSize;
  UINT64 LegacyGroupOffset;
  UINT16 LegacyDeviceCount;
  LEGACY_DEVICE_ENTRY *LegacyDevices;
};

inline constexpr UINT32 kLoadOptionActive = 0x01;
inline constexpr UINT32 kLoadOptionHidden = 0x08;

VORN_NEIGHBOUR void EnumerateBootOptions();
VORN_NEIGHBOUR BOOT_OPTION_INFO *FindBootOption(UINT16 number);
// Boots an option; with an order list the remaining entries give the legacy priorities. Returns
// when the option failed or its image ended.
VORN_NEIGHBOUR EFI_STATUS BootLoadOption(UINT16 number, UINT16 *order, UINTN count);
VORN_NEIGHBOUR EFI_STATUS LaunchFilePath(const CHAR16 *path);
VORN_NEIGHBOUR EFI_STATUS LaunchFvApplication(const EFI_GUID *file);
VORN_NEIGHBOUR EFI_STATUS LocateLegacyBios(EFI_LEGACY_BIOS_PROTOCOL **legacyBios);
VORN_NEIGHBOUR void AssignBbsPriorities(BBS_TABLE *table, UINT16 entryCount, UINT16 *counter, BOOT_OPTION_INFO *option);
VORN_NEIGHBOUR void AssignUnprioritisedBbsPriorities(UINT16 firstPriority);
// Records the resolution the POST logo was drawn in; the launcher restores it before a boot.
VORN_NEIGHBOUR void RememberLogoResolution();
