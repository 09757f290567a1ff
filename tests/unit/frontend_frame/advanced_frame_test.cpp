// The Advanced-mode frame and its navigation over a page list of the test's own, shaped like the
// board's main formset: the main form, the eight tabs, a submenu two levels deep under the
// devices tab, and pages that must not become tabs.
#include "gui/frontend/advanced_frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/string_data.h"
#include "engine/core/base/pool.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/forms/browser/form_browser.h"
#include "engine/forms/merge/formset_merge.h"
#include "engine/forms/setup_data_lists.h"
#include "gui/frontend/advanced_pages.h"
#include "gui/frontend/board_info.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/item_questions.h"
#include "gui/frontend/setup_run.h"
#include "protocols/board_sensors.h"
#include "protocols/setup_bridge.h"
#include "string_ids.h"
#include "runtime/services.h"
#include "tests/fake_uefi/fake_hii.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "uefi/global_variable.h"
#include "uefi/hii.h"

namespace {

constexpr EFI_GUID kForeignFormSet = EfiGuid("B04535E3-3004-4946-9EB7-149428983053");

struct PageSpec {
  UINT16 FormId;
  UINT16 Parent;
  UINT32 Flags;
  UINT16 GuidIndex;  // 0 the main formset, 1 another
};
// Index = page index. Page 0 is the root page, which has no formset of its own.
const PageSpec kPages[] = {
    {0, 0, 0, 0},     {10001, 0, 1, 0}, {10003, 0, 0, 0}, {10004, 0, 0, 0},  {10009, 0, 0, 0},
    {10010, 0, 0, 0}, {10013, 0, 0, 0}, {10015, 0, 0, 0}, {10017, 0, 0, 0},  {10018, 0, 0, 0},
    {2001, 5, 0, 0},  {2002, 10, 0, 0}, {10019, 1, 1, 0}, {0x7000, 0, 1, 1}, {10005, 0, 1, 0},
};
constexpr UINT16 kDevicesTab = 5;
constexpr UINT16 kSubPage = 10;
constexpr UINT16 kSubSubPage = 11;
constexpr UINT16 kQvPage = 14;

// The page list as the forms layer keeps it: an offset list, then the records.
class PageList {
 public:
  // Titles: the page index as string id in `titles`, or fake handles without strings.
  explicit PageList(EFI_HII_HANDLE titles = nullptr) {
    const UINTN count = sizeof(kPages) / sizeof(kPages[0]);
    const UINTN header = sizeof(UINT32) * (1 + count);
    storage_.assign((header + count * PageRecordSize(0)) / 8 + 1, 0);
    auto *base = reinterpret_cast<UINT8 *>(storage_.data());
    auto *list = reinterpret_cast<OFFSET_LIST *>(base);
    list->Count = static_cast<UINT32>(count);
    for (UINTN i = 0; i < count; ++i) {
      list->Offset[i] = static_cast<UINT32>(header + i * PageRecordSize(0));
      auto *page = reinterpret_cast<PAGE_INFO *>(base + list->Offset[i]);
      page->HiiHandle = i == 0 ? nullptr : titles != nullptr ? titles : reinterpret_cast<EFI_HII_HANDLE>(0x1000 + i);
      page->TitleToken = static_cast<UINT16>(i);
      page->FormId = kPages[i].FormId;
      page->ParentPage = kPages[i].Parent;
      page->Flags = kPages[i].Flags;
      page->PageId = static_cast<UINT16>(i);
      page->GuidInfoIndex = kPages[i].GuidIndex;
    }
    guids_[0] = {kMainSetupFormSetGuid, 0, 0};
    guids_[1] = {kForeignFormSet, 0, 0};
    guidList_[0] = 2;
    gSetupLists.Pages = list;
    gSetupLists.PageDataBase = base;
    gSetupLists.ControlData = controls_;
    gSetupLists.GuidInfo = reinterpret_cast<OFFSET_LIST *>(guidList_);
    gSetupLists.FirstGuidInfo = guids_;
  }
  ~PageList() { gSetupLists = {}; }

 private:
  std::vector<UINT64> storage_;
  GUID_INFO guids_[2] = {};
  UINT32 guidList_[3] = {};
  UINT8 controls_[64] = {};
};

UINT16 FormIdOfTab(const ITEM_NODE *tab) {
  return static_cast<const PAGE_LINK_DATA *>(NodeDescriptor(tab)->Data)->FormId;
}

ITEM_NODE *TabOf(UINT16 formId) {
  for (ITEM_NODE *tab = FirstAdvancedTab(); tab != nullptr; tab = tab->Next) {
    if (FormIdOfTab(tab) == formId) return tab;
  }
  return nullptr;
}

class AdvancedFrame : public testing::Test {
 protected:
  void SetUp() override {
    const std::span<const uint8_t> strings = DriverStringPackageList();
    auto *database = uefi_.Locate<EFI_HII_DATABASE_PROTOCOL>(gEfiHiiDatabaseProtocolGuid);
    ASSERT_EQ(database->NewPackageList(database, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(strings.data()),
                                       nullptr, &gEngineHiiHandle),
              EFI_SUCCESS);
    gBoardItemFlag = 0;
  }
  void TearDown() override {
    ReleaseAdvancedMode();
    ForgetBoardInformation();
    ForgetPlatformLanguage();
    gBoardItemFlag = 0;
    gEngineHiiHandle = nullptr;
  }
  std::u16string EngineString(UINT16 id, const char *language = "en-US") {
    return uefi_.Hii().String(gEngineHiiHandle, language, id).value_or(u"(none)");
  }

  // The devices tab and its submenus carry titles, for the sub-page headers.
  EFI_HII_HANDLE Titles() {
    return uefi_.Hii().Add(
        fake_uefi::PackageListBytes(EfiGuid("9D3C1A57-2B64-4E8F-A1C0-5E7B9D2F4A36"),
                                    {fake_uefi::StringPackageBytes(
                                        "en-US", {{5, u"Devices"}, {10, u"USB"}, {11, u"Port Power"}, {3, u"Main"}})}),
        nullptr);
  }

  fake_uefi::FakeUefi uefi_;
  PageList pages_{Titles()};
};

TEST_F(AdvancedFrame, BuildsEightTabsInPageOrderAndTheirPages) {
  InitAdvancedMode();
  ASSERT_NE(AdvancedFrameRoot(), nullptr);
  std::vector<UINT16> tabs;
  for (ITEM_NODE *tab = FirstAdvancedTab(); tab != nullptr; tab = tab->Next) {
    tabs.push_back(FormIdOfTab(tab));
    EXPECT_EQ(tab->ItemKey, kKeyTab);
    EXPECT_EQ(NodeDescriptor(tab)->Kind, ITEM_KIND_PAGE_LINK);
  }
  EXPECT_EQ(tabs, (std::vector<UINT16>{10003, 10004, 10009, 10010, 10013, 10015, 10017, 10018}));
  EXPECT_EQ(AdvancedMainPageIndex(), 1);
  // The first tab's page is the favourites form; the frame opens on 10004.
  EXPECT_EQ(NodeDescriptor(FirstAdvancedTabPage())->FormId, 10003);
  for (UINT16 formId : {10003, 10004, 10009, 10010, 10013, 10015, 10017, 10018}) {
    EXPECT_NE(FindAdvancedPageNodeByFormId(formId), nullptr) << formId;
  }
  EXPECT_EQ(FindAdvancedPageNodeByFormId(10001), nullptr);
  BuildAdvancedPageItems(kQvPage, kQvPage + 1);
  EXPECT_EQ(FindAdvancedPageNode(kQvPage), nullptr);  // the QV Mode form is never an Advanced page
}

TEST_F(AdvancedFrame, LayoutRowsAndTheBoardsLogo) {
  auto countRows = [] {
    UINTN rows = 0;
    ITEM_NODE *root = AdvancedFrameRoot();
    for (ITEM_NODE *node = root; node != nullptr; node = NextInSubtree(node, root)) {
      rows += node->RowId >= 28672 && node->RowId <= 28718 && node->RowId != kRowTab;
    }
    return rows;
  };
  BuildAdvancedFrame();
  EXPECT_EQ(countRows(), 36u);
  EXPECT_NE(FindNodeByKey(AdvancedFrameRoot(), kKeyLogo), nullptr);
  ITEM_NODE *favorite = FindNodeByKey(AdvancedFrameRoot(), kKeyFavoriteButton);
  ASSERT_NE(favorite, nullptr);
  EXPECT_EQ(NodeDescriptor(favorite)->Kind, ITEM_KIND_HOVER_BUTTON);
  EXPECT_EQ(static_cast<ACTION_ITEM_DATA *>(NodeDescriptor(favorite)->Data)->Handler, FavoriteButtonHandler);
  EXPECT_EQ(favorite->Parent->ItemKey, kKeyTopButtons);
  ReleaseAdvancedMode();

  gBoardItemFlag = 1;
  BuildAdvancedFrame();
  EXPECT_EQ(countRows(), 35u);
  EXPECT_EQ(FindNodeByKey(AdvancedFrameRoot(), kKeyLogo), nullptr);
  // Every other row keeps its parent.
  EXPECT_EQ(FindNodeByKey(AdvancedFrameRoot(), kKeyTitleStrip)->Parent, AdvancedFrameRoot());
  EXPECT_EQ(FindNodeByKey(AdvancedFrameRoot(), kKeyClock)->Parent->ItemKey, kKeyClockHolder);
}

// The mode line beside the mark is a text of each language, made when the frame is built: that language's
// "SETUP UTILITY" and, after colour escape 36, its name of the mode.
TEST_F(AdvancedFrame, TheModeLineSpeaksEveryLanguage) {
  BuildAdvancedFrame();
  ITEM_NODE *title = FindNodeByKey(AdvancedFrameRoot(), kKeyTitleStrip);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(static_cast<TEXT_ITEM_DATA *>(NodeDescriptor(title)->Data)->StringId, STR_FRAME_TITLE);
  const std::pair<const char *, std::u16string> lines[] = {
      {"en-US", u"SETUP UTILITY  \x1b[;36;mADVANCED MODE"},
      {"de-DE", u"SETUP-PROGRAMM  \x1b[;36;mERWEITERTER MODUS"},
      {"ru-RU", u"НАСТРОЙКА  \x1b[;36;mРАСШИРЕННЫЙ РЕЖИМ"},
      {"ja-JP", u"セットアップ  \x1b[;36;m詳細モード"},
  };
  for (const auto &[language, line] : lines) EXPECT_EQ(EngineString(STR_FRAME_TITLE, language), line) << language;
}

TEST_F(AdvancedFrame, MonitorGroupsGiveAnOddLastRowTheWideKeys) {
  const UINT64 saved = gBoardInfoProvider.MemoryRows;
  gBoardInfoProvider.MemoryRows = 2;
  BuildAdvancedFrame();
  BuildHardwareMonitorPanel();
  gBoardInfoProvider.MemoryRows = saved;
  std::vector<UINT32> keys;
  ITEM_NODE *body = FindNodeByKey(AdvancedFrameRoot(), kKeyMonitorBody);
  for (ITEM_NODE *node = body->FirstChild; node != nullptr; node = node->Next) keys.push_back(node->ItemKey);
  const UINT32 title = kKeyMonitorTitleRow, narrow = kKeyMonitorCell, wide = kKeyMonitorCellWide,
               divider = kKeyMonitorDivider;
  EXPECT_EQ(keys, (std::vector<UINT32>{title, title, narrow, narrow, narrow, narrow, wide, divider, title, narrow,
                                       narrow, divider, title, narrow, narrow, wide}));
}

// The monitor's texts after a full pass of its one-second refresh, from the board's figures.
TEST_F(AdvancedFrame, MonitorShowsTheReadingsAfterAFullPass) {
  static UINT8 setup[451];
  static UINT8 dfan[90];
  static SETUP_BRIDGE_PROTOCOL bridge = {};
  bridge.FindVariable = [](const CHAR16 *name, const EFI_GUID *, VOID **data, UINTN *size) EFIAPI -> EFI_STATUS {
    const std::u16string wanted(name);
    if (wanted != u"Setup" && wanted != u"DFan") return EFI_NOT_FOUND;
    *data = wanted == u"Setup" ? setup : dfan;
    *size = wanted == u"Setup" ? sizeof(setup) : sizeof(dfan);
    return EFI_SUCCESS;
  };
  static HW_MONITOR_PROTOCOL monitor = {3600, 1000, 36250, 3200, 16384};
  static SENSOR_VALUE_PROTOCOL sensors = {[](UINT16) EFIAPI -> INT32 { return 400; },
                                          [](UINT16 id) EFIAPI -> INT32 {
                                            return id == kSensorCoreVoltage ? 1631 : id == kSensor12V ? 12096 : 0;
                                          },
                                          [](UINT16) EFIAPI -> INT32 { return 0; }};
  uefi_.Install(gSetupBridgeProtocolGuid, &bridge);
  uefi_.Install(gHwMonitorProtocolGuid, &monitor);
  uefi_.Install(gSensorValueProtocolGuid, &sensors);
  InitAdvancedMode();
  EXPECT_EQ(EngineString(209), u"3600 MHz") << "the panel shows its readings at once, not N/A for a full pass";
  EXPECT_EQ(HardwareMonitorPosition(), 0u);
  for (int tick = 0; tick < 11; ++tick) RefreshHardwareMonitor();
  EXPECT_EQ(HardwareMonitorPosition(), 11u);
  RefreshHardwareMonitor();  // the twelfth repaints and starts over
  EXPECT_EQ(HardwareMonitorPosition(), 1u);
  EXPECT_EQ(EngineString(209), u"3600 MHz");
  EXPECT_EQ(EngineString(213), u"100.0 MHz");
  EXPECT_EQ(EngineString(217), u"36.25x");
  EXPECT_EQ(EngineString(229), u"12.096 V");
  EXPECT_EQ(EngineString(215), u"\x1b[;42;m1.631 V");
  // The same text in every language of the package.
  EXPECT_EQ(EngineString(209, "de-DE"), u"3600 MHz");
  EXPECT_EQ(EngineString(229, "ja-JP"), u"12.096 V");
}

TEST_F(AdvancedFrame, SubmenusTwoDeepAndBackByEscape) {
  InitAdvancedMode();
  GoToAdvancedPage(kDevicesTab);
  GoToAdvancedPage(kSubPage);
  GoToAdvancedPage(kSubSubPage);
  EXPECT_EQ(gCurrentPageIndex, kSubSubPage);
  EXPECT_EQ(gCurrentFormId, 2002);
  // The sub-page's header: its back button names the page and its parent.
  ITEM_NODE *back = FindNodeByKey(FindAdvancedPageNode(kSubSubPage), kKeyBackButton);
  ASSERT_NE(back, nullptr);
  const auto *link = static_cast<const PAGE_LINK_DATA *>(NodeDescriptor(back)->Data);
  EXPECT_EQ(link->PageIndex, kSubSubPage);
  EXPECT_EQ(link->ParentPageIndex, kSubPage);
  // Its text is the breadcrumb from the tab down.
  PoolBuffer header = GetItemValue(NodeDescriptor(back));
  ASSERT_TRUE(header);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(header.Data())), u"Devices\\USB\\Port Power");
  EXPECT_EQ(FindNodeByKey(FindAdvancedPageNode(kDevicesTab), kKeyBackButton), nullptr);
  // The devices tab remembers the page shown under it.
  EXPECT_EQ(static_cast<const PAGE_LINK_DATA *>(NodeDescriptor(TabOf(10010))->Data)->PageIndex, kSubSubPage);

  BackButtonHandler(NodeDescriptor(back), nullptr);
  EXPECT_EQ(gCurrentPageIndex, kSubPage);
  EXPECT_EQ(gLastNavigationKind, kNavigateBack);
  GoToAdvancedPage(kSubSubPage);
  EXPECT_TRUE(GoBackFromCurrentPage());
  EXPECT_EQ(gCurrentPageIndex, kSubPage);
  EXPECT_TRUE(GoBackFromCurrentPage());
  EXPECT_EQ(gCurrentPageIndex, kDevicesTab);
  EXPECT_FALSE(GoBackFromCurrentPage());  // the tab page: the caller asks whether to quit
  EXPECT_EQ(gCurrentPageIndex, kDevicesTab);
}

// A check without a question opcode (an inconsistency or no-submit check) keeps its place in the
// page's row count as an empty, hidden row: the page builds, and nothing reads the missing opcode.
TEST_F(AdvancedFrame, AControlWithoutAQuestionIsAnEmptyHiddenRow) {
  PAGE_INFO *page = nullptr;
  ASSERT_EQ(GetPageInfo(kSubPage, &page), EFI_SUCCESS);
  page->ControlCount = 1;
  page->ControlOffset[0] = 0;
  auto *check = reinterpret_cast<CONTROL_INFO *>(gSetupLists.ControlData);
  check->ControlType = 9;
  check->QuestionOpcode = nullptr;
  InitAdvancedMode();
  GoToAdvancedPage(kSubPage);
  ITEM_NODE *body = FindNodeByKey(FindAdvancedPageNode(kSubPage), kKeyPageBody);
  ASSERT_NE(body, nullptr);
  std::vector<ITEM_NODE *> rows;
  for (ITEM_NODE *row = body->FirstChild; row != nullptr; row = row->Next) {
    if (NodeDescriptor(row) != nullptr && NodeDescriptor(row)->Data == check) rows.push_back(row);
  }
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]->FirstChild, nullptr);
  EXPECT_EQ(NodeDescriptor(rows[0])->ConditionState, kConditionHidden);
}

TEST_F(AdvancedFrame, ATabShowsTheSubPageLastVisitedUnderIt) {
  InitAdvancedMode();
  GoToAdvancedPage(kDevicesTab);
  GoToAdvancedPage(kSubPage);
  AdvancedTabHandler(NodeDescriptor(TabOf(10004)), nullptr);
  EXPECT_EQ(gCurrentFormId, 10004);
  EXPECT_EQ(gLastActivatedItem, NodeDescriptor(TabOf(10004)));
  AdvancedTabHandler(NodeDescriptor(TabOf(10010)), nullptr);
  EXPECT_EQ(gCurrentPageIndex, kSubPage);
  // A page that cannot be found changes nothing.
  GoToAdvancedPage(1);
  EXPECT_EQ(gCurrentPageIndex, kSubPage);
}

TEST_F(AdvancedFrame, ASecondRunStartsAfresh) {
  InitAdvancedMode();
  GoToAdvancedPage(kSubPage);
  ReleaseAdvancedMode();
  EXPECT_EQ(AdvancedFrameRoot(), nullptr);
  EXPECT_EQ(FindAdvancedPageNode(kSubPage), nullptr);
  InitAdvancedMode();
  EXPECT_EQ(static_cast<const PAGE_LINK_DATA *>(NodeDescriptor(TabOf(10010))->Data)->PageIndex, kDevicesTab);
  EXPECT_EQ(HardwareMonitorPosition(), 0u);
  // A run that ends without the release (the next start frees what the last one left).
  GoToAdvancedPage(kSubPage);
  InitAdvancedMode();
  EXPECT_EQ(static_cast<const PAGE_LINK_DATA *>(NodeDescriptor(TabOf(10010))->Data)->PageIndex, kDevicesTab);
}

// A value's first re-read countdown in page ticks: date and time count their interval in fifths,
// other questions in tenths, actions as stored. A one-second refresh (stored as 5) is read every
// tick instead of never; the monitor page's interactive one-of without an interval is polled every third.
TEST(AdvancedPageRows, RefreshCountdownInPageTicks) {
  struct Case {
    UINT16 Type;
    UINT32 Interval;
    UINT32 Flags;
    UINT16 FormId;
    UINT8 Countdown;
    // A question with an interval has no reload of its own: each due tick re-reads it from storage.
    UINT8 Reload;
  };
  const Case cases[] = {
      {kControlTypeDate, 10, 0, 10004, 2, 0},
      {kControlTypeOneOf, 30, 0, 10004, 3, 0},
      {kControlTypeOneOf, 5, 0, 10004, 1, 0},
      {kControlTypeOneOf, 5, kControlFlagInteractive, 10013, 1, 0},
      {kControlTypeTime, 1, 0, 10004, 1, 0},
      {kControlTypeAction, 7, 0, 10004, 7, 0},
      {kControlTypeOneOf, 0, kControlFlagInteractive, 10013, 3, 3},
      {kControlTypeOneOf, 0, kControlFlagInteractive, 10004, 0, 0},
      {kControlTypeNumeric, 0, kControlFlagInteractive, 10013, 0, 0},
  };
  for (const Case &c : cases) {
    CONTROL_INFO question = {};
    question.ControlType = c.Type;
    question.Flags = c.Flags | (c.Interval << kControlRefreshShift);
    EXPECT_EQ(RefreshCountdownOf(&question, c.FormId), c.Countdown)
        << "type " << c.Type << ", interval " << c.Interval << ", form " << c.FormId;
    EXPECT_EQ(RefreshReloadOf(&question, c.FormId), c.Reload)
        << "type " << c.Type << ", interval " << c.Interval << ", form " << c.FormId;
  }
}

// A driver that updates its formset has its page withdrawn and built again: the new page takes over the question
// the old one remembered (once), so that the focus returns to it and not to the page's first row.
TEST_F(AdvancedFrame, APageBuiltAgainAfterAFormUpdateRemembersTheQuestionOfTheOldOne) {
  InitAdvancedMode();
  GoToAdvancedPage(kSubPage);
  ITEM_NODE *old = FindAdvancedPageNode(kSubPage);
  ASSERT_NE(old, nullptr);
  NodeDescriptor(old)->RememberedOrdinal = 7;
  NodeDescriptor(old)->RememberedSecondWord = 3;
  ITEM_NODE *withdrawn[] = {old};
  gHiddenPageNodes = withdrawn;
  gHiddenPageNodeCount = 1;
  GoToAdvancedPage(kSubSubPage);  // a page of its own: nothing to take over
  EXPECT_EQ(NodeDescriptor(FindAdvancedPageNode(kSubSubPage))->RememberedOrdinal, 0u);
  GoToAdvancedPage(kSubPage);
  ITEM_NODE *rebuilt = FindAdvancedPageNode(kSubPage);
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_NE(rebuilt, old);
  EXPECT_EQ(NodeDescriptor(rebuilt)->RememberedOrdinal, 7u);
  EXPECT_EQ(NodeDescriptor(rebuilt)->RememberedSecondWord, 3u);
  // Taken once: the withdrawn page gives it up.
  EXPECT_EQ(NodeDescriptor(old)->RememberedOrdinal, 0u);
  gHiddenPageNodes = nullptr;
  gHiddenPageNodeCount = 0;
}

// Form 1 of the board's formset that configuration tools open setup on is an Advanced page only while
// such a SendForm runs.
TEST_F(AdvancedFrame, TheOpenedPageFormIsBuiltOnlyWhenSetupWasOpenedOnAPage) {
  constexpr UINT16 kOpenedPage = 13;  // the second formset's page
  gSetupLists.FirstGuidInfo[1].FormSetGuid = EfiGuid("80E1202E-2697-4264-9CC9-80762C3E5863");
  PAGE_INFO *page = nullptr;
  ASSERT_EQ(GetPageInfo(kOpenedPage, &page), EFI_SUCCESS);
  page->FormId = 1;
  InitAdvancedMode();
  BuildAdvancedPageItems(kOpenedPage, kOpenedPage + 1);
  EXPECT_EQ(FindAdvancedPageNode(kOpenedPage), nullptr);
  gSendFormPageIndex = kOpenedPage;
  BuildAdvancedPageItems(kOpenedPage, kOpenedPage + 1);
  gSendFormPageIndex = 0;
  ITEM_NODE *built = FindAdvancedPageNode(kOpenedPage);
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(NodeDescriptor(built)->FormId, 1);
}

// The help panel holds a copy of the focused question's help, written in every language of the
// engine's strings: a language change fetches it again from the question's own package. A panel that
// a page change or a value emptied stays empty.
TEST_F(AdvancedFrame, TheHelpPanelFollowsALanguageChange) {
  constexpr UINT16 kStrHelpText = 820;
  constexpr UINT16 kHelp = 7;
  EFI_HII_HANDLE strings = uefi_.Hii().Add(
      fake_uefi::PackageListBytes(EfiGuid("4F1B6C2A-8D3E-4A57-B9C0-2E6D8F1A3B74"),
                                  {fake_uefi::StringPackageBytes("en-US", {{kHelp, u"Spins the fan up"}}),
                                   fake_uefi::StringPackageBytes("de-DE", {{kHelp, u"Dreht den L\u00fcfter hoch"}})}),
      nullptr);
  auto language = [this](const char *code) {
    const std::string bytes(code, std::strlen(code) + 1);
    uefi_.SetVariable(u"PlatformLang", gEfiGlobalVariableGuid,
                      std::span<const UINT8>(reinterpret_cast<const UINT8 *>(bytes.data()), bytes.size()));
    ForgetPlatformLanguage();
    RefreshPrebuiltPages();
  };
  auto panelText = [] {
    PoolBuffer text = GetItemValue(NodeDescriptor(FindNodeByKey(AdvancedFrameRoot(), kKeyHelpPanel)));
    return text ? std::u16string(reinterpret_cast<const char16_t *>(text.Data())) : std::u16string(u"(none)");
  };
  language("en-US");
  InitAdvancedMode();
  GoToAdvancedPage(kDevicesTab);
  CONTROL_INFO question = {};
  question.HiiHandle = strings;
  question.HelpToken = kHelp;
  ITEM_DESCRIPTOR row = {};
  row.Origin = ITEM_ORIGIN_ENGINE;
  row.Data = &question;

  RowFocusCallback(&row, nullptr);
  EXPECT_EQ(panelText(), u"Spins the fan up");
  EXPECT_EQ(EngineString(kStrHelpText, "de-DE"), u"Spins the fan up");
  language("de-DE");
  EXPECT_EQ(panelText(), u"Dreht den L\u00fcfter hoch");
  EXPECT_EQ(EngineString(kStrHelpText, "en-US"), u"Dreht den L\u00fcfter hoch");
  language("en-US");
  EXPECT_EQ(panelText(), u"Spins the fan up");

  // A value in the notice empties the panel (a blank: the label keeps an empty text's predecessor);
  // the help left behind does not come back.
  UINT8 value = 1;
  RowFocusCallback(&row, &value);
  EXPECT_EQ(panelText(), u" ");
  language("de-DE");
  EXPECT_EQ(panelText(), u" ");
  // Nor does the help of a page left behind.
  RowFocusCallback(&row, nullptr);
  GoToAdvancedPage(kSubPage);
  EXPECT_EQ(panelText(), u" ");
  language("en-US");
  EXPECT_EQ(panelText(), u" ");
}

TEST(BarTooltips, PlacedAtTheRightEdgeOrNotAtAll) {
  INT32 x = 0, y = 0;
  ASSERT_TRUE(PlaceBarTooltip(100, 700, 1024, 768, FALSE, &x, &y));
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 732);
  ASSERT_TRUE(PlaceBarTooltip(950, 700, 1024, 768, TRUE, &x, &y));  // Hot Keys near the right edge
  EXPECT_EQ(x, 1024 - 125);
  EXPECT_FALSE(PlaceBarTooltip(950, 700, 1024, 768, FALSE, &x, &y));  // My Favorite there: none
  EXPECT_FALSE(PlaceBarTooltip(100, 720, 1024, 768, FALSE, &x, &y));
  // Hot Keys on the bottom bar: the tooltip stays on the screen, above the pointer.
  ASSERT_TRUE(PlaceBarTooltip(809, 752, 1024, 768, TRUE, &x, &y));
  EXPECT_EQ(x, 1024 - 125);
  EXPECT_EQ(y, 752 - 32);
}

}  // namespace
