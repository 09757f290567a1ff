#include "engine/core/base/pool.h"

#include <cstring>

#include "runtime/services.h"

VOID *EfiLibAllocatePool(UINTN Size) {
  VOID *memory = nullptr;
  if (EFI_ERROR(gBS->AllocatePool(EfiBootServicesData, Size, &memory))) return nullptr;
  return memory;
}

VOID *EfiLibAllocateZeroPool(UINTN Size) {
  VOID *memory = EfiLibAllocatePool(Size);
  if (memory != nullptr && Size != 0) std::memset(memory, 0, Size);
  return memory;
}

EFI_STATUS FreePoolAndNull(VOID **Pointer) {
  if (Pointer == nullptr || *Pointer == nullptr) return EFI_SUCCESS;
  const EFI_STATUS status = gBS->FreePool(*Pointer);
  *Pointer = nullptr;
  return status;
}

void ZeroAndFreeString(CHAR16 **String) {
  if (String == nullptr || *String == nullptr) return;
  // Volatile stores: the text is about to be freed, and the wipe must not be optimised away as dead.
  volatile CHAR16 *at = *String;
  while (*at != 0) *at++ = 0;
  FreePoolAndNull(String);
}

VOID *ReallocateZeroPool(VOID *Old, UINTN OldSize, UINTN NewSize) {
  auto *memory = static_cast<UINT8 *>(EfiLibAllocatePool(NewSize));
  if (memory == nullptr) return nullptr;
  // Only the bytes behind the kept ones are cleared: a growing buffer is not written twice.
  UINTN kept = 0;
  if (Old != nullptr) {
    kept = OldSize < NewSize ? OldSize : NewSize;
    if (kept != 0) std::memcpy(memory, Old, kept);
    gBS->FreePool(Old);
  }
  if (NewSize > kept) std::memset(memory + kept, 0, NewSize - kept);
  return memory;
}
