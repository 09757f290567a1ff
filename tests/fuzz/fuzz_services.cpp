/*
 * Backs pool calls with malloc and free and installs them through a system table. A zero-byte
 * request still takes one byte, so a null result means only failure.
 */
#include "tests/fuzz/fuzz_services.h"

#include <cstdlib>

#include "runtime/services.h"
#include "uefi/boot_services.h"
#include "uefi/system_table.h"

namespace {

EFI_STATUS EFIAPI AllocatePool(EFI_MEMORY_TYPE, UINTN size, VOID **buffer) {
  if (buffer == nullptr) return EFI_INVALID_PARAMETER;
  *buffer = std::malloc(size == 0 ? 1 : size);
  return *buffer != nullptr ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}

EFI_STATUS EFIAPI FreePool(VOID *buffer) {
  std::free(buffer);
  return EFI_SUCCESS;
}

EFI_BOOT_SERVICES gFuzzBootServices{};
EFI_SYSTEM_TABLE gFuzzSystemTable{};

}  // namespace

void UseFuzzServices() {
  // Targets call this for every input; the tables are installed only once.
  if (gBS == &gFuzzBootServices) return;
  gFuzzBootServices.AllocatePool = AllocatePool;
  gFuzzBootServices.FreePool = FreePool;
  gFuzzSystemTable.BootServices = &gFuzzBootServices;
  SetServiceTables(nullptr, &gFuzzSystemTable);
}
