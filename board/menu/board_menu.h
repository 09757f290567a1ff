// The board's setup menu at run time: seeds the menu's variables, and publishes its package list on a handle
// with a device path and the configuration access that the engine's browser calls.
#pragma once

#include "board/menu/board_menu_package.h"
#include "uefi/base.h"
#include "uefi/hii.h"

namespace board::menu {

// The menu's package list and the vendor node of its handle's device path.
inline constexpr EFI_GUID kMenuPackageListGuid = EfiGuid("A4E3C1D7-5B20-4F86-9C3E-7D18F2B6A054");
inline constexpr EFI_GUID kMenuDevicePathGuid = EfiGuid("E2B7F961-3C4A-4D58-A1F0-96C5D8E3B427");

// Vendor GUID of "StdDefaults" and "MfgDefaults", each a whole default-store image.
inline constexpr EFI_GUID kDefaultsVariableGuid = EfiGuid("4599D26F-1A11-49B8-B91F-858745CFF824");

// Writes "StdDefaults" and "MfgDefaults" from the images built with the menu, for this boot (volatile: the
// images come with the firmware, so a stored copy could only go stale). Both are tried; the first failure is
// returned.
EFI_STATUS PublishDefaultImages();

// Creates each plain store of the menu that is missing, at its full size with its standard defaults, and
// extends a short one with the defaults of its missing bytes, keeping the stored ones. A store longer than
// the menu knows is left as it is: it may come from a newer menu. Every store is tried; the first failure is
// returned.
EFI_STATUS SeedMenuVariables();

// The package list of the menu: its header, the forms package, the string packages and the end package, in
// pool memory the caller frees. EFI_COMPROMISED_DATA when the linked string package list is malformed.
EFI_STATUS BuildMenuPackageList(EFI_HII_PACKAGE_LIST_HEADER **list);

// The configuration access of the menu's handle.
EFI_HII_CONFIG_ACCESS_PROTOCOL *MenuConfigAccess();

// Seeds the variables and publishes the default images, then installs the device path and the configuration access on a
// new handle, adds the package list to the HII database and sets the information rows from what the board reads;
// when the database is not there yet, does so when it arrives. The handle stays for the firmware's lifetime.
// EFI_ALREADY_STARTED when called again.
EFI_STATUS StartBoardMenu();

// The result of publishing: EFI_NOT_STARTED before StartBoardMenu, EFI_NOT_READY while it waits for the HII
// database, else the first failure of seeding, publishing and setting the information rows, or EFI_SUCCESS.
EFI_STATUS MenuPublishStatus();

// Takes the menu back out of the HII database and off its handle (an unload, and between host tests).
void StopBoardMenu();

// The HII handle of the published menu; null before StartBoardMenu succeeded.
EFI_HII_HANDLE MenuHiiHandle();

}  // namespace board::menu
