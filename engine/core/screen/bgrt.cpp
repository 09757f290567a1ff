// The ACPI boot graphics resource table: built once the logo is captured, re-published with its
// displayed status cleared whenever the logo leaves the screen, removed before an OS may reclaim
// its image.
#include "data/build_settings.h"
#include "engine/core/base/pool.h"
#include "engine/core/engine_globals.h"
#include "engine/core/screen/graphics_screen.h"
#include "protocols/post_manager.h"
#include "runtime/services.h"
#include "uefi/acpi.h"

namespace {

// Builds the table in pool memory, publishes it through the ACPI table protocol and remembers it
// in gBootLogoTable, with the key of the published table in gBootLogoTableKey. Later changes are
// made to the remembered table, which is then checksummed again and swapped in by uninstall and
// install. The two globals belong together, and the popup provider is handed the addresses of
// both. Removal also releases the logo image the table points to.
constexpr UINT8 kOemTableId[8] = {'Z', ' ', 'Y', ' ', 'M', ' ', 0, 0};
constexpr UINT32 kOemRevision = 0x01072009;
constexpr UINT32 kCreatorId = EfiSignature32("ZYM ");
constexpr UINT32 kCreatorRevision = 0x00010013;

// The table is published with kBgrtSize as its length, while Checksum runs over sizeof the
// structure; the two must be equal.
static_assert(sizeof(EFI_ACPI_BOOT_GRAPHICS_RESOURCE_TABLE) == kBgrtSize);

// The byte that makes the table's bytes sum to zero.
UINT8 Checksum(const EFI_ACPI_BOOT_GRAPHICS_RESOURCE_TABLE &table) {
  const auto *bytes = reinterpret_cast<const UINT8 *>(&table);
  UINT8 sum = 0;
  for (UINTN i = 0; i < sizeof(table); ++i) sum = static_cast<UINT8>(sum + bytes[i]);
  // The sum includes the old checksum, so subtracting it works on a fresh table and on a changed
  // one. With old checksum 0x10 and sum 0x30, the other bytes add up to 0x20; the result 0xE0
  // brings the total to 0x100, which is 0 in a byte.
  return static_cast<UINT8>(table.Header.Checksum - sum);
}

EFI_ACPI_TABLE_PROTOCOL *AcpiTables() {
  VOID *interface = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(const_cast<EFI_GUID *>(&gEfiAcpiTableProtocolGuid), nullptr, &interface))) {
    return nullptr;
  }
  return static_cast<EFI_ACPI_TABLE_PROTOCOL *>(interface);
}

EFI_ACPI_BOOT_GRAPHICS_RESOURCE_TABLE *RememberedTable() {
  return static_cast<EFI_ACPI_BOOT_GRAPHICS_RESOURCE_TABLE *>(gBootLogoTable);
}

}  // namespace

void BuildBgrtTable(VOID **Table, UINTN *Size, VOID *Image, UINT64 X, UINT64 Y, BOOLEAN Displayed) {
  *Table = nullptr;
  *Size = 0;
  auto *table = static_cast<EFI_ACPI_BOOT_GRAPHICS_RESOURCE_TABLE *>(
      EfiLibAllocateZeroPool(sizeof(EFI_ACPI_BOOT_GRAPHICS_RESOURCE_TABLE)));
  if (table == nullptr) return;
  table->Header.Signature = EFI_ACPI_BOOT_GRAPHICS_RESOURCE_TABLE_SIGNATURE;
  table->Header.Length = kBgrtSize;
  table->Header.Revision = EFI_ACPI_BOOT_GRAPHICS_RESOURCE_TABLE_REVISION;
  // A shorter ID ends at its NUL; the remaining bytes stay zero from the allocation.
  for (UINTN i = 0; i < sizeof(table->Header.OemId) && settings::kAcpiOemId[i] != 0; ++i) {
    table->Header.OemId[i] = static_cast<UINT8>(settings::kAcpiOemId[i]);
  }
  __builtin_memcpy(&table->Header.OemTableId, kOemTableId, sizeof(kOemTableId));
  table->Header.OemRevision = kOemRevision;
  table->Header.CreatorId = kCreatorId;
  table->Header.CreatorRevision = kCreatorRevision;
  table->Version = EFI_ACPI_BOOT_GRAPHICS_RESOURCE_TABLE_VERSION;
  table->Status = Displayed ? EFI_ACPI_BGRT_STATUS_DISPLAYED : 0;
  table->ImageType = EFI_ACPI_BGRT_IMAGE_TYPE_BMP;
  table->ImageAddress = reinterpret_cast<UINT64>(Image);
  table->ImageOffsetX = static_cast<UINT32>(X);
  table->ImageOffsetY = static_cast<UINT32>(Y);
  // Must stay the last write to the table, as any later change would invalidate the sum.
  table->Header.Checksum = Checksum(*table);
  *Table = table;
  *Size = kBgrtSize;
}

EFI_STATUS InstallBgrtTable(VOID *Image, UINT64 X, UINT64 Y, BOOLEAN Displayed) {
  EFI_ACPI_TABLE_PROTOCOL *acpi = AcpiTables();
  if (acpi == nullptr) return EFI_UNSUPPORTED;
  VOID *table = nullptr;
  UINTN size = 0;
  BuildBgrtTable(&table, &size, Image, X, Y, Displayed);
  if (table == nullptr) return EFI_OUT_OF_RESOURCES;
  UINTN key = 0;
  const EFI_STATUS status = acpi->InstallAcpiTable(acpi, table, size, &key);
  if (EFI_ERROR(status)) {
    FreePoolAndNull(&table);  // the table remembered before stays
    return status;
  }
  // Replaced only after the new table has been accepted.
  FreePoolAndNull(&gBootLogoTable);
  gBootLogoTable = table;
  gBootLogoTableKey = key;
  return EFI_SUCCESS;
}

void ClearBootLogoStatus() {
  EFI_ACPI_BOOT_GRAPHICS_RESOURCE_TABLE *table = RememberedTable();
  if (table == nullptr) return;
  // Changes the remembered table only; the swap below is what publishes it.
  table->Status = 0;
  table->Header.Checksum = Checksum(*table);
  EFI_ACPI_TABLE_PROTOCOL *acpi = AcpiTables();
  // If the published table cannot be withdrawn, its key is kept and no second table is installed.
  if (acpi == nullptr || EFI_ERROR(acpi->UninstallAcpiTable(acpi, gBootLogoTableKey))) return;
  gBootLogoTableKey = 0;
  acpi->InstallAcpiTable(acpi, table, kBgrtSize, &gBootLogoTableKey);
}

void RemoveBootLogoTable() {
  EFI_ACPI_BOOT_GRAPHICS_RESOURCE_TABLE *table = RememberedTable();
  if (table == nullptr) return;
  EFI_ACPI_TABLE_PROTOCOL *acpi = AcpiTables();
  if (acpi == nullptr || EFI_ERROR(acpi->UninstallAcpiTable(acpi, gBootLogoTableKey))) return;
  // The image is released only once the table is withdrawn, so no published table points to freed
  // memory. The address is read from the table, which must therefore be freed after it.
  FreeLogoImage(reinterpret_cast<VOID *>(table->ImageAddress));
  FreePoolAndNull(&gBootLogoTable);
  gBootLogoTableKey = 0;
}
