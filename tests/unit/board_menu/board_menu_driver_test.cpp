// The board menu's driver part over the fake UEFI: variable seeding, the package list it publishes, the answers
// of its configuration access, and the information rows it fills from the board.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "board/menu/board_menu.h"
#include "board_menu_ids.h"
#include "protocols/board_sensors.h"
#include "protocols/hw_sim.h"
#include "runtime/memory.h"
#include "setup_data.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "tests/unit/board_menu/cpu_table.h"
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
  // The rows are set once the string protocol is there too, whichever of the two came first.
  auto *strings = uefi.Locate<EFI_HII_STRING_PROTOCOL>(gEfiHiiStringProtocolGuid);
  CHAR16 text[32] = {};
  UINTN size = sizeof(text);
  ASSERT_EQ(strings->GetString(strings, "en-US", board::menu::MenuHiiHandle(), board_menu::kStrInstalledMemory, text,
                               &size, nullptr),
            EFI_SUCCESS);
  EXPECT_EQ(std::u16string(text), u"1024 MB");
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

// --- The information rows ------------------------------------------------------------------------

namespace rows {

test_cpu::CpuTable gBoardCpu;

VOID EFIAPI SimCpuId(VORN_HW_SIM_PROTOCOL *, UINT32 leaf, UINT32 subleaf, VORN_CPUID_REGISTERS *registers) {
  *registers = test_cpu::TableCpuId(leaf, subleaf);
}
UINT64 EFIAPI SimReadMsr(VORN_HW_SIM_PROTOCOL *, UINT32 index) {
  return test_cpu::TableReadMsr(index);
}
VOID EFIAPI SimWriteMsr(VORN_HW_SIM_PROTOCOL *, UINT32 index, UINT64 value) {
  test_cpu::TableWriteMsr(index, value);
}
VORN_HW_SIM_PROTOCOL gRegisters = {kVornHwSimRevision, nullptr,     nullptr,  nullptr, nullptr,
                                   SimReadMsr,         SimWriteMsr, SimCpuId, nullptr, nullptr};

const CHAR8 kBoardName[] = "  VX-8 Eight-Core Processor with Radiant Graphics @ 3.60GHz";
BOARD_INFO_RECORD gRecord = {{}, kBoardName};
EFI_STATUS EFIAPI GetRecord(BOARD_INFO_PROTOCOL *, UINTN index, BOARD_INFO_RECORD **record) {
  if (index != 0) return EFI_NOT_FOUND;
  *record = &gRecord;
  return EFI_SUCCESS;
}
BOARD_INFO_PROTOCOL gBoardInfo = {GetRecord};

// Modules in slots 1 and 3, as the board fits them; the others are empty.
EFI_STATUS EFIAPI GetDimm(UINT8 slot, DIMM_INFO_RECORD *record) {
  if (slot != 1 && slot != 3) return EFI_NOT_FOUND;
  *record = {};
  record->SizeMb = 8192;
  record->SpeedMhz = 3200;
  return EFI_SUCCESS;
}
DIMM_INFO_PROTOCOL gDimms = {GetDimm};

}  // namespace rows

class InformationRowsTest : public BoardMenuDriverTest {
 protected:
  void SetUp() override {
    rows::gBoardCpu = test_cpu::BoardDesktopPart();
    test_cpu::Use(rows::gBoardCpu);
  }
  void InstallBoard() {
    uefi_.Install(gVornHwSimProtocolGuid, &rows::gRegisters);
    uefi_.Install(gBoardInfoProtocolGuid, &rows::gBoardInfo);
    uefi_.Install(gDimmInfoProtocolGuid, &rows::gDimms);
  }
  std::vector<std::string> Languages() {
    auto *strings = uefi_.Locate<EFI_HII_STRING_PROTOCOL>(gEfiHiiStringProtocolGuid);
    char buffer[256] = {};
    UINTN size = sizeof(buffer) - 1;
    EXPECT_EQ(strings->GetLanguages(strings, board::menu::MenuHiiHandle(), buffer, &size), EFI_SUCCESS);
    std::vector<std::string> languages;
    std::string all(buffer);
    for (size_t at = 0; at <= all.size();) {
      const size_t end = std::min(all.find(';', at), all.size());
      languages.push_back(all.substr(at, end - at));
      at = end + 1;
    }
    return languages;
  }
  std::u16string Text(EFI_STRING_ID id, const std::string &language) {
    auto *strings = uefi_.Locate<EFI_HII_STRING_PROTOCOL>(gEfiHiiStringProtocolGuid);
    CHAR16 text[128] = {};
    UINTN size = sizeof(text);
    const EFI_STATUS status =
        strings->GetString(strings, language.c_str(), board::menu::MenuHiiHandle(), id, text, &size, nullptr);
    EXPECT_EQ(status, EFI_SUCCESS) << language << " " << id;
    return text;
  }
};

struct RowValue {
  EFI_STRING_ID Id;
  std::u16string Value;
};

TEST_F(InformationRowsTest, EveryRowShowsTheBoardsValueInEveryLanguage) {
  InstallBoard();
  ASSERT_EQ(StartBoardMenu(), EFI_SUCCESS);
  const std::vector<RowValue> expected = {
      {board_menu::kStrProcessorName, u"AMD 8-Core Desktop Processor"},
      {board_menu::kStrCpuModel, u"AMD 8-Core Desktop Processor"},
      {board_menu::kStrInstalledMemory, u"16384 MB"},
      {board_menu::kStrCpuCoresThreads, u"8 / 16"},
      {board_menu::kStrCpuL2Cache, u"512 KB"},
      {board_menu::kStrCpuL3Cache, u"16 MB"},
      {board_menu::kStrCpuMicrocode, u"0x0800820D"},
  };
  const std::vector<std::string> languages = Languages();
  ASSERT_EQ(languages.size(), 9u);
  for (const std::string &language : languages) {
    for (const RowValue &row : expected) EXPECT_EQ(Text(row.Id, language), row.Value) << language << " " << row.Id;
  }
}

TEST_F(InformationRowsTest, WhatTheBoardCannotTellStaysUnknownInTheLanguage) {
  // No board protocols, and a processor that answers no leaf: the name and the processor rows are unknown, and
  // the memory comes from the memory map (1 GiB and the pool's few pages in the fake).
  rows::gBoardCpu = test_cpu::CpuTable{};
  uefi_.Install(gVornHwSimProtocolGuid, &rows::gRegisters);
  ASSERT_EQ(StartBoardMenu(), EFI_SUCCESS);
  for (const EFI_STRING_ID id :
       {board_menu::kStrProcessorName, board_menu::kStrCpuModel, board_menu::kStrCpuCoresThreads,
        board_menu::kStrCpuL2Cache, board_menu::kStrCpuL3Cache, board_menu::kStrCpuMicrocode}) {
    EXPECT_EQ(Text(id, "en-US"), u"Unknown") << id;
    EXPECT_EQ(Text(id, "de-DE"), u"Unbekannt") << id;
    EXPECT_EQ(Text(id, "ja-JP"), u"不明") << id;
  }
  EXPECT_EQ(Text(board_menu::kStrInstalledMemory, "fr-FR"), u"1024 MB");
}

TEST_F(InformationRowsTest, WithoutABrandStringTheBoardsNameIsShown) {
  test_cpu::SetBrand(rows::gBoardCpu, std::string(48, ' '));
  InstallBoard();
  ASSERT_EQ(StartBoardMenu(), EFI_SUCCESS);
  EXPECT_EQ(Text(board_menu::kStrProcessorName, "ko-KR"), u"VX-8 Eight-Core Processor with Radiant Graphics @ 3.60GHz");
  EXPECT_EQ(Text(board_menu::kStrCpuModel, "en-US"), u"VX-8 Eight-Core Processor with Radiant Graphics @ 3.60GHz");
  EXPECT_EQ(Text(board_menu::kStrCpuCoresThreads, "ru-RU"), u"8 / 16");
}

TEST_F(InformationRowsTest, EachRowHasAStringOfItsOwn) {
  const std::vector<EFI_STRING_ID> ids = {board_menu::kStrProcessorName,   board_menu::kStrCpuModel,
                                          board_menu::kStrInstalledMemory, board_menu::kStrCpuCoresThreads,
                                          board_menu::kStrCpuL2Cache,      board_menu::kStrCpuL3Cache,
                                          board_menu::kStrCpuMicrocode};
  for (size_t i = 0; i < ids.size(); ++i) {
    for (size_t j = i + 1; j < ids.size(); ++j) EXPECT_NE(ids[i], ids[j]);
  }
}

}  // namespace
