// Starting boot images. A boot option by number, a boot menu item by position, a firmware-volume
// application and a file on any file system all end in one launcher, which signals the stages of
// a boot to other drivers, fires the boot hooks, loads the image with the removable-media
// fallback, starts it, and puts the console back when it returns.
#pragma once

#include "engine/core/boot/boot_options.h"
#include "uefi/base.h"
#include "uefi/boot_services.h"  // the ready-to-boot group
#include "uefi/device_path.h"

// Signalled just before an EFI image starts, and after it returned (also at the end of a legacy or
// fast-path launch).
inline constexpr EFI_GUID gBeforeBootImageEvent = EfiGuid("3677770F-EFB2-43B2-B8AE-B302E9604882");
inline constexpr EFI_GUID gAfterBootImageEvent = EfiGuid("8C12A959-70BC-4362-B437-B80514A1916E");
// Installed on a new handle while a boot menu item is launched.
inline constexpr EFI_GUID gBootMenuItemLaunchGuid = EfiGuid("C8AC3A9A-3AEA-4526-A2A3-B57E7F68C37E");
// The fast-boot driver: the function in its first slot boots, without arguments.
inline constexpr EFI_GUID gFastBootProtocolGuid = EfiGuid("30CB7768-ECDE-445A-BAAC-665445095522");
typedef EFI_STATUS(EFIAPI *FAST_BOOT_FUNCTION)();
struct FAST_BOOT_PROTOCOL {
  FAST_BOOT_FUNCTION Boot;
};

// Status codes of the launch.
inline constexpr UINT32 kStatusCodeBootStart = 0x03051001;
inline constexpr UINT32 kStatusCodeLoadFailed = 0x03051002;
inline constexpr UINT32 kStatusCodeStartFailed = 0x03051003;

// Boots Boot#### `number`; with an order list its `count` entries give the legacy priorities.
// EFI_NOT_FOUND without such an option; returns when the option failed or its image ended.
VORN_BOOT_CALL EFI_STATUS BootLoadOption(UINT16 number, UINT16 *order, UINTN count);
// Boots boot menu item `itemIndex` counted over the options in array order. EFI_NOT_FOUND without
// options, EFI_OUT_OF_RESOURCES past the last item, EFI_UNSUPPORTED when the legacy device cannot
// be selected.
EFI_STATUS LaunchBootMenuItem(UINT16 itemIndex, UINT8 ignored);
// The firmware-volume file of that name from the first volume that can start it.
VORN_BOOT_CALL EFI_STATUS LaunchFvApplication(const EFI_GUID *fileName);
// The file at that path from the first file system that can start it.
VORN_BOOT_CALL EFI_STATUS LaunchFilePath(const CHAR16 *path);
// The launcher. `path` holds pathSize bytes; reportFailure makes load and start failures into
// error status codes.
EFI_STATUS LaunchBootDevicePath(const EFI_DEVICE_PATH_PROTOCOL *path, UINTN pathSize, VOID *optionalData,
                                UINT32 optionalDataSize, UINT8 reportFailure);

// The full path of a short-form hard-drive path (its first node a hard-drive media node); a new
// pool path, NULL when no partition matches.
EFI_DEVICE_PATH_PROTOCOL *ExpandHardDriveShortPath(const EFI_DEVICE_PATH_PROTOCOL *path, UINTN pathSize);
// The file-system handle on which "\EFI\BOOT\BOOTX64.EFI" loads for a USB class or USB WWID path.
EFI_HANDLE FindUsbShortFormBootDevice(const EFI_DEVICE_PATH_PROTOCOL *path, UINTN pathSize);

// The handle of the image started last; NULL before any.
extern EFI_HANDLE gLastBootImage;
