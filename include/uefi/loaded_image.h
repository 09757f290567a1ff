// The loaded image protocol: where an image came from, its load options and its memory.
#pragma once

#include "uefi/base.h"
#include "uefi/boot_services.h"
#include "uefi/device_path.h"

struct EFI_SYSTEM_TABLE;

inline constexpr EFI_GUID gEfiLoadedImageProtocolGuid = EfiGuid("5B1B31A1-9562-11D2-8E3F-00A0C969723B");
inline constexpr EFI_GUID gEfiLoadedImageDevicePathProtocolGuid = EfiGuid("BC62157E-3E33-4FEC-9920-2D3B36D750DF");

inline constexpr UINT32 EFI_LOADED_IMAGE_PROTOCOL_REVISION = 0x1000;

struct EFI_LOADED_IMAGE_PROTOCOL {
  UINT32 Revision;
  EFI_HANDLE ParentHandle;
  EFI_SYSTEM_TABLE *SystemTable;

  EFI_HANDLE DeviceHandle;             // the device the image was loaded from
  EFI_DEVICE_PATH_PROTOCOL *FilePath;  // the path of the image on that device
  VOID *Reserved;

  UINT32 LoadOptionsSize;  // in bytes
  VOID *LoadOptions;

  VOID *ImageBase;
  UINT64 ImageSize;
  EFI_MEMORY_TYPE ImageCodeType;
  EFI_MEMORY_TYPE ImageDataType;
  EFI_IMAGE_UNLOAD Unload;
};
static_assert(sizeof(EFI_LOADED_IMAGE_PROTOCOL) == 96);
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, DeviceHandle) == 24);
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, LoadOptionsSize) == 48);
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, ImageBase) == 64);
static_assert(offsetof(EFI_LOADED_IMAGE_PROTOCOL, Unload) == 88);
