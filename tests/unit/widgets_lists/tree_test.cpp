// The tree node container: clicks, expanding, tree-order navigation and auto height.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gui/toolkit/widgets/tree_node_container.h"
#include "gui/toolkit/widgets/vertical_list_container.h"
#include "tests/unit/widgets_lists/widgets_support.h"

namespace {

using widgets_test::Attributes;
using widgets_test::Screen;

// Goes into each node's layout attributes. The expected heights count it twice, so a collapsed
// node is kRowHeight + 4 high.
constexpr INT32 kTopOffset = 2;

// Makes a node that sets its own height and is bound as focusable, which the key tests need. As
// with the other widgets, the parent's tree keeps it alive after Release, and the returned pointer
// is only borrowed.
CTreeNodeContainer *Node(CElement *parent, bool expandable, void *item) {
  auto *node = new CTreeNodeContainer(parent);
  node->Release();
  Attributes attributes;
  attributes.Number(ATTR_WIDTH, 260).Number(ATTR_AUTO_HEIGHT, 1, 1).Number(ATTR_EXPANDABLE, expandable ? 1 : 0, 1);
  attributes.Number(ATTR_LAYOUT_FIRST + 3, kTopOffset);
  node->ApplyAttributes(attributes.Head());
  widgets_test::Bind(*node, item);
  return node;
}

// A and B at the top; A holds A1 and A2, A2 holds A2a.
struct Tree {
  // The order of creation is the order of the siblings, and a child goes into its parent's inner
  // element, not its outer one. The closing pass lets the layout settle before a test reads
  // positions. The nodes hold addresses into items, so a Tree must stay where it was built.
  explicit Tree(Screen &s) {
    list = new CVerticalListContainer(s.root);
    list->Release();
    list->GetElement()->SetWidth(300);
    list->GetElement()->SetHeight(400);
    a = Node(list->GetInnerElement(), true, &items[0]);
    a1 = Node(a->GetInnerElement(), false, &items[1]);
    a2 = Node(a->GetInnerElement(), true, &items[2]);
    a2a = Node(a2->GetInnerElement(), false, &items[3]);
    b = Node(list->GetInnerElement(), false, &items[4]);
    s.Pass();
  }
  CVerticalListContainer *list;
  CTreeNodeContainer *a, *a1, *a2, *a2a, *b;
  int items[5] = {};
};

// Asks the focus chain that Screen::Key feeds, so it shows where the last key left the focus. The
// result can be null.
CElement *Focused(Screen &s) {
  return s.router.FocusChain().FocusedElement();
}

TEST(TreeNode, NestedNodesStartHiddenAndShowWhenTheParentExpands) {
  Screen s;
  Tree t(s);
  EXPECT_TRUE(t.a->GetElement()->GetVisible());
  EXPECT_FALSE(t.a1->GetElement()->GetVisible());
  EXPECT_EQ(t.a->GetElement()->GetHeight(), CTreeNodeContainer::kRowHeight + 2 * kTopOffset);
  t.a->Expand();
  s.Pass();
  EXPECT_TRUE(t.a1->GetElement()->GetVisible());
  EXPECT_FALSE(t.a2a->GetElement()->GetVisible());  // A2 itself is still collapsed
  EXPECT_EQ(t.a1->GetElement()->GetX(), CTreeLayout::kChildIndent);
  // Three rows show: A, A1 and A2, but not A2a. The sum is only a lower bound, since the nested
  // nodes have top offsets of their own that it leaves out.
  const INT32 rows = 3 * CTreeNodeContainer::kRowHeight + 2 * kTopOffset;
  EXPECT_GE(t.a->GetElement()->GetHeight(), rows);
  EXPECT_EQ(t.b->GetElement()->GetY(), t.a->GetElement()->GetHeight());  // the list laid out again
  t.a->Collapse();
  s.Pass();
  EXPECT_EQ(t.a->GetElement()->GetHeight(), CTreeNodeContainer::kRowHeight + 2 * kTopOffset);
  EXPECT_EQ(t.b->GetElement()->GetY(), t.a->GetElement()->GetHeight());
}

TEST(TreeNode, ClickZones) {
  Screen s;
  Tree t(s);
  const INT32 width = t.a->Content()->GetWidth();
  struct Case {
    INT32 x, y;
    bool toggles, activates;
  };
  // Each zone is tried on both sides of its edges. Toggling reaches up to x = 20. Activating
  // begins at width - 22, with y from 1 to 23, and still holds at x = width. Between the two zones
  // a click does nothing.
  const Case cases[] = {
      {20, 10, true, false},    {21, 10, false, false},    {width - 23, 10, false, false}, {width, 23, false, true},
      {width, 0, false, false}, {width, 24, false, false}, {width - 22, 1, false, true},
  };
  for (const Case &c : cases) {
    widgets_test::ResetEvents();
    // The node is shared by all the cases and an earlier one may have expanded it, so each case
    // compares with the state just before its own click.
    const bool before = t.a->IsExpanded();
    t.a->OnClick(c.x, c.y, 0, nullptr);
    EXPECT_EQ(t.a->IsExpanded() != before, c.toggles) << c.x << "," << c.y;
    EXPECT_EQ(widgets_test::gEvents.size(), c.activates ? 1u : 0u) << c.x << "," << c.y;
  }
}

TEST(TreeNode, UpAndDownWalkTheShownNodesInTreeOrder) {
  Screen s;
  Tree t(s);
  t.a->Expand();
  // A2 has to be expanded as well, or A2a would not be shown and Down would go from A2 straight to
  // B.
  t.a2->Expand();
  s.Pass();
  s.manager.SetFocus(t.a->GetElement());
  // Depth first: a node's children come before its next sibling.
  const CTreeNodeContainer *order[] = {t.a1, t.a2, t.a2a, t.b};
  for (const CTreeNodeContainer *next : order) {
    s.Key(ACTION_DOWN);
    EXPECT_EQ(Focused(s), const_cast<CTreeNodeContainer *>(next)->GetElement());
  }
  s.Key(ACTION_DOWN);  // the last node: handled, the focus stays
  EXPECT_EQ(Focused(s), t.b->GetElement());
  s.Key(ACTION_UP);  // B's previous sibling is expanded: its deepest last node
  EXPECT_EQ(Focused(s), t.a2a->GetElement());
  s.manager.SetFocus(t.a1->GetElement());
  s.Key(ACTION_UP);  // the first child goes up to its parent
  EXPECT_EQ(Focused(s), t.a->GetElement());
  // Called directly because Screen::Key drops the answer. The key counts as handled even though
  // the focus cannot move.
  EXPECT_TRUE(t.a->OnKey(ACTION_UP));  // the first node: nothing to go to
  EXPECT_EQ(Focused(s), t.a->GetElement());
}

TEST(TreeNode, ExcludedChildStaysHiddenAndIsSkipped) {
  Screen s;
  Tree t(s);
  // Disabling A1 takes it out of the order in both directions: A leads on to A2, and A2 leads back
  // to A.
  t.a1->SetState(kControlDisabled);
  EXPECT_TRUE(t.a1->IsExcluded());
  t.a->Expand();
  s.Pass();
  EXPECT_FALSE(t.a1->GetElement()->GetVisible());
  EXPECT_EQ(t.a->NextNode(), t.a2);
  EXPECT_EQ(t.a2->PreviousNode(), t.a);
}

TEST(TreeNode, LeftAndRightExpandOnlyExpandableNodes) {
  Screen s;
  Tree t(s);
  s.manager.SetFocus(t.a->GetElement());
  s.Key(ACTION_RIGHT);
  EXPECT_TRUE(t.a->IsExpanded());
  s.Key(ACTION_LEFT);
  EXPECT_FALSE(t.a->IsExpanded());
  s.manager.SetFocus(t.b->GetElement());
  // B was made without ATTR_EXPANDABLE, so Right is answered as handled but must not open it.
  EXPECT_TRUE(t.b->OnKey(ACTION_RIGHT));  // passed on as a notification
  EXPECT_FALSE(t.b->IsExpanded());
}

TEST(TreeNode, EnterActivatesBoundNodesWithWordZero) {
  Screen s;
  Tree t(s);
  s.manager.SetFocus(t.b->GetElement());
  s.Key(ACTION_SELECT);
  ASSERT_EQ(widgets_test::gEvents.size(), 1u);
  EXPECT_EQ(widgets_test::gEvents[0].item, &t.items[4]);
  EXPECT_EQ(widgets_test::gEvents[0].code, 9u);
  // RecordEvent also stores word 0 when an event has no value; only hasWord shows that a zero was
  // really sent.
  EXPECT_TRUE(widgets_test::gEvents[0].hasWord);
  EXPECT_EQ(widgets_test::gEvents[0].word, 0u);
  // A pointer with all bits set stands for no item. The second Enter then adds no event and the
  // count stays at 1.
  t.b->SetUserData(reinterpret_cast<void *>(~static_cast<UINTN>(0)));  // no item bound
  s.Key(ACTION_SELECT);
  EXPECT_EQ(widgets_test::gEvents.size(), 1u);
}

TEST(TreeNode, HeaderShowsTheValueText) {
  Screen s;
  Tree t(s);
  t.b->SetDisplayStyle(105);
  const char16_t text[] = u"Boot";
  auto *value = static_cast<CHAR16 *>(VornPoolAllocate(sizeof(text)));
  ASSERT_NE(value, nullptr);
  std::memcpy(value, text, sizeof(text));
  t.b->SetValue(value, sizeof(text));
  ASSERT_NE(t.b->HeaderText(), nullptr);
  EXPECT_EQ(std::u16string(t.b->HeaderText()), u"Boot");
  // Both sides are pointers, so this compares addresses: the label shows the very buffer that
  // HeaderText returns, not a copy.
  EXPECT_EQ(t.b->HeaderLabel()->Text(), t.b->HeaderText());
}

}  // namespace

namespace {

// Page keys step the focus node by node until the list has moved by a page.
TEST(TreeNode, PageKeysMoveTheFocusUntilTheListMovedAPage) {
  Screen s;
  auto *list = new CVerticalListContainer(s.root);
  list->Release();
  list->GetElement()->SetWidth(300);
  list->GetElement()->SetHeight(100);
  std::vector<CTreeNodeContainer *> nodes;
  int items[20] = {};
  for (int &item : items) nodes.push_back(Node(list->GetInnerElement(), false, &item));
  s.Pass();
  // This element moves inside the fixed viewport. Its y is 0 at the top of the list and becomes
  // negative as the list scrolls down.
  CElement *scrolled = list->ListElement();
  s.manager.SetFocus(nodes[0]->GetElement());
  s.Key(ACTION_PAGE_DOWN);
  // The list moves with whole nodes and can pass the 100 pixels of the viewport, so the check
  // allows more than one exact page.
  EXPECT_LE(scrolled->GetY(), -100);
  CElement *focused = Focused(s);
  ASSERT_NE(focused, nullptr);
  // The focused node shows whole at the bottom of the viewport.
  EXPECT_EQ(focused->GetAbsoluteY() + CTreeNodeContainer::kRowHeight,
            list->Viewport()->GetAbsoluteY() + list->Viewport()->GetHeight());
  // As the page down may have gone further than 100 pixels, two page ups are sent to reach the
  // start. The list must then stop at 0 with the focus on the first node.
  s.Key(ACTION_PAGE_UP);
  s.Key(ACTION_PAGE_UP);
  EXPECT_EQ(scrolled->GetY(), 0);
  EXPECT_EQ(Focused(s), nodes[0]->GetElement());
}

}  // namespace
