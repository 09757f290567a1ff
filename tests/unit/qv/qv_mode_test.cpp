// The QV Mode page and its panels over the fake UEFI, without widgets: the tree the layout builds,
// the tuning-profile and memory-profile rules, the boot priority rows and the way the dragged order
// reaches the working cache. The engine's variable list is the test's own: "Setup" first, the
// global "BootOrder" at the engine's index 7.
#include "gui/frontend/qv/qv_mode_page.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "data/string_data.h"
#include "engine/core/base/pool.h"
#include "engine/core/boot/boot_options.h"
#include "engine/core/engine_globals.h"
#include "engine/forms/cache/variable_cache.h"
#include "engine/forms/setup_data_lists.h"
#include "board/base/memory_profiles.h"
#include "engine/core/hii/engine_strings.h"
#include "gui/frontend/board_info.h"
#include "gui/frontend/fans/fan_settings.h"
#include "gui/frontend/hii_text.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/qv/qv_panels.h"
#include "gui/frontend/setup_bridge.h"
#include "gui/frontend/setup_run.h"
#include "gui/toolkit/widgets/line_chart.h"
#include "gui/toolkit/widgets/switch_texts.h"
#include "protocols/memory_profiles.h"
#include "protocols/setup_bridge.h"
#include "runtime/services.h"
#include "setup_data.h"
#include "string_ids.h"
#include "tests/fake_uefi/fake_hii.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "uefi/global_variable.h"

// The boot order as dragged on the page, and its number of entries. The tests plant it directly.
// It must come from pool memory, because it is released with FreePoolAndNull in TearDown.
extern UINT16 *gWorkingBootOrder;
extern UINTN gWorkingBootOrderCount;

namespace {

constexpr UINTN kSetupSize = 451;
// Eight entries are the fewest that make index 7, the place of "BootOrder", valid.
constexpr UINT32 kVariables = 8;
constexpr UINT16 kStrKrtpStatus = 335;
constexpr UINT16 kStrDisabled = 411;

// The memory driver: what it carries, what is chosen, and its description.
struct FakeMemory {
  MEMORY_INFO_PROTOCOL Interface;
  UINT8 Present;
  UINT8 Selection;
  UINT8 LastSet;
};
// A global, since the protocol's functions get no context argument through which they could find
// their state. SetUp fills it anew for each test of the fixture.
FakeMemory gMemory;
UINT8 EFIAPI Present() {
  return gMemory.Present;
}
// LastSet changes only through this call, while the tests also write Selection directly. It
// therefore tells what the page asked of the driver.
EFI_STATUS EFIAPI SetSelection(UINT8 selection) {
  gMemory.LastSet = selection;
  gMemory.Selection = selection;
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI GetSelection(UINT8 *selection) {
  *selection = gMemory.Selection;
  return EFI_SUCCESS;
}

// Replaces the engine's globals with small ones of its own: strings, variable list, variable cache
// and boot options. A test first plants the settings, driver state or boot order it needs and then
// calls Init, because the page reads them while it is built. The memory driver is left out unless
// a test calls InstallMemory.
class QvMode : public testing::Test {
 protected:
  void SetUp() override {
    const std::span<const uint8_t> strings = DriverStringPackageList();
    auto *database = uefi_.Locate<EFI_HII_DATABASE_PROTOCOL>(gEfiHiiDatabaseProtocolGuid);
    ASSERT_EQ(database->NewPackageList(database, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(strings.data()),
                                       nullptr, &gEngineHiiHandle),
              EFI_SUCCESS);
    BuildVariableList();
    gVariableCache = AllocateVariableCache(kVariables);
    ASSERT_NE(gVariableCache, nullptr);
    Fill(0, std::vector<UINT8>(kSetupSize));
    SetBootOrder({1, 0xFFFF, 2, 3});
    // Attribute 0x01 is an active load option; 0x09 adds the hidden bit 0x08, so option 2 is
    // active but hidden. The engine gets a pointer into this vector, which must not be resized
    // while the pointer is in use.
    options_ = {Option(1, 0x01), Option(2, 0x09), Option(3, 0x01)};
    savedOptions_ = gBootOptions;
    savedOptionCount_ = gBootOptionCount;
    gBootOptions = options_.data();
    gBootOptionCount = options_.size();
    // Both profiles are present and none is chosen, so a test that installs the driver without
    // further changes starts from "Disabled".
    gMemory = {{Present, SetSelection, GetSelection, {}}, kMemoryProfilesBoth, kMemoryProfileDisabled, 0};
    SetDescription(u"DDR4-3600 18-22-22-42");
    gBoardItemFlag = 0;
    uefi_.Install(gSetupBridgeProtocolGuid, &gSetupBridgeProtocol);
  }
  void TearDown() override {
    // The page goes first, while the cache and the lists it was built over still exist. The
    // globals are then put back before options_ and list_ are destroyed with the fixture, so that
    // no engine pointer is left to their memory.
    ReleaseQvModePage();
    ForgetBoardInformation();
    FreePoolAndNull(&gWorkingBootOrder);
    gWorkingBootOrderCount = 0;
    gBootOptions = savedOptions_;
    gBootOptionCount = savedOptionCount_;
    FreeVariableCache(&gVariableCache);
    gSetupLists = saved_;
    gBoardItemFlag = 0;
    gEngineHiiHandle = nullptr;
  }

  // "Setup" at 0, six variables of no interest, "BootOrder" at 7.
  void BuildVariableList() {
    saved_ = gSetupLists;
    std::vector<VARIABLE_INFO> records(kVariables);
    for (UINT32 i = 0; i < kVariables; ++i) {
      const std::u16string name = i == 0               ? u"Setup"
                                  : i == kVarBootOrder ? u"BootOrder"
                                                       : u"Other" + std::u16string(1, u'0' + i);
      records[i].VendorGuid = i == 0               ? kSetupVariableGuid
                              : i == kVarBootOrder ? gEfiGlobalVariableGuid
                                                   : gSetupVariableGuid;
      std::memcpy(records[i].Name, name.c_str(), (name.size() + 1) * sizeof(CHAR16));
    }
    // The list starts with a count, followed by one 32-bit offset per record and then the records.
    // With eight variables the head takes 4 * (1 + 8) = 36 bytes, so record 0 starts at 36 and
    // record i at 36 + i * sizeof(VARIABLE_INFO). The offsets count from the start of the list.
    const UINTN header = sizeof(UINT32) * (1 + kVariables);
    list_.assign(header + sizeof(VARIABLE_INFO) * kVariables, 0);
    std::memcpy(list_.data(), &kVariables, sizeof(kVariables));
    for (UINT32 i = 0; i < kVariables; ++i) {
      const UINT32 offset = static_cast<UINT32>(header + i * sizeof(VARIABLE_INFO));
      std::memcpy(list_.data() + sizeof(UINT32) * (1 + i), &offset, sizeof(offset));
      std::memcpy(list_.data() + offset, &records[i], sizeof(VARIABLE_INFO));
    }
    // The engine reads list_ in place, so the vector must keep its storage until TearDown restores
    // the saved lists.
    gSetupLists.Variables = reinterpret_cast<OFFSET_LIST *>(list_.data());
  }
  // Replaces the contents of one cache entry. The old buffer is freed first, and the new one comes
  // from the pool because the entry owns it and it is later freed as pool memory. Pointers taken
  // from the entry before this call are no longer valid.
  void Fill(UINT32 index, const std::vector<UINT8> &bytes) {
    VARIABLE_CACHE_ENTRY *entry = VariableCacheEntry(gVariableCache, index);
    FreePoolAndNull(&entry->Buffer);
    VOID *buffer = nullptr;
    gBS->AllocatePool(EfiBootServicesData, bytes.size(), &buffer);
    std::memcpy(buffer, bytes.data(), bytes.size());
    entry->Buffer = static_cast<UINT8 *>(buffer);
    entry->Size = static_cast<UINT32>(bytes.size());
  }
  // Stores the order as the variable holds it, two bytes per entry: {1, 0xFFFF, 2, 3} becomes 8
  // bytes. CachedBootOrder reverses this and divides the entry's size by two to get the count.
  void SetBootOrder(const std::vector<UINT16> &order) {
    std::vector<UINT8> bytes(order.size() * 2);
    std::memcpy(bytes.data(), order.data(), bytes.size());
    Fill(kVarBootOrder, bytes);
  }
  std::vector<UINT16> CachedBootOrder() {
    const VARIABLE_CACHE_ENTRY *entry = VariableCacheEntry(gVariableCache, kVarBootOrder);
    std::vector<UINT16> order(entry->Size / 2);
    std::memcpy(order.data(), entry->Buffer, entry->Size);
    return order;
  }
  // The live bytes of "Setup" in the cache, not a copy: a test writes through the pointer to set a
  // value before Init and reads through it to see what the page stored.
  UINT8 *SetupBytes() { return VariableCacheEntry(gVariableCache, 0)->Buffer; }
  static BOOT_OPTION_INFO Option(UINT16 number, UINT32 attributes) {
    BOOT_OPTION_INFO option = {};
    option.OptionNumber = number;
    option.Attributes = attributes;
    return option;
  }
  static void SetDescription(const std::u16string &text) {
    // The whole field is cleared first, so a shorter text leaves no tail of the former one and is
    // followed by a terminator. The text has to be shorter than the field for that to hold.
    std::memset(gMemory.Interface.Description, 0, sizeof(gMemory.Interface.Description));
    std::memcpy(gMemory.Interface.Description, text.c_str(), text.size() * sizeof(CHAR16));
  }
  void InstallMemory() { uefi_.Install(gMemoryInfoProtocolGuid, &gMemory.Interface); }
  void Init() {
    InitBoardInformation();
    InitQvModePage();
    ASSERT_NE(QvModePageRoot(), nullptr);
  }
  std::u16string EngineString(UINT16 id) {
    // The placeholder makes a missing string differ from one that exists but is empty.
    return uefi_.Hii().String(gEngineHiiHandle, "en-US", id).value_or(u"(none)");
  }
  ITEM_NODE *Node(UINT32 key) { return FindNodeByKey(QvModePageRoot(), key); }
  // Points into the record of the current page. Ask for it again after another Init, which builds
  // a new tree.
  CHOICE_ITEM_DATA *Krtp() { return static_cast<CHOICE_ITEM_DATA *>(NodeDescriptor(Node(kQvKeyKrtpDropDown))->Data); }
  UINTN ChildCount(UINT32 key) {
    UINTN count = 0;
    for (ITEM_NODE *child = Node(key)->FirstChild; child != nullptr; child = child->Next) ++count;
    return count;
  }
  // Lists the rows from top to bottom by the id in each row's action data, which for boot rows is
  // the option number and not a string of the package.
  std::vector<UINT16> BootRows() {
    std::vector<UINT16> rows;
    for (ITEM_NODE *row = Node(kQvKeyBootList)->FirstChild; row != nullptr; row = row->Next) {
      rows.push_back(static_cast<UINT16>(static_cast<ACTION_ITEM_DATA *>(NodeDescriptor(row)->Data)->StringId));
    }
    return rows;
  }

  fake_uefi::FakeUefi uefi_;
  std::vector<UINT8> list_;
  SETUP_DATA_LISTS saved_{};
  std::vector<BOOT_OPTION_INFO> options_;
  BOOT_OPTION_INFO *savedOptions_ = nullptr;
  UINTN savedOptionCount_ = 0;
};

// --- Rules --------------------------------------------------------------------------------------

TEST(QvTuningRules, NextAndPreviousNeverReachTheLastProfile) {
  struct Case {
    UINT8 Current;
    bool Skips;
    UINT8 Next;
    UINT8 Previous;
  };
  // There are four profiles, and neither call answers 3, the last one: next goes from 2 back to 0,
  // and previous from 0 to 2. A start at 3 is still accepted and leads back among the others. With
  // the skip, 0 drops out as well, which leaves 1 and 2 to alternate.
  const Case cases[] = {
      {0, false, 1, 2},
      {1, false, 2, 0},
      {2, false, 0, 1},
      {3, false, 0, 2},
      // Platforms that skip "Power Saving": next wraps to "Normal", previous from "Normal" wraps.
      {2, true, 1, 1},
      {1, true, 2, 2},
      {0, true, 1, 2},
      {3, true, 1, 2},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(NextTuningProfile(c.Current, 4, c.Skips), c.Next) << int(c.Current) << c.Skips;
    EXPECT_EQ(PreviousTuningProfile(c.Current, 4, c.Skips), c.Previous) << int(c.Current) << c.Skips;
  }
  // With no profile or just one there is nothing to step to, and the answer stays 0 instead of
  // running below or past the range.
  EXPECT_EQ(NextTuningProfile(0, 0, false), 0);
  EXPECT_EQ(PreviousTuningProfile(0, 1, false), 0);
}

TEST(QvKrtpRules, DisabledIsAlwaysTheLastOption) {
  struct Case {
    UINT8 Present;
    std::vector<UINT16> Ids;
  };
  // Present is a set of bits: 1 brings option 408, 2 brings 409 and 3 brings both. 411,
  // "Disabled", follows in each case, so at most three ids are written and the array needs room
  // for three.
  const Case cases[] = {{0, {411}}, {1, {408, 411}}, {2, {409, 411}}, {3, {408, 409, 411}}};
  for (const Case &c : cases) {
    UINT16 ids[3] = {};
    const UINT16 count = KrtpOptionsFor(c.Present, ids);
    EXPECT_EQ(std::vector<UINT16>(ids, ids + count), c.Ids) << int(c.Present);
  }
}

TEST(QvBootOrderRules, OnlyAReorderingOfTheSameOptionsIsTaken) {
  struct Case {
    std::vector<UINT16> Order;
    bool Taken;
  };
  // The comparison is by contents, not by position. 0xFFFF counts like any other entry: it may
  // move to the end, but {3, 1, 2, 4} is refused because it lost 0xFFFF and brought in a 4.
  const std::vector<UINT16> cached = {1, 0xFFFF, 2, 3};
  const Case cases[] = {
      {{3, 0xFFFF, 2, 1}, true},  {{1, 0xFFFF, 2, 3}, true},
      {{3, 0xFFFF, 2, 3}, false},  // a number doubled, another lost: the fault of copying only the rows
      {{3, 1, 2, 0xFFFF}, true},  {{3, 1, 2, 4}, false},
  };
  for (const Case &c : cases) EXPECT_EQ(IsReorderingOf(c.Order.data(), cached.data(), cached.size()), c.Taken);
}

TEST(QvMemoryProfilesStandIn, TheDisabledOptionAndIndicesPastItTurnTheProfileOff) {
  fake_uefi::FakeUefi uefi;
  ASSERT_EQ(board::StartMemoryProfiles(), EFI_SUCCESS);
  MEMORY_INFO_PROTOCOL &memory = board::MemoryProfiles();
  EXPECT_EQ(memory.ProfilesPresent(), kMemoryProfilesBoth);
  UINT8 selection = 0;
  memory.SetSelection(1);
  memory.GetSelection(&selection);
  EXPECT_EQ(selection, 1);
  EXPECT_EQ(std::u16string(memory.Description), u"DDR4-3600 18-22-22-42 1.35V");
  // With both profiles present the options are 0 and 1 for the profiles and 2 for "Disabled". The
  // 9 lies past all of them and ends the same way, read back as kMemoryProfileDisabled rather than
  // as the number given.
  for (UINT8 off : {UINT8{2}, UINT8{9}}) {
    memory.SetSelection(off);
    memory.GetSelection(&selection);
    EXPECT_EQ(selection, kMemoryProfileDisabled);
    EXPECT_EQ(std::u16string(memory.Description), u"Disabled");
  }
  // With only the second profile its option is the first.
  board::SetMemoryProfilesPresent(kMemoryProfileTwo);
  // A selection is a position among the options offered, not the number of a profile. With the
  // first profile gone, 0 means the second.
  memory.SetSelection(0);
  EXPECT_EQ(std::u16string(memory.Description), u"DDR4-3600 18-22-22-42 1.35V");
  // Undoes the narrowed set of profiles and the selection, so that they do not carry over to a
  // later test.
  board::ResetMemoryProfiles();
}

// --- The page -------------------------------------------------------------------------------------

TEST_F(QvMode, BuildsEveryRowWithItsKindAndTheFanRows) {
  Init();
  // Walks the subtree under the page's root, so a row that was created but not linked into the
  // tree is missing from the count. The fan rows add 5 * 4 = 20 nodes to those of the layout.
  UINTN nodes = 0;
  for (ITEM_NODE *n = QvModePageRoot(); n != nullptr; n = NextInSubtree(n, QvModePageRoot())) ++nodes;
  // 93 rows and five fan rows of four nodes each; the boot rows come when the page is entered.
  EXPECT_EQ(nodes, kQvModeRowCount + 5 * 4);
  EXPECT_EQ(NodeDescriptor(QvModePageRoot())->Kind, ITEM_KIND_TICK_2);
  ITEM_NODE *chart = Node(kQvKeyTemperatureChart);
  EXPECT_EQ(NodeDescriptor(chart)->Kind, ITEM_KIND_TICK);
  EXPECT_EQ(chart->Interactive, 1);  // its ticks must reach the panels
  EXPECT_EQ(NodeDescriptor(Node(kQvKeyKrtpDropDown))->Kind, ITEM_KIND_CHOICE);
  EXPECT_EQ(NodeDescriptor(Node(kQvKeyBootList))->Kind, ITEM_KIND_BOOT_ORDER_LIST);
  EXPECT_EQ(NodeDescriptor(Node(kQvKeyTuningIconBig))->Kind, 0u);
  EXPECT_EQ(NodeDescriptor(Node(kQvKeyNextProfile))->Kind, ITEM_KIND_BUTTON);
  EXPECT_EQ(NodeDescriptor(Node(kQvKeyInfoTitle))->Kind, ITEM_KIND_TEXT);
  EXPECT_EQ(Node(kQvKeyInfoTitle)->Interactive, 0);
  EXPECT_EQ(ChildCount(kQvKeyPortList), 8u);
  EXPECT_NE(Node(kQvKeyLogo), nullptr);
  // The FAQ pop-up is a tree with a root of its own and is checked through that root, not looked
  // up by key in the page.
  ASSERT_NE(QvFaqPopupRoot(), nullptr);
  EXPECT_EQ(NodeDescriptor(QvFaqPopupRoot())->Kind, ITEM_KIND_POPUP_ROOT_3);
}

// The preview's curve is drawn in the plot's pixels by the DFan page's conversion, which rounds:
// 33 degC is 77.88 px across and 30 % is 100.1 px down on the 236 x 143 plot.
TEST_F(QvMode, TheFanPreviewTakesTheCurveInRoundedPlotPixels) {
  Init();
  // The fan records are global. The record is put back before the first assertion, so a failing
  // check cannot leave the altered curve to other tests.
  const FAN_RECORD saved = gFanRecords[0];
  // Every point gets the same values, so each shows the same conversion: 33 * 236 / 100 = 77.88
  // becomes 78, where cutting off would give 77. Duty is measured from the top, so 30 % lies 70 *
  // 143 / 100 = 100.1 down, which becomes 100.
  for (UINTN i = 0; i < kFanCurvePoints; ++i) {
    gFanRecords[0].Standard.Temperature[i] = 33;
    gFanRecords[0].Standard.Duty[i] = PercentToDuty(30);
  }
  RefreshQvFanChart();
  const FAN_RECORD *shown = nullptr;
  for (const ATTRIBUTE_NODE *a = Node(kQvKeyFanChart)->Attributes; a != nullptr; a = a->Next) {
    if (a->Id != ATTR_FAN_TABLE) continue;
    // The attribute's value is the address of a record, stored as 64 bits. Copying it out makes no
    // demand on the alignment of the value bytes. The record found is a converted one apart from
    // gFanRecords[0], so it can still be read after that one is restored.
    UINT64 address = 0;
    std::memcpy(&address, a->Value, sizeof(address));
    shown = reinterpret_cast<const FAN_RECORD *>(static_cast<UINTN>(address));
  }
  gFanRecords[0] = saved;
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->Standard.Temperature[0], 78u);
  EXPECT_EQ(shown->Standard.Duty[0], 100u);
}

TEST_F(QvMode, BoardSettingsDropTheSataLinesAndTheLogo) {
  // Both settings are planted before Init because they decide which rows are built. Changing them
  // later would not take rows out of a finished tree.
  SetupBytes()[kSetupHideSataLinesOffset] = kSetupHideSataLines;
  gBoardItemFlag = 1;
  Init();
  EXPECT_EQ(ChildCount(kQvKeyPortList), 0u);
  EXPECT_NE(Node(kQvKeySataTitle), nullptr);  // the panel keeps its title
  EXPECT_EQ(Node(kQvKeyLogo), nullptr);
  EXPECT_NE(Node(kQvKeyTitleStrip), nullptr);
}

TEST_F(QvMode, MissingReadoutsLeaveTheTextsAsTheyWere) {
  // No "DFan" in the engine's variables: the provider gives no texts.
  Init();
  EXPECT_EQ(EngineString(282), u"Speed: N/A");
  EXPECT_EQ(EngineString(340), u"N/A");
}

// A readout line starts with each language's own prefix, so a language chosen after the page was filled reads
// whole.
TEST_F(QvMode, ReadoutLinesTakeEachLanguagesPrefix) {
  // String 281 holds the prefix and 282 receives prefix and value, composed separately for each
  // language: German gets "Takt: " in front of the same "3600 MHz". A null value is refused, as
  // the last check shows.
  ASSERT_EQ(SetPrefixedStringInAllLanguages(kEngineHiiHandleValue, 282, 281, u"3600 MHz"), EFI_SUCCESS);
  const std::pair<const char *, std::u16string> expected[] = {{"en-US", u"Speed: 3600 MHz"},
                                                              {"de-DE", u"Takt: 3600 MHz"},
                                                              {"ru-RU", u"Частота: 3600 MHz"},
                                                              {"ja-JP", u"速度: 3600 MHz"},
                                                              {"fr-FR", u"Fréquence : 3600 MHz"}};
  for (const auto &[language, text] : expected) {
    EXPECT_EQ(uefi_.Hii().String(gEngineHiiHandle, language, 282).value_or(u"(none)"), text) << language;
  }
  EXPECT_EQ(SetPrefixedStringInAllLanguages(kEngineHiiHandleValue, 282, 281, nullptr), EFI_INVALID_PARAMETER);
}

// The front-end's words for the switches' halves come in the platform language.
TEST_F(QvMode, SwitchWordsFollowThePlatformLanguage) {
  // The word returned belongs to the caller, so it is copied into a string and its pool block is
  // freed before the comparison.
  const auto word = [](bool on, bool capitals) {
    CHAR16 *text = SwitchSideText(on, capitals);
    std::u16string copy = text != nullptr ? std::u16string(text) : u"(none)";
    FreePoolAndNull(&text);
    return copy;
  };
  EXPECT_EQ(word(true, false), u"On");
  EXPECT_EQ(word(false, true), u"OFF");
  static constexpr char kGerman[] = "de-DE";
  // The size includes the terminator, so the variable holds six bytes for "de-DE".
  uefi_.SetVariable(u"PlatformLang", gEfiGlobalVariableGuid,
                    std::span<const UINT8>(reinterpret_cast<const UINT8 *>(kGerman), sizeof kGerman));
  // The platform language is remembered after its first use. Without this call the words would
  // stay English although the variable has changed; the call at the end keeps German from reaching
  // the next test.
  ForgetPlatformLanguage();
  EXPECT_EQ(word(true, false), u"An");
  EXPECT_EQ(word(false, true), u"AUS");
  ForgetPlatformLanguage();
}

// A run-time message comes in the platform language, and in its English words when the package lacks it.
TEST_F(QvMode, RunTimeMessagesComeInThePlatformLanguage) {
  const auto text = [](const FallbackText &message) {
    CHAR16 *shown = LocalText(message);
    std::u16string copy = shown != nullptr ? std::u16string(shown) : u"(none)";
    FreePoolAndNull(&shown);
    return copy;
  };
  constexpr FallbackText kFailed = {STR_QVF_UPDATE_FAILED, u"Update failed!"};
  // No string of the package has this id, so the lookup fails and the English words carried in the
  // message are used, even while the platform language is Russian.
  constexpr FallbackText kMissing = {0xFFF0, u"Words of no package"};
  EXPECT_EQ(text(kFailed), u"Update failed!");
  static constexpr char kRussian[] = "ru-RU";
  uefi_.SetVariable(u"PlatformLang", gEfiGlobalVariableGuid,
                    std::span<const UINT8>(reinterpret_cast<const UINT8 *>(kRussian), sizeof kRussian));
  ForgetPlatformLanguage();
  EXPECT_EQ(text(kFailed), u"Ошибка обновления!");
  EXPECT_EQ(text(kMissing), u"Words of no package");
  ForgetPlatformLanguage();
}

TEST_F(QvMode, TheSensorRefreshRunsOnlyForTheChartAndWrapsAfterSevenReadings) {
  Init();
  // The handler is given the page root's descriptor here, and the position stays at 0: a tick of
  // another item takes no reading.
  RefreshQvSensors(NodeDescriptor(QvModePageRoot()));
  EXPECT_EQ(QvPanels().SensorPosition, 0u);
  ITEM_DESCRIPTOR *chart = NodeDescriptor(Node(kQvKeyTemperatureChart));
  // Seven readings bring the position from 0 to 7. The eighth starts over and counts as the first
  // of a new round, so the position becomes 1, not 0 or 8.
  for (int i = 0; i < 7; ++i) RefreshQvSensors(chart);
  EXPECT_EQ(QvPanels().SensorPosition, 7u);
  RefreshQvSensors(chart);
  EXPECT_EQ(QvPanels().SensorPosition, 1u);
}

// --- The tuning profile -------------------------------------------------------------------------

TEST_F(QvMode, TheChosenProfileIsStoredWhenCommitted) {
  // Byte 448 of "Setup" holds the tuning profile. It is set before Init, which reads it into the
  // panel's state.
  SetupBytes()[448] = 1;
  Init();
  EXPECT_EQ(QvPanels().CurrentProfile, 1);
  // A null second argument stands for a press and steps the profile from 1 to 2 in the panel's
  // state alone. A non-null one, as passed further down, reports pointer movement and must change
  // nothing.
  QvNextProfileHandler(nullptr, nullptr);
  EXPECT_EQ(QvPanels().CurrentProfile, 2);
  EXPECT_EQ(SetupBytes()[448], 1);  // nothing stored before the commit
  CommitTuningProfile();
  EXPECT_EQ(SetupBytes()[448], 2);
  // A pointer notice is no press.
  UINT32 entered = 0;
  QvNextProfileHandler(nullptr, &entered);
  EXPECT_EQ(QvPanels().CurrentProfile, 2);
}

TEST_F(QvMode, AStoredProfilePastTheCountIsClamped) {
  SetupBytes()[448] = 9;
  Init();
  // Four profiles have indices 0 to 3, so the stored 9 becomes 3. This is the profile that the
  // next and previous buttons do not reach, but a stored value may still name it.
  EXPECT_EQ(QvPanels().CurrentProfile, 3);
}

// --- K.R.T.P. -------------------------------------------------------------------------------------

TEST_F(QvMode, WithoutTheMemoryDriverTheSelectorOnlyOffersDisabled) {
  Init();
  // With false the drop-down follows the driver's own selection; with true it shows "Disabled"
  // whatever the driver says.
  RefreshKrtpDropDown(false);
  EXPECT_EQ(Krtp()->Count, 1);
  EXPECT_EQ(Krtp()->StringIds[0], kStrDisabled);
  EXPECT_EQ(Krtp()->Selected, 0);
  EXPECT_EQ(EngineString(kStrKrtpStatus), u"Disabled");
  // Choosing with no driver calls nothing and stays on "Disabled".
  QvKrtpChosenHandler(NodeDescriptor(Node(kQvKeyKrtpDropDown)), nullptr);
  EXPECT_EQ(Krtp()->TitleId, kStrDisabled);
}

TEST_F(QvMode, ASelectionOutsideTheOptionsShowsDisabled) {
  InstallMemory();
  // Both profiles are present, so the options are 408, 409 and 411 and "Disabled" sits at index 2.
  // The three selections are the driver's own value for none, the index of "Disabled" itself and a
  // number past the list; all have to end there.
  for (UINT8 selection : {kMemoryProfileDisabled, UINT8{2}, UINT8{7}}) {
    gMemory.Selection = selection;
    Init();
    RefreshKrtpDropDown(false);
    EXPECT_EQ(Krtp()->Count, 3);
    EXPECT_EQ(Krtp()->Selected, 2) << int(selection);
    EXPECT_EQ(Krtp()->TitleId, kStrDisabled);
    EXPECT_EQ(EngineString(kStrKrtpStatus), u"Disabled");
  }
}

TEST_F(QvMode, AChosenProfileShowsItsDescriptionAndForcingShowsDisabled) {
  InstallMemory();
  gMemory.Present = kMemoryProfileTwo;
  Init();
  CHOICE_ITEM_DATA *record = Krtp();
  ASSERT_EQ(record->Count, 2);
  record->Selected = 0;  // "Profile#2", as the drop-down leaves it before its handler runs
  // Only the second profile is present, so the options are 409 and 411. The handler passes the
  // index 0 on to the driver, takes 409 as the title and shows the driver's description as the
  // status. Forcing then moves the choice to index 1, the last.
  QvKrtpChosenHandler(NodeDescriptor(Node(kQvKeyKrtpDropDown)), nullptr);
  EXPECT_EQ(gMemory.LastSet, 0);
  EXPECT_EQ(record->TitleId, 409);
  EXPECT_EQ(EngineString(kStrKrtpStatus), u"DDR4-3600 18-22-22-42");
  RefreshKrtpDropDown(true);
  EXPECT_EQ(record->Selected, 1);
  EXPECT_EQ(EngineString(kStrKrtpStatus), u"Disabled");
}

// "Disabled" is stored in each language's own words, so that a language chosen after it was set (from the QV
// bar's pop-up, with no new choice of profile) shows it translated; the driver's description is a code and is
// the same in all of them.
TEST_F(QvMode, TheMemoryProfileStatusReadsInEveryLanguage) {
  InstallMemory();
  Init();
  RefreshKrtpDropDown(true);
  const std::pair<const char *, std::u16string> disabled[] = {{"en-US", u"Disabled"},
                                                              {"de-DE", u"Deaktiviert"},
                                                              {"ru-RU", u"Отключено"},
                                                              {"ja-JP", u"無効"},
                                                              {"fr-FR", u"Désactivé"}};
  for (const auto &[language, text] : disabled) {
    EXPECT_EQ(uefi_.Hii().String(gEngineHiiHandle, language, kStrKrtpStatus).value_or(u"(none)"), text) << language;
  }
  // The driver's state changes while the page stays as built. The refresh has to read the present
  // profiles and the selection again, and has to overwrite the status in all languages, not just
  // in the current one.
  gMemory.Present = kMemoryProfileOne;
  gMemory.Selection = 0;
  RefreshKrtpDropDown(false);
  for (const auto &entry : disabled) {
    EXPECT_EQ(uefi_.Hii().String(gEngineHiiHandle, entry.first, kStrKrtpStatus).value_or(u"(none)"),
              u"DDR4-3600 18-22-22-42")
        << entry.first;
  }
}

// --- Boot priority --------------------------------------------------------------------------------

TEST_F(QvMode, TheBootListLeavesOutHiddenOptionsAndEmptyEntries) {
  // Of these six entries two become rows. 0xFFFF is an empty entry, option 2 is hidden, the second
  // 1 repeats a row already made and 9 has no boot option behind it, which leaves 1 and 3 in their
  // order.
  SetBootOrder({1, 0xFFFF, 2, 3, 1, 9});
  Init();
  BuildBootPriorityList();
  EXPECT_EQ(BootRows(), (std::vector<UINT16>{1, 3}));
  for (ITEM_NODE *row = Node(kQvKeyBootList)->FirstChild; row != nullptr; row = row->Next) {
    EXPECT_EQ(NodeDescriptor(row)->Kind, ITEM_KIND_BOOT_PRIORITY);
    EXPECT_EQ(row->ItemKey, kQvKeyBootRowBase + 2);  // the class without the Boot page's rule
  }
  // Rebuilt on the next entry, with nothing left of the first rows.
  FreeBootPriorityItems(Node(kQvKeyBootList));
  EXPECT_EQ(Node(kQvKeyBootList)->FirstChild, nullptr);
}

TEST_F(QvMode, TheDraggedOrderGoesIntoTheCacheOnceAndIsThenDropped) {
  Init();
  gWorkingBootOrderCount = 4;
  // Allocated from the pool because WriteBootOrderToCache gives the block up once the order is
  // taken and sets the pointer to null.
  gWorkingBootOrder = static_cast<UINT16 *>(EfiLibAllocateZeroPool(4 * sizeof(UINT16)));
  const UINT16 dragged[] = {3, 0xFFFF, 2, 1};
  std::memcpy(gWorkingBootOrder, dragged, sizeof(dragged));
  WriteBootOrderToCache();
  EXPECT_EQ(CachedBootOrder(), (std::vector<UINT16>{3, 0xFFFF, 2, 1}));
  EXPECT_EQ(gWorkingBootOrder, nullptr);
  // An edit made afterwards in Advanced Mode survives the next save.
  SetBootOrder({2, 1, 3, 0xFFFF});
  // No dragged order is left, so this call must not touch the cache. If the first order had been
  // kept, it would overwrite the newer edit.
  WriteBootOrderToCache();
  EXPECT_EQ(CachedBootOrder(), (std::vector<UINT16>{2, 1, 3, 0xFFFF}));
}

TEST_F(QvMode, AWorkingOrderOfAnotherSizeLeavesTheCacheUntouched) {
  Init();
  gWorkingBootOrderCount = 2;
  gWorkingBootOrder = static_cast<UINT16 *>(EfiLibAllocateZeroPool(2 * sizeof(UINT16)));
  // Both numbers occur in the cached order, so it is the count, two against four, that rules this
  // order out. Copying it would lose two of the entries. TearDown frees whatever block remains.
  gWorkingBootOrder[0] = 3;
  gWorkingBootOrder[1] = 1;
  WriteBootOrderToCache();
  EXPECT_EQ(CachedBootOrder(), (std::vector<UINT16>{1, 0xFFFF, 2, 3}));
}

}  // namespace
