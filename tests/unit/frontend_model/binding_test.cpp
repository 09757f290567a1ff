// Showing item trees: widgets made by control type and bound to their items, values, focus and
// conditions pushed in, the page element and page tick, State levels and refresh.
#include <gtest/gtest.h>

#include <cstring>

#include "gui/frontend/item_binding.h"
#include "gui/toolkit/control.h"
#include "gui/toolkit/timer_service.h"
#include "gui/toolkit/value_text.h"
#include "gui/toolkit/widgets/line_chart.h"
#include "tests/unit/frontend_model/model_support.h"

namespace {

using model_test::FrontEndNode;

void OnActivate(ITEM_DESCRIPTOR *, void *) {}

UINT32 KindOfRow(const LAYOUT_ROW &row) {
  switch (row.Id) {
    case 2:
      return ITEM_KIND_FIXED_SETUP;
    case 3:
      return ITEM_KIND_BUTTON;
    case 4:
      return ITEM_KIND_TOGGLE;
    case 5:
      return ITEM_KIND_NO_VALUE;
    default:
      return ITEM_KIND_POPUP_ROOT_3;
  }
}

// A page with a fixed text, a button, a switch and a button that never takes the focus.
const LAYOUT_ROW kRows[] = {
    {nullptr, 0, 0, kWidgetPageContainer, 0, 1, 0x7001},
    {nullptr, 0, DISPLAY_STYLE_TEXT, kWidgetStaticText, 1, 2, 0x7002},
    {OnActivate, 56, DISPLAY_STYLE_TEXT, kWidgetButton, 1, 3, 0x7003},
    {OnActivate, 0, DISPLAY_STYLE_CHECK, kWidgetToggleSwitch, 1, 4, 0x7004},
    {OnActivate, 0, DISPLAY_STYLE_TEXT, kWidgetButton, 1, 5, 0x7005},
};

ATTRIBUTE_ROW Size(UINT32 item, UINT32 id, UINT32 value) {
  ATTRIBUTE_ROW row{item, id, {}};
  std::memcpy(row.Value, &value, sizeof(value));
  return row;
}

const ATTRIBUTE_ROW kAttributes[] = {
    Size(0x7001, 303, 600), Size(0x7001, 304, 400), Size(0x7001, 0, 0), Size(0x7003, 303, 120),
    Size(0x7003, 304, 30),  Size(0x7003, 0, 0),     Size(0, 0, 0),
};

class BindingTest : public ::testing::Test {
 protected:
  ITEM_NODE *Build() {
    LAYOUT_BUILD build{kRows, 5, kAttributes, KindOfRow, 0, nullptr};
    ITEM_NODE *root = BuildLayoutTree(build);
    EXPECT_NE(root, nullptr);
    return root;
  }
  void TearDown() override {
    for (ITEM_NODE *tree : trees_) {
      DetachItemWidgets(tree);
      FreeBuiltLayoutTree(tree);
    }
  }
  ITEM_NODE *Track(ITEM_NODE *tree) {
    trees_.push_back(tree);
    return tree;
  }

  model_test::Screen screen_;
  std::vector<ITEM_NODE *> trees_;
};

ITEM_NODE *Child(ITEM_NODE *root, UINT32 key) {
  return FindNodeByKey(root, key);
}

TEST_F(BindingTest, AFirstShowMakesTheWidgetsAndGivesThemTheirItems) {
  ITEM_NODE *root = Track(Build());
  ITEM_NODE *button = Child(root, 0x7003);
  ShowItemTree(root, button->Descriptor);

  ASSERT_NE(root->Widget, nullptr);
  CElement *page = root->Widget->GetElement();
  EXPECT_EQ(page->GetParent(), screen_.pageLayer);
  EXPECT_EQ(page->GetId(), static_cast<INT32>(DescriptorIdentity(root->Descriptor)));
  EXPECT_EQ(page->GetWidth(), 600);
  EXPECT_EQ(gActiveItemTree, root);
  EXPECT_EQ(screen_.compositor.KeyFallback(), page);

  // The fixed text shows its text; user data is the descriptor; only interactive items report.
  ITEM_NODE *text = Child(root, 0x7002);
  ASSERT_NE(text->Widget, nullptr);
  ASSERT_EQ(text->Widget->ValueSize(), sizeof(u"Setup"));
  EXPECT_EQ(std::memcmp(text->Widget->Value(), u"Setup", sizeof(u"Setup")), 0);
  EXPECT_EQ(text->Widget->GetUserData(), text->Descriptor);
  EXPECT_EQ(text->Widget->eventHandler, nullptr);
  EXPECT_NE(button->Widget->eventHandler, nullptr);

  // Focusability by widget class, except the kinds that never take the focus.
  EXPECT_TRUE(button->Widget->GetElement()->GetFocusable());
  EXPECT_FALSE(text->Widget->GetElement()->GetFocusable());
  EXPECT_FALSE(Child(root, 0x7005)->Widget->GetElement()->GetFocusable());
  EXPECT_TRUE(Child(root, 0x7004)->Widget->GetElement()->GetFocusable());
  EXPECT_EQ(screen_.focus->FocusedElement(), button->Widget->GetElement());

  // The page tick drives the page: 10 ticks of 100 ms.
  ASSERT_NE(gPageTimerIndex, kNoPageTimer);
  const auto &timer = CTimerService::Instance().elementTimers[gPageTimerIndex];
  EXPECT_TRUE(timer.active);
  EXPECT_EQ(timer.element, page);
  EXPECT_EQ(timer.period, 10);
}

TEST_F(BindingTest, ShowingTheSameTreeAgainMakesNothingAndKeepsTheFocus) {
  ITEM_NODE *root = Track(Build());
  ITEM_NODE *button = Child(root, 0x7003);
  ShowItemTree(root, button->Descriptor);
  CControl *widget = button->Widget;
  CElement *focused = screen_.focus->FocusedElement();
  ShowItemTree(root, nullptr);
  EXPECT_EQ(button->Widget, widget);
  EXPECT_EQ(screen_.focus->FocusedElement(), focused);
  EXPECT_EQ(screen_.pageLayer->GetFirstChild(), screen_.pageLayer->GetLastChild());
}

TEST_F(BindingTest, ShowingAnotherTreeMovesThePageTickAndLeavesTheFirstItsWidgets) {
  ITEM_NODE *a = Track(Build());
  ITEM_NODE *b = Track(Build());
  ShowItemTree(a, nullptr);
  const UINT32 timerIndex = gPageTimerIndex;
  ShowItemTree(b, nullptr);
  EXPECT_EQ(gPageTimerIndex, timerIndex);
  EXPECT_EQ(CTimerService::Instance().elementTimers[timerIndex].element, b->Widget->GetElement());
  EXPECT_NE(a->Widget, nullptr);
  EXPECT_EQ(screen_.pageLayer->GetLastChild(), b->Widget->GetElement());
  // Back to A: its page comes to the front, nothing is made again.
  CControl *aWidget = a->Widget;
  ShowItemTree(a, nullptr);
  EXPECT_EQ(a->Widget, aWidget);
  EXPECT_EQ(screen_.pageLayer->GetLastChild(), a->Widget->GetElement());
  EXPECT_EQ(CTimerService::Instance().elementTimers[timerIndex].element, a->Widget->GetElement());
}

// A run of the setup ends with its screens taken down; a second run in the same boot (a driver's
// SendForm) gets a page tick of its own, and no timer is left pointing at the first run's page.
TEST_F(BindingTest, ASecondRunGetsItsOwnPageTickAndNoneIsLeftOnTheFirstRunsPage) {
  ITEM_NODE *first = Build();
  ShowItemTree(first, nullptr);
  const UINT32 firstTimer = gPageTimerIndex;
  ASSERT_NE(firstTimer, kNoPageTimer);
  DetachItemWidgets(first);
  FreeBuiltLayoutTree(first);
  ResetItemBinding();
  EXPECT_FALSE(CTimerService::Instance().elementTimers[firstTimer].active) << "the tick still goes to a page that went";
  EXPECT_FALSE(gPageTimerStarted);

  ITEM_NODE *second = Track(Build());
  ShowItemTree(second, nullptr);
  ASSERT_NE(gPageTimerIndex, kNoPageTimer);
  const auto &timer = CTimerService::Instance().elementTimers[gPageTimerIndex];
  EXPECT_TRUE(timer.active);
  EXPECT_EQ(timer.element, second->Widget->GetElement());
  EXPECT_EQ(timer.period, static_cast<INT32>(kPageTickPeriod));
}

TEST_F(BindingTest, AValueChangeReachesTheWidgetThroughRefreshAndStates) {
  ITEM_NODE *root = Track(Build());
  ShowItemTree(root, nullptr);
  ITEM_NODE *toggle = Child(root, 0x7004);
  ASSERT_EQ(toggle->Widget->ValueSize(), 1u);
  EXPECT_EQ(*static_cast<const UINT8 *>(toggle->Widget->Value()), 0);

  static_cast<TOGGLE_ITEM_DATA *>(NodeDescriptor(toggle)->Data)->Value = 1;
  RefreshNodeStrings(root);
  EXPECT_EQ(toggle->State, kNodeStateValue);
  ProcessNodeStates(root);
  EXPECT_EQ(toggle->State, kNodeStateNone);
  EXPECT_EQ(*static_cast<const UINT8 *>(toggle->Widget->Value()), 1);
  ASSERT_EQ(NodeDescriptor(toggle)->ValueSize, 1u);
  EXPECT_EQ(*static_cast<const UINT8 *>(NodeDescriptor(toggle)->ValueText), 1);
}

TEST_F(BindingTest, ARecreatedNodeGetsNewWidgetsAndItsChildrenKeepTheirLevels) {
  ITEM_NODE *root = Track(Build());
  ShowItemTree(root, nullptr);
  ITEM_NODE *button = Child(root, 0x7003);
  CControl *old = button->Widget;
  root->State = kNodeStateRecreate;
  button->State = kNodeStateCondition;
  ProcessNodeStates(root);
  EXPECT_EQ(root->State, kNodeStateNone);
  EXPECT_EQ(button->State, kNodeStateCondition);
  ASSERT_NE(root->Widget, nullptr);
  EXPECT_EQ(root->Widget->GetElement()->GetParent(), screen_.pageLayer);
  ASSERT_NE(button->Widget, nullptr);
  (void)old;  // released with its old page; the pointer is not used again
  EXPECT_EQ(button->Widget->GetElement()->GetParent()->GetOwnerView() != nullptr, true);
}

TEST_F(BindingTest, AnUnknownControlTypeGivesNoWidgetAndThePassesSkipIt) {
  ITEM_NODE *root = Track(Build());
  ITEM_NODE *odd = FrontEndNode(ITEM_KIND_TEXT, 1999, DISPLAY_STYLE_TEXT);
  ITEM_NODE *below = FrontEndNode(ITEM_KIND_TEXT, kWidgetStaticText, DISPLAY_STYLE_TEXT);
  AppendChildNode(root, odd);
  AppendChildNode(odd, below);
  ShowItemTree(root, odd->Descriptor);
  EXPECT_EQ(odd->Widget, nullptr);
  EXPECT_EQ(below->Widget, nullptr);  // no place to put it
  EXPECT_NE(Child(root, 0x7003)->Widget, nullptr);
}

// Every control type of the widget set has its class, so no item of any type is left without a
// widget; the bare window (1007) is the binding's own element, not a widget.
TEST_F(BindingTest, EveryControlTypeOfTheWidgetSetMakesAWidgetOnItsParent) {
  std::vector<UINT32> types;
  for (UINT32 type = kWidgetStaticText; type <= kWidgetIconTextItem; ++type) {
    if (type != kWidgetWindow) types.push_back(type);
  }
  for (UINT32 type = kWidgetPageContainer; type <= kWidgetSetupPageContainer; ++type) types.push_back(type);
  for (UINT32 type : types) {
    ITEM_NODE node = {};
    node.ControlType = type;
    CControl *widget = ControlFactory(&node, screen_.pageLayer);
    ASSERT_NE(widget, nullptr) << "control type " << type;
    EXPECT_EQ(widget->GetElement()->GetParent(), screen_.pageLayer) << "control type " << type;
    screen_.pageLayer->RemoveChild(widget->GetElement());
  }
  ITEM_NODE window = {};
  window.ControlType = kWidgetWindow;
  EXPECT_EQ(ControlFactory(&window, screen_.pageLayer), nullptr);
}

// The mini line chart ticks from the moment the factory makes it (its item's event 23 advances the
// QV page's histories), and its timer stops with it.
TEST_F(BindingTest, TheLineChartIsMadeWithItsTimerRunningAndStopsItWhenItGoes) {
  ITEM_NODE *root = Track(Build());
  ITEM_NODE *chart = FrontEndNode(ITEM_KIND_TEXT, kWidgetLineChart, DISPLAY_STYLE_TEXT);
  AppendChildNode(root, chart);
  ShowItemTree(root, nullptr);
  ASSERT_NE(chart->Widget, nullptr);
  auto *widget = static_cast<CLineChart *>(chart->Widget);
  const UINT32 id = widget->TimerId();
  ASSERT_NE(id & kCallbackTimerIdBit, 0u) << "a callback timer";
  ASSERT_NE(id, kNoTimer);
  const CTimerService::CallbackTimer &timer = CTimerService::Instance().callbackTimers[id & ~kCallbackTimerIdBit];
  EXPECT_TRUE(timer.active);
  EXPECT_EQ(timer.period, CLineChart::kTickPeriod);
  DetachItemWidgets(root);
  EXPECT_FALSE(timer.active);
}

}  // namespace
