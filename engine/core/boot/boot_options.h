// The boot and driver option records: every Boot#### and Driver#### variable read into memory at
// the start of each POST flow, with "BootOrder" and "DriverOrder" rebuilt to name each option
// once. All later boot code (booting, boot menus, order lists, deletion) and the front-end work on
// these arrays through the lookups here, never on the variables.
//
// The functions the engine core calls are weak, so that the core links (and its tests run) without
// this module; each caller says what it does when they are missing.
#pragma once

#include "uefi/base.h"
#include "uefi/device_path.h"

#define VORN_BOOT_CALL __attribute__((weak))

inline constexpr UINT32 kLoadOptionActive = 0x00000001;
inline constexpr UINT32 kLoadOptionHidden = 0x00000008;

// Variables of the boot-option counts.
inline constexpr EFI_GUID gBootManagerVariableGuid = EfiGuid("B4909CF3-7B93-4751-9BD8-5BA8220B9BB2");
inline constexpr EFI_GUID gDriverManagerVariableGuid = EfiGuid("C0B4FB05-15E5-4588-9FE9-B3D39C067715");
inline constexpr EFI_GUID gBootNowCountVariableGuid = EfiGuid("052E6EB0-F240-42C5-8309-45874545C6B4");

// One device of a legacy option's group: its BBS table index and display name.
inline constexpr UINTN kLegacyDeviceNameChars = 50;
struct LEGACY_DEVICE_ENTRY {
  UINT16 BbsIndex;
  CHAR16 Name[kLegacyDeviceNameChars + 1];
};
static_assert(sizeof(LEGACY_DEVICE_ENTRY) == 104);

// One Boot#### or Driver#### option. Every pointer is owned by the record (pool memory).
struct BOOT_OPTION_INFO {
  UINT16 OptionNumber;
  UINT32 Attributes;  // kLoadOptionActive, kLoadOptionHidden
  CHAR16 *Description;
  EFI_DEVICE_PATH_PROTOCOL *FilePath;  // the whole FilePathList; may hold a second path
  UINT8 *OptionalData;
  UINT64 OptionalDataSize;
  UINT64 LegacyGroupOffset;  // BBS options: the group's offset in the rebuilt "LegacyDevOrder"
  UINT16 LegacyDeviceCount;
  LEGACY_DEVICE_ENTRY *LegacyDevices;
  UINT64 FilePathSize;  // bytes of FilePath, so that every walk of it stays inside
};
static_assert(sizeof(BOOT_OPTION_INFO) == 72);

extern BOOT_OPTION_INFO *gBootOptions;
extern UINTN gBootOptionCount;
extern BOOT_OPTION_INFO *gDriverOptions;
extern UINTN gDriverOptionCount;

// Reads every option, hands Key#### to the hot-key list and rebuilds both orders (and the legacy
// groups). The collation lookup's error, EFI_UNSUPPORTED when an array cannot grow.
VORN_BOOT_CALL EFI_STATUS EnumerateBootOptions();
// Frees both arrays (teardown, tests).
void FreeBootOptions();

// Linear searches by OptionNumber; NULL when no option has the number.
VORN_BOOT_CALL BOOT_OPTION_INFO *FindBootOption(UINT16 number);
BOOT_OPTION_INFO *FindDriverOption(UINT16 number);

// A BBS option's FilePath starts with a BBS node (type 5, sub-type 1).
bool IsBbsBootOption(const BOOT_OPTION_INFO *option);
// The BBS device type of a BBS option; 0 for others.
UINT16 BbsDeviceTypeOf(const BOOT_OPTION_INFO *option);

// The legacy group's text for a BBS option, else Description.
const CHAR16 *GetBootOptionName(BOOT_OPTION_INFO *option);
// The name of boot menu item `index`, over the options in array order or (inBootOrder) over the
// cached boot order; NULL for a hidden option, past the last item or without options.
const CHAR16 *GetBootMenuItemName(UINT16 index, UINT8 ignored, BOOLEAN inBootOrder);
// One item per EFI option, LegacyDeviceCount per BBS option.
UINT16 CountBootMenuItems();
// The option covering boot menu item `index` in array order and the item's place in its group;
// NULL past the last item.
BOOT_OPTION_INFO *FindBootMenuItem(UINT16 index, UINT16 *deviceIndex);

// Moves hidden options behind the others, in place.
void MoveHiddenOptionsLast(BOOLEAN isDriver, UINT16 *order, UINTN count);
void RebuildBootOrder();
void RebuildDriverOrder();

// " (%dMB) " of the disk the path leads to; a new pool string, NULL when there is none.
CHAR16 *GetStorageSizeText(const EFI_DEVICE_PATH_PROTOCOL *path, UINTN pathSize);
