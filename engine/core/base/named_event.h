// Named events: the engine announces its stages to other drivers by installing and at once uninstalling a protocol
// GUID with no interface. Every driver that registered a protocol notification for the GUID is signalled.
#pragma once

#include "uefi/base.h"

// EFI_SUCCESS once the GUID was installed and removed again; a failure of either step is returned as it is.
EFI_STATUS EfiNamedEventSignal(const EFI_GUID *Guid);
