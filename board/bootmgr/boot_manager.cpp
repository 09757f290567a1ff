// The board's boot manager. It provides the boot-device-selection protocol; when the DXE core calls it, every
// driver of the platform is dispatched. It then brings up the devices and consoles, dispatches our volume and
// hands over to the setup driver's POST flow, or to the shell while no setup driver is there.
#include "board/bootmgr/boot_manager.h"

#include "board/bootmgr/post_manager.h"
#include "uefi/bds.h"
#include "uefi/driver_health.h"
#include "uefi/runtime_services.h"
#include "uefi/pci_root_bridge_io.h"

namespace bootmgr {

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

// Signalled once the root bridges are connected: the platform's ACPI tables are installed on it.
constexpr EFI_GUID kRootBridgesConnectedGroup = EfiGuid("24A2D66F-EEDD-4086-9042-F26E4797EE69");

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

// Setup's driver-health page lists one row per driver that reports its health; the count leads this variable, and
// the drivers are all there once our volume's drivers have bound to their devices.
constexpr EFI_GUID kHealthDriverCountGuid = EfiGuid("6A0F8D2B-43C1-4E5A-9B7D-2C81E4F05A93");

void PublishHealthDriverCount() {
  HandleList drivers(&gEfiDriverHealthProtocolGuid);
  constexpr UINTN kMaxCount = 0xFFFF;
  const auto found = static_cast<UINTN>(drivers.end() - drivers.begin());
  UINT16 count = static_cast<UINT16>(found < kMaxCount ? found : kMaxCount);
  const EFI_STATUS status =
      gRT->SetVariable(const_cast<CHAR16 *>(u"DrvHealthDrvCnt"), const_cast<EFI_GUID *>(&kHealthDriverCountGuid),
                       EFI_VARIABLE_BOOTSERVICE_ACCESS, sizeof(count), &count);
  if (EFI_ERROR(status)) DebugStatus("the health-driver count could not be written", status);
}

[[noreturn]] void Halt() {
  for (;;) __asm__ volatile("hlt");
}

// The POST flow owns the boot from here. Without one, or when it returns (it hands the boot back when it could
// start nothing), a drive's default loader boots, as a drive without boot options would; should that return too,
// the shell takes over, and when the shell exits it all starts again.
[[noreturn]] void HandOver() {
  for (;;) {
    VOID *interface = nullptr;
    const EFI_STATUS located = gBS->LocateProtocol(&kPostManagerProtocolGuid, nullptr, &interface);
    if (!EFI_ERROR(located)) {
      DebugLine("running the POST flow");
      const EFI_STATUS status = static_cast<PostManagerSlot0 *>(interface)->RunPostFlow();
      DebugStatus("the POST flow returned", status);
      DebugLine("booting a drive's default loader");
    } else {
      DebugLine("no post manager protocol; booting a drive's default loader");
    }
    if (!StartDefaultLoader()) DebugLine("no drive has a default loader");
    DebugLine("starting the shell");
    const EFI_STATUS status = StartShell();
    if (EFI_ERROR(status)) {
      DebugStatus("the shell did not start; stopping", status);
      Halt();
    }
    DebugLine("the shell returned");
  }
}

void EFIAPI BdsEntry(EFI_BDS_ARCH_PROTOCOL * /*self*/) {
  DebugLine("started");
  gBS->SetWatchdogTimer(0, 0, 0, nullptr);
  ConnectEvery(&gEfiPciRootBridgeIoProtocolGuid, FALSE);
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
  PublishHealthDriverCount();
  HandOver();
}

EFI_BDS_ARCH_PROTOCOL gBdsProtocol = {BdsEntry};

}  // namespace
}  // namespace bootmgr

// The DXE core calls the protocol's Entry once every driver of the platform is dispatched.
EFI_STATUS VornImageEntry(EFI_HANDLE /*imageHandle*/, EFI_SYSTEM_TABLE * /*systemTable*/) {
  EFI_HANDLE handle = nullptr;
  return gBS->InstallProtocolInterface(&handle, &gEfiBdsArchProtocolGuid, EFI_NATIVE_INTERFACE, &bootmgr::gBdsProtocol);
}
