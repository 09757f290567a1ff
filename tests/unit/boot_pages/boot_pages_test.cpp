// The Start, Boot and BBS menu pages and the boot menu pop-up: the stored orders they read and
// write, the device classes, the listed boot menu items and the F8 gate.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/base/pool.h"
#include "engine/core/boot/boot_options.h"
#include "engine/core/engine_globals.h"
#include "gui/frontend/boot/boot_layout.h"
#include "gui/frontend/boot/boot_menu_popup.h"
#include "gui/frontend/boot/boot_pages.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/popup_tree.h"
#include "gui/frontend/popups_actions.h"
#include "gui/frontend/run_screens.h"
#include "gui/frontend/setup_run.h"
#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/widgets/drag_list_container.h"
#include "gui/toolkit/widgets/linear_box_layout.h"
#include "tests/unit/boot_pages/neighbours.h"
#include "tests/unit/frontend_model/model_support.h"
#include "uefi/global_variable.h"

namespace {

std::vector<UINT8> Words(std::initializer_list<UINT16> words) {
  std::vector<UINT8> bytes;
  for (UINT16 w : words) {
    bytes.push_back(static_cast<UINT8>(w));
    bytes.push_back(static_cast<UINT8>(w >> 8));
  }
  return bytes;
}

// Device paths of one node and the end node.
std::vector<UINT8> BbsPath(UINT16 deviceType) {
  return {0x05, 0x01, 10, 0, static_cast<UINT8>(deviceType), 0, 0, 0, 'd', 0, 0x7F, 0xFF, 4, 0};
}
std::vector<UINT8> MediaPath(UINT8 subType) {
  std::vector<UINT8> path = {0x04, subType, 24, 0};
  path.resize(24, 0);
  path.insert(path.end(), {0x7F, 0xFF, 4, 0});
  return path;
}

// Boot option records as the engine keeps them, for the test's lifetime.
struct Options {
  struct Entry {
    UINT16 number;
    std::vector<UINT8> path;
    std::u16string name;
    UINT32 attributes = kLoadOptionActive;
  };
  explicit Options(std::vector<Entry> list) : entries(std::move(list)) {
    records.resize(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      BOOT_OPTION_INFO &r = records[i];
      r = {};
      r.OptionNumber = entries[i].number;
      r.Attributes = entries[i].attributes;
      r.Description = entries[i].name.data();
      r.FilePath = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(entries[i].path.data());
      r.FilePathSize = entries[i].path.size();
    }
    gBootOptions = records.data();
    gBootOptionCount = records.size();
  }
  ~Options() {
    gBootOptions = nullptr;
    gBootOptionCount = 0;
  }
  std::vector<Entry> entries;
  std::vector<BOOT_OPTION_INFO> records;
};

ITEM_NODE *NodeOfKind(ITEM_NODE *root, UINT32 kind) {
  for (ITEM_NODE *node = root; node != nullptr; node = NextInSubtree(node, root)) {
    const ITEM_DESCRIPTOR *d = NodeDescriptor(node);
    if (d != nullptr && d->Kind == kind) return node;
  }
  return nullptr;
}

std::vector<UINT32> ChildRows(const ITEM_NODE *parent) {
  std::vector<UINT32> rows;
  for (const ITEM_NODE *child = parent != nullptr ? parent->FirstChild : nullptr; child != nullptr;
       child = child->Next) {
    rows.push_back(child->RowId);
  }
  return rows;
}

class BootPagesTest : public testing::Test {
 protected:
  void SetUp() override {
    gScreenWidth = 1024;
    gScreenHeight = 768;
    boot_pages_test::gDisabledItems.clear();
  }
  void TearDown() override {
    ReleaseBootPages();
    gActiveItemTree = nullptr;
    gQvModePageRoot = nullptr;
  }
  model_test::Screen screen;
};

// --- Start page -------------------------------------------------------------------------------

TEST(StartPageOrder, OnlyTheFiveButtonRowsEachOnceAreTaken) {
  struct Case {
    const char *what;
    std::vector<UINT8> bytes;
    bool taken;
  };
  const Case cases[] = {
      {"reversed", Words({9, 8, 7, 6, 5}), true},
      {"table order", Words({5, 6, 7, 8, 9}), true},
      {"short", Words({9, 8, 7, 6}), false},
      {"long", Words({9, 8, 7, 6, 5, 5}), false},
      {"odd size", {9, 0, 8, 0, 7, 0, 6, 0, 5}, false},
      {"repeated", Words({9, 9, 7, 6, 5}), false},
      {"wild index", Words({9, 8, 7, 6, 21}), false},
      {"not a button", Words({9, 8, 7, 6, 4}), false},
  };
  for (const Case &c : cases) {
    UINT16 order[kStartButtonCount] = {1, 2, 3, 4, 5};
    EXPECT_EQ(ParseStartPageOrder(c.bytes.data(), c.bytes.size(), order), c.taken) << c.what;
    if (!c.taken) {
      EXPECT_EQ(order[0], 1) << c.what << ": a refused order leaves the array alone";
    }
  }
}

TEST_F(BootPagesTest, StoredStartOrderShowsTheButtonsInThatOrderAndIsSavedBack) {
  screen.uefi.SetVariable(kStartLayoutOrderName, kStartLayoutOrderGuid, Words({9, 8, 7, 6, 5}));
  BuildStartPage();
  ASSERT_NE(gStartPageRoot, nullptr);
  ITEM_NODE *strip = NodeOfKind(gStartPageRoot, ITEM_KIND_ORDER_LIST);
  EXPECT_EQ(ChildRows(strip), (std::vector<UINT32>{9, 8, 7, 6, 5}));

  SaveStartPageOrder();
  EXPECT_EQ(screen.uefi.Variable(kStartLayoutOrderName, kStartLayoutOrderGuid), Words({9, 8, 7, 6, 5}));
  EXPECT_EQ(screen.uefi.VariableAttributes(kStartLayoutOrderName, kStartLayoutOrderGuid),
            EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS);
  EXPECT_EQ(gStartOrderList, nullptr);
  EXPECT_EQ(gStartOrderCount, 0);
}

TEST_F(BootPagesTest, DamagedOrMissingStartOrderGivesTheTableOrder) {
  for (bool stored : {true, false}) {
    if (stored) screen.uefi.SetVariable(kStartLayoutOrderName, kStartLayoutOrderGuid, Words({9, 9, 9, 9, 9}));
    if (!stored) screen.uefi.DeleteVariable(kStartLayoutOrderName, kStartLayoutOrderGuid);
    BuildStartPage();
    ASSERT_NE(gStartPageRoot, nullptr);
    EXPECT_EQ(ChildRows(NodeOfKind(gStartPageRoot, ITEM_KIND_ORDER_LIST)), (std::vector<UINT32>{5, 6, 7, 8, 9}));
    SaveStartPageOrder();
    EXPECT_EQ(screen.uefi.Variable(kStartLayoutOrderName, kStartLayoutOrderGuid), Words({5, 6, 7, 8, 9}));
  }
}

// The run's start leaves the Start page unbuilt; the first road to it builds it with its widgets and
// shows it, and a later one shows the same tree again.
TEST_F(BootPagesTest, StartPageIsBuiltWhenFirstShown) {
  BuildRunScreens();
  EXPECT_EQ(gStartPageRoot, nullptr);
  EXPECT_EQ(RunScreenRoot(RunScreen::StartPage), nullptr);
  ASSERT_NE(RunScreenRoot(RunScreen::BootPage), nullptr) << "the screens built at the start are there";

  // Ok on "save the BBS order?" goes back to the Start page.
  EXPECT_EQ(RunActionCode(kActionSaveBbsOrder), EFI_SUCCESS);
  ITEM_NODE *start = gStartPageRoot;
  ASSERT_NE(start, nullptr);
  EXPECT_TRUE(NodeHasWidget(start));
  EXPECT_EQ(gPageRootNode, start);
  EXPECT_EQ(gActiveItemTree, start);
  EXPECT_EQ(gInputOverlayTrees[kStartPageOverlaySlot], start) << "typed input on it brings the overlay";
  EXPECT_EQ(gPrebuiltPageRoots[kStartPagePrebuiltSlot], start) << "a language change refreshes it";

  CancelActionCode(kActionSaveBootOrder);
  EXPECT_EQ(gActiveItemTree, gBootPageRoot);
  RunActionCode(kActionSaveBbsOrder);
  EXPECT_EQ(gStartPageRoot, start) << "shown again, not built again";
  EXPECT_EQ(gActiveItemTree, start);
  ReleaseRunScreens();
  EXPECT_EQ(gStartPageRoot, nullptr);
}

// A save stores the Start page's order whether or not the page was ever shown: the run's start reads
// it, though the page itself waits for its first show.
TEST_F(BootPagesTest, SaveWithTheStartPageUnshownWritesTheOrderReadAtTheStart) {
  struct Case {
    const char *what;
    std::vector<UINT8> stored;  // empty: no variable
    std::vector<UINT8> saved;
  };
  const Case cases[] = {
      {"stored order", Words({9, 8, 7, 6, 5}), Words({9, 8, 7, 6, 5})},
      {"damaged order", Words({9, 9, 9, 9, 9}), Words({5, 6, 7, 8, 9})},
      {"no order", {}, Words({5, 6, 7, 8, 9})},
  };
  for (const Case &c : cases) {
    if (c.stored.empty()) {
      screen.uefi.DeleteVariable(kStartLayoutOrderName, kStartLayoutOrderGuid);
    } else {
      screen.uefi.SetVariable(kStartLayoutOrderName, kStartLayoutOrderGuid, c.stored);
    }
    BuildRunScreens();
    ASSERT_EQ(gStartPageRoot, nullptr) << c.what;
    // Ok on "Save & reset": favourites, the Start order and the settings.
    EXPECT_EQ(RunActionCode(kActionSaveAndReset), EFI_SUCCESS) << c.what;
    EXPECT_EQ(screen.uefi.Variable(kStartLayoutOrderName, kStartLayoutOrderGuid), c.saved) << c.what;
    EXPECT_EQ(gStartPageRoot, nullptr) << c.what << ": saving builds no page";
    ReleaseRunScreens();
    gResetRequired = FALSE;
    CGuiManager::Instance().quit = false;
  }
}

// The order a save has written is what a Start page built after it shows, and a drag there is saved
// by the next save.
TEST_F(BootPagesTest, StartPageBuiltAfterASaveShowsTheSavedOrder) {
  screen.uefi.SetVariable(kStartLayoutOrderName, kStartLayoutOrderGuid, Words({7, 5, 6, 8, 9}));
  BuildRunScreens();
  SaveStartPageOrder();
  EXPECT_EQ(gStartOrderList, nullptr);
  ITEM_NODE *const *start = BuiltRunScreen(RunScreen::StartPage);
  ASSERT_NE(start, nullptr);
  ASSERT_NE(*start, nullptr);
  EXPECT_EQ(ChildRows(NodeOfKind(*start, ITEM_KIND_ORDER_LIST)), (std::vector<UINT32>{7, 5, 6, 8, 9}));
  ReleaseRunScreens();
}

// --- Boot page --------------------------------------------------------------------------------

TEST_F(BootPagesTest, DeviceClassComesFromTheFirstNodeOfTheOptionsPath) {
  Options options({{1, BbsPath(1), u"Floppy"},
                   {2, BbsPath(2), u"Legacy disk"},
                   {3, BbsPath(3), u"Legacy CD"},
                   {4, BbsPath(4), u"Legacy HDD"},
                   {5, BbsPath(5), u"Legacy USB"},
                   {6, MediaPath(0x02), u"UEFI CD"},
                   {7, MediaPath(0x01), u"UEFI disk"},
                   {8, {0x04}, u"Cut short"}});
  struct Case {
    UINT16 number;
    UINT32 deviceClass;
    UINT32 key;
  };
  const Case cases[] = {
      {1, kBootClassFloppy, kBootKeyFloppy},
      {2, kBootClassHardDisk, kBootKeyHardDisk},
      {3, kBootClassCdrom, kBootKeyCdrom},
      {4, kBootClassHardDisk, kBootKeyHardDisk},
      {5, kBootClassUsb, kBootKeyUsb},
      {6, kBootClassCdrom, kBootKeyCdrom},
      {7, kBootClassHardDisk, kBootKeyHardDisk},
      {8, kBootClassHardDisk, kBootKeyHardDisk},
      {0x42, kBootClassHardDisk, kBootKeyHardDisk},  // no option record
  };
  for (const Case &c : cases) {
    EXPECT_EQ(BootOptionDeviceClass(c.number), c.deviceClass) << "option " << c.number;
    EXPECT_EQ(BootClassItemKey(BootOptionDeviceClass(c.number)), c.key) << "option " << c.number;
  }
}

TEST_F(BootPagesTest, BootPageHasOneRowPerStoredEntryCarryingItsNumber) {
  Options options({{1, MediaPath(0x01), u"Disk"}, {2, MediaPath(0x02), u"CD"}, {3, BbsPath(5), u"USB"}});
  // 7 has no record: it still gets a row, with the hard-disk icon.
  screen.uefi.SetVariable(u"BootOrder", gEfiGlobalVariableGuid, Words({3, 7, 1, 2}));
  BuildBootPage();
  ASSERT_NE(gBootPageRoot, nullptr);
  ITEM_NODE *list = NodeOfKind(gBootPageRoot, ITEM_KIND_BOOT_ORDER_LIST);
  ASSERT_NE(list, nullptr);
  std::vector<UINT64> numbers;
  std::vector<UINT32> keys;
  for (ITEM_NODE *row = list->FirstChild; row != nullptr; row = row->Next) {
    numbers.push_back(NodeData<ACTION_ITEM_DATA>(row)->StringId);
    keys.push_back(row->ItemKey);
    EXPECT_EQ(NodeDescriptor(row)->Kind, ITEM_KIND_BOOT_PRIORITY);
    EXPECT_EQ(row->Interactive, 1);
  }
  EXPECT_EQ(numbers, (std::vector<UINT64>{3, 7, 1, 2}));
  EXPECT_EQ(keys, (std::vector<UINT32>{kBootKeyUsb, kBootKeyHardDisk, kBootKeyHardDisk, kBootKeyCdrom}));

  screen.uefi.DeleteVariable(u"BootOrder", gEfiGlobalVariableGuid);
  EXPECT_EQ(FillBootPageOrder(), EFI_NOT_FOUND);
  EXPECT_EQ(list->FirstChild, nullptr);
}

// The rows keep their own numbers whatever the list's value says, so a drag stores the stored
// order rearranged: never the cache's disabled markers or another order.
TEST_F(BootPagesTest, DraggedBootOrderIsThePermutationOfTheStoredOrder) {
  Options options({{1, MediaPath(0x01), u"Disk"}, {2, MediaPath(0x02), u"CD"}, {3, BbsPath(5), u"USB"}});
  screen.uefi.SetVariable(u"BootOrder", gEfiGlobalVariableGuid, Words({1, 2, 3}));
  BuildBootPage();
  ShowBootPage(nullptr, nullptr);
  ITEM_NODE *list = NodeOfKind(gBootPageRoot, ITEM_KIND_BOOT_ORDER_LIST);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->Widget, nullptr);
  auto *widget = static_cast<CDragListContainer *>(list->Widget);
  // A value that names other numbers, as the working cache's copy may; the widget takes the block.
  constexpr UINTN kValueSize = sizeof(ORDER_LIST_VALUE) + 6;
  auto *value = static_cast<UINT8 *>(EfiLibAllocateZeroPool(kValueSize));
  ASSERT_NE(value, nullptr);
  ORDER_LIST_VALUE record = {CDragListContainer::kOrderedListKind, 3, nullptr};
  const UINT16 cached[3] = {0xFFFF, 9, 1};
  record.Entries = reinterpret_cast<UINT16 *>(value + sizeof(record));
  std::memcpy(value, &record, sizeof(record));
  std::memcpy(value + sizeof(record), cached, sizeof(cached));
  widget->SetValue(value, kValueSize);

  // The user moves the last row to the top.
  CElement *rows = widget->List();
  CElement *first = rows->GetFirstChild();
  CElement *second = first->GetNextSibling();
  CChildOrder order;
  ASSERT_TRUE(order.Append(second->GetNextSibling()));
  ASSERT_TRUE(order.Append(first));
  ASSERT_TRUE(order.Append(second));
  order.Apply(rows);
  NodeData<TEXT_ITEM_DATA>(list)->Handler(NodeDescriptor(list), nullptr);

  ASSERT_NE(gBootPageOrder, nullptr);
  ASSERT_EQ(gBootPageOrderSize, 6u);
  EXPECT_EQ(std::vector<UINT16>(gBootPageOrder, gBootPageOrder + 3), (std::vector<UINT16>{3, 1, 2}));
}

// --- BBS menu page and boot menu pop-up ----------------------------------------------------------

TEST_F(BootPagesTest, BbsPageLeavesNamelessItemsOutAndKeepsEachRowsItem) {
  Options options({{1, MediaPath(0x01), u"Disk"},
                   {2, MediaPath(0x01), u"Hidden", kLoadOptionActive | kLoadOptionHidden},
                   {3, MediaPath(0x02), u"CD"}});
  // The rows' names go into strings of the engine's package.
  gEngineHiiHandle = screen.uefi.Hii().Add(fake_uefi::PackageListBytes(
      EfiGuid("5B0E7C3A-2F14-4C8D-9A61-0D3E8B7F4C21"), {fake_uefi::StringPackageBytes("en-US", {{1, u"English"}})}));
  BuildBbsMenuPage();
  gEngineHiiHandle = nullptr;
  ASSERT_NE(gBbsPageRoot, nullptr);
  std::vector<UINT32> items;
  for (ITEM_NODE *node = gBbsPageRoot; node != nullptr; node = NextInSubtree(node, gBbsPageRoot)) {
    const ITEM_DESCRIPTOR *d = NodeDescriptor(node);
    if (d == nullptr || d->Kind != ITEM_KIND_BOOT_ITEM) continue;
    items.push_back(static_cast<const BOOT_ITEM_DATA *>(d->Data)->BootMenuIndex);
    EXPECT_EQ(node->ItemKey, kBbsItemKey);
  }
  EXPECT_EQ(items, (std::vector<UINT32>{0, 2}));
}

TEST_F(BootPagesTest, BootMenuListsEnabledNamedItemsAndMapsLinesToItems) {
  Options options({{10, MediaPath(0x01), u"Zero"},
                   {11, MediaPath(0x01), u"One"},
                   {12, MediaPath(0x01), u"Two"},
                   {13, MediaPath(0x01), u"Three"},
                   {14, MediaPath(0x01), u"Four"}});
  boot_pages_test::gDisabledItems = {0, 2};
  ASSERT_TRUE(CollectBootMenuLines());
  const BOOT_MENU_LINES &lines = BootMenuLines();
  ASSERT_EQ(lines.Count, 3);
  EXPECT_EQ(std::u16string(lines.Names[0]), u"One");
  EXPECT_EQ(std::u16string(lines.Names[1]), u"Three");
  EXPECT_EQ(std::u16string(lines.Names[2]), u"Four");
  EXPECT_EQ(std::vector<UINT16>(lines.Items, lines.Items + 3), (std::vector<UINT16>{1, 3, 4}));

  // A hidden option has no name: it is not listed and the lines after it keep their items.
  options.records[3].Attributes |= kLoadOptionHidden;
  boot_pages_test::gDisabledItems = {};
  ASSERT_TRUE(CollectBootMenuLines());
  EXPECT_EQ(std::vector<UINT16>(BootMenuLines().Items, BootMenuLines().Items + BootMenuLines().Count),
            (std::vector<UINT16>{0, 1, 2, 4}));
}

TEST_F(BootPagesTest, F8OpensTheBootMenuOnlyOnTheQvPageWithTheKeyAllowed) {
  Options options({{1, MediaPath(0x01), u"Disk"}});
  ITEM_NODE qvPage = {};
  ITEM_NODE advancedPage = {};
  gQvModePageRoot = &qvPage;
  struct Case {
    const char *what;
    ITEM_NODE *shown;
    int keyByte;  // -1: no variable
    bool opens;
  };
  const Case cases[] = {
      {"QV Mode, key allowed", &qvPage, 1, true},
      {"QV Mode, key off", &qvPage, 0, false},
      {"QV Mode, no variable", &qvPage, -1, false},
      {"Advanced page", &advancedPage, 1, false},
  };
  for (const Case &c : cases) {
    ReleaseBootMenuPopup();
    if (c.keyByte < 0) {
      screen.uefi.DeleteVariable(u"SIBoardItemControl", kBoardItemControlGuid);
    } else {
      std::vector<UINT8> control(kBoardItemControlSize, 0);
      control[kBootMenuKeyOffset] = static_cast<UINT8>(c.keyByte);
      screen.uefi.SetVariable(u"SIBoardItemControl", kBoardItemControlGuid, control);
    }
    gActiveItemTree = c.shown;
    OnF8BootMenu();
    EXPECT_EQ(gBootMenuPopupRoot != nullptr, c.opens) << c.what;
    EXPECT_EQ(gActiveItemTree == gBootMenuPopupRoot, c.opens) << c.what;
  }
}

}  // namespace
