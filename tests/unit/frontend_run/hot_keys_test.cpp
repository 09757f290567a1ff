// The function keys: which rows a key record matches, and that every matching row runs.
#include <gtest/gtest.h>

#include "frontend.h"
#include "gui/frontend/hot_keys.h"
#include "gui/frontend/item_events.h"
#include "gui/toolkit/gui_manager.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "uefi/console.h"

namespace {
int gSearchOpened = 0;
int gScreenshots = 0;
}  // namespace

extern BOOLEAN gModalPopupActive;

// The handlers of two rows; the modules of the others are not linked into this test.
void OpenSearchPopup() {
  ++gSearchOpened;
}
void TakeScreenshot() {
  ++gScreenshots;
}

namespace {

constexpr UINT32 kShiftStateValid = 0x80000000;
constexpr UINT32 kLeftShift = 0x00000002;
constexpr UINT32 kLeftControl = 0x00000008;

KEY_RECORD Key(UINT16 scan, CHAR16 character = 0, UINT32 shift = 0) {
  KEY_RECORD key = {};
  key.ScanCode = scan;
  key.UnicodeChar = character;
  key.KeyShiftState = shift;
  return key;
}

TEST(HotKeys, APlainFunctionKeyRunsItsRowAndNothingElse) {
  struct Case {
    const char *what;
    KEY_RECORD key;
    int searches;
    int screenshots;
  };
  const Case cases[] = {
      {"F9 opens the search", Key(SCAN_F9), 1, 0},
      {"F9 with only the valid bit", Key(SCAN_F9, 0, kShiftStateValid), 1, 0},
      {"Shift+F9 matches no row", Key(SCAN_F9, 0, kShiftStateValid | kLeftShift), 0, 0},
      {"Ctrl+F12 matches no row", Key(SCAN_F12, 0, kShiftStateValid | kLeftControl), 0, 0},
      {"a character never matches", Key(SCAN_F9, u'a'), 0, 0},
      {"F12 takes a screenshot", Key(SCAN_F12), 0, 1},
      {"F11 is bound to nothing", Key(SCAN_F11), 0, 0},
      {"a row whose module is absent does nothing", Key(SCAN_F3), 0, 0},
  };
  for (const Case &c : cases) {
    gSearchOpened = gScreenshots = 0;
    EXPECT_FALSE(DispatchHotKey(&c.key)) << c.what;
    EXPECT_EQ(gSearchOpened, c.searches) << c.what;
    EXPECT_EQ(gScreenshots, c.screenshots) << c.what;
  }
}

TEST(HotKeys, TheTableHasItsThirteenRowsInOrder) {
  const UINT16 scans[kHotKeyTableRows] = {0x0D, 0x0E, 0x11, 0x12, 0x13, 0x16, 0x10, 0x14, 0x0C, 0x0F, 0x0B, 0x17, 0x15};
  for (UINTN i = 0; i < kHotKeyTableRows; ++i) {
    EXPECT_EQ(gHotKeyTable[i].ScanCode, scans[i]);
    EXPECT_EQ(gHotKeyTable[i].UnicodeChar, 0);
    EXPECT_EQ(gHotKeyTable[i].ShiftState, 0u);
    const bool flagged = scans[i] == SCAN_F1 || scans[i] == SCAN_F2 || scans[i] == SCAN_F5;
    EXPECT_EQ(gHotKeyTable[i].Flag, flagged ? 1u : 0u);
  }
  // The engine's text frame calls a row with its own three arguments; an absent handler says so.
  EXPECT_EQ(gHotKeyTable[4].Handler(nullptr, nullptr, nullptr), EFI_SUCCESS);
  EXPECT_EQ(gHotKeyTable[0].Handler(nullptr, nullptr, nullptr), EFI_UNSUPPORTED);
}

// A key reaches its items one after another (each ancestor passes it on); the table sees it once.
TEST(HotKeys, AKeyPassedOnByItemsRunsItsRowOncePerPress) {
  fake_uefi::FakeUefi uefi;
  ITEM_DESCRIPTOR item = {};
  item.Origin = ITEM_ORIGIN_FRONTEND;
  item.Kind = ITEM_KIND_TEXT;
  UINT32 noAction[2] = {0, 0};
  CGuiManager &manager = CGuiManager::Instance();
  const KEY_RECORD saved = manager.lastKey;
  struct Case {
    const char *what;
    UINT16 scan;
    BOOLEAN modal;
    int searches;
    int screenshots;
  };
  const Case cases[] = {
      {"F9 on two items of one press", SCAN_F9, FALSE, 1, 0},
      {"F9 while a pop-up runs its loop", SCAN_F9, TRUE, 0, 0},
      {"F12 while a pop-up runs its loop", SCAN_F12, TRUE, 0, 1},
  };
  for (const Case &c : cases) {
    gSearchOpened = gScreenshots = 0;
    gModalPopupActive = c.modal;
    manager.lastKey = Key(c.scan);
    NoteGuiPass();
    HandleItemEvent(&item, noAction, nullptr);
    HandleItemEvent(&item, noAction, nullptr);
    EXPECT_EQ(gSearchOpened, c.searches) << c.what;
    EXPECT_EQ(gScreenshots, c.screenshots) << c.what;
  }
  // The next press is another pass.
  gModalPopupActive = FALSE;
  gSearchOpened = 0;
  manager.lastKey = Key(SCAN_F9);
  NoteGuiPass();
  HandleItemEvent(&item, noAction, nullptr);
  EXPECT_EQ(gSearchOpened, 1);
  manager.lastKey = saved;
}

}  // namespace
