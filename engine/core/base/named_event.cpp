#include "engine/core/base/named_event.h"

#include "runtime/services.h"

EFI_STATUS EfiNamedEventSignal(const EFI_GUID *Guid) {
  if (Guid == nullptr) return EFI_INVALID_PARAMETER;
  EFI_HANDLE handle = nullptr;
  const EFI_STATUS status = gBS->InstallProtocolInterface(&handle, Guid, EFI_NATIVE_INTERFACE, nullptr);
  if (EFI_ERROR(status)) return status;
  return gBS->UninstallProtocolInterface(handle, Guid, nullptr);
}
