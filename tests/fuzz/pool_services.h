// Boot services with a pool and nothing else, for fuzz targets of parsers that only allocate: the pool counts
// what is live, and an input that leaves memory behind stops the run. Allocations above 64 MiB fail, as a
// firmware pool would long before.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "runtime/services.h"
#include "uefi/boot_services.h"
#include "uefi/system_table.h"

namespace fuzz {

inline size_t gLive = 0;

inline EFI_STATUS EFIAPI Allocate(EFI_MEMORY_TYPE, UINTN size, VOID **buffer) {
  if (size > (UINTN{64} << 20)) return EFI_OUT_OF_RESOURCES;
  *buffer = std::malloc(size == 0 ? 1 : size);
  if (*buffer == nullptr) return EFI_OUT_OF_RESOURCES;
  ++gLive;
  return EFI_SUCCESS;
}

inline EFI_STATUS EFIAPI Free(VOID *buffer) {
  std::free(buffer);
  --gLive;
  return EFI_SUCCESS;
}

// Points the service globals at the pool-only tables (once).
inline void UsePoolServices() {
  static EFI_BOOT_SERVICES services{};
  static EFI_SYSTEM_TABLE system{};
  if (gBS == &services) return;
  services.AllocatePool = Allocate;
  services.FreePool = Free;
  system.BootServices = &services;
  SetServiceTables(nullptr, &system);
}

// Stops the run when the input left pool memory behind.
inline void RequireNoLeak(size_t before) {
  if (gLive != before) {
    std::fprintf(stderr, "the input leaked %zu pool allocations\n", gLive - before);
    std::abort();
  }
}

}  // namespace fuzz
