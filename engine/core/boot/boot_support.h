// Boot-time services that the POST flow and the boot modules share: the Key#### hot-key list, the
// legacy BBS priority setters, the name of a legacy group, the firmware-volume raw-file reader
// used for logos, and the driver-health repair of a boot device whose image failed to load.
#pragma once

#include "engine/core/boot/boot_options.h"
#include "engine/core/boot/legacy_order.h"
#include "uefi/base.h"
#include "uefi/device_path.h"

// One Key#### hot key that boots a Boot#### option.
struct KEY_OPTION_ENTRY {
  UINT16 ScanCode;
  CHAR16 UnicodeChar;
  UINT32 ShiftState;  // in the form MatchKeyShiftState compares
  UINT16 BootOption;
  UINT32 BootOptionCrc;
};

struct KEY_OPTION_LIST {
  KEY_OPTION_ENTRY *Entries;
  UINTN Count;
  UINTN Capacity;
};
extern KEY_OPTION_LIST gKeyOptionList;

// Empties the Key#### list and rebuilds it from every Key#### variable.
void BuildKeyOptionList();
// Adds one Key#### variable when it is well formed and its Boot#### has the CRC it names.
void AddKeyOption(const CHAR16 *variableName);
// Frees the list (teardown).
void FreeKeyOptionList();

// The raw section of the first firmware-volume file of that name among *handleCount handles; the
// handle buffer is freed in every case.
EFI_STATUS ReadFvRawFile(const EFI_GUID *fileName, VOID **buffer, UINTN *size, UINTN *handleCount,
                         EFI_HANDLE **handles);
// The same among every firmware volume there is; the status of the volume lookup when there is none.
EFI_STATUS ReadRawFileFromVolumes(const EFI_GUID *fileName, VOID **buffer, UINTN *size);

// Legacy BBS priorities of one option, or of an order list of options.
EFI_STATUS SetBbsPriorities(BOOT_OPTION_INFO *option, UINT16 *order, UINTN count);
// Priority 0 for the option's device at deviceIndex, the rest after it.
EFI_STATUS SelectLegacyBootDevice(BOOT_OPTION_INFO *option, UINTN deviceIndex);
// The display name of a legacy option's group (not to be freed), NULL when it has none.
const CHAR16 *GetLegacyGroupName(BOOT_OPTION_INFO *option);

// Repairs the driver-health state of the driver of a boot device; EFI_SUCCESS only when the
// driver then reports the device healthy.
EFI_STATUS RepairBootDeviceHealth(EFI_DEVICE_PATH_PROTOCOL *bootDevice);
BOOLEAN IsHealthDriverController(EFI_HANDLE controller);
BOOLEAN IsOpenedByDescendant(EFI_HANDLE handle, EFI_HANDLE target);
