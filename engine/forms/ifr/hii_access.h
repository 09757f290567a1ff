// The HII database and configuration routing as the forms layer reaches them: located on each use,
// so a protocol that arrives late is still found, and the device path of a package list as text.
#pragma once

#include "uefi/hii.h"

EFI_HII_DATABASE_PROTOCOL *LocateHiiDatabase();
EFI_HII_CONFIG_ROUTING_PROTOCOL *LocateHiiConfigRouting();

// The device path of the driver that owns a package list, as text, in a new pool string; null when
// the list has no driver handle or the handle no device path.
CHAR16 *PackageListDevicePathText(EFI_HII_HANDLE HiiHandle);
