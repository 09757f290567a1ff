// The page containers and the pop-up container: slides, navigation modes, keys and timers.
#include <gtest/gtest.h>

#include "gui/toolkit/notify.h"
#include "gui/toolkit/widgets/page_container.h"
#include "gui/toolkit/widgets/popup_container.h"
#include "tests/unit/widgets_lists/widgets_support.h"

namespace {

using widgets_test::Attributes;
using widgets_test::gEvents;
using widgets_test::Screen;

// Records the notifications that climb out of a container.
class Above : public CView {
 public:
  // Focus notifications are dropped because every move of the focus may send them. What is left in
  // codes is what a container passed on, so an empty list means that it kept the key to itself.
  void Notify(UINT32 code, UINTN) override {
    if (code != NOTIFY_FOCUS_IN && code != NOTIFY_FOCUS_OUT) codes.push_back(code);
  }
  std::vector<UINT32> codes;
};

// The tab bar of the Advanced frame, as far as the frame knows it.
class TabBar : public CControl {
 public:
  // Only the class word makes this control a tab bar; it has none of a real list's behaviour.
  explicit TabBar(CElement *parent) : CControl(parent) { SetClassWord("CHorizontalListContainer"); }
  // Answers true to every action, so the frame sees it as handled, and keeps the actions in the
  // order they came.
  bool OnKey(UINT32 action) override {
    keys.push_back(action);
    return true;
  }
  std::vector<UINT32> keys;
};

// A page container of 800 by 600 with plain controls as children. The page is bound to items[0]
// and child i to items[i + 1], so the eight items allow at most seven children.
struct Page {
  // Under a recording host of its own, or right under the parent given with `direct`.
  Page(Screen &s, int children, INT32 mode = kNavigatePassOn, CElement *parent = nullptr, bool popup = false,
       bool direct = false) {
    // With direct set, no host is made and above stays null, so a test that reads above->codes
    // must leave direct off.
    host = direct ? parent : s.Add(parent, 0, 0, 800, 600);
    if (!direct) {
      above = new Above();
      host->SetOwnerView(above);
      above->Release();
    }
    page = popup ? new CPopupContainer(host) : new CPageContainer(host);
    // Gives up the creator's reference. From here the element tree keeps the page alive, and
    // removing its element from the host ends it.
    page->Release();
    page->navigationMode = mode;
    page->GetElement()->SetWidth(800);
    page->GetElement()->SetHeight(600);
    widgets_test::Bind(*page, &items[0], false);
    for (int i = 0; i < children; ++i) {
      auto *child = new CControl(page->GetInnerElement());
      child->Release();
      child->GetElement()->SetWidth(100);
      child->GetElement()->SetHeight(30);
      widgets_test::Bind(*child, &items[i + 1]);
      this->children.push_back(child);
    }
  }
  CElement *Child(int i) { return children[static_cast<size_t>(i)]->GetElement(); }
  CElement *host;
  Above *above = nullptr;
  CPageContainer *page;
  std::vector<CControl *> children;
  int items[8] = {};
};

CElement *Focused(Screen &s) {
  return s.router.FocusChain().FocusedElement();
}

// Moves the clock in steps of 50 ms with a pass after each, so timers and slides see the time in
// between. A time that is no multiple of 50 is rounded up.
void Advance(Screen &s, UINT64 ms) {
  for (UINT64 t = 0; t < ms; t += 50) {
    gui_test::Session::clockMs += 50;
    s.Pass();
  }
}

TEST(PageContainer, SlidesInFromOnePageWidthToWhereItFirstRested) {
  Screen s;
  Page p(s, 0);
  CElement *main = p.page->GetElement();
  main->SetX(10);
  main->SetY(20);
  p.page->StartSlideIn();
  EXPECT_FALSE(gScreenSettled);
  s.Pass();
  // The page rests at 10 and is 800 wide, so it starts at 810. An eighth of 800 is 100, which
  // gives 710 after the next 200 ms.
  EXPECT_EQ(main->GetX(), 810);
  Advance(s, 200);
  EXPECT_EQ(main->GetX(), 710);  // cubic easing: an eighth of the way at half time
  Advance(s, 250);
  EXPECT_EQ(main->GetX(), 10);
  EXPECT_EQ(main->GetY(), 20);
  EXPECT_TRUE(gScreenSettled);
  EXPECT_FALSE(p.page->IsSliding());
  // The resting place is taken at the first slide and kept. Although the page now stands at 50,
  // the second slide ends at 10 again.
  main->SetX(50);
  p.page->StartSlideIn();
  Advance(s, 450);
  EXPECT_EQ(main->GetX(), 10);
}

TEST(PageContainer, FadeOutShowsFadesAndHides) {
  Screen s;
  Page p(s, 0);
  CElement *main = p.page->GetElement();
  // Hidden beforehand, so that the check after StartSlideIn proves that the fade itself shows the
  // page.
  main->SetVisible(false);
  p.page->fadeOut = true;
  p.page->StartSlideIn();
  EXPECT_TRUE(main->GetVisible());
  Advance(s, 200);
  EXPECT_LT(main->GetAlpha(), 255);
  EXPECT_GT(main->GetAlpha(), 0);
  Advance(s, 250);
  EXPECT_FALSE(main->GetVisible());
  // Alpha goes back to 255 once the page is hidden, and fadeOut is cleared, so the next
  // StartSlideIn slides in a page that can be seen.
  EXPECT_EQ(main->GetAlpha(), 255);
  EXPECT_FALSE(p.page->fadeOut);
}

TEST(PageContainer, FinishSlideEndsAtOnce) {
  Screen s;
  Page p(s, 0);
  p.page->GetElement()->SetX(10);
  p.page->StartSlideIn();
  // No pass runs between the start and the finish, so the final place and gScreenSettled must both
  // be set by this call alone.
  p.page->FinishSlide();
  EXPECT_EQ(p.page->GetElement()->GetX(), 10);
  EXPECT_TRUE(gScreenSettled);
}

TEST(PageContainer, NavigationModesAtTheEnds) {
  struct Case {
    INT32 mode;
    UINT32 action;
    int from;
    int focused;  // -1: unchanged
    bool passedOn;
  };
  // The focus starts on child `from` of three. Wrap-all takes Left at child 0 to child 2 and
  // passes nothing on. Row mode wraps Next from 2 to 0, yet lets Right at 2 climb out and swallows
  // Up. Down-out passes Down on from child 1 although child 2 follows.
  const Case cases[] = {
      {kNavigatePassOn, ACTION_LEFT, 0, 0, true},    {kNavigateWrapAll, ACTION_LEFT, 0, 2, false},
      {kNavigateWrapAll, ACTION_DOWN, 2, 0, false},  {kNavigateRow, ACTION_NEXT, 2, 0, false},
      {kNavigateRow, ACTION_UP, 1, 1, false},        {kNavigateRow, ACTION_RIGHT, 2, 2, true},
      {kNavigateDownOut, ACTION_DOWN, 1, 1, true},   {kNavigateDownOut, ACTION_UP, 1, 1, false},
      {kNavigateNoVertical, ACTION_UP, 1, 1, false}, {kNavigateForwardAll, ACTION_RIGHT, 0, 0, true},
      {kNavigatePassOn, ACTION_RIGHT, 0, 1, false},
  };
  for (const Case &c : cases) {
    Screen s;
    Page p(s, 3, c.mode);
    s.manager.SetFocus(p.Child(c.from));
    // Anything sent up while the focus was being set is dropped, so codes holds only what the key
    // causes.
    p.above->codes.clear();
    s.Key(c.action);
    EXPECT_EQ(Focused(s), p.Child(c.focused)) << "mode " << c.mode << " action " << c.action;
    EXPECT_EQ(!p.above->codes.empty(), c.passedOn) << "mode " << c.mode << " action " << c.action;
  }
}

TEST(PageContainer, UnhandledKeysGoToTheItemHandler) {
  Screen s;
  Page p(s, 1);
  EXPECT_FALSE(p.page->OnKey(ACTION_PLUS));  // the handler leaves the byte alone
  ASSERT_EQ(gEvents.size(), 1u);
  EXPECT_EQ(gEvents[0].code, ACTION_PLUS);
  // The item handler now marks the key as handled, and OnKey returns that answer. Without a
  // handler, as below, it returns false.
  widgets_test::gHandledAnswer = 1;
  EXPECT_TRUE(p.page->OnKey(ACTION_PLUS));
  p.page->SetEventHandler(nullptr);
  EXPECT_FALSE(p.page->OnKey(ACTION_PLUS));
}

// However many page containers enclose the focus, the item handler hears a key once.
TEST(PageContainer, NestedPagesReportAKeyOnce) {
  Screen s;
  Page outer(s, 0);
  // The inner page's host lies inside the outer page, and both pages have a handler, so the key
  // passes two containers that could each report it.
  Page inner(s, 2, kNavigatePassOn, outer.page->GetInnerElement());
  s.manager.SetFocus(inner.Child(0));
  s.Key(ACTION_PLUS);
  EXPECT_EQ(gEvents.size(), 1u);
}

TEST(PageContainer, EndFocusesTheLastAndDoesNotOfferItselfEndAgain) {
  Screen s;
  Page outer(s, 0);
  Page inner(s, 3, kNavigatePassOn, outer.page->GetInnerElement());
  s.manager.SetFocus(inner.Child(0));
  EXPECT_TRUE(inner.page->OnKey(ACTION_END));
  EXPECT_EQ(Focused(s), inner.Child(2));
  EXPECT_TRUE(inner.page->OnKey(ACTION_HOME));
  EXPECT_EQ(Focused(s), inner.Child(0));
}

TEST(PageContainer, PageTimerTicksOncePerPeriodAndStopsWithThePage) {
  Screen s;
  Page p(s, 0);
  Attributes attributes;
  attributes.Number(ATTR_PAGE_TIMER, 10, 1);
  p.page->ApplyAttributes(attributes.Head());
  p.page->ApplyAttributes(attributes.Head());  // again: still one timer
  // Clears what binding and applying attributes may have recorded. A second timer would show as
  // two events in the 1000 ms below.
  gEvents.clear();
  Advance(s, 1000);
  ASSERT_EQ(gEvents.size(), 1u);
  EXPECT_EQ(gEvents[0].code, 23u);
  // The id without its marker bit is the index into callbackTimers. It is copied now because
  // p.page must not be read after the removal below.
  const UINT32 index = p.page->pageTimerId & ~kCallbackTimerIdBit;
  ASSERT_LT(index, static_cast<UINT32>(CTimerService::kCallbackTimers));
  p.host->RemoveChild(p.page->GetElement());  // the page dies
  EXPECT_FALSE(CTimerService::Instance().callbackTimers[index].active);
  Advance(s, 2000);
  EXPECT_EQ(gEvents.size(), 1u);
}

TEST(VornSetupPage, HandsLeftAndRightToTheTabBarAndReportsTheFocusedPage) {
  Screen s;
  CElement *host = s.Add(nullptr, 0, 0, 1024, 768);
  auto *frame = new CVornSetupPageContainer(host);
  frame->Release();
  frame->navigationMode = kNavigateFrame;
  int frameItem = 0;
  widgets_test::Bind(*frame, &frameItem, false);
  auto *tabs = new TabBar(frame->GetInnerElement());
  tabs->Release();
  // Placed right under the frame's inner element, so no recording host stands between the page and
  // the frame to take its notifications.
  Page page(s, 2, kNavigatePassOn, frame->GetInnerElement(), false, true);
  s.manager.SetFocus(page.Child(1));
  bool reported = false;
  for (const widgets_test::Event &e : gEvents) {
    // Each matching event overwrites the result, so the last one counts. Its value must be the
    // item of the focused child: child 1 has items[2].
    if (e.code == 30 && e.item == &frameItem) reported = e.value == &page.items[2];
  }
  EXPECT_TRUE(reported);
  s.Key(ACTION_RIGHT);
  frame->Notify(NOTIFY_NAV_LEFT, 0);
  // Right at the page's last child leaves the page and moves the tab bar.
  EXPECT_EQ(tabs->keys, (std::vector<UINT32>{ACTION_RIGHT, ACTION_LEFT}));
  EXPECT_FALSE(frame->OnKey(ACTION_PLUS));
}

TEST(PopupContainer, ArrowsCycleInsideAndNeverReachThePageBeneath) {
  Screen s;
  Page p(s, 2, kNavigatePassOn, nullptr, true);  // Ok, Cancel
  s.manager.SetFocus(p.Child(1));
  s.Key(ACTION_RIGHT);
  EXPECT_EQ(Focused(s), p.Child(0));
  s.Key(ACTION_LEFT);
  EXPECT_EQ(Focused(s), p.Child(1));
  s.Key(ACTION_DOWN);
  s.Key(ACTION_NEXT);
  EXPECT_EQ(Focused(s), p.Child(1));
  // Above never records NOTIFY_FOCUS_IN, so this holds only while codes is empty.
  for (UINT32 code : p.above->codes) EXPECT_EQ(code, NOTIFY_FOCUS_IN);
}

TEST(PopupContainer, HiddenChildrenAreSkippedAndALoneHiddenOneKeepsTheFocus) {
  Screen s;
  Page p(s, 3, kNavigatePassOn, nullptr, true);
  p.children[1]->SetState(kControlHidden);
  s.manager.SetFocus(p.Child(0));
  s.Key(ACTION_RIGHT);
  EXPECT_EQ(Focused(s), p.Child(2));
  s.Key(ACTION_LEFT);
  EXPECT_EQ(Focused(s), p.Child(0));
  // Hiding the focused child does not take the focus from it. With all three hidden, the search
  // for a next child must still end, and leaves the focus on child 0.
  p.children[0]->SetState(kControlHidden);
  p.children[2]->SetState(kControlHidden);
  p.page->Notify(NOTIFY_NAV_RIGHT, 0);
  EXPECT_EQ(Focused(s), p.Child(0));
}

// Before any child had the focus there is no link: the focus stays where it is.
TEST(PopupContainer, WithoutAFocusLinkNothingMoves) {
  Screen s;
  Page p(s, 2, kNavigatePassOn, nullptr, true);
  p.page->Notify(NOTIFY_NAV_RIGHT, 0);
  p.page->Notify(NOTIFY_NAV_LEFT, 0);
  EXPECT_EQ(Focused(s), nullptr);
}

}  // namespace
