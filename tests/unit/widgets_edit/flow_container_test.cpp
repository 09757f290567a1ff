// The flow layout's placement and content height, and the flow container's row focus.
#include "gui/toolkit/widgets/flow_container.h"

#include <gtest/gtest.h>

#include "gui/toolkit/notify.h"
#include "gui/toolkit/widgets/button.h"
#include "hooks.h"
#include "tests/unit/widgets_edit/support.h"

namespace widgets_test {
namespace {

// The row is still used after its Release, so callers get a borrowed pointer and must not release
// it again.
CFlowContainer *MakeRow(Scene &scene, Item &item, Attributes attributes, INT32 width, INT32 height) {
  auto *row = new CFlowContainer(scene.parent);
  row->Release();
  Bind(*row, item);
  row->GetElement()->SetWidth(width);
  row->GetElement()->SetHeight(height);
  row->ApplyAttributes(attributes.List());
  return row;
}

// Callers read positions straight after this returns, with no relayout of their own. Size and the
// exempt flag are therefore set before NotifyChildAdded, so that the layout sees them. x and y
// matter for a fixed child; the layout chooses them for a flowing one.
CElement *AddChild(CFlowContainer *row, INT32 w, INT32 h, bool fixed = false, INT32 x = 0, INT32 y = 0) {
  auto *child = new CElement(row->Items());
  child->SetLayoutExempt(fixed);
  child->SetX(x);
  child->SetY(y);
  child->SetWidth(w);
  child->SetHeight(h);
  row->Items()->NotifyChildAdded(child);
  return child;
}

// In a row 250 wide the second child starts at 100 + 10 = 110. The third would end at 220 + 100 =
// 320, so it wraps to x 0. Its y comes from the taller second child, 30 + 10 = 40, and the content
// ends at 40 + 20 = 60.
TEST(FlowLayout, ChildrenFlowRightThenDownPastTheOnesPlaced) {
  Scene scene;
  Item item;
  CFlowContainer *row = MakeRow(scene, item, std::move(Attributes().Number(344, 10).Number(345, 10)), 250, 100);
  CElement *a = AddChild(row, 100, 20);
  CElement *b = AddChild(row, 100, 30);
  CElement *c = AddChild(row, 100, 20);
  EXPECT_EQ(a->GetX(), 0);
  EXPECT_EQ(b->GetX(), 110);
  EXPECT_EQ(c->GetX(), 0);
  EXPECT_EQ(c->GetY(), 40) << "below the second child's bottom and the gap";
  EXPECT_EQ(row->Layout()->contentHeight, 60);
}

TEST(FlowLayout, FixedAndEmptyChildrenAndTheLeftwardMode) {
  {
    Scene scene;
    Item item;
    CFlowContainer *row = MakeRow(scene, item, Attributes(), 400, 40);
    // The fixed child covers x 120 to 180. A child 150 wide would run into it from x 0, so it
    // starts at 180 and ends at 330, still inside 400.
    AddChild(row, 60, 20, true, 120, 0);
    CElement *flat = AddChild(row, 200, 0);
    CElement *next = AddChild(row, 150, 20);
    EXPECT_EQ(flat->GetX(), 0);
    EXPECT_EQ(next->GetX(), 180) << "flowed round the fixed child; a child of height 0 blocks nothing";
  }
  {
    Scene scene;
    Item item;
    CFlowContainer *row = MakeRow(scene, item, std::move(Attributes().Number(407, 3)), 300, 50);
    CElement *first = AddChild(row, 50, 20);
    CElement *second = AddChild(row, 40, 20);
    // Mode 3 visits the children from the last: the last added sits at the bottom right.
    EXPECT_EQ(second->GetX(), 300 - 10 - 40);
    // The child stands on the row's bottom edge: 50 - 20 = 30.
    EXPECT_EQ(second->GetY(), 30);
    // The first child ends 15 short of the second, which starts at 250, so its x is 185.
    EXPECT_EQ(first->GetX(), 250 - 50 - 15);
  }
}

TEST(FlowLayout, AHiddenFirstChildEndsTheContentHeight) {
  Scene scene;
  Item item;
  CFlowContainer *row = MakeRow(scene, item, Attributes(), 300, 50);
  CElement *hidden = AddChild(row, 50, 20);
  AddChild(row, 50, 20);
  // The second child stays visible and is 20 high, yet the height expected is 0, not 20.
  hidden->SetVisible(false);
  row->Items()->Relayout();
  EXPECT_EQ(row->Layout()->contentHeight, 0);
}

TEST(FlowContainer, AnAutoHeightRowFollowsItsChildren) {
  Scene scene;
  Item item;
  CFlowContainer *row = MakeRow(scene, item, std::move(Attributes().Number(330, 1, 1)), 200, 10);
  AddChild(row, 150, 30);
  AddChild(row, 150, 25);
  // Two children of 150 cannot share a width of 200, so they stack to 30 + 25 = 55. The heights
  // are read once the queued updates have run; the background ends up 6 less than the row.
  CUpdateQueue::ProcessPending(CUpdateQueue::Instance());
  EXPECT_EQ(row->Items()->GetHeight(), 55);
  EXPECT_EQ(row->GetElement()->GetHeight(), 55);
  EXPECT_EQ(row->Background()->GetHeight(), 49);
}

// Three buttons of 100 fit side by side in the 400. The item is a member because the row stays
// bound to it while the test sends keys.
struct ButtonRow {
  explicit ButtonRow(Scene &scene, INT32 mode) {
    row = MakeRow(scene, rowItem,
                  std::move(Attributes().Number(407, static_cast<UINT32>(mode)).Number(336, 0xFF1CECFE)), 400, 40);
    for (int i = 0; i < 3; ++i) {
      buttons[i] = new CButton(row->Items());
      buttons[i]->Release();
      buttons[i]->GetElement()->SetWidth(100);
      buttons[i]->GetElement()->SetHeight(30);
      buttons[i]->SetState(kControlNormal);
      buttons[i]->RegisterFocus();
    }
  }
  Item rowItem;
  CFlowContainer *row = nullptr;
  CButton *buttons[3] = {};
};

TEST(FlowContainer, NavigationModesMoveTheFocusRoundTheRow) {
  Scene scene;
  ButtonRow tabbing(scene, 1);
  CGuiManager &manager = scene.session.manager;
  manager.SetFocus(tabbing.buttons[2]->GetElement());
  Press(tabbing.buttons[2]->GetElement(), ACTION_NEXT, u'\t');
  EXPECT_TRUE(tabbing.buttons[0]->IsFocused()) << "Tab on the last child wraps to the first";
  Press(tabbing.buttons[0]->GetElement(), ACTION_LEFT, 0, 0x04);
  EXPECT_TRUE(tabbing.buttons[2]->IsFocused());
  tabbing.buttons[1]->SetState(kControlHidden);
  Press(tabbing.buttons[2]->GetElement(), ACTION_LEFT, 0, 0x04);
  EXPECT_TRUE(tabbing.buttons[0]->IsFocused()) << "a hidden child is passed over";
}

TEST(FlowContainer, NoFocusLinkLeavesTheFocusWhereItIs) {
  Scene scene;
  ButtonRow row(scene, 1);
  // No button was given the focus before this, so the row has no child to step from and must not
  // pick one itself.
  row.row->Notify(NOTIFY_NAV_RIGHT, 0);
  EXPECT_FALSE(row.buttons[0]->IsFocused());
  EXPECT_FALSE(row.buttons[1]->IsFocused());
}

TEST(FlowContainer, TheRowReportsFocusEnteringAndLeavingAndHighlights) {
  Scene scene;
  ButtonRow row(scene, 0);
  Item outsideItem;
  auto *outside = new CButton(scene.parent);
  outside->Release();
  outside->RegisterFocus();
  CGuiManager &manager = scene.session.manager;
  row.rowItem.valueBytes = sizeof(UINT32);
  manager.SetFocus(row.buttons[1]->GetElement());
  // A fatal check, because events[0] below needs at least one event.
  ASSERT_EQ(row.rowItem.Codes(), (std::vector<UINT32>{3}));
  EXPECT_FALSE(row.rowItem.events[0].hasValue);
  EXPECT_EQ(row.row->Background()->GetFillColour(), 0xFF1CECFEu);
  // Leaving sends the same code 3 as entering; the value tells them apart, absent on entering and
  // 3 on leaving.
  manager.SetFocus(outside->GetElement());
  ASSERT_EQ(row.rowItem.Codes(), (std::vector<UINT32>{3, 3}));
  EXPECT_TRUE(row.rowItem.events[1].hasValue);
  EXPECT_EQ(row.rowItem.events[1].number, 3u);
  EXPECT_EQ(row.row->Background()->GetFillColour(), 0u);
}

}  // namespace
}  // namespace widgets_test
