// Legacy (BBS) device groups: "LegacyDevOrder" rebuilt so that its groups follow the BBS options
// of "BootOrder", a display name for every device of a group, the group order turned into BBS
// table priorities for a legacy boot, and the "current" legacy option whose group a setup page
// edits. The BBS table comes from the platform's Legacy BIOS protocol; nothing here works
// without it.
#pragma once

#include "engine/core/boot/boot_options.h"
#include "uefi/base.h"
#include "uefi/legacy_bios.h"

// "LegacyDevOrder", "LegacyDev" and "LegacyGroup" share this GUID.
inline constexpr EFI_GUID gLegacyDevOrderGuid = EfiGuid("A56074DB-65FE-45F7-BD21-2D2BDD8E9652");
inline constexpr const CHAR16 kLegacyDevOrderName[] = u"LegacyDevOrder";
// A group: UINT32 BBS device type, UINT16 Length (2 + 2 x entries), then the entries; it takes Length + 4 bytes.
inline constexpr UINTN kLegacyGroupHeaderSize = 6;
inline constexpr UINTN kLegacyGroupLengthOffset = 4;
// Storage marks a disabled device by setting the high byte of its BBS index.
inline constexpr UINT16 kLegacyDeviceDisabledBits = 0xFF00;
// "DisabledDevs": the complete device paths, one after the other, of the devices the user disabled.
inline constexpr EFI_GUID gDisabledDevsGuid = EfiGuid("B4909CF3-7B93-4751-9BD8-5BA8220B9BB2");
// Signalled when loading defaults changes the stored legacy order.
inline constexpr EFI_GUID gLegacyOrderChangedEvent = EfiGuid("1B6BC809-C986-4937-934F-1EA58622FE50");

// The legacy device node of another driver (type 5, sub-type 9): bus, device and function at
// bytes 4-6, the drive number as a 64-bit value at byte 7.
inline constexpr UINT8 kLegacyDeviceNodeSubType = 9;
inline constexpr UINTN kLegacyDeviceNodeSize = 15;

// BBS device types with a text of their own.
inline constexpr UINT32 kBbsTypeEmbeddedNetwork = 6;
inline constexpr UINT32 kBbsTypeBev = 0x80;
// A group's type once an option has taken it in a rebuild.
inline constexpr UINT32 kLegacyGroupTaken = 0xFF;

// The option whose group the legacy-order page edits; NULL when none.
extern BOOT_OPTION_INFO *gCurrentLegacyOption;

// Locates the Legacy BIOS protocol once and keeps it; the error when it is missing.
VORN_BOOT_CALL EFI_STATUS LocateLegacyBios(EFI_LEGACY_BIOS_PROTOCOL **legacyBios);
// Forgets the protocol (tests, a driver that starts again).
void ForgetLegacyBios();

// Rewrites "LegacyDevOrder", "BootOrder", "LegacyDev" and "LegacyGroup" and fills each BBS
// option's group fields. A malformed group ends it with nothing changed.
void RebuildLegacyGroups();
BOOLEAN LegacyOptionMatchesGroup(const BOOT_OPTION_INFO *option, UINT32 groupType, EFI_HANDLE firstDevice);
BOOLEAN IsLegacyDeviceDisabled(const BBS_TABLE *entry);
// The device text of a BBS entry's handle; a new string of at most 50 characters, or NULL.
CHAR16 *GetLegacyDeviceName(EFI_HANDLE device, UINT16 bbsIndex, const HDD_INFO *hddInfo, UINT16 hddCount);

// The default image's groups in the order of the BBS options of the stored "BootOrder",
// replacing *buffer (the size kept with the buffer is not changed); the options' group offsets
// change only together with the buffer.
void ReorderLegacyDevOrder(UINT8 **buffer, const UINT8 *image, UINTN imageSize);

// The priorities of one option's group; *counter is the next priority to give.
VORN_BOOT_CALL void AssignBbsPriorities(BBS_TABLE *table, UINT16 entryCount, UINT16 *counter, BOOT_OPTION_INFO *option);
// The still unprioritised enabled devices of every BBS option of "BootOrder", from firstPriority.
VORN_BOOT_CALL void AssignUnprioritisedBbsPriorities(UINT16 firstPriority);
// Makes the n-th BBS option without LOAD_OPTION_HIDDEN current; nothing changes without one.
void SelectLegacyBootOption(UINT16 n);
// Looks gCurrentLegacyOption up again by its option number, since the record is a pointer into a
// boot-option array that an enumeration or a deletion replaces; FALSE (and no current option)
// when it is gone or there is none.
BOOLEAN RefreshCurrentLegacyOption();

// A write of NewValue at *Offset of the cached legacy order: *Buffer receives a new copy of the whole order, *Size
// its size, and *Offset becomes 0. It belongs to the order-list editor; without it the write goes in as given.
__attribute__((weak)) EFI_STATUS UpdateLegacyGroupOrder(UINT16 NewValue, UINT32 *Offset, UINTN *Size, VOID **Buffer);
