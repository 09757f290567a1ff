// The List pop-up as the engine's option list: which rows it shows, what it answers.
#include <gtest/gtest.h>

#include "gui/frontend/item_binding.h"
#include "gui/frontend/popups_actions.h"
#include "gui/frontend/popups_list.h"
#include "gui/frontend/popups_message.h"
#include "gui/toolkit/gui_manager.h"
#include "tests/unit/frontend_popups/popups_fixture.h"

namespace popups_test {
namespace {

constexpr UINT32 kOkKey = 16389;
constexpr UINT32 kCancelKey = 16390;

POPUP_MENU_ITEM Item(UINT16 token, UINT8 attribute = POPUP_ITEM_NORMAL) {
  POPUP_MENU_ITEM item = {};
  item.ItemToken = token;
  item.Attribute = attribute;
  return item;
}

class ListPopupTest : public PopupsTest {
 protected:
  EFI_STATUS Show(std::vector<POPUP_MENU_ITEM> &items, UINT16 *selection) {
    return GuiShowOptionsList(nullptr, 78, 82, items.data(), static_cast<UINT16>(items.size()), selection);
  }
  static void Choose(UINT32 row) { ListPopupValue(nullptr, &row); }
};

TEST_F(ListPopupTest, ChosenRowAnswersWithItsPlaceInTheCallersArray) {
  std::vector<POPUP_MENU_ITEM> items = {Item(300, POPUP_ITEM_HIDDEN), Item(301), Item(302)};
  UINT16 selection = 0xFFFF;
  Script({[] {
    UINTN count = 0;
    const UINT16 *tokens = ListPopupTokens(&count, nullptr);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(tokens[0], 301);
    EXPECT_EQ(tokens[1], 302);
    EXPECT_EQ(gListPopupCount, 2) << "the list box's entries are the shown rows";
    Choose(1);
  }});
  EXPECT_EQ(Show(items, &selection), EFI_SUCCESS);
  EXPECT_EQ(selection, 2);
  EXPECT_FALSE(gModalPopupActive);
  EXPECT_EQ(gListPopupCount, 0) << "no list runs any more";
}

// Another driver's list (the post manager's slot) ends on a chosen row without its buttons: the page under it
// is shown again all the same, as after Ok or Cancel.
TEST_F(ListPopupTest, AChoiceInTheSlotsListBringsThePageBack) {
  std::vector<POPUP_MENU_ITEM> items = {Item(301), Item(302)};
  UINT16 selection = 0xFFFF;
  ITEM_NODE *shownWhileRunning = nullptr;
  Script({[&] {
    shownWhileRunning = gActiveItemTree;
    Choose(1);
  }});
  EXPECT_EQ(GuiShowOptionsListSlot(nullptr, 78, 82, items.data(), 2, &selection), EFI_SUCCESS);
  EXPECT_EQ(selection, 1);
  EXPECT_EQ(shownWhileRunning, gListPopupRoot);
  EXPECT_EQ(gActiveItemTree, gPageRootNode);
}

TEST_F(ListPopupTest, EndingsOtherThanAChoiceAnswerByTheirKind) {
  std::vector<POPUP_MENU_ITEM> items = {Item(301), Item(302)};
  UINT16 selection = 0;
  Script({[] { Choose(0); }});
  ASSERT_EQ(Show(items, &selection), EFI_SUCCESS);

  Script({[] { PressEsc(); }});
  EXPECT_EQ(Show(items, &selection), EFI_ABORTED) << "an earlier choice is never answered again";
  Script({[] { Activate(gListPopupRoot, kCancelKey); }});
  EXPECT_EQ(Show(items, &selection), EFI_ABORTED);
  Script({[] { Activate(gListPopupRoot, kOkKey); }});
  EXPECT_EQ(Show(items, &selection), EFI_UNSUPPORTED);
  EXPECT_EQ(Show(items, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(GuiShowOptionsList(nullptr, 78, 82, nullptr, 2, &selection), EFI_INVALID_PARAMETER);
}

TEST_F(ListPopupTest, RowThatMayNotBeChosenIsNoAnswer) {
  std::vector<POPUP_MENU_ITEM> items = {Item(301, POPUP_ITEM_NOT_SELECTABLE), Item(302)};
  UINT16 selection = 0xFFFF;
  Script({[] { Choose(0); }, [] { PressEsc(); }});
  EXPECT_EQ(Show(items, &selection), EFI_ABORTED);
  EXPECT_EQ(selection, 0xFFFF);
  // The list box itself ends the loop on a chosen row; the list goes on all the same.
  Script({[] {
            gListPopupChosenRow = 0;
            gListPopupAnswer = 1;
            CGuiManager::Instance().modalEnd = true;
          },
          [] { Choose(1); }});
  EXPECT_EQ(Show(items, &selection), EFI_SUCCESS);
  EXPECT_EQ(selection, 1);
}

TEST_F(ListPopupTest, EqualTokensAnswerTheFirstAndUnusableItemsAreHidden) {
  std::vector<POPUP_MENU_ITEM> items = {Item(kPopupUnusableItemToken), Item(305), Item(305)};
  UINT16 selection = 0xFFFF;
  Script({[] {
    UINTN count = 0;
    ListPopupTokens(&count, nullptr);
    EXPECT_EQ(count, 2u);
    Choose(1);
  }});
  EXPECT_EQ(Show(items, &selection), EFI_SUCCESS);
  EXPECT_EQ(selection, 1) << "the answer is found by token";
  EXPECT_EQ(items[0].Attribute, POPUP_ITEM_HIDDEN);
}

TEST_F(ListPopupTest, NothingToShowGivesTheNoticeAndReturnsAtOnce) {
  std::vector<POPUP_MENU_ITEM> items = {Item(301, POPUP_ITEM_HIDDEN), Item(302, POPUP_ITEM_HIDDEN_HOT_KEY)};
  UINT16 selection = 0;
  EXPECT_EQ(Show(items, &selection), EFI_UNSUPPORTED);
  EXPECT_EQ(IdlePasses(), 0u) << "no loop ran";
  EXPECT_EQ(gActiveItemTree, gConfirmationPopupRoot);
  EXPECT_EQ(ConfirmPopupAction(), kActionNoValidFile);
  EXPECT_EQ(GuiShowOptionsList(nullptr, 78, 82, items.data(), 0, &selection), EFI_UNSUPPORTED);
}

}  // namespace
}  // namespace popups_test
