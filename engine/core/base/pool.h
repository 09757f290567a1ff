// Boot-services pool for the engine's plain records: allocation, zeroed allocation, growth and release. Every buffer
// comes from EfiBootServicesData; a failed allocation is a NULL result that the caller tests.
#pragma once

#include "uefi/base.h"

VOID *EfiLibAllocatePool(UINTN Size);

// The general allocator of the engine and the front-end: Size bytes, all zero.
VOID *EfiLibAllocateZeroPool(UINTN Size);

// Frees *Pointer and sets it to NULL; nothing for a NULL argument or a NULL pointer.
EFI_STATUS FreePoolAndNull(VOID **Pointer);

// The same for a typed pointer, so callers need no cast.
template <typename T>
EFI_STATUS FreePoolAndNull(T **Pointer) {
  if (Pointer == nullptr) return EFI_SUCCESS;
  VOID *memory = const_cast<VOID *>(static_cast<const volatile VOID *>(*Pointer));
  const EFI_STATUS status = FreePoolAndNull(&memory);
  *Pointer = nullptr;
  return status;
}

// For password text: overwrites every character before the terminator with 0, frees the string and sets the
// pointer to NULL.
void ZeroAndFreeString(CHAR16 **String);

// NewSize zeroed bytes holding the first min(OldSize, NewSize) bytes of Old, which is then freed. When the
// allocation fails the result is NULL and Old is left as it was.
VOID *ReallocateZeroPool(VOID *Old, UINTN OldSize, UINTN NewSize);
