// Random keys and pointer moves over a page of every widget of this folder, with item handlers
// that destroy their own widget now and then. Run under the sanitizers, it shows that no event
// handler touches a widget that is gone.
#include <gtest/gtest.h>

#include <random>

#include "gui/toolkit/widgets/fan_curve_chart.h"
#include "gui/toolkit/widgets/icon_text_item.h"
#include "gui/toolkit/widgets/line_chart.h"
#include "gui/toolkit/widgets/page_container.h"
#include "gui/toolkit/widgets/popup_container.h"
#include "gui/toolkit/widgets/separator.h"
#include "gui/toolkit/widgets/tree_node_container.h"
#include "gui/toolkit/widgets/vertical_list_container.h"
#include "tests/unit/widgets_lists/widgets_support.h"
#include "uefi/console.h"

namespace {

using widgets_test::Attributes;
using widgets_test::Screen;

// An item knows its widget until the widget or one of its ancestors is removed.
struct Item {
  CElement *element = nullptr;
};

// Builds the widget tree and keeps one Item for each widget. The Item is bound as the widget's
// user data, so an event leads back to the widget it came from, and Destroy can remove that widget
// while its own handler is still running.
class Page {
 public:
  explicit Page(Screen &s) {
    page_ = Add<CPageContainer>(s.root, 0, 0, 1024, 768, false);
    page_->navigationMode = kNavigateWrapAll;
    page_->SetUserData(nullptr);  // the page itself stays: its handler destroys nothing
    auto *list = Add<CVerticalListContainer>(page_->GetInnerElement(), 20, 20, 300, 300, false);
    for (int i = 0; i < 8; ++i) {
      Add<CControl>(list->GetInnerElement(), 0, 0, 280, 40, true);
      auto *row = Add<CIconTextItem>(list->GetInnerElement(), 0, 0, 280, 30, true);
      Attributes icons;
      icons.Number(ATTR_ROW_ACTION_ICON, 2603, 2).Number(ATTR_ROW_ACTION_ICON_HOVERED, 2602, 2);
      row->ApplyAttributes(icons.Head());
    }
    auto *tree = Add<CVerticalListContainer>(page_->GetInnerElement(), 340, 20, 300, 300, false);
    for (int i = 0; i < 3; ++i) {
      CTreeNodeContainer *branch = Node(tree->GetInnerElement(), true);
      // Each branch holds three expandable nodes with one leaf each, seven nodes in all, so
      // destroying a branch also takes widgets two levels down.
      for (int j = 0; j < 3; ++j) Node(Node(branch->GetInnerElement(), true)->GetInnerElement(), false);
    }
    Add<CSeparator>(page_->GetInnerElement(), 20, 330, 600, 8, false);
    auto *chart = Add<CLineChart>(page_->GetInnerElement(), 660, 20, 236, 143, false);
    Attributes history;
    history.Number(ATTR_WIDTH, 236).Address(ATTR_CHART_SETUP, &setup_);
    chart->ApplyAttributes(history.Head());
    chart->StartTimer(1);
    auto *fan = Add<CFanCurveChart>(page_->GetInnerElement(), 20, 350, 515, 266, false);
    for (int i = 0; i < 5; ++i) {
      // The points run from 0 to 100 degrees while y falls from 246 to 6, so the duty rises to the
      // right as the chart requires.
      auto *point = Add<CControl>(fan->GetInnerElement(), FanXOfTemperature(i * 25), 246 - i * 60, 21, 21, false);
      point->SetState(kControlNormal);
    }
    fan->SetMode(kFanModeManual);
    auto *popup = Add<CPopupContainer>(page_->GetInnerElement(), 600, 400, 300, 200, false);
    for (int i = 0; i < 3; ++i) Add<CControl>(popup->GetInnerElement(), 10 + 90 * i, 150, 80, 30, true);
    // The page timer sends events without any input, so handlers also run from the timer service.
    Attributes timer;
    timer.Number(ATTR_PAGE_TIMER, 3, 1);
    page_->ApplyAttributes(timer.Head());
  }

  // Removes the item's widget from its parent, forgetting every widget inside it first.
  void Destroy(Item *item) {
    // Kept in a local because the loop below may clear item->element. A null element means that
    // the widget went earlier, alone or with an ancestor, and nothing is counted.
    CElement *victim = item->element;
    if (victim == nullptr || victim->GetParent() == nullptr) return;
    // Must come before RemoveChild: IsWithin reads the elements, and those inside the victim may
    // be gone afterwards.
    for (Item &other : items_) {
      if (other.element != nullptr && other.element->IsWithin(victim)) other.element = nullptr;
    }
    victim->GetParent()->RemoveChild(victim);
    ++destroyed_;
  }
  int Destroyed() const { return destroyed_; }
  // The page's null user data fails this test, so the page is never destroyed.
  bool Owns(void *item) const { return item >= &items_[0] && item < &items_[kItems]; }

 private:
  // The constructor uses 52 of these, so the index never wraps. If it did, two widgets would share
  // an Item and the first could no longer be found.
  static constexpr int kItems = 128;

  template <typename Widget>
  Widget *Add(CElement *parent, INT32 x, INT32 y, INT32 w, INT32 h, bool focusable) {
    auto *widget = new Widget(parent);
    // Leaves the element tree as the owner, so that RemoveChild in Destroy really ends the widget.
    widget->Release();
    CElement *main = widget->GetElement();
    main->SetX(x);
    main->SetY(y);
    main->SetWidth(w);
    main->SetHeight(h);
    Item *item = &items_[used_++ % kItems];
    item->element = main;
    widgets_test::Bind(*widget, item, focusable);
    return widget;
  }
  CTreeNodeContainer *Node(CElement *parent, bool expandable) {
    auto *node = new CTreeNodeContainer(parent);
    node->Release();
    Attributes attributes;
    attributes.Number(ATTR_WIDTH, 260).Number(ATTR_AUTO_HEIGHT, 1, 1).Number(ATTR_EXPANDABLE, expandable ? 1 : 0, 1);
    node->ApplyAttributes(attributes.Head());
    Item *item = &items_[used_++ % kItems];
    item->element = node->GetElement();
    widgets_test::Bind(*node, item);
    return node;
  }

  CPageContainer *page_ = nullptr;
  LINE_CHART_SETUP setup_ = {0, {}, 100, {}};
  Item items_[kItems];
  int used_ = 0;
  int destroyed_ = 0;
};

// One generator chooses both the input and the widgets to destroy, so a seed repeats the same run.
void RunRandomInput(UINT32 seed, int steps) {
  Screen s;
  Page page(s);
  std::mt19937 random(seed);
  // Captures page and random by reference, so the hook has to be cleared before this function
  // returns. About one event in eight from an owned item destroys its widget.
  widgets_test::gOnEvent = [&](void *item, UINT32) {
    if (page.Owns(item) && random() % 8 == 0) page.Destroy(static_cast<Item *>(item));
  };
  constexpr UINT32 kActions[] = {ACTION_LEFT,      ACTION_RIGHT, ACTION_UP,      ACTION_DOWN, ACTION_PAGE_UP,
                                 ACTION_PAGE_DOWN, ACTION_NEXT,  ACTION_SELECT,  ACTION_HOME, ACTION_END,
                                 ACTION_PLUS,      ACTION_ABORT, kActionShowLast};
  bool held = false;
  for (int step = 0; step < steps; ++step) {
    const INT32 x = static_cast<INT32>(random() % 1024);
    const INT32 y = static_cast<INT32>(random() % 768);
    switch (random() % 8) {
      case 0:
      case 1:
        s.Key(kActions[random() % std::size(kActions)]);
        break;
      case 2:
        s.Key(ACTION_NONE, random() % 2 == 0 ? SCAN_F4 : SCAN_DELETE);
        break;
      case 3:
        // Press and release take turns, and held tells the move case below which kind of move fits
        // the button.
        held ? s.Release(x, y) : s.Press(x, y);
        held = !held;
        break;
      case 4:
        held ? s.MoveHeld(x, y) : s.Hover(x, y);
        break;
      case 5:
        s.Click(x, y);
        held = false;
        break;
      case 6:
        // A raw pointer sample. A one in the last field is a wheel notch; about half the samples
        // carry none.
        s.pointer.script.push_back({static_cast<UINT32>(x), static_cast<UINT32>(y), 0, 0, 0,
                                    random() % 2 == 0 ? UINT8{1} : UINT8{0}, random() % 2 == 0 ? UINT8{0} : UINT8{1}});
        s.Pass();
        break;
      default:
        gui_test::Session::clockMs += 150;
        // Destroying the focused widget can leave no focus, and later keys would then reach few
        // handlers.
        if (s.router.FocusChain().FocusedElement() == nullptr) s.manager.FocusFirst();
        s.Pass();
        break;
    }
  }
  // Guards against a run that does nothing: 1500 steps must give more than 150 events and at least
  // four destroyed widgets.
  EXPECT_GT(widgets_test::gEvents.size(), static_cast<size_t>(steps / 10));
  EXPECT_GT(page.Destroyed(), 3);
  widgets_test::gOnEvent = nullptr;
}

TEST(RandomInput, KeysAndPointerOverEveryWidgetWithSelfDestroyingHandlers) {
  for (UINT32 seed : {1u, 2u, 3u}) RunRandomInput(seed, 1500);
}

}  // namespace
