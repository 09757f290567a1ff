// The IPv4 configuration marker: an empty interface on each adapter handle with a managed network service.
#include "board/net/adapter_marker.h"

#include "engine/core/base/debug_print.h"
#include "runtime/services.h"
#include "uefi/network.h"

namespace board::net {
namespace {

// The marker carries no operations: only its presence on the handle counts.
struct IP4_CONFIG_MARKER {
  UINT64 Reserved;
};
IP4_CONFIG_MARKER gMarker = {};
EFI_EVENT gArrival = nullptr;
VOID *gRegistration = nullptr;
UINTN gMarked = 0;

void MarkAdapter(EFI_HANDLE handle) {
  VOID *present = nullptr;
  if (!EFI_ERROR(gBS->HandleProtocol(handle, &gEfiIp4ConfigProtocolGuid, &present))) return;
  EFI_HANDLE target = handle;
  const EFI_STATUS status =
      gBS->InstallProtocolInterface(&target, &gEfiIp4ConfigProtocolGuid, EFI_NATIVE_INTERFACE, &gMarker);
  if (EFI_ERROR(status)) {
    DebugPrint(0, "netadapters: marker refused (%r)\n", status);
    return;
  }
  ++gMarked;
  DebugPrint(0, "netadapters: adapter %d takes fixed addresses\n", gMarked);
}

void MarkAll() {
  UINTN count = 0;
  EFI_HANDLE *handles = nullptr;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &gEfiManagedNetworkServiceBindingProtocolGuid, nullptr, &count,
                                        &handles))) {
    return;
  }
  for (UINTN i = 0; i < count; ++i) MarkAdapter(handles[i]);
  gBS->FreePool(handles);
}

VOID EFIAPI OnAdapterArrival(EFI_EVENT, VOID *) {
  MarkAll();
}

}  // namespace

EFI_STATUS StartAdapterMarker() {
  MarkAll();
  EFI_STATUS status = gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnAdapterArrival, nullptr, &gArrival);
  if (EFI_ERROR(status)) return status;
  return gBS->RegisterProtocolNotify(&gEfiManagedNetworkServiceBindingProtocolGuid, gArrival, &gRegistration);
}

UINTN MarkedAdapterCount() {
  return gMarked;
}

}  // namespace board::net
