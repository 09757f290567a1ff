/*
 * Publishes each AHCI drive a second time, on a new handle whose device path runs through the
 * chipset bridge, and installs a PCIe port map. Drives reach AddTwin by two routes: a scan of
 * those already present, and a notification for later ones. Each gets a record in a fixed table
 * that holds the new interface, the original one and the path. Calls on the new interface are
 * forwarded to the original drive. Since a twin is itself a disk-information instance, it comes
 * back through the notification and has to be recognised there.
 */
#include "board/base/fans/storage_ports.h"

#include <cstring>

#include "protocols/board_readouts.h"
#include "runtime/services.h"
#include "uefi/device_path.h"
#include "uefi/disk_info.h"

namespace board::fans {
namespace {

constexpr UINT8 kChipsetBridgeDevice = 0x08;
constexpr UINT8 kChipsetBridgeFunction = 1;
constexpr UINT8 kAhciFunction = 2;  // on the bridge's secondary bus
constexpr UINT16 kDirectlyAttached = 0xFFFF;
constexpr UINT32 kPciRootProduct = 0x0A03;
constexpr size_t kMaxTwins = 8;

#pragma pack(push, 1)
struct TwinPath {
  ACPI_HID_DEVICE_PATH Root;
  PCI_DEVICE_PATH Bridge;
  PCI_DEVICE_PATH Controller;
  SATA_DEVICE_PATH Port;
  EFI_DEVICE_PATH_PROTOCOL End;
};
#pragma pack(pop)
// Device paths are walked by node length, so the nodes must follow each other without padding: 38
// bytes in all.
static_assert(sizeof(TwinPath) == 12 + 6 + 6 + 10 + 4);

// The disk information comes first, so a call finds its twin from the interface pointer.
struct Twin {
  EFI_DISK_INFO_PROTOCOL Info;
  EFI_DISK_INFO_PROTOCOL *Drive;
  TwinPath Path;
};

// The firmware holds pointers to the interface and path inside these records, so a record must not
// move once installed.
Twin gTwins[kMaxTwins];
size_t gTwinCount = 0;
EFI_EVENT gDiskArrival = nullptr;
VOID *gDiskRegistration = nullptr;

// The port map: its data holds at 0x18 a pointer to the map, whose byte 0x1D names no root port.
struct PortMapData {
  // Padding that puts the pointer at the offset where readers of the map look for it.
  UINT8 Head[kPciePortMapPointerOffset];
  const UINT8 *Map;
};
UINT8 gPortMap[kPcieM2RootPortOffset + 1];
PortMapData gPortMapData;

EFI_DISK_INFO_PROTOCOL *DriveOf(EFI_DISK_INFO_PROTOCOL *info) {
  // Valid only for the Info member of a Twin; the cast relies on Info being at offset 0.
  return reinterpret_cast<Twin *>(info)->Drive;
}
EFI_STATUS EFIAPI Inquiry(EFI_DISK_INFO_PROTOCOL *This, VOID *data, UINT32 *size) {
  EFI_DISK_INFO_PROTOCOL *drive = DriveOf(This);
  // The drive's own interface is passed on instead of This, because its driver expects the
  // instance it installed.
  return drive->Inquiry(drive, data, size);
}
EFI_STATUS EFIAPI Identify(EFI_DISK_INFO_PROTOCOL *This, VOID *data, UINT32 *size) {
  EFI_DISK_INFO_PROTOCOL *drive = DriveOf(This);
  return drive->Identify(drive, data, size);
}
EFI_STATUS EFIAPI SenseData(EFI_DISK_INFO_PROTOCOL *This, VOID *data, UINT32 *size, UINT8 *number) {
  EFI_DISK_INFO_PROTOCOL *drive = DriveOf(This);
  return drive->SenseData(drive, data, size, number);
}
EFI_STATUS EFIAPI WhichIde(EFI_DISK_INFO_PROTOCOL *This, UINT32 *channel, UINT32 *device) {
  EFI_DISK_INFO_PROTOCOL *drive = DriveOf(This);
  return drive->WhichIde(drive, channel, device);
}

// Matches twins as well as drives that already have one. The first keeps a twin from getting a
// twin of its own without end; the second covers a drive met by both the scan and the
// notification.
bool IsTwin(const EFI_DISK_INFO_PROTOCOL *info) {
  for (size_t i = 0; i < gTwinCount; ++i) {
    if (&gTwins[i].Info == info || gTwins[i].Drive == info) return true;
  }
  return false;
}

template <typename T>
void SetNode(T &node, UINT8 type, UINT8 subType) {
  node.Header.Type = type;
  node.Header.SubType = subType;
  SetDevicePathNodeLength(node.Header, sizeof(T));
}

void AddTwin(EFI_DISK_INFO_PROTOCOL *drive) {
  // Drives beyond the eighth get no twin, and nothing is reported.
  if (gTwinCount == kMaxTwins || IsTwin(drive)) return;
  const bool sata = drive->Interface == gEfiDiskInfoAhciInterfaceGuid;
  UINT32 channel = 0, device = 0;
  // The channel the drive reports becomes the port number in the path, so a drive that cannot tell
  // it is left out. The device number is not used.
  if (!sata || drive->WhichIde == nullptr || EFI_ERROR(drive->WhichIde(drive, &channel, &device))) return;
  Twin &twin = gTwins[gTwinCount];
  twin.Info = {drive->Interface, Inquiry, Identify, SenseData, WhichIde};
  twin.Drive = drive;
  SetNode(twin.Path.Root, ACPI_DEVICE_PATH, ACPI_DP);
  twin.Path.Root.HID = EisaPnpId(kPciRootProduct);
  twin.Path.Root.UID = 0;
  SetNode(twin.Path.Bridge, HARDWARE_DEVICE_PATH, HW_PCI_DP);
  twin.Path.Bridge.Device = kChipsetBridgeDevice;
  twin.Path.Bridge.Function = kChipsetBridgeFunction;
  SetNode(twin.Path.Controller, HARDWARE_DEVICE_PATH, HW_PCI_DP);
  twin.Path.Controller.Device = 0;
  twin.Path.Controller.Function = kAhciFunction;
  SetNode(twin.Path.Port, MESSAGING_DEVICE_PATH, MSG_SATA_DP);
  twin.Path.Port.HBAPortNumber = static_cast<UINT16>(channel);
  twin.Path.Port.PortMultiplierPortNumber = kDirectlyAttached;
  twin.Path.Port.Lun = 0;
  twin.Path.End = EndEntireDevicePathNode();
  // Counted before the install, because installing signals the arrival event and DiskArrived must
  // already find this record in IsTwin. A failed install gives the slot back.
  ++gTwinCount;
  EFI_HANDLE handle = nullptr;
  if (EFI_ERROR(gBS->InstallMultipleProtocolInterfaces(&handle, &gEfiDevicePathProtocolGuid, &twin.Path,
                                                       &gEfiDiskInfoProtocolGuid, &twin.Info, nullptr))) {
    --gTwinCount;
  }
}

void EFIAPI DiskArrived(EFI_EVENT, VOID *) {
  // Several arrivals can fold into one signal, so the loop takes one new handle per pass until the
  // firmware reports no more.
  for (;;) {
    EFI_HANDLE handle = nullptr;
    UINTN size = sizeof(handle);
    if (EFI_ERROR(gBS->LocateHandle(ByRegisterNotify, nullptr, gDiskRegistration, &size, &handle))) return;
    VOID *interface = nullptr;
    if (!EFI_ERROR(gBS->HandleProtocol(handle, const_cast<EFI_GUID *>(&gEfiDiskInfoProtocolGuid), &interface))) {
      AddTwin(static_cast<EFI_DISK_INFO_PROTOCOL *>(interface));
    }
  }
}

}  // namespace

EFI_STATUS StartStoragePorts() {
  gTwinCount = 0;
  std::memset(gPortMap, 0, sizeof(gPortMap));
  gPortMap[kPcieM2RootPortOffset] = kPcieNoRootPort;
  gPortMapData = PortMapData{{}, gPortMap};
  EFI_HANDLE mapHandle = nullptr;
  EFI_STATUS status = gBS->InstallProtocolInterface(&mapHandle, const_cast<EFI_GUID *>(&gPciePortMapProtocolGuid),
                                                    EFI_NATIVE_INTERFACE, &gPortMapData);
  if (EFI_ERROR(status)) return status;
  status = gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, DiskArrived, nullptr, &gDiskArrival);
  if (EFI_ERROR(status)) return status;
  // Registering before the scan below leaves no gap in which a new drive could be missed. A drive
  // seen twice is dropped by AddTwin.
  status =
      gBS->RegisterProtocolNotify(const_cast<EFI_GUID *>(&gEfiDiskInfoProtocolGuid), gDiskArrival, &gDiskRegistration);
  if (EFI_ERROR(status)) return status;
  // Drives present already.
  EFI_HANDLE *handles = nullptr;
  UINTN count = 0;
  // Failure here, as when there are no drives yet, is not an error: later drives come through the
  // notification.
  if (!EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, const_cast<EFI_GUID *>(&gEfiDiskInfoProtocolGuid), nullptr, &count,
                                         &handles))) {
    for (UINTN i = 0; i < count; ++i) {
      VOID *interface = nullptr;
      if (!EFI_ERROR(gBS->HandleProtocol(handles[i], const_cast<EFI_GUID *>(&gEfiDiskInfoProtocolGuid), &interface))) {
        AddTwin(static_cast<EFI_DISK_INFO_PROTOCOL *>(interface));
      }
    }
    // The firmware allocates the handle list, and the caller has to free it.
    gBS->FreePool(handles);
  }
  return EFI_SUCCESS;
}

}  // namespace board::fans
