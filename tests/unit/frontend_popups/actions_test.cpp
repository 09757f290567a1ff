// The confirmation actions: what Ok and Cancel of each code do to the setup's flags and screens,
// and pool use over many rounds of opening and closing the pop-ups.
#include <gtest/gtest.h>

#include "engine/core/engine_globals.h"
#include "engine/core/popups/message_boxes.h"
#include "frontend.h"
#include "frontend_confirm.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/item_questions.h"
#include "gui/frontend/popups_actions.h"
#include "gui/frontend/popups_date_time.h"
#include "gui/frontend/popups_edit.h"
#include "gui/frontend/popups_list.h"
#include "gui/frontend/popups_message.h"
#include "gui/frontend/popups_password.h"
#include "gui/frontend/run_screens.h"
#include "gui/frontend/save_review.h"
#include "gui/frontend/screens_calls.h"
#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/compositor.h"
#include "tests/unit/frontend_popups/popups_fixture.h"

// The sanitizer's count of the heap in use (its allocator interface; GCC ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();

namespace popups_test {
namespace {

constexpr UINT32 kOkKey = 4101;
constexpr UINT32 kCancelKey = 4102;
// What the sanitizer's allocator may keep for itself between two counts: far below one round's widgets.
constexpr size_t kHeapSlack = 4096;

class ActionsTest : public PopupsTest {
 protected:
  void SetUp() override {
    PopupsTest::SetUp();
    OpenSetup();
  }
  void TearDown() override {
    gResetRequired = FALSE;
    gSetupSaved = FALSE;
    PopupsTest::TearDown();
  }
  static bool Quit() { return CGuiManager::Instance().quit; }
};

TEST_F(ActionsTest, DiscardKeepsTheResetOfAnEarlierSaveOnly) {
  struct Case {
    BOOLEAN saved;
    BOOLEAN resetAfter;
  };
  for (const Case c : {Case{TRUE, TRUE}, Case{FALSE, FALSE}}) {
    gSetupSaved = c.saved;
    gResetRequired = TRUE;
    CGuiManager::Instance().quit = false;
    ASSERT_EQ(ConfirmExitWithoutSaving(), EFI_SUCCESS);
    ASSERT_EQ(ConfirmPopupAction(), kActionExitWithoutSaving);
    Activate(gConfirmationPopupRoot, kOkKey);
    EXPECT_EQ(gResetRequired, c.resetAfter);
    EXPECT_FALSE(gSetupSaved);
    EXPECT_TRUE(Quit());
  }
}

TEST_F(ActionsTest, ResetWithoutSavingQuitsWithTheResetDue) {
  ConfirmResetWithoutSaving();
  Activate(gConfirmationPopupRoot, kOkKey);
  EXPECT_TRUE(gResetRequired);
  EXPECT_TRUE(Quit());
}

TEST_F(ActionsTest, SaveChangesMarksTheSetupSavedAndGoesBack) {
  ConfirmSaveChanges();
  Activate(gConfirmationPopupRoot, kOkKey);
  EXPECT_TRUE(gSetupSaved);
  EXPECT_FALSE(Quit());
  EXPECT_EQ(gActiveItemTree, gPageRootNode);
}

TEST_F(ActionsTest, CancelGoesBackWithoutDoingAnything) {
  for (EFI_STATUS (*open)() : {ConfirmSaveAndExit, ConfirmExitWithoutSaving, ConfirmResetWithoutSaving,
                               ConfirmPreviousValues, ConfirmOptimizedDefaults, ConfirmSaveAndReset}) {
    open();
    ASSERT_EQ(gActiveItemTree, gConfirmationPopupRoot);
    Activate(gConfirmationPopupRoot, kCancelKey);
    EXPECT_EQ(gActiveItemTree, gPageRootNode);
  }
  EXPECT_FALSE(Quit());
  EXPECT_FALSE(gResetRequired);
  EXPECT_FALSE(gSetupSaved);
}

// The buttons of the engine's form page ask first: each shows the Confirmation pop-up with its
// action, and nothing happens before Ok.
TEST_F(ActionsTest, FormPageButtonsShowTheirConfirmation) {
  struct Case {
    void (*row)(ITEM_DESCRIPTOR *, void *);
    UINT32 action;
  };
  for (const Case c : {Case{OnLoadPreviousValuesRow, kConfirmActionLoadPrevious},
                       Case{OnLoadOptimizedDefaultsRow, kConfirmActionLoadDefaults},
                       Case{OnSaveAndExitRow, kConfirmActionSaveAndExit}}) {
    c.row(nullptr, nullptr);
    ASSERT_EQ(gActiveItemTree, gConfirmationPopupRoot);
    EXPECT_EQ(ConfirmPopupAction(), c.action);
    EXPECT_FALSE(Quit());
    Activate(gConfirmationPopupRoot, kCancelKey);
    EXPECT_EQ(gActiveItemTree, gPageRootNode);
  }
}

TEST_F(ActionsTest, UnknownCodeOnlyGoesBack) {
  EXPECT_EQ(RunActionCode(0), EFI_SUCCESS);
  EXPECT_EQ(RunActionCode(23), EFI_SUCCESS);
  EXPECT_EQ(gActiveItemTree, gPageRootNode);
  EXPECT_FALSE(Quit());
}

TEST_F(ActionsTest, SpecialActionTableServesTheExitPage) {
  UINTN rows = 0;
  for (const SPECIAL_ACTION_ENTRY *entry = gSpecialActionTable; entry->ActionId != kSpecialActionTableEnd; ++entry) {
    ASSERT_NE(entry->Handler, nullptr);
    ++rows;
  }
  EXPECT_EQ(rows, 10u);              // the exit page's nine and the update tool
  gSpecialActionTable[0].Handler();  // id 1
  EXPECT_EQ(ConfirmPopupAction(), kActionSaveAndExit);
}

// The save review builds on first use and holds widgets of the run's desktop, which goes at the run's
// end: a second run in the same boot must build it anew, not free widgets that are gone.
TEST_F(ActionsTest, TheEndOfARunReleasesTheSaveReview) {
  OpenSaveReviewPopup();
  ReturnToPage(nullptr);
  ASSERT_NE(gSaveReviewPopupRoot, nullptr);
  ReleaseRunScreens();
  EXPECT_EQ(gSaveReviewPopupRoot, nullptr);
}

// Opening and closing every pop-up a thousand times leaves the pool as the first round left it. In
// the firmware the widgets and surfaces are pool too; here they are the heap, which is held to the
// first round's level as well (within a page of allocator bookkeeping).
TEST_F(ActionsTest, ThousandRoundsOfPopupsDoNotGrowThePool) {
  const MSGBOX_TEMPLATE box = {0, 72, kEngineHiiHandleValue, 70};
  POPUP_MENU_ITEM items[2] = {};
  items[0].ItemToken = 300;
  items[1].ItemToken = 301;
  CHAR16 text[16] = u"name";
  auto round = [&] {
    Script({[] { Activate(gConfirmationPopupRoot, kOkKey); }});
    GuiRunMessageBox(&box, MSGBOX_TYPE_OK);
    Script({[] { Activate(gConfirmationPopupRoot, kCancelKey); }});
    GuiRunMessageBox(&box, MSGBOX_TYPE_YES_NO);
    UINT16 selection = 0;
    Script({[] { PressEsc(); }});
    GuiShowOptionsList(nullptr, 78, 82, items, 2, &selection);
    Script({[] { EditBoxPopupClose(nullptr); }});
    GuiShowEditBox(nullptr, 0, 0, text, 16);
    VOID *handle = nullptr;
    GuiShowProgressBox(PROGRESS_BOX_OPEN, text, text, nullptr, 0, &handle, nullptr);
    GuiShowProgressBox(PROGRESS_BOX_UPDATE, text, text, nullptr, 100, &handle, nullptr);
    GuiShowProgressBox(PROGRESS_BOX_CLOSE, nullptr, nullptr, nullptr, 0, &handle, nullptr);
    OpenPasswordPopup(nullptr);
    PasswordPopupCancel(nullptr);
    OpenSaveReviewPopup();
    ReturnToPage(nullptr);
    ConfirmSaveAndExit();
    Activate(gConfirmationPopupRoot, kCancelKey);
    OpenDateTimePopup(nullptr, nullptr);
    CloseDateTimePopup(nullptr, nullptr);
  };
  round();
  const UINTN bytes = uefi_.LiveBytes();
  const UINTN allocations = uefi_.LiveAllocations();
  const UINT64 surfaces = ElementSurfaceBytes();
  const size_t heap = __sanitizer_get_current_allocated_bytes();
  for (int i = 1; i < 1000; ++i) round();
  EXPECT_EQ(uefi_.LiveBytes(), bytes);
  EXPECT_EQ(uefi_.LiveAllocations(), allocations);
  EXPECT_EQ(ElementSurfaceBytes(), surfaces);
  const size_t heapAfter = __sanitizer_get_current_allocated_bytes();
  EXPECT_LE(heapAfter, heap + kHeapSlack) << "the heap grew by " << heapAfter - heap << " bytes";
}

}  // namespace
}  // namespace popups_test

namespace popups_test {
namespace {

// The hot keys that confirm something work on the Advanced Mode frame only; F10 opens the review.
TEST_F(ActionsTest, HotKeysConfirmOnTheFrameOnly) {
  for (void (*key)() : {GeneralHelpHotKey, PreviousValuesHotKey, OptimizedDefaultsHotKey, SaveHotKey}) {
    key();
    EXPECT_EQ(gActiveItemTree, nullptr) << "nothing outside the frame";
  }
  ConfirmExitOnEsc();
  EXPECT_EQ(gActiveItemTree, gPageRootNode) << "ESC elsewhere only shows the page again";

  gAdvancedFrameRoot = page_;
  const struct {
    void (*key)();
    UINT32 action;
  } confirming[] = {{GeneralHelpHotKey, kActionNotice},
                    {PreviousValuesHotKey, kActionPreviousValues},
                    {OptimizedDefaultsHotKey, kActionOptimizedDefaults},
                    {ConfirmExitOnEsc, kActionExitToStartPage}};
  for (const auto &row : confirming) {
    ReturnToPage(nullptr);
    row.key();
    EXPECT_EQ(ConfirmPopupAction(), row.action);
  }
  ReturnToPage(nullptr);
  SaveHotKey();
  EXPECT_EQ(gActiveItemTree, gSaveReviewPopupRoot);

  // With a confirmation open over the frame, another hot key leaves it in place: F5 pressed during
  // "Exit Without Saving" must not turn the question into one of loading defaults.
  ReturnToPage(nullptr);
  ConfirmExitOnEsc();
  ITEM_NODE *const shown = gActiveItemTree;
  for (void (*key)() : {GeneralHelpHotKey, PreviousValuesHotKey, OptimizedDefaultsHotKey, SaveHotKey}) {
    key();
    EXPECT_EQ(gActiveItemTree, shown);
    EXPECT_EQ(ConfirmPopupAction(), kActionExitToStartPage);
  }
  gAdvancedFrameRoot = nullptr;
}

}  // namespace
}  // namespace popups_test
