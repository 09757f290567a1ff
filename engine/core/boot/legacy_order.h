// The legacy (BBS) device groups as the forms layer uses them: the "LegacyDevOrder" variable, the option whose
// group a setup page edits, and the two edits of the cached order. Declared for the forms layer; the legacy-group
// and order-list modules define them.
#pragma once

#include "engine/core/boot/boot_options.h"
#include "uefi/base.h"

// "LegacyDevOrder", "LegacyDev" and "LegacyGroup" share this GUID.
inline constexpr EFI_GUID gLegacyDevOrderGuid = EfiGuid("A56074DB-65FE-45F7-BD21-2D2BDD8E9652");
inline constexpr const CHAR16 kLegacyDevOrderName[] = u"LegacyDevOrder";

// A group: UINT32 BBS device type, UINT16 Length (2 + 2 x entries), then the entries; it takes Length + 4 bytes.
inline constexpr UINTN kLegacyGroupHeaderSize = 6;
inline constexpr UINTN kLegacyGroupLengthOffset = 4;
inline constexpr UINT16 kLegacyDeviceDisabledBits = 0xFF00;

// The option whose group the legacy-order page edits; NULL when none.
extern BOOT_OPTION_INFO *gCurrentLegacyOption;

// The default image's groups in the order of the BBS options of the stored "BootOrder", replacing *Buffer (the
// size kept with the buffer is not changed).
void ReorderLegacyDevOrder(UINT8 **Buffer, const UINT8 *Image, UINTN ImageSize);

// A write of NewValue at *Offset of the cached legacy order: *Buffer receives a new copy of the whole order, *Size
// its size, and *Offset becomes 0.
EFI_STATUS UpdateLegacyGroupOrder(UINT16 NewValue, UINT32 *Offset, UINTN *Size, VOID **Buffer);
