#include "gui/frontend/fans/storage_ports.h"

#include <cstdarg>
#include <cstring>

#include "engine/core/base/device_path.h"
#include "engine/core/base/print.h"
#include "engine/core/base/storage_controller_calls.h"
#include "protocols/board_readouts.h"
#include "gui/frontend/board_info.h"
#include "protocols/board_sensors.h"
#include "runtime/hw/hw.h"
#include "runtime/memory.h"
#include "runtime/services.h"
#include "setup_data.h"
#include "uefi/device_path.h"
#include "uefi/disk_info.h"
#include "uefi/pci_root_bridge_io.h"
#include "uefi/runtime_services.h"

namespace {

constexpr UINT32 kFamilyLeaf = 0x80000001;
constexpr UINT32 kFamilyMask = 0x0FFF0F00;
constexpr UINT32 kPackageShift = 28;
constexpr UINT32 kPackageDesktop = 2;

constexpr UINT32 kFamilyIntegratedSata = 0x660F00;
constexpr UINT32 kFamilyChipset1 = 0x800F00;
constexpr UINT32 kFamilyChipset2 = 0x810F00;
constexpr UINT8 kNone = 0xFF;

struct DeviceFunction {
  UINT8 Device;
  UINT8 Function;
};
struct FamilyRow {
  UINT32 Signature;
  DeviceFunction Chipset;  // kNone: the integrated SATA controller at 00:11.0
  DeviceFunction M2;
};
constexpr FamilyRow kFamilies[] = {
    {kFamilyIntegratedSata, {kNone, kNone}, {0x02, 4}},
    {kFamilyChipset1, {0x08, 1}, {0x01, 3}},
    {kFamilyChipset2, {0x08, 2}, {0x01, 2}},
};
constexpr DeviceFunction kIntegratedSata = {0x11, 0};

// Root ports of the M.2 bridge's drives, by the port map's index: configuration-window offsets.
constexpr UINT32 kRootPorts[] = {0x11000, 0x12000, 0x13000, 0x14000, 0x15000, 0x9000,
                                 0xA000,  0xB000,  0xC000,  0xD000,  0xE000,  0xF000};
constexpr UINTN kRootPortCount = sizeof(kRootPorts) / sizeof(kRootPorts[0]);
// AHCI channel to port for drives behind the M.2 bridge.
constexpr UINT8 kChannelMap[] = {0, 1, 4, 5, 2, 3, 7, 7};
constexpr UINTN kChannelMapSize = sizeof(kChannelMap);

constexpr UINT8 kRegSubClass = 0x0A;
constexpr UINT8 kRegSecondaryBus = 0x19;
constexpr UINT8 kSubClassIde = 0x01;
constexpr UINT32 kSecondIdeFunction = 5;  // its ports follow the first controller's four
constexpr UINT8 kPortM2First = 6;
constexpr UINT32 kIntegratedM2Channel = 1;
constexpr UINT32 kChipset1M2Channel = 3;
constexpr UINT32 kChipset2M2Channel = 1;

constexpr UINTN kSetupSize = 451;

// Identify data (words).
constexpr UINT32 kIdentifySize = 512;
constexpr UINTN kWordConfig = 0;
constexpr UINT16 kPacketDevice = 1u << 15;
constexpr UINTN kWordModel = 27;
constexpr UINTN kModelBytes = 40;
constexpr UINTN kWordSectors28 = 60;
constexpr UINTN kWordCommandSet = 83;
constexpr UINT16 kAddressing48 = 1u << 10;
constexpr UINTN kWordSectors48 = 100;
constexpr UINTN kWordSectorSizeInfo = 106;
constexpr UINT16 kSectorInfoValid = 1u << 14;
constexpr UINT16 kSectorInfoInvalid = 1u << 15;
constexpr UINT16 kLongLogicalSectors = 1u << 12;
constexpr UINTN kWordLogicalSectorSize = 117;  // in words, two words
constexpr UINT64 kDefaultSectorBytes = 512;
constexpr UINT64 kGigabyte = 1000000000;
constexpr UINT64 kTenthGigabyte = 100000000;

CHAR16 gPortText[kStoragePortCount][kStoragePortChars];

void FormatInto(CHAR16 *text, const CHAR16 *format, ...) {
  va_list args;
  va_start(args, format);
  VSPrint(text, kStoragePortChars, format, args);
  va_end(args);
}

void SetPortText(UINT8 port, const CHAR16 *valueFormat, ...) {
  CHAR16 formatted[kStoragePortChars];
  va_list args;
  va_start(args, valueFormat);
  VSPrint(formatted, kStoragePortChars, valueFormat, args);
  va_end(args);
  if (port < kPortM2First) {
    FormatInto(gPortText[port], u"%sSATA6G_%d: %s%s", kColourNormal, port + 1, kColourValue, formatted);
  } else {
    FormatInto(gPortText[port], u"%sM.2_%d: %s%s", kColourNormal, port - kPortM2First + 1, kColourValue, formatted);
  }
}

const FamilyRow *FindFamily() {
  const hw::CpuIdRegisters id = hw::CpuId(kFamilyLeaf);
  if ((id.Ebx >> kPackageShift) != kPackageDesktop) return nullptr;
  for (const FamilyRow &row : kFamilies) {
    if ((id.Eax & kFamilyMask) == row.Signature) return &row;
  }
  return nullptr;
}

bool Same(const DeviceFunction &a, const DeviceFunction &b) {
  return a.Device == b.Device && a.Function == b.Function;
}

// The first PCI node of a drive's path: the bridge on bus 0 it hangs from.
bool FirstPciNode(const EFI_DEVICE_PATH_PROTOCOL *path, DeviceFunction *node) {
  if (path == nullptr || !IsDevicePathValid(path)) return false;
  for (const EFI_DEVICE_PATH_PROTOCOL *at = path; !IsDevicePathEnd(*at);
       at = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(reinterpret_cast<const UINT8 *>(at) +
                                                               DevicePathNodeLength(*at))) {
    if (at->Type == HARDWARE_DEVICE_PATH && at->SubType == HW_PCI_DP &&
        DevicePathNodeLength(*at) >= sizeof(PCI_DEVICE_PATH)) {
      const auto *pci = reinterpret_cast<const PCI_DEVICE_PATH *>(at);
      *node = DeviceFunction{pci->Device, pci->Function};
      return true;
    }
  }
  return false;
}

class RootBridge {
 public:
  explicit RootBridge(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *io) : io_(io) {}
  // One configuration byte; all ones (an empty slot) when the read fails.
  UINT8 Read8(UINT8 bus, UINT8 device, UINT8 function, UINT8 reg) {
    UINT8 value = 0xFF;
    if (EFI_ERROR(io_->Pci.Read(io_, EfiPciWidthUint8, EfiPciAddress(bus, device, function, reg), 1, &value))) {
      return 0xFF;
    }
    return value;
  }

 private:
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *io_;
};

enum class Scan { Next, Stop };

// The sub-class of the storage controller behind the drive's bridge; Stop when the M.2 drive's
// port map is missing or names no root port.
Scan ControllerSubClass(RootBridge &bridge, const FamilyRow &family, bool m2, const EFI_DEVICE_PATH_PROTOCOL *path,
                        UINT8 *subClass, bool *skip) {
  *skip = false;
  if (m2) {
    if (&IsAddInStorageController != nullptr && IsAddInStorageController(path)) {
      *skip = true;
      return Scan::Next;
    }
    VOID *interface = nullptr;
    if (EFI_ERROR(gBS->LocateProtocol(&gPciePortMapProtocolGuid, nullptr, &interface)) || interface == nullptr) {
      return Scan::Stop;
    }
    const UINT8 *map = *reinterpret_cast<UINT8 *const *>(static_cast<UINT8 *>(interface) + kPciePortMapPointerOffset);
    if (map == nullptr || map[kPcieM2RootPortOffset] == kPcieNoRootPort) return Scan::Stop;
    const UINT8 index = map[kPcieM2RootPortOffset];
    // The index is the other driver's data: one past the table is no root port.
    if (index >= kRootPortCount) {
      *skip = true;
      return Scan::Next;
    }
    const UINT32 offset = kRootPorts[index];
    const UINT8 device = static_cast<UINT8>(offset >> 15), function = static_cast<UINT8>((offset >> 12) & 7);
    const UINT8 bus = bridge.Read8(0, device, function, kRegSecondaryBus);
    *subClass = bridge.Read8(bus, 0, 1, kRegSubClass);
    return Scan::Next;
  }
  if (family.Signature == kFamilyIntegratedSata) {
    *subClass = bridge.Read8(0, kIntegratedSata.Device, kIntegratedSata.Function, kRegSubClass);
    return Scan::Next;
  }
  const UINT8 bus = bridge.Read8(0, family.Chipset.Device, family.Chipset.Function, kRegSecondaryBus);
  *subClass = bridge.Read8(bus, 0, family.Signature == kFamilyChipset1 ? 2 : 0, kRegSubClass);
  return Scan::Next;
}

// The port of a drive on its controller; false when it maps to none.
bool PortOf(const FamilyRow &family, bool m2, UINT8 subClass, const DeviceFunction &node, UINT32 channel, UINT32 device,
            UINT8 *port) {
  UINT32 p;
  if (subClass == kSubClassIde) {
    p = device + 2 * channel;
    if (p == 1 || p == 2) p = 3 - p;
    if (node.Function == kSecondIdeFunction) p += 4;
  } else {
    p = channel;
    if (m2) {
      if (channel >= kChannelMapSize) return false;
      p = kChannelMap[channel];
    } else if ((family.Signature == kFamilyIntegratedSata && channel == kIntegratedM2Channel) ||
               (family.Signature == kFamilyChipset1 && channel == kChipset1M2Channel) ||
               (family.Signature == kFamilyChipset2 && channel == kChipset2M2Channel)) {
      p = kPortM2First;
    }
  }
  if (p >= kStoragePortCount) return false;
  *port = static_cast<UINT8>(p);
  return true;
}

// Identify data, grown once when the drive reports more; empty when the drive does not answer.
PoolBuffer Identify(EFI_DISK_INFO_PROTOCOL *info) {
  UINT32 size = kIdentifySize;
  PoolBuffer data = PoolBuffer::Allocate(size);
  if (!data) return PoolBuffer();
  EFI_STATUS status = info->Identify(info, data.Data(), &size);
  if (status == EFI_BUFFER_TOO_SMALL) {
    data = PoolBuffer::Allocate(size);
    if (!data) return PoolBuffer();
    status = info->Identify(info, data.Data(), &size);
  }
  // Every field read below lies in the first 512 bytes.
  if (EFI_ERROR(status) || size < kIdentifySize) return PoolBuffer();
  return data;
}

UINT16 Word(const UINT8 *identify, UINTN index) {
  return static_cast<UINT16>(identify[2 * index] | identify[2 * index + 1] << 8);
}

void Model(const UINT8 *identify, CHAR8 (&model)[kModelBytes + 1]) {
  const UINT8 *bytes = identify + 2 * kWordModel;
  for (UINTN i = 0; i < kModelBytes; i += 2) {
    model[i] = static_cast<CHAR8>(bytes[i + 1]);
    model[i + 1] = static_cast<CHAR8>(bytes[i]);
  }
  model[kModelBytes] = 0;
  for (UINTN i = kModelBytes; i > 0 && model[i - 1] == ' '; --i) model[i - 1] = 0;
}

UINT64 DriveBytes(const UINT8 *identify) {
  if ((Word(identify, kWordCommandSet) & kAddressing48) == 0) {
    const UINT64 sectors = Word(identify, kWordSectors28) | UINT64{Word(identify, kWordSectors28 + 1)} << 16;
    return sectors * kDefaultSectorBytes;
  }
  UINT64 sectors = 0;
  for (UINTN i = 0; i < 4; ++i) sectors |= UINT64{Word(identify, kWordSectors48 + i)} << (16 * i);
  const UINT16 info = Word(identify, kWordSectorSizeInfo);
  UINT64 sectorBytes = kDefaultSectorBytes;
  if ((info & kSectorInfoValid) != 0 && (info & kSectorInfoInvalid) == 0 && (info & kLongLogicalSectors) != 0) {
    const UINT32 words = Word(identify, kWordLogicalSectorSize) | UINT32{Word(identify, kWordLogicalSectorSize + 1)}
                                                                      << 16;
    sectorBytes = UINT64{words} * 2;
  }
  return sectors * sectorBytes;
}

void DescribeDrive(UINT8 port, const UINT8 *identify) {
  CHAR8 model[kModelBytes + 1];
  Model(identify, model);
  if ((Word(identify, kWordConfig) & kPacketDevice) != 0) {
    SetPortText(port, u"%a ATAPI", model);
    return;
  }
  const UINT64 bytes = DriveBytes(identify);
  SetPortText(port, u"%a (%d.%dGB)", model, static_cast<UINT32>(bytes / kGigabyte),
              static_cast<UINT32>(bytes % kGigabyte / kTenthGigabyte));
}

template <typename T>
T *HandleProtocol(EFI_HANDLE handle, const EFI_GUID &guid) {
  VOID *interface = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(handle, const_cast<EFI_GUID *>(&guid), &interface))) return nullptr;
  return static_cast<T *>(interface);
}

// One drive: Stop ends the whole scan.
Scan ScanDrive(RootBridge &bridge, const FamilyRow &family, EFI_HANDLE handle) {
  const auto *path = HandleProtocol<EFI_DEVICE_PATH_PROTOCOL>(handle, gEfiDevicePathProtocolGuid);
  auto *info = HandleProtocol<EFI_DISK_INFO_PROTOCOL>(handle, gEfiDiskInfoProtocolGuid);
  DeviceFunction node{};
  if (info == nullptr || !FirstPciNode(path, &node)) return Scan::Next;
  const bool m2 = Same(node, family.M2);
  const bool keep =
      m2 || (family.Signature == kFamilyIntegratedSata ? Same(node, kIntegratedSata) : Same(node, family.Chipset));
  if (!keep) return Scan::Next;
  UINT8 subClass = 0;
  bool skip = false;
  if (ControllerSubClass(bridge, family, m2, path, &subClass, &skip) == Scan::Stop) return Scan::Stop;
  if (skip) return Scan::Next;
  // A drive that cannot say where it sits, or who it is, keeps its port "N/A".
  UINT32 channel = 0, device = 0;
  if (info->WhichIde == nullptr || EFI_ERROR(info->WhichIde(info, &channel, &device))) return Scan::Next;
  UINT8 port = 0;
  if (!PortOf(family, m2, subClass, node, channel, device, &port)) return Scan::Next;
  if (info->Identify == nullptr) return Scan::Next;
  PoolBuffer identify = Identify(info);
  if (identify) DescribeDrive(port, identify.Data());
  return Scan::Next;
}

void ResetPorts() {
  for (UINT8 port = 0; port < kStoragePortCount; ++port) SetPortText(port, u"N/A");
}

}  // namespace

VOID ScanStoragePorts() {
  // The board reads its settings here as every setup entry does; the port lines do not depend on them.
  UINT8 setup[kSetupSize];
  UINTN size = sizeof(setup);
  if (gRT != nullptr)
    gRT->GetVariable(const_cast<CHAR16 *>(u"Setup"), const_cast<EFI_GUID *>(&gSetupVariableGuid), nullptr, &size,
                     setup);
  ResetPorts();
  const FamilyRow *family = FindFamily();
  if (family == nullptr) return;
  VOID *interface = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gEfiPciRootBridgeIoProtocolGuid, nullptr, &interface))) return;
  RootBridge bridge(static_cast<EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *>(interface));
  UINTN count = 0;
  EFI_HANDLE *handles = nullptr;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, const_cast<EFI_GUID *>(&gEfiDiskInfoProtocolGuid), nullptr, &count,
                                        &handles))) {
    return;
  }
  PoolBuffer owned = PoolBuffer::Adopt(handles, count * sizeof(EFI_HANDLE));
  for (UINTN i = 0; i < count; ++i) {
    if (ScanDrive(bridge, *family, handles[i]) == Scan::Stop) break;
  }
}

EFI_STATUS GetStoragePortText(UINT8 port, CHAR16 **text) {
  if (text == nullptr || port >= kStoragePortCount) return EFI_INVALID_PARAMETER;
  if (gPortText[port][0] == 0) ResetPorts();
  *text = gPortText[port];
  return EFI_SUCCESS;
}
