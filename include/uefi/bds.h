// The boot device selection architectural protocol: the core calls its Entry once every driver
// has been dispatched, and it must not return.
#pragma once

#include "uefi/base.h"

inline constexpr EFI_GUID gEfiBdsArchProtocolGuid = EfiGuid("665E3FF6-46CC-11D4-9A38-0090273FC14D");

struct EFI_BDS_ARCH_PROTOCOL;

typedef VOID(EFIAPI *EFI_BDS_ENTRY)(EFI_BDS_ARCH_PROTOCOL *This);

struct EFI_BDS_ARCH_PROTOCOL {
  EFI_BDS_ENTRY Entry;
};
static_assert(sizeof(EFI_BDS_ARCH_PROTOCOL) == 8);
