// The board's boot manager. It provides the boot-device-selection protocol; when the DXE core calls it, every
// driver of the platform is dispatched. It then brings up the devices and consoles, dispatches our volume and
// hands over to the setup driver's POST flow, or to the shell while no setup driver is there.
#include "board/bootmgr/boot_manager.h"

#include "board/bootmgr/platform.h"

namespace bootmgr {

EFI_HANDLE gImageHandle = nullptr;
EFI_SYSTEM_TABLE *gST = nullptr;
EFI_BOOT_SERVICES *gBS = nullptr;
EFI_RUNTIME_SERVICES *gRT = nullptr;

HandleList::HandleList(const EFI_GUID *protocol) {
  const EFI_STATUS status =
      gBS->LocateHandleBuffer(protocol != nullptr ? ByProtocol : AllHandles, protocol, nullptr, &count_, &handles_);
  if (EFI_ERROR(status)) {
    handles_ = nullptr;
    count_ = 0;
  }
}

HandleList::~HandleList() {
  if (handles_ != nullptr) gBS->FreePool(handles_);
}

namespace {

void EFIAPI IgnoreSignal(EFI_EVENT /*event*/, VOID * /*context*/) {}

// Wakes every driver that waits on an event group.
void SignalGroup(const EFI_GUID &group) {
  EFI_EVENT event = nullptr;
  const EFI_STATUS status = gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, IgnoreSignal, nullptr, &group, &event);
  if (EFI_ERROR(status)) {
    DebugStatus("an event group could not be signalled", status);
    return;
  }
  gBS->SignalEvent(event);
  gBS->CloseEvent(event);
}

void ConnectEvery(const EFI_GUID *protocol, BOOLEAN recursive) {
  HandleList handles(protocol);
  for (EFI_HANDLE handle : handles) gBS->ConnectController(handle, nullptr, nullptr, recursive);
}

void ConnectAllDevices() {
  ConnectEvery(nullptr, TRUE);
}

[[noreturn]] void Halt() {
  for (;;) __asm__ volatile("hlt");
}

// The POST flow owns the boot from here; should it ever return, or be absent, the shell takes over, and when the
// shell exits the POST flow runs again.
[[noreturn]] void HandOver() {
  for (;;) {
    VOID *interface = nullptr;
    const EFI_STATUS located = gBS->LocateProtocol(&kPostManagerProtocolGuid, nullptr, &interface);
    if (!EFI_ERROR(located)) {
      DebugLine("running the POST flow");
      const EFI_STATUS status = static_cast<PostManagerSlot0 *>(interface)->RunPostFlow();
      DebugStatus("the POST flow returned", status);
    } else {
      DebugLine("no post manager protocol; starting the shell");
    }
    const EFI_STATUS status = StartShell();
    if (EFI_ERROR(status)) {
      DebugStatus("the shell did not start; stopping", status);
      Halt();
    }
    DebugLine("the shell returned");
  }
}

void EFIAPI BdsEntry(BdsArchProtocol * /*self*/) {
  DebugLine("started");
  gBS->SetWatchdogTimer(0, 0, 0, nullptr);
  ConnectEvery(&kPciRootBridgeIoProtocolGuid, FALSE);
  SignalGroup(kRootBridgesConnectedGroup);
  SignalGroup(gEfiEndOfDxeEventGroupGuid);
  ConnectAllDevices();
  ConnectConsoles();
  DebugLine("devices and consoles connected");

  const EFI_STATUS status = DispatchOurVolume();
  if (EFI_ERROR(status)) {
    DebugStatus("our volume was not dispatched", status);
  } else {
    DebugLine("our volume is dispatched");
  }
  // The drivers just dispatched bind to the devices they drive.
  ConnectAllDevices();
  HandOver();
}

BdsArchProtocol gBdsProtocol = {BdsEntry};

}  // namespace
}  // namespace bootmgr

extern "C" EFI_STATUS EFIAPI BootManagerEntry(EFI_HANDLE imageHandle, EFI_SYSTEM_TABLE *systemTable) {
  bootmgr::gImageHandle = imageHandle;
  bootmgr::gST = systemTable;
  bootmgr::gBS = systemTable->BootServices;
  bootmgr::gRT = systemTable->RuntimeServices;
  EFI_HANDLE handle = nullptr;
  return bootmgr::gBS->InstallProtocolInterface(&handle, &bootmgr::kBdsArchProtocolGuid, EFI_NATIVE_INTERFACE,
                                                &bootmgr::gBdsProtocol);
}
