// ACPI: the table protocol that installs tables, the common description header, and the boot
// graphics resource table that tells the OS where the firmware logo was drawn.
#pragma once

#include "uefi/base.h"

inline constexpr EFI_GUID gEfiAcpiTableProtocolGuid = EfiGuid("FFE06BDD-6107-46A6-7BB2-5A9C7EC5275C");

struct EFI_ACPI_TABLE_PROTOCOL;

// The protocol copies the table and fixes its checksum; TableKey identifies the copy.
typedef EFI_STATUS(EFIAPI *EFI_ACPI_TABLE_INSTALL_ACPI_TABLE)(EFI_ACPI_TABLE_PROTOCOL *This,
                                                              const VOID *AcpiTableBuffer, UINTN AcpiTableBufferSize,
                                                              UINTN *TableKey);
typedef EFI_STATUS(EFIAPI *EFI_ACPI_TABLE_UNINSTALL_ACPI_TABLE)(EFI_ACPI_TABLE_PROTOCOL *This, UINTN TableKey);

struct EFI_ACPI_TABLE_PROTOCOL {
  EFI_ACPI_TABLE_INSTALL_ACPI_TABLE InstallAcpiTable;
  EFI_ACPI_TABLE_UNINSTALL_ACPI_TABLE UninstallAcpiTable;
};
static_assert(sizeof(EFI_ACPI_TABLE_PROTOCOL) == 16);

#pragma pack(push, 1)

struct EFI_ACPI_DESCRIPTION_HEADER {
  UINT32 Signature;
  UINT32 Length;  // of the whole table
  UINT8 Revision;
  UINT8 Checksum;  // makes the byte sum of the whole table zero
  UINT8 OemId[6];
  UINT64 OemTableId;
  UINT32 OemRevision;
  UINT32 CreatorId;
  UINT32 CreatorRevision;
};
static_assert(sizeof(EFI_ACPI_DESCRIPTION_HEADER) == 36);
static_assert(offsetof(EFI_ACPI_DESCRIPTION_HEADER, OemTableId) == 16);

inline constexpr UINT32 EFI_ACPI_BOOT_GRAPHICS_RESOURCE_TABLE_SIGNATURE = EfiSignature32("BGRT");
inline constexpr UINT8 EFI_ACPI_BOOT_GRAPHICS_RESOURCE_TABLE_REVISION = 1;
inline constexpr UINT16 EFI_ACPI_BOOT_GRAPHICS_RESOURCE_TABLE_VERSION = 1;
// Status: bit 0 set while the logo is still on the screen; bits 1-2 the display orientation.
inline constexpr UINT8 EFI_ACPI_BGRT_STATUS_DISPLAYED = 0x01;
inline constexpr UINT8 EFI_ACPI_BGRT_STATUS_ORIENTATION_MASK = 0x06;
inline constexpr UINT8 EFI_ACPI_BGRT_IMAGE_TYPE_BMP = 0;

// ImageAddress points at a BMP file in boot-services-reclaimable memory.
struct EFI_ACPI_BOOT_GRAPHICS_RESOURCE_TABLE {
  EFI_ACPI_DESCRIPTION_HEADER Header;
  UINT16 Version;
  UINT8 Status;
  UINT8 ImageType;
  UINT64 ImageAddress;
  UINT32 ImageOffsetX;
  UINT32 ImageOffsetY;
};
static_assert(sizeof(EFI_ACPI_BOOT_GRAPHICS_RESOURCE_TABLE) == 56);
static_assert(offsetof(EFI_ACPI_BOOT_GRAPHICS_RESOURCE_TABLE, Status) == 38);
static_assert(offsetof(EFI_ACPI_BOOT_GRAPHICS_RESOURCE_TABLE, ImageAddress) == 40);
static_assert(offsetof(EFI_ACPI_BOOT_GRAPHICS_RESOURCE_TABLE, ImageOffsetY) == 52);

#pragma pack(pop)
