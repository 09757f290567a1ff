// Legacy groups: the rebuild after "BootOrder", device names, priorities at a legacy boot.
#include <gtest/gtest.h>

#include "engine/core/base/pool.h"
#include "engine/core/boot/boot_options.h"
#include "engine/core/boot/launcher.h"
#include "engine/core/boot/legacy_order.h"
#include "engine/core/engine_globals.h"
#include "tests/unit/engine/boot/boot_fixture.h"
#include "uefi/global_variable.h"

namespace {

using boot_test::BbsPath;
using boot_test::BootTest;
using boot_test::LoadOption;
using boot_test::Text;
using boot_test::U16s;
using Bytes = std::vector<UINT8>;

// A group: UINT32 type, UINT16 Length, the entries.
Bytes Group(UINT32 type, std::initializer_list<UINT16> entries) {
  Bytes group = {static_cast<UINT8>(type), 0, 0, 0};
  const UINT16 length = static_cast<UINT16>(2 + 2 * entries.size());
  const Bytes body = U16s(entries);
  group.insert(group.end(), {static_cast<UINT8>(length), static_cast<UINT8>(length >> 8)});
  group.insert(group.end(), body.begin(), body.end());
  return group;
}

Bytes AtapiPath(UINT8 primarySecondary, UINT8 slaveMaster) {
  const UINT8 atapi[4] = {primarySecondary, slaveMaster, 0, 0};
  return fake_uefi::DevicePathBuilder().PciRoot().Pci(1, 1).Node(MESSAGING_DEVICE_PATH, MSG_ATAPI_DP, atapi, 4).Build();
}

class LegacyGroups : public BootTest {
 protected:
  // BBS entries 1-3: hard disks on ATAPI ports 0, 1 and 2; entry 0 is not a boot device.
  LegacyGroups() : bios_(InstallLegacyBios()) {
    AddBbsEntry(0, nullptr, BBS_IGNORE_ENTRY);
    for (UINT8 port = 0; port < 3; ++port) {
      paths_.push_back(AtapiPath(port / 2, port % 2));
      AddBbsEntry(BBS_TYPE_HARDDRIVE, AddDevice(paths_.back()));
    }
    bios_.Hdd.resize(2);
    bios_.Hdd[1].IdentifyDrive[0].Raw[76] = 0x0004;  // BBS entry 3: a SATA drive
    SetOption(1, LoadOption(kLoadOptionActive, u"Hard disks", BbsPath(BBS_TYPE_HARDDRIVE)));
    SetBootOrder({1});
  }
  void SetLegacyOrder(const Bytes &order) { uefi_.SetVariable(kLegacyDevOrderName, gLegacyDevOrderGuid, order); }
  Bytes LegacyOrder() { return Var(kLegacyDevOrderName, gLegacyDevOrderGuid); }

  boot_test::TestLegacyBios &bios_;
  std::vector<Bytes> paths_;
};

TEST_F(LegacyGroups, ADisabledDeviceStaysDisabledOnlyWhileListedAndGoesLast) {
  SetLegacyOrder(Group(BBS_TYPE_HARDDRIVE, {0xFF01, 2, 3}));
  uefi_.SetVariable(u"DisabledDevs", gDisabledDevsGuid, paths_[0]);
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  EXPECT_EQ(LegacyOrder(), Group(BBS_TYPE_HARDDRIVE, {2, 3, 0xFF01}));
  EXPECT_EQ(U16Variable(u"LegacyDev", gLegacyDevOrderGuid), 1);
  const BOOT_OPTION_INFO *option = FindBootOption(1);
  ASSERT_EQ(option->LegacyDeviceCount, 3);
  EXPECT_EQ(option->LegacyGroupOffset, 0u);
  EXPECT_EQ(Text(option->LegacyDevices[1].Name), u"SATA 2 HDD") << "IDENTIFY word 76 bit 2 on port 2";
  EXPECT_EQ(Text(option->LegacyDevices[0].Name), u"Primary Slave HDD");

  // At the boot the disabled device is kept out and the others follow the group.
  ASSERT_EQ(BootLoadOption(1, nullptr, 0), EFI_DEVICE_ERROR);
  ASSERT_EQ(bios_.PrioritiesAtBoot.size(), 1u);
  const std::vector<UINT16> &at = bios_.PrioritiesAtBoot[0];
  EXPECT_EQ(at[1], BBS_DO_NOT_BOOT_FROM);
  EXPECT_EQ(at[2], 0);
  EXPECT_EQ(at[3], 1);
  EXPECT_EQ(at[0], BBS_IGNORE_ENTRY);

  uefi_.DeleteVariable(u"DisabledDevs", gDisabledDevsGuid);
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  EXPECT_EQ(LegacyOrder(), Group(BBS_TYPE_HARDDRIVE, {2, 3, 1}));
}

TEST_F(LegacyGroups, AnEmbeddedNetworkEntryIsAlwaysEnabledAgain) {
  AddBbsEntry(kBbsTypeEmbeddedNetwork, AddDevice(AtapiPath(1, 1)));
  SetOption(2, LoadOption(kLoadOptionActive, u"Network", BbsPath(kBbsTypeEmbeddedNetwork)));
  SetBootOrder({1, 2});
  Bytes order = Group(BBS_TYPE_HARDDRIVE, {1, 2, 3});
  const Bytes network = Group(kBbsTypeEmbeddedNetwork, {0xFF04});
  order.insert(order.end(), network.begin(), network.end());
  SetLegacyOrder(order);
  uefi_.SetVariable(u"DisabledDevs", gDisabledDevsGuid, devicePaths_.back());
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  Bytes expected = Group(BBS_TYPE_HARDDRIVE, {1, 2, 3});
  const Bytes enabled = Group(kBbsTypeEmbeddedNetwork, {4});
  expected.insert(expected.end(), enabled.begin(), enabled.end());
  EXPECT_EQ(LegacyOrder(), expected);
  EXPECT_EQ(U16Variable(u"LegacyDev", gLegacyDevOrderGuid), 2);
  EXPECT_EQ(FindBootOption(2)->LegacyGroupOffset, 12u);
}

// The legacy-order page's option is a pointer into the boot options: a driver's write of the
// legacy order needs it found again, and a record of an older array names nothing.
TEST_F(LegacyGroups, TheCurrentOptionIsFoundAgainOnlyWhileItIsAnEnumeratedOption) {
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  EXPECT_FALSE(RefreshCurrentLegacyOption());  // none chosen yet
  SelectLegacyBootOption(0);
  ASSERT_NE(gCurrentLegacyOption, nullptr);
  EXPECT_TRUE(RefreshCurrentLegacyOption());
  EXPECT_EQ(gCurrentLegacyOption->OptionNumber, 1);
  BOOT_OPTION_INFO stale = *gCurrentLegacyOption;
  gCurrentLegacyOption = &stale;
  EXPECT_FALSE(RefreshCurrentLegacyOption());
  EXPECT_EQ(gCurrentLegacyOption, nullptr);
}

TEST_F(LegacyGroups, TwoOptionsOfOneTypeShareNoGroup) {
  SetOption(2, LoadOption(kLoadOptionActive, u"More disks", BbsPath(BBS_TYPE_HARDDRIVE)));
  SetBootOrder({2, 1});
  SetLegacyOrder(Group(BBS_TYPE_HARDDRIVE, {1, 2, 3}));
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  EXPECT_EQ(Order(), (std::vector<UINT16>{2})) << "the first in the order takes the group; the other leaves";
}

TEST_F(LegacyGroups, AMalformedGroupChangesNothing) {
  Bytes order = Group(BBS_TYPE_HARDDRIVE, {1, 2, 3});
  const Bytes broken = {3, 0, 0, 0, 0x40, 0, 1, 0};  // Length past the end of the variable
  order.insert(order.begin(), broken.begin(), broken.end());
  SetLegacyOrder(order);
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  EXPECT_EQ(LegacyOrder(), order);
  EXPECT_TRUE(Var(u"LegacyDev", gLegacyDevOrderGuid).empty());
  EXPECT_EQ(FindBootOption(1)->LegacyDeviceCount, 0) << "no record points into a group that was not written";
}

TEST_F(LegacyGroups, ReorderKeepsOffsetsAndBufferTogether) {
  SetLegacyOrder(Group(BBS_TYPE_HARDDRIVE, {1, 2, 3}));
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  BOOT_OPTION_INFO *option = FindBootOption(1);
  Bytes image = Group(BBS_TYPE_CDROM, {5});
  const Bytes disks = Group(BBS_TYPE_HARDDRIVE, {3, 1, 2});
  image.insert(image.end(), disks.begin(), disks.end());

  auto *buffer = static_cast<UINT8 *>(EfiLibAllocateZeroPool(image.size()));
  Bytes broken = image;
  broken[4] = 0x60;
  ReorderLegacyDevOrder(&buffer, broken.data(), broken.size());
  EXPECT_EQ(option->LegacyGroupOffset, 0u);
  EXPECT_EQ(buffer[0], 0) << "the buffer stays as it was";

  ReorderLegacyDevOrder(&buffer, image.data(), image.size());
  EXPECT_EQ(Bytes(buffer, buffer + disks.size()), disks) << "the hard-disk group first, as the boot order has it";
  EXPECT_EQ(option->LegacyGroupOffset, 0u);
  FreePoolAndNull(&buffer);
}

}  // namespace
