// The legacy BIOS stand-in: off by default; on, a BBS table of the whole disks, the option and
// groups a CSM writes, and a boot that moves on to the next priority at each call.
#include <gtest/gtest.h>

#include <cstring>

#include "board/legacy_bios.h"
#include "runtime/services.h"
#include "tests/fake_uefi/device_paths.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "uefi/block_io.h"
#include "uefi/global_variable.h"

namespace {

struct Disk {
  EFI_BLOCK_IO_MEDIA Media = {};
  EFI_BLOCK_IO_PROTOCOL BlockIo = {};
  std::vector<UINT8> Path;
};

class LegacyBiosStandIn : public ::testing::Test {
 protected:
  ~LegacyBiosStandIn() override { board::StopLegacyBios(); }
  void AddDisk(UINT8 port) {
    auto disk = std::make_unique<Disk>();
    disk->Media.MediaPresent = TRUE;
    disk->Media.BlockSize = 512;
    disk->BlockIo.Media = &disk->Media;
    disk->Path = fake_uefi::DevicePathBuilder().PciRoot().Pci(0x11, 0).Usb(port).Build();
    EFI_HANDLE handle = uefi_.Install(gEfiBlockIoProtocolGuid, &disk->BlockIo);
    uefi_.Install(gEfiDevicePathProtocolGuid, disk->Path.data(), handle);
    disks_.push_back(std::move(disk));
  }
  EFI_LEGACY_BIOS_PROTOCOL *Bios() { return uefi_.Locate<EFI_LEGACY_BIOS_PROTOCOL>(gEfiLegacyBiosProtocolGuid); }

  fake_uefi::FakeUefi uefi_;
  std::vector<std::unique_ptr<Disk>> disks_;
};

TEST_F(LegacyBiosStandIn, IsOffByDefault) {
  AddDisk(1);
  EXPECT_EQ(board::StartLegacyBios(), EFI_SUCCESS);
  EXPECT_EQ(Bios(), nullptr);
  EXPECT_FALSE(uefi_.Variable(u"LegacyDevOrder", board::gLegacyDevOrderGuid).has_value());
}

TEST_F(LegacyBiosStandIn, ListsTheDisksAndBootsThemInPriorityOrder) {
  AddDisk(1);
  AddDisk(2);
  uefi_.SetVariable(board::kLegacyBiosSetting, board::gBoardSettingsGuid, {1});
  ASSERT_EQ(board::StartLegacyBios(), EFI_SUCCESS);
  EFI_LEGACY_BIOS_PROTOCOL *bios = Bios();
  ASSERT_NE(bios, nullptr);
  UINT16 hddCount = 0, count = 0;
  HDD_INFO *hdd = nullptr;
  BBS_TABLE *table = nullptr;
  ASSERT_EQ(bios->GetBbsInfo(bios, &hddCount, &hdd, &count, &table), EFI_SUCCESS);
  ASSERT_EQ(count, 3) << "entry 0 and the two disks";
  UINT16 type = 0;
  std::memcpy(&type, &table[1].DeviceType, 2);
  EXPECT_EQ(type, BBS_TYPE_HARDDRIVE);
  const UINT16 sata = hdd[0].IdentifyDrive[0].Raw[76];
  EXPECT_EQ(sata, 0x0006);

  // The group lists both disks; the option joins "BootOrder".
  const std::vector<UINT8> group = {2, 0, 0, 0, 6, 0, 1, 0, 2, 0};
  EXPECT_EQ(uefi_.Variable(u"LegacyDevOrder", board::gLegacyDevOrderGuid), group);
  EXPECT_EQ(uefi_.Variable(u"DefaultLegacyDevOrder", board::gDefaultLegacyDevOrderGuid), group);
  EXPECT_EQ(uefi_.Variable(u"BootOrder", gEfiGlobalVariableGuid), (std::vector<UINT8>{0x80, 0}));
  EXPECT_TRUE(uefi_.Variable(u"Boot0080", gEfiGlobalVariableGuid).has_value());

  // Disk 2 first, then disk 1; each call fails and moves on, then nothing is left.
  const UINT16 second = 0, first = 1;
  std::memcpy(&table[2].BootPriority, &second, 2);
  std::memcpy(&table[1].BootPriority, &first, 2);
  BBS_BBS_DEVICE_PATH path = {};
  EXPECT_EQ(bios->LegacyBoot(bios, &path, 0, nullptr), EFI_DEVICE_ERROR);
  EXPECT_EQ(bios->LegacyBoot(bios, &path, 0, nullptr), EFI_DEVICE_ERROR);
  EXPECT_EQ(board::LegacyBootAttempts(), (std::vector<UINT16>{2, 1}));
  EXPECT_EQ(bios->LegacyBoot(bios, &path, 0, nullptr), EFI_NOT_FOUND);
}

}  // namespace
