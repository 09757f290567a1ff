#include "engine/core/base/variable.h"

#include "engine/core/base/pool.h"
#include "runtime/services.h"

VOID *GetVariableAlloc(const CHAR16 *Name, const EFI_GUID *Guid, UINT32 *Attributes, UINTN *Size) {
  UINTN localSize = 0;
  UINTN *size = Size != nullptr ? Size : &localSize;
  // The first read only asks for the size, so it always starts from 0: a NULL buffer has no room.
  *size = 0;
  if (gRT->GetVariable(Name, Guid, Attributes, size, nullptr) != EFI_BUFFER_TOO_SMALL) {
    *size = 0;
    return nullptr;
  }
  // The extra byte is the terminator that string readers rely on; a size with no room for it is no variable.
  if (*size + 1 == 0) {
    *size = 0;
    return nullptr;
  }
  VOID *data = EfiLibAllocateZeroPool(*size + 1);
  if (data == nullptr) {
    *size = 0;
    return nullptr;
  }
  if (EFI_ERROR(gRT->GetVariable(Name, Guid, Attributes, size, data))) {
    FreePoolAndNull(&data);
    *size = 0;
    return nullptr;
  }
  return data;
}

EFI_STATUS GetVariableRealloc(const CHAR16 *Name, const EFI_GUID *Guid, UINT32 *Attributes, UINTN *Size,
                              VOID **Buffer) {
  if (Size == nullptr || Buffer == nullptr) return EFI_INVALID_PARAMETER;
  if (*Buffer == nullptr) *Size = 0;
  EFI_STATUS status = gRT->GetVariable(Name, Guid, Attributes, Size, *Buffer);
  if (status != EFI_BUFFER_TOO_SMALL) return status;

  FreePoolAndNull(Buffer);
  *Buffer = EfiLibAllocatePool(*Size);
  if (*Buffer == nullptr) return EFI_OUT_OF_RESOURCES;
  return gRT->GetVariable(Name, Guid, Attributes, Size, *Buffer);
}
