// The ordered container: rows of children, swaps while one is dragged, and the order on release.
#include "gui/toolkit/widgets/ordered_container.h"

#include <gtest/gtest.h>

#include "gui/toolkit/widgets/button.h"
#include "hooks.h"
#include "tests/unit/widgets_edit/support.h"

namespace widgets_test {
namespace {

// A container 400 pixels wide with `count` buttons of 100 by 30, laid out and ready to drag.
// Attributes 342 and 343 both take the margin and 344 takes the gap. The children vector keeps the
// order of creation, so a test can tell which button moved when the slots change.
struct Ordered {
  Ordered(Scene &scene, int count, UINT32 margin, UINT32 gap) {
    container = new COrderedContainer(scene.parent);
    container->Release();
    container->GetElement()->SetWidth(400);
    container->GetElement()->SetHeight(200);
    container->ApplyAttributes(Attributes().Number(342, margin).Number(343, margin).Number(344, gap).List());
    for (int i = 0; i < count; ++i) {
      auto *child = new CButton(container->Holder());
      child->Release();
      child->GetElement()->SetWidth(100);
      child->GetElement()->SetHeight(30);
      child->SetState(kControlNormal);
      child->RegisterFocus();
      children.push_back(child->GetElement());
    }
    // The layout runs after the buttons have their sizes, and the deferred updates after that, so
    // tests read settled positions.
    container->Layout()->Layout(container->Holder());
    ProcessUpdates();
  }
  COrderedContainer *container = nullptr;
  std::vector<CElement *> children;
};

TEST(OrderedContainer, ChildrenFillRowsWithinTheWidth) {
  Scene scene;
  Ordered ordered(scene, 4, 10, 20);
  // With margin 10, width 100 and gap 20 the starts are 10, 130 and 250. A fourth at 370 would end
  // at 470, past the width of 400, so it opens a new row. That row starts at 10 + 30, with no gap
  // added between rows.
  EXPECT_EQ(ordered.children[0]->GetX(), 10);
  EXPECT_EQ(ordered.children[1]->GetX(), 130);
  EXPECT_EQ(ordered.children[2]->GetX(), 250);
  EXPECT_EQ(ordered.children[3]->GetX(), 10);
  EXPECT_EQ(ordered.children[3]->GetY(), 10 + 30);
}

TEST(OrderedContainer, HalfAWidthSwapsLessReturnsHome) {
  Scene scene;
  Ordered ordered(scene, 3, 0, 0);
  CElement *first = ordered.children[0];
  // The right edge stops at 149, one pixel short of the second child's centre at 150.
  Drag(50, 15, 99, 15);
  EXPECT_EQ(first->GetX(), 0) << "49 pixels: back home";
  Drag(50, 15, 100, 15);
  EXPECT_EQ(first->GetX(), 100) << "50 pixels: the right edge reached the second child's centre";
  EXPECT_EQ(ordered.children[1]->GetX(), 0);
  // Dragged on towards the start again, it swaps back from its new slot.
  Drag(150, 15, 40, 15);
  // The pull of 110 pixels takes the left edge from 100 past the other child's centre at 50, so
  // the two swap again.
  EXPECT_EQ(first->GetX(), 0);
  EXPECT_EQ(ordered.children[1]->GetX(), 100);
}

TEST(OrderedContainer, AChildStopsAtTheMargin) {
  Scene scene;
  Ordered ordered(scene, 2, 10, 20);
  PointerPress(60, 25);
  // The press is 50 pixels inside the child, so following the pointer freely would put it at -20
  // and then at -40. The margin holds it at 10 during the drag as well as after the release.
  PointerMove(30, 25);
  PointerMove(10, 25);
  EXPECT_EQ(ordered.children[0]->GetX(), 10);
  PointerRelease(10, 25);
  EXPECT_EQ(ordered.children[0]->GetX(), 10);
}

TEST(OrderedContainer, KeysFollowTheNewOrderAfterARelease) {
  Scene scene;
  Ordered ordered(scene, 3, 0, 0);
  Drag(50, 15, 100, 15);  // the first and second change places
  CGuiManager &manager = scene.session.manager;
  manager.SetFocus(ordered.children[1]);
  // After the swap children[1] stands first and children[0] second. In the order of creation Right
  // would have gone to children[2] instead.
  Press(ordered.children[1], ACTION_RIGHT, 0, 0x03);
  EXPECT_EQ(ordered.container->Layout()->OrderedAt(0), ordered.children[1]);
  EXPECT_TRUE(static_cast<CControl *>(ordered.children[0]->GetOwnerView())->IsFocused());
}

TEST(OrderedContainer, ARemovedChildLeavesTheDragAndTheOrder) {
  Scene scene;
  Ordered ordered(scene, 3, 0, 0);
  // This drag brings the second child's left edge to the first one's centre, so the order has been
  // worked on before a child is removed.
  Drag(150, 15, 100, 15);
  ordered.container->Holder()->RemoveChild(ordered.children[2]);
  EXPECT_EQ(ordered.container->Layout()->childCount, 2);
  Drag(50, 15, 100, 15);
  // Another drag after the removal must work with the two children left and not bring the third
  // back into the order.
  EXPECT_EQ(ordered.container->Layout()->OrderedCount(), 2u);
}

}  // namespace
}  // namespace widgets_test
