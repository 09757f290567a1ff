// Enumeration of the options and the rebuilt orders.
#include <gtest/gtest.h>

#include "engine/core/boot/boot_options.h"
#include "engine/core/boot/boot_support.h"
#include "engine/core/engine_globals.h"
#include "engine/core/post/post_flow.h"
#include "setup_data.h"
#include "tests/unit/engine/boot/boot_fixture.h"
#include "runtime/services.h"
#include "uefi/global_variable.h"

namespace {

using boot_test::BootTest;
using boot_test::FilePathOn;
using boot_test::LoadOption;
using boot_test::Text;

const std::vector<UINT8> kUsbDisk = fake_uefi::DevicePathBuilder().PciRoot().Pci(0x14, 0).Usb(3).Build();

class BootOptions : public BootTest {
 protected:
  std::vector<UINT8> Option(UINT32 attributes, std::u16string_view name = u"Option") {
    return LoadOption(attributes, name, FilePathOn(kUsbDisk, u"\\EFI\\a.efi"));
  }
};

TEST_F(BootOptions, OrderListsActiveThenInactiveWithHiddenLast) {
  SetOption(1, Option(kLoadOptionActive));
  SetOption(2, Option(0));
  SetOption(3, Option(kLoadOptionActive | kLoadOptionHidden));
  SetOption(4, Option(kLoadOptionActive));
  SetBootOrder({3, 9, 2, 1});
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  EXPECT_EQ(Order(), (std::vector<UINT16>{1, 4, 2, 3})) << "9 has no option; the inactive 2 follows the active ones";
  EXPECT_EQ(U16Variable(u"BootManager", gBootManagerVariableGuid), 4);
  EXPECT_EQ(U16Variable(u"BootNowCount", gBootNowCountVariableGuid), 4);
  EXPECT_EQ(gBootDisabledMarker, 0xFFFF);
}

TEST_F(BootOptions, AbsentOrderAndANumberNamedTwice) {
  SetOption(2, Option(kLoadOptionActive));
  SetOption(1, Option(kLoadOptionActive));
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  const std::vector<UINT16> found = Order();
  ASSERT_EQ(found.size(), 2u) << "every option once, in the order the variables were found";

  SetBootOrder({2, 2, 1, 2});
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  EXPECT_EQ(Order(), (std::vector<UINT16>{2, 1}));
}

TEST_F(BootOptions, OneRecordPerNumberWhateverTheSpelling) {
  SetOption(0xA, Option(kLoadOptionActive, u"lower"), u"Boot");
  uefi_.SetVariable(u"BOOT000A", gEfiGlobalVariableGuid, Option(kLoadOptionActive, u"upper"));
  uefi_.SetVariable(u"Boot00G1", gEfiGlobalVariableGuid, Option(kLoadOptionActive));
  uefi_.SetVariable(u"Boot00001", gEfiGlobalVariableGuid, Option(kLoadOptionActive));
  // Names under another vendor's GUID are not boot options, whatever they are called.
  constexpr EFI_GUID kVendor = EfiGuid("5D2B4F61-93A7-4C1E-8E0B-2F6A9C3D7E14");
  uefi_.SetVariable(u"Boot000A", kVendor, Option(kLoadOptionActive, u"vendor"));
  uefi_.SetVariable(u"Boot0005", kVendor, Option(kLoadOptionActive));
  SetOption(0xFFFF, Option(kLoadOptionActive));
  SetOption(0, Option(kLoadOptionActive), u"Driver");
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  EXPECT_EQ(gBootOptionCount, 2u) << "000A once, FFFF; neither Boot00G1, a 9-character name nor a vendor's variable";
  ASSERT_NE(FindBootOption(0xA), nullptr);
  EXPECT_EQ(FindBootOption(5), nullptr);
  EXPECT_EQ(gBootDisabledMarker, 0xFFFE);
  EXPECT_EQ(gDriverOptionCount, 1u);
  EXPECT_EQ(gDriverDisabledMarker, 0xFFFF);
  EXPECT_EQ(Order(u"DriverOrder"), (std::vector<UINT16>{0}));
}

TEST_F(BootOptions, AMalformedOptionIsSkippedAndTheRestStillBoot) {
  std::vector<UINT8> overrun = Option(kLoadOptionActive);
  overrun[4] = 0xF0;
  SetOption(1, overrun);
  SetOption(2, {1, 0, 0});
  SetOption(3, Option(kLoadOptionActive));
  SetBootOrder({1, 2, 3});
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  EXPECT_EQ(gBootOptionCount, 1u);
  EXPECT_EQ(Order(), (std::vector<UINT16>{3}));
}

TEST_F(BootOptions, StorageOptionsCarryTheDiskSize) {
  AddWholeDisk(kUsbDisk, 64);
  SetOption(1, Option(kLoadOptionActive, u"Disk  "));
  SetOption(2, Option(kLoadOptionActive, u"Driver on disk"), u"Driver");
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  EXPECT_EQ(Text(FindBootOption(1)->Description), u"Disk (64MB) ");
  EXPECT_EQ(Text(FindDriverOption(2)->Description), u"Driver on disk") << "driver options get no size";
}

TEST_F(BootOptions, OptionalDataAndTheWholePathListAreKept) {
  const std::vector<UINT8> path = FilePathOn(kUsbDisk, u"\\EFI\\a.efi");
  SetOption(5, LoadOption(kLoadOptionActive, u"x", path, {0xDE, 0xAD, 0xBE, 0xEF}));
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  const BOOT_OPTION_INFO *option = FindBootOption(5);
  ASSERT_NE(option, nullptr);
  EXPECT_EQ(option->FilePathSize, path.size());
  ASSERT_EQ(option->OptionalDataSize, 4u);
  EXPECT_EQ(option->OptionalData[3], 0xEF);
}

TEST_F(BootOptions, HiddenOptionsMoveLastAndHaveNoMenuName) {
  SetOption(1, Option(kLoadOptionActive, u"one"));
  SetOption(2, Option(kLoadOptionActive | kLoadOptionHidden, u"two"));
  SetBootOrder({2, 1});
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  EXPECT_EQ(Order(), (std::vector<UINT16>{1, 2}));
  EXPECT_EQ(CountBootMenuItems(), 2);
  EXPECT_EQ(Text(GetBootMenuItemName(0, 0, FALSE)), u"one");
  EXPECT_EQ(GetBootMenuItemName(1, 0, FALSE), nullptr);
  EXPECT_EQ(GetBootMenuItemName(2, 0, FALSE), nullptr) << "past the last item";
}

TEST_F(BootOptions, KeyVariablesAreHandedToTheHotKeyList) {
  const std::vector<UINT8> boot = Option(kLoadOptionActive);
  SetOption(2, boot);
  UINT32 crc = 0;
  gBS->CalculateCrc32(const_cast<UINT8 *>(boot.data()), boot.size(), &crc);
  std::vector<UINT8> key = {0x00, 0x02, 0x00, 0x40};
  for (int i = 0; i < 4; ++i) key.push_back(static_cast<UINT8>(crc >> (8 * i)));
  key.insert(key.end(), {2, 0, 0, 0, 0x0F, 0, 0, 0});
  uefi_.SetVariable(u"KEY0000", gEfiGlobalVariableGuid, key);
  std::vector<UINT8> cut(key.begin(), key.end() - 2);
  uefi_.SetVariable(u"Key0001", gEfiGlobalVariableGuid, cut);
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  ASSERT_EQ(gKeyOptionList.Count, 1u) << "the cut Key0001 is ignored";
  EXPECT_EQ(gKeyOptionList.Entries[0].BootOption, 2);
  EXPECT_EQ(gKeyOptionList.Entries[0].ScanCode, 0x0F);
}

TEST_F(BootOptions, TheFastFlowReadsOnlyTheCachedFirstOption) {
  SetOption(1, Option(kLoadOptionActive));
  SetOption(2, Option(kLoadOptionActive));
  SetBootOrder({1, 2});
  const UINT8 fast[4] = {7, 0, 0, 0};
  uefi_.SetVariable(u"BootFlow", gBootFlowVariableGuid, std::span<const UINT8>(fast, 4),
                    EFI_VARIABLE_BOOTSERVICE_ACCESS);
  boot_test::CachedVariables()[kVarBootOrder] = boot_test::U16s({2, 1});
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  EXPECT_EQ(gBootOptionCount, 1u);
  EXPECT_NE(FindBootOption(2), nullptr);
  EXPECT_EQ(Order(), (std::vector<UINT16>{1, 2})) << "no order is rebuilt";
  EXPECT_TRUE(Var(u"BootManager", gBootManagerVariableGuid).empty());

  boot_test::CachedVariables().erase(kVarBootOrder);
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  EXPECT_EQ(gBootOptionCount, 0u) << "without a cached order no option can be named";
}

TEST_F(BootOptions, MenuNamesInBootOrderFillTheDisabledTail) {
  SetOption(1, Option(kLoadOptionActive, u"one"));
  SetOption(2, Option(kLoadOptionActive, u"two"));
  SetOption(3, Option(kLoadOptionActive, u"three"));
  SetBootOrder({1, 2, 3});
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  // Position 0 holds 3, then the marker: the missing options follow in array order.
  boot_test::CachedVariables()[kVarBootOrder] = boot_test::U16s({3, gBootDisabledMarker, 0});
  EXPECT_EQ(Text(GetBootMenuItemName(0, 0, TRUE)), u"three");
  EXPECT_EQ(Text(GetBootMenuItemName(1, 0, TRUE)), u"one");
  EXPECT_EQ(Text(GetBootMenuItemName(2, 0, TRUE)), u"two");
  EXPECT_EQ(GetBootMenuItemName(3, 0, TRUE), nullptr);
}

}  // namespace
