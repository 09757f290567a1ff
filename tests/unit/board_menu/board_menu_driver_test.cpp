// The board menu's driver part over the fake UEFI: variable seeding, the package list it publishes, and the
// answers of its configuration access.
#include <gtest/gtest.h>

#include <cstring>

#include "board/menu/board_menu.h"
#include "board_menu_ids.h"
#include "runtime/memory.h"
#include "setup_data.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "uefi/device_path.h"
#include "uefi/ifr.h"

namespace {

using board::menu::BuildMenuPackageList;
using board::menu::MenuConfigAccess;
using board::menu::SeedMenuVariables;
using board::menu::StartBoardMenu;

constexpr EFI_GUID kSetupGuid = EfiGuid("EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9");
constexpr EFI_GUID kPasswordGuid = EfiGuid("C811FA38-42C8-4579-A9BB-60E94EDDFB34");

class BoardMenuDriverTest : public ::testing::Test {
 protected:
  void TearDown() override { board::menu::StopBoardMenu(); }
  std::vector<UINT8> Var(std::u16string_view name, const EFI_GUID &guid) {
    auto value = uefi_.Variable(name, guid);
    return value ? *value : std::vector<UINT8>{};
  }
  fake_uefi::FakeUefi uefi_;
};

TEST_F(BoardMenuDriverTest, MissingStoresAreCreatedAtFullSizeWithTheirDefaults) {
  ASSERT_EQ(SeedMenuVariables(), EFI_SUCCESS);
  for (UINTN i = 0; i < kBoardMenuStoreCount; ++i) {
    const BoardMenuStore &store = kBoardMenuStores[i];
    SCOPED_TRACE(i);
    const std::vector<UINT8> value = Var(store.Name, store.Guid);
    ASSERT_EQ(value.size(), store.Size);
    EXPECT_EQ(std::memcmp(value.data(), store.Defaults, store.Size), 0);
    EXPECT_EQ(uefi_.VariableAttributes(store.Name, store.Guid), store.Attributes);
  }
  const std::vector<UINT8> setup = Var(u"Setup", kSetupGuid);
  ASSERT_EQ(setup.size(), 451u);
  EXPECT_EQ(setup[board_menu::kSmtOffset], 1);
  EXPECT_EQ(setup[board_menu::kBaseClockOffset] | setup[board_menu::kBaseClockOffset + 1] << 8, 10000);
  const std::vector<UINT8> passwords = Var(u"ZYMQRXSetup", kPasswordGuid);
  ASSERT_EQ(passwords.size(), 81u);
  EXPECT_EQ(passwords[80], 2);                                             // native display mode
  EXPECT_EQ(uefi_.VariableAttributes(u"ZYMQRXSetup", kPasswordGuid), 3u);  // not readable by the OS
}

TEST_F(BoardMenuDriverTest, StoredBytesAreKeptAndOnlyMissingOnesSeeded) {
  const std::vector<UINT8> shortSetup(10, 0xAA);
  uefi_.SetVariable(u"Setup", kSetupGuid, shortSetup, kEfiVariableNvBsRt);
  const std::vector<UINT8> longPasswords(90, 0x55);
  uefi_.SetVariable(u"ZYMQRXSetup", kPasswordGuid, longPasswords, 3);
  ASSERT_EQ(SeedMenuVariables(), EFI_SUCCESS);

  const std::vector<UINT8> setup = Var(u"Setup", kSetupGuid);
  ASSERT_EQ(setup.size(), 451u);
  EXPECT_EQ(std::vector<UINT8>(setup.begin(), setup.begin() + 10), shortSetup);
  EXPECT_EQ(setup[board_menu::kSmtOffset], 1);
  EXPECT_EQ(Var(u"ZYMQRXSetup", kPasswordGuid), longPasswords);  // a longer store is not cut

  const UINT64 writes = uefi_.VariableWrites();
  ASSERT_EQ(SeedMenuVariables(), EFI_SUCCESS);
  EXPECT_EQ(uefi_.VariableWrites(), writes);  // nothing to do the second time
}

TEST_F(BoardMenuDriverTest, AFailedWriteIsReportedAndTheOtherStoresAreStillSeeded) {
  uefi_.FailVariableWrite(1, EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(SeedMenuVariables(), EFI_OUT_OF_RESOURCES);
  EXPECT_FALSE(uefi_.Variable(kBoardMenuStores[0].Name, kBoardMenuStores[0].Guid).has_value());
  for (UINTN i = 1; i < kBoardMenuStoreCount; ++i) {
    EXPECT_TRUE(uefi_.Variable(kBoardMenuStores[i].Name, kBoardMenuStores[i].Guid).has_value()) << i;
  }
}

TEST_F(BoardMenuDriverTest, PackageListHoldsTheFormsTheStringsAndAnEnd) {
  EFI_HII_PACKAGE_LIST_HEADER *list = nullptr;
  ASSERT_EQ(BuildMenuPackageList(&list), EFI_SUCCESS);
  const auto *bytes = reinterpret_cast<const UINT8 *>(list);
  EXPECT_TRUE(GuidBytesEqual(&list->PackageListGuid, &board::menu::kMenuPackageListGuid));
  std::vector<UINT8> types;
  UINTN at = sizeof(EFI_HII_PACKAGE_LIST_HEADER);
  while (at < list->PackageLength) {
    const UINT32 length = bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16;
    ASSERT_GE(length, 4u);
    types.push_back(bytes[at + 3]);
    at += length;
  }
  EXPECT_EQ(at, list->PackageLength);
  EXPECT_EQ(std::memcmp(bytes + sizeof(EFI_HII_PACKAGE_LIST_HEADER), kBoardFormsPackage, kBoardFormsPackageSize), 0);
  std::vector<UINT8> expected{EFI_HII_PACKAGE_FORMS};
  expected.insert(expected.end(), 9, EFI_HII_PACKAGE_STRINGS);  // every language
  expected.push_back(EFI_HII_PACKAGE_END);
  EXPECT_EQ(types, expected);
  VornPoolFree(list);
}

TEST_F(BoardMenuDriverTest, PublishedOnAHandleWithADevicePathAndConfigurationAccess) {
  ASSERT_EQ(StartBoardMenu(), EFI_SUCCESS);
  ASSERT_NE(board::menu::MenuHiiHandle(), nullptr);
  const std::vector<EFI_HANDLE> handles = uefi_.HandlesWith(gEfiHiiConfigAccessProtocolGuid);
  ASSERT_EQ(handles.size(), 1u);
  EXPECT_EQ(uefi_.InterfaceOn(handles[0], gEfiHiiConfigAccessProtocolGuid), MenuConfigAccess());
  const auto *path = static_cast<const VENDOR_DEVICE_PATH *>(uefi_.InterfaceOn(handles[0], gEfiDevicePathProtocolGuid));
  ASSERT_NE(path, nullptr);
  EXPECT_TRUE(GuidBytesEqual(&path->Guid, &board::menu::kMenuDevicePathGuid));
  EXPECT_TRUE(uefi_.Variable(u"Setup", kSetupGuid).has_value());
  const auto standard = uefi_.Variable(u"StdDefaults", board::menu::kDefaultsVariableGuid);
  ASSERT_TRUE(standard.has_value());
  EXPECT_EQ(*standard, std::vector<UINT8>(kBoardStdDefaults, kBoardStdDefaults + kBoardStdDefaultsSize));
  EXPECT_EQ(std::memcmp(standard->data(), "NVAR", 4), 0);
  EXPECT_EQ(uefi_.VariableAttributes(u"MfgDefaults", board::menu::kDefaultsVariableGuid),
            EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS);
}

TEST(BoardMenuDriverLateTest, WaitsForTheHiiDatabaseAndPublishesWhenItArrives) {
  fake_uefi::Options options;
  options.HiiProtocols = false;
  fake_uefi::FakeUefi uefi(options);
  ASSERT_EQ(StartBoardMenu(), EFI_SUCCESS);
  EXPECT_EQ(board::menu::MenuPublishStatus(), EFI_NOT_READY);
  EXPECT_EQ(StartBoardMenu(), EFI_ALREADY_STARTED);
  EXPECT_FALSE(uefi.Variable(u"Setup", kSetupGuid).has_value());
  uefi.InstallHiiProtocols();
  EXPECT_EQ(board::menu::MenuPublishStatus(), EFI_SUCCESS);
  EXPECT_NE(board::menu::MenuHiiHandle(), nullptr);
  EXPECT_TRUE(uefi.Variable(u"Setup", kSetupGuid).has_value());
  board::menu::StopBoardMenu();
}

TEST_F(BoardMenuDriverTest, CallbackAcceptsEditsAndLeavesDefaultsToTheBrowser) {
  EFI_HII_CONFIG_ACCESS_PROTOCOL *access = MenuConfigAccess();
  struct Case {
    EFI_BROWSER_ACTION Action;
    EFI_STATUS Expected;
  };
  for (const Case &c :
       {Case{EFI_BROWSER_ACTION_CHANGING, EFI_SUCCESS}, Case{EFI_BROWSER_ACTION_CHANGED, EFI_SUCCESS},
        Case{EFI_BROWSER_ACTION_FORM_OPEN, EFI_SUCCESS}, Case{EFI_BROWSER_ACTION_DEFAULT_STANDARD, EFI_UNSUPPORTED},
        Case{EFI_BROWSER_ACTION_DEFAULT_MANUFACTURING, EFI_UNSUPPORTED}}) {
    SCOPED_TRACE(c.Action);
    EFI_IFR_TYPE_VALUE value{};
    EFI_BROWSER_ACTION_REQUEST request = 0x55;
    EXPECT_EQ(access->Callback(access, c.Action, board_menu::kQMonitorUnit, EFI_IFR_TYPE_NUM_SIZE_8, &value, &request),
              c.Expected);
    EXPECT_EQ(request, EFI_BROWSER_ACTION_REQUEST_NONE);
  }

  // Every store is a plain variable: no request is the board's to route.
  const CHAR16 *request = u"GUID=43d687eca4ebb54ba1e53f3e36b20da9&NAME=0053006500740075007000&PATH=00&OFFSET=0&WIDTH=1";
  const CHAR16 *progress = nullptr;
  EFI_STRING results = nullptr;
  EXPECT_EQ(access->ExtractConfig(access, request, &progress, &results), EFI_NOT_FOUND);
  EXPECT_EQ(progress, request);
  EXPECT_EQ(results, nullptr);
  EXPECT_EQ(access->ExtractConfig(access, request, nullptr, &results), EFI_INVALID_PARAMETER);
  EXPECT_EQ(access->RouteConfig(access, request, &progress), EFI_NOT_FOUND);
  EXPECT_EQ(access->RouteConfig(access, nullptr, &progress), EFI_INVALID_PARAMETER);
}

}  // namespace
