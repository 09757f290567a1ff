// The board's stand-in for a legacy BIOS (a compatibility support module), off by default. With
// the board setting "LegacyBiosStandIn" non-zero it publishes a BBS table of the whole disks present,
// writes the legacy boot option, "LegacyDevOrder" and the default orders that a CSM's boot manager
// writes, and "boots" by trying one device per call in priority order: no disk holds a real-mode
// loader here, so each call fails and the next one moves on.
#pragma once

#include <vector>

#include "uefi/base.h"
#include "uefi/legacy_bios.h"

namespace board {

// The board's settings variables.
inline constexpr EFI_GUID gBoardSettingsGuid = EfiGuid("6D1C92E4-8B7A-4F35-9E02-3C5B71A4D6F8");
inline constexpr const CHAR16 kLegacyBiosSetting[] = u"LegacyBiosStandIn";

// The default orders the forms layer loads with the defaults.
inline constexpr EFI_GUID gDefaultBootOrderGuid = EfiGuid("45CF35F6-0D6E-4D04-856A-0370A5B16F53");
inline constexpr EFI_GUID gDefaultLegacyDevOrderGuid = EfiGuid("3C4EAD08-45AE-4315-8D15-A60EAA8CAF69");
inline constexpr EFI_GUID gLegacyDevOrderGuid = EfiGuid("A56074DB-65FE-45F7-BD21-2D2BDD8E9652");

// Installs nothing while the setting is off.
EFI_STATUS StartLegacyBios();
// The boots tried so far, by BBS index (tests).
const std::vector<UINT16> &LegacyBootAttempts();
// Uninstalls the protocol and forgets the table (tests).
void StopLegacyBios();

}  // namespace board
