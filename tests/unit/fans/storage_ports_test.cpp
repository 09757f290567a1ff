// The storage-port lines over the fake UEFI: drives are disk-information handles of the test's own
// with a device path from the family's bridge, the controllers' configuration bytes come from a
// test root bridge, and the processor is the simulated board's (family 0x800F00, desktop package).
#include "gui/frontend/fans/storage_ports.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "board/base/fans/storage_ports.h"
#include "board/base/hwsim/registers.h"
#include "protocols/board_readouts.h"
#include "gui/frontend/board_info.h"
#include "protocols/board_sensors.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "uefi/device_path.h"
#include "uefi/disk_info.h"
#include "uefi/pci_root_bridge_io.h"

namespace {

std::map<UINT64, UINT8> gConfig;  // EfiPciAddress -> byte
EFI_STATUS EFIAPI PciRead(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *, EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH, UINT64 address,
                          UINTN, VOID *buffer) {
  auto at = gConfig.find(address);
  *static_cast<UINT8 *>(buffer) = at == gConfig.end() ? 0xFF : at->second;
  return EFI_SUCCESS;
}

// A drive: its disk information first, so the callbacks find their drive from the interface.
struct Drive {
  EFI_DISK_INFO_PROTOCOL Info;
  UINT32 Channel = 0, Device = 0;
  EFI_STATUS WhichIdeStatus = EFI_SUCCESS;
  EFI_STATUS IdentifyStatus = EFI_SUCCESS;
  std::vector<UINT8> Identify = std::vector<UINT8>(512);
  std::vector<UINT8> Path;
};

EFI_STATUS EFIAPI WhichIde(EFI_DISK_INFO_PROTOCOL *info, UINT32 *channel, UINT32 *device) {
  auto *drive = reinterpret_cast<Drive *>(info);
  *channel = drive->Channel;
  *device = drive->Device;
  return drive->WhichIdeStatus;
}
EFI_STATUS EFIAPI IdentifyDrive(EFI_DISK_INFO_PROTOCOL *info, VOID *data, UINT32 *size) {
  auto *drive = reinterpret_cast<Drive *>(info);
  if (EFI_ERROR(drive->IdentifyStatus)) return drive->IdentifyStatus;
  if (*size < drive->Identify.size()) {
    *size = static_cast<UINT32>(drive->Identify.size());
    return EFI_BUFFER_TOO_SMALL;
  }
  std::memcpy(data, drive->Identify.data(), drive->Identify.size());
  *size = static_cast<UINT32>(drive->Identify.size());
  return EFI_SUCCESS;
}

void SetWord(Drive &d, size_t word, UINT16 value) {
  d.Identify[2 * word] = static_cast<UINT8>(value);
  d.Identify[2 * word + 1] = static_cast<UINT8>(value >> 8);
}
void SetModel(Drive &d, const char *model) {
  char padded[40];
  std::memset(padded, ' ', sizeof(padded));
  std::memcpy(padded, model, std::strlen(model));
  for (size_t i = 0; i < 40; i += 2) SetWord(d, 27 + i / 2, static_cast<UINT16>(padded[i] << 8 | padded[i + 1]));
}
void Set48BitSectors(Drive &d, UINT64 sectors) {
  SetWord(d, 83, 1u << 10);
  for (size_t i = 0; i < 4; ++i) SetWord(d, 100 + i, static_cast<UINT16>(sectors >> (16 * i)));
}

// The port map the M.2 bridge's drives are found through.
struct PortMap {
  UINT8 Head[kPciePortMapPointerOffset] = {};
  const UINT8 *Map = nullptr;
};

class StoragePorts : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(board::hwsim::StartHardwareSimulation(), EFI_SUCCESS);
    gConfig.clear();
    // The chipset bridge 00:08.1 leads to bus 3, whose AHCI controller is function 2.
    gConfig[EfiPciAddress(0, 0x08, 1, 0x19)] = 3;
    gConfig[EfiPciAddress(3, 0, 2, 0x0A)] = 0x06;
    std::memset(&bridge_, 0, sizeof(bridge_));
    bridge_.Pci.Read = PciRead;
    uefi_.Install(gEfiPciRootBridgeIoProtocolGuid, &bridge_);
  }

  Drive &AddDrive(UINT8 device, UINT8 function, UINT32 channel) {
    auto drive = std::make_unique<Drive>();
    drive->Info = {gEfiDiskInfoAhciInterfaceGuid, nullptr, IdentifyDrive, nullptr, WhichIde};
    drive->Channel = channel;
    const UINT8 path[] = {HARDWARE_DEVICE_PATH, HW_PCI_DP, 6, 0, function, device, 0x7F, 0xFF, 4, 0};
    drive->Path.assign(path, path + sizeof(path));
    SetModel(*drive, "TESTDISK");
    Set48BitSectors(*drive, 1953525168);
    drives_.push_back(std::move(drive));
    return *drives_.back();
  }
  void InstallDrives() {
    for (auto &drive : drives_) {
      EFI_HANDLE handle = uefi_.Install(gEfiDevicePathProtocolGuid, drive->Path.data());
      uefi_.Install(gEfiDiskInfoProtocolGuid, &drive->Info, handle);
    }
  }
  std::u16string Port(UINT8 port) {
    CHAR16 *text = nullptr;
    EXPECT_EQ(GetStoragePortText(port, &text), EFI_SUCCESS);
    return text;
  }
  static std::u16string Line(const std::u16string &name, const std::u16string &value) {
    return std::u16string(kColourNormal) + name + kColourValue + value;
  }

  fake_uefi::FakeUefi uefi_;
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL bridge_;
  std::vector<std::unique_ptr<Drive>> drives_;
};

TEST_F(StoragePorts, ChipsetDrivesOnTheirPorts) {
  AddDrive(0x08, 1, 0);
  AddDrive(0x08, 1, 3);  // this family's M.2 socket on the chipset
  Drive &optical = AddDrive(0x08, 1, 1);
  SetModel(optical, "DVD");
  SetWord(optical, 0, 0x8580);
  AddDrive(0x05, 0, 2);  // behind another bridge: not a board port
  InstallDrives();
  ScanStoragePorts();
  EXPECT_EQ(Port(0), Line(u"SATA6G_1: ", u"TESTDISK (1000.2GB)"));
  EXPECT_EQ(Port(6), Line(u"M.2_1: ", u"TESTDISK (1000.2GB)"));
  EXPECT_EQ(Port(1), Line(u"SATA6G_2: ", u"DVD ATAPI"));
  EXPECT_EQ(Port(2), Line(u"SATA6G_3: ", u"N/A"));
  EXPECT_EQ(Port(7), Line(u"M.2_2: ", u"N/A"));
}

TEST_F(StoragePorts, DriveSizes) {
  struct Case {
    UINT64 Sectors;
    UINT16 Word106;
    const char16_t *Value;
  } cases[] = {
      {1234567890123 / 512, 0, u"TESTDISK (1234.5GB)"},
      // 2048-word (4096-byte) logical sectors, only when word 106 says so.
      {1000000, 0x5000, u"TESTDISK (4.0GB)"},
      {1000000, 0x4000, u"TESTDISK (0.5GB)"},
      {1000000, 0xD000, u"TESTDISK (0.5GB)"},
  };
  Drive &d = AddDrive(0x08, 1, 0);
  InstallDrives();
  for (const Case &c : cases) {
    Set48BitSectors(d, c.Sectors);
    SetWord(d, 106, c.Word106);
    SetWord(d, 117, 2048);
    ScanStoragePorts();
    EXPECT_EQ(Port(0), Line(u"SATA6G_1: ", c.Value)) << c.Sectors << " " << c.Word106;
  }
}

TEST_F(StoragePorts, DrivesThatCannotSayStayUnshown) {
  AddDrive(0x08, 1, 0).WhichIdeStatus = EFI_UNSUPPORTED;
  AddDrive(0x08, 1, 1).IdentifyStatus = EFI_DEVICE_ERROR;
  AddDrive(0x08, 1, 9);  // no such port
  InstallDrives();
  ScanStoragePorts();
  for (UINT8 port = 0; port < 2; ++port) EXPECT_NE(Port(port).find(u"N/A"), std::u16string::npos);
}

TEST_F(StoragePorts, M2BridgeThroughPortMap) {
  // Root port 1 (00:02.2) leads to bus 5, an NVMe-class controller on function 1.
  gConfig[EfiPciAddress(0, 0x02, 2, 0x19)] = 5;
  gConfig[EfiPciAddress(5, 0, 1, 0x0A)] = 0x08;
  UINT8 map[0x20] = {};
  map[kPcieM2RootPortOffset] = 1;
  PortMap portMap;
  portMap.Map = map;
  uefi_.Install(gPciePortMapProtocolGuid, &portMap);
  AddDrive(0x01, 3, 2);  // channel 2 is port 4
  AddDrive(0x01, 3, 8);  // past the channel map
  InstallDrives();
  ScanStoragePorts();
  EXPECT_EQ(Port(4), Line(u"SATA6G_5: ", u"TESTDISK (1000.2GB)"));
  // A port map naming no root port the board has: the drive is skipped.
  map[kPcieM2RootPortOffset] = 12;
  ScanStoragePorts();
  EXPECT_EQ(Port(4), Line(u"SATA6G_5: ", u"N/A"));
}

TEST_F(StoragePorts, UnknownFamilyLeavesEveryPortNA) {
  board::hwsim::SetCpuId(0x80000001, board::hwsim::kAnySubleaf, {0x00A20F10, 2u << 28, 0, 0});
  AddDrive(0x08, 1, 0);
  InstallDrives();
  ScanStoragePorts();
  EXPECT_EQ(Port(0), Line(u"SATA6G_1: ", u"N/A"));
  CHAR16 *text = nullptr;
  EXPECT_EQ(GetStoragePortText(8, &text), EFI_INVALID_PARAMETER);
}

TEST_F(StoragePorts, BoardShowsTheMachinesDrivesOnItsChipsetPorts) {
  // The emulated PC's drives: on its own AHCI controller (00:1F.2), one there before the board
  // starts and one that arrives later.
  Drive &early = AddDrive(0x1F, 2, 0);
  Drive &late = AddDrive(0x1F, 2, 2);
  SetModel(late, "LATE");
  EFI_HANDLE earlyHandle = uefi_.Install(gEfiDevicePathProtocolGuid, early.Path.data());
  uefi_.Install(gEfiDiskInfoProtocolGuid, &early.Info, earlyHandle);
  ASSERT_EQ(board::fans::StartStoragePorts(), EFI_SUCCESS);
  EFI_HANDLE lateHandle = uefi_.Install(gEfiDevicePathProtocolGuid, late.Path.data());
  uefi_.Install(gEfiDiskInfoProtocolGuid, &late.Info, lateHandle);
  ScanStoragePorts();
  EXPECT_EQ(Port(0), Line(u"SATA6G_1: ", u"TESTDISK (1000.2GB)"));
  EXPECT_EQ(Port(2), Line(u"SATA6G_3: ", u"LATE (1000.2GB)"));
  EXPECT_EQ(Port(1), Line(u"SATA6G_2: ", u"N/A"));
  EXPECT_EQ(uefi_.HandlesWith(gEfiDiskInfoProtocolGuid).size(), 4u);
}

}  // namespace
