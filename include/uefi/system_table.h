// The system table handed to every image, its configuration table and the entry point shape.
#pragma once

#include "uefi/base.h"
#include "uefi/boot_services.h"
#include "uefi/runtime_services.h"

struct EFI_SIMPLE_TEXT_INPUT_PROTOCOL;
struct EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL;

struct EFI_CONFIGURATION_TABLE {
  EFI_GUID VendorGuid;
  VOID *VendorTable;
};
static_assert(sizeof(EFI_CONFIGURATION_TABLE) == 24 && offsetof(EFI_CONFIGURATION_TABLE, VendorTable) == 16);

inline constexpr UINT64 EFI_SYSTEM_TABLE_SIGNATURE = EfiSignature64("IBI SYST");

struct EFI_SYSTEM_TABLE {
  EFI_TABLE_HEADER Hdr;
  CHAR16 *FirmwareVendor;
  UINT32 FirmwareRevision;
  EFI_HANDLE ConsoleInHandle;
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL *ConIn;
  EFI_HANDLE ConsoleOutHandle;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *ConOut;
  EFI_HANDLE StandardErrorHandle;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *StdErr;
  EFI_RUNTIME_SERVICES *RuntimeServices;
  EFI_BOOT_SERVICES *BootServices;
  UINTN NumberOfTableEntries;
  EFI_CONFIGURATION_TABLE *ConfigurationTable;
};
static_assert(sizeof(EFI_SYSTEM_TABLE) == 120);
static_assert(offsetof(EFI_SYSTEM_TABLE, ConsoleInHandle) == 40 && offsetof(EFI_SYSTEM_TABLE, ConOut) == 64);
static_assert(offsetof(EFI_SYSTEM_TABLE, RuntimeServices) == 88 && offsetof(EFI_SYSTEM_TABLE, BootServices) == 96);
static_assert(offsetof(EFI_SYSTEM_TABLE, ConfigurationTable) == 112);

typedef EFI_STATUS(EFIAPI *EFI_IMAGE_ENTRY_POINT)(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);

// Configuration table entries.
inline constexpr EFI_GUID gEfiAcpi10TableGuid = EfiGuid("EB9D2D30-2D88-11D3-9A16-0090273FC14D");
inline constexpr EFI_GUID gEfiAcpi20TableGuid = EfiGuid("8868E871-E4F1-11D3-BC22-0080C73C8881");
inline constexpr EFI_GUID gEfiSmbiosTableGuid = EfiGuid("EB9D2D31-2D88-11D3-9A16-0090273FC14D");
inline constexpr EFI_GUID gEfiSmbios3TableGuid = EfiGuid("F2FD1544-9794-4A2C-992E-E5BBCF20E394");
inline constexpr EFI_GUID gEfiHobListGuid = EfiGuid("7739F24C-93D7-11D4-9A3A-0090273FC14D");
inline constexpr EFI_GUID gEfiDxeServicesTableGuid = EfiGuid("05AD34BA-6F02-4214-952E-4DA0398E2BB9");
