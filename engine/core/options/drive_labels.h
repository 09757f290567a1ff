// Drive labels of boot options: the names of hard-disk boot options get the board connector of their disk (a SATA
// connector or an M.2 slot) and the disk controller's name, or the note that the drive is not present. Only the
// names in memory change; no variable is written.
#pragma once

#include "uefi/base.h"
#include "uefi/device_path.h"

// Connector codes.
inline constexpr UINT16 kConnectorFirstM2 = 6;
inline constexpr UINT16 kConnectorSecondM2 = 7;
inline constexpr UINT16 kConnectorUnknown = 255;
inline constexpr UINTN kControllerNameChars = 100;

// The HOOK_CHECK_SETUP_PASSWORD override; it decorates the names once per boot.
void DecorateBootOptionDriveNames();
// A new name for the option of this short-form path, or NULL to keep Name.
CHAR16 *DecorateDriveName(const EFI_DEVICE_PATH_PROTOCOL *FilePath, UINTN FilePathSize, const CHAR16 *Name);
EFI_HANDLE GetParentDiskHandle(EFI_HANDLE Handle);
// The controller's name in Buffer (kControllerNameChars characters), trailing blanks dropped; its length.
UINTN GetControllerName(EFI_HANDLE Disk, CHAR16 *Buffer);
UINT16 GetBoardDrivePort(EFI_HANDLE Disk);
// From the disk's last PCI node (device, function), its last messaging node (subtype), the controller's PCI id
// and the channel and device WhichIde gave. The board's connector table.
UINT16 BoardConnectorCode(UINT8 PciDevice, UINT8 PciFunction, UINT8 MessagingSubType, UINT32 PciId, UINT32 Channel,
                          UINT32 Device);

// Lets the next setup entry decorate again (tests).
void ResetDriveLabels();
