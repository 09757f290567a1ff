// Pointer routing (capture, clicks, hover) and the focus chain.
#include <gtest/gtest.h>

#include <random>

#include "tests/unit/gui_toolkit/support.h"

namespace gui_test {
namespace {

using Log = std::vector<std::string>;

// A click needs a press and a release with no move report between, within 20 pixels.
TEST(PointerRouter, ClickNeedsAStillPressWithinTwentyPixels) {
  struct Case {
    const char *what;
    bool moveBetween;
    INT32 releaseX, releaseY;
    bool clicks;
  };
  const Case cases[] = {
      {"release 20 right, 20 up", false, 320, 280, true},
      {"release 21 right", false, 321, 300, false},
      {"one move of one pixel between", true, 300, 300, false},
      // A drag released near the corner: no press position is left to compare with.
      {"drag released at 5,5", true, 5, 5, false},
  };
  for (const Case &c : cases) {
    Session s;
    CElement *button = s.Add(nullptr, 0, 0, 600, 600);
    s.Bind(button, "b");
    s.router.OnLeftPress(300, 300, 0);
    if (c.moveBetween) s.router.OnMove(c.releaseX == 300 ? 301 : c.releaseX, c.releaseY, 0);
    s.router.OnLeftRelease(c.releaseX, c.releaseY, 0);
    const bool clicked =
        std::find(s.log.begin(), s.log.end(),
                  "b click " + std::to_string(c.releaseX) + " " + std::to_string(c.releaseY)) != s.log.end();
    EXPECT_EQ(clicked, c.clicks) << c.what;
    EXPECT_NE(
        std::find(s.log.begin(), s.log.end(), "b up " + std::to_string(c.releaseX) + " " + std::to_string(c.releaseY)),
        s.log.end())
        << c.what;
  }
}

TEST(PointerRouter, PressCapturesDragsAndHoverMovesFromElementToElement) {
  Session s;
  CElement *a = s.Add(nullptr, 0, 0, 100, 100);
  CElement *b = s.Add(nullptr, 200, 0, 100, 100);
  s.Bind(a, "a");
  s.Bind(b, "b");
  s.router.OnMove(10, 10, 0);
  s.router.OnMove(210, 10, 0);
  EXPECT_EQ(s.log, (Log{"a hover 10 10", "a leave 210 10", "b hover 10 10"}));
  s.log.clear();
  s.router.OnLeftPress(220, 20, 0);
  s.router.OnMove(50, 50, 0);
  s.router.OnMove(60, 50, 0);
  s.router.OnLeftRelease(60, 50, 0);
  // While captured only the pressed element hears moves, as drags; nothing hovers.
  EXPECT_EQ(s.log, (Log{"b down 20 20", "b leave -150 50", "b drag -150 50", "b drag -140 50", "b up -140 50"}));
}

// A page built anew under the resting pointer makes the router forget its hover: the element
// hears that the pointer left, or its hover look would stay once the pointer moves on.
TEST(PointerRouter, ForgettingTheHoverSendsTheLeaveAndTheNextMoveHoversAgain) {
  Session s;
  CElement *a = s.Add(nullptr, 0, 0, 100, 100);
  CElement *b = s.Add(nullptr, 200, 0, 100, 100);
  s.Bind(a, "a");
  s.Bind(b, "b");
  s.manager.pointerX = 10;
  s.manager.pointerY = 10;
  s.router.OnMove(10, 10, 0);
  s.manager.ResetPointerHover();
  EXPECT_EQ(s.router.HoverElement(), nullptr);
  s.router.OnMove(11, 10, 0);
  s.router.OnMove(210, 10, 0);
  EXPECT_EQ(s.log, (Log{"a hover 10 10", "a leave 10 10", "a hover 11 10", "a leave 210 10", "b hover 10 10"}));
  // Leaving the setup tells no element anything, as the focus chain sends no blur then.
  s.log.clear();
  s.manager.quit = true;
  s.manager.ResetPointerHover();
  s.manager.quit = false;
  EXPECT_TRUE(s.log.empty());
  EXPECT_EQ(s.router.HoverElement(), nullptr);
}

TEST(PointerRouter, EventsWithoutAViewBubbleToTheParent) {
  Session s;
  CElement *panel = s.Add(nullptr, 100, 100, 200, 200);
  CElement *label = s.Add(panel, 10, 10, 50, 20);
  s.Bind(panel, "panel");
  s.router.OnLeftPress(115, 115, 0);
  s.router.OnLeftRelease(115, 115, 0);
  // The label has no view: down and up climb to the panel, with the label's coordinates. A click
  // goes to the pressed element's view only.
  EXPECT_EQ(s.log, (Log{"panel down 5 5", "panel up 5 5"}));
  (void)label;
}

TEST(PointerRouter, ReleaseElsewhereTellsTheFocusedElementAndMovesTheFocus) {
  Session s;
  CElement *edit = s.Add(nullptr, 0, 0, 100, 30);
  CElement *button = s.Add(nullptr, 0, 100, 100, 30);
  s.Bind(edit, "edit");
  s.Bind(button, "button");
  s.manager.AddFocusable(edit, true);
  s.manager.AddFocusable(button, true);
  s.manager.FocusFirst();
  s.log.clear();
  s.router.OnLeftPress(10, 110, 0);
  s.router.OnLeftRelease(10, 110, 0);
  EXPECT_EQ(s.log, (Log{"button down 10 10", "edit upElsewhere 10 10", "button up 10 10", "edit blur", "button focus",
                        "button click 10 10"}));
}

// A page rebuild empties the chain's focus; the next click must still focus what it pressed (a tab
// that acts on focus did nothing before).
TEST(PointerRouter, ClickFocusesThePressedElementWhenNothingHeldTheFocus) {
  Session s;
  CElement *tab = s.Add(nullptr, 0, 0, 100, 30);
  s.Bind(tab, "tab");
  s.manager.AddFocusable(tab, true);
  s.router.OnLeftPress(10, 10, 0);
  s.router.OnLeftRelease(10, 10, 0);
  EXPECT_EQ(s.log, (Log{"tab down 10 10", "tab up 10 10", "tab focus", "tab click 10 10"}));
}

// --- Focus chain ----------------------------------------------------------------------------

struct Chain {
  explicit Chain(Session &s, int n) : session(s) {
    for (int i = 0; i < n; ++i) {
      CElement *e = s.Add(nullptr, 0, i * 10, 10, 10);
      views.push_back(s.Bind(e, "e" + std::to_string(i)));
      elements.push_back(e);
      s.router.FocusChain().Add(e, true);
    }
  }
  std::vector<CElement *> Order() const {
    std::vector<CElement *> order;
    for (auto *n = session.router.FocusChain().FirstNode(); n != nullptr; n = n->next) order.push_back(n->element);
    return order;
  }
  Session &session;
  std::vector<CElement *> elements;
  std::vector<RecordingView *> views;
};

TEST(FocusChain, NavigateFindsWithoutMoving) {
  Session s;
  Chain c(s, 4);
  CFocusChain &chain = s.router.FocusChain();
  chain.Add(c.elements[0], false);
  chain.SetFocus(c.elements[3]);
  struct Case {
    UINT32 kind;
    CElement *want;
  };
  const Case cases[] = {{kNavigatePrevious, c.elements[2]},    {kNavigateNext, nullptr},
                        {kNavigateFirst, c.elements[0]},       {kNavigateLast, c.elements[3]},
                        {kNavigateLastEnabled, c.elements[3]}, {kNavigateFirstEnabled, c.elements[1]},
                        {kNavigateFocused, c.elements[3]}};
  for (const Case &k : cases) {
    CElement *out = nullptr;
    chain.Navigate(k.kind, &out);
    EXPECT_EQ(out, k.want) << "kind " << k.kind;
  }
  EXPECT_EQ(chain.FocusedElement(), c.elements[3]);
  // A disabled node takes no focus.
  chain.SetFocus(c.elements[0]);
  EXPECT_EQ(chain.FocusedElement(), c.elements[3]);
}

TEST(FocusChain, KeysClimbFromTheFocusToTheRootThenGoToTheFallback) {
  Session s;
  CElement *page = s.Add(nullptr, 0, 0, 500, 500);
  CElement *group = s.Add(page, 0, 0, 200, 200);
  CElement *field = s.Add(group, 0, 0, 100, 20);
  s.Bind(page, "page")->consumes = 13;
  s.Bind(group, "group");
  s.Bind(field, "field");
  CFocusChain &chain = s.router.FocusChain();
  chain.Add(field, true);
  chain.SetFocus(field);
  s.log.clear();
  chain.HandleKey(13);
  EXPECT_EQ(s.log, (Log{"field key 13", "group key 13", "page key 13"}));
  s.log.clear();
  chain.RemoveFocus(field);
  s.compositor.SetKeyFallback(page);
  chain.HandleKey(4);
  EXPECT_EQ(s.log, (Log{"field blur", "page key 4"}));
}

// A blur handler that clears the whole chain (an edit box showing its error box) runs once, and
// the chain it leaves behind is used, not the freed one.
TEST(FocusChain, BlurHandlerMayClearTheChain) {
  Session s;
  Chain c(s, 3);
  CFocusChain &chain = s.router.FocusChain();
  chain.SetFocus(c.elements[0]);
  int blurs = 0;
  c.views[0]->onBlur = [&] {
    ++blurs;
    chain.Clear();
  };
  chain.SetFocus(c.elements[1]);
  EXPECT_EQ(blurs, 1);
  EXPECT_EQ(chain.FocusedElement(), nullptr);
  EXPECT_EQ(chain.NodeCount(), 0u);
  // The same through Clear itself.
  c.views[0]->onBlur = nullptr;
  chain.Add(c.elements[2], true);
  chain.SetFocus(c.elements[2]);
  c.views[2]->onBlur = [&] {
    ++blurs;
    chain.Clear();
  };
  chain.Clear();
  EXPECT_EQ(blurs, 2);
  EXPECT_EQ(chain.NodeCount(), 0u);
}

// Runs of any length; the chain's ends, count and focus stay right.
TEST(FocusChain, ReorderInsertAndRemoveKeepEndsCountAndFocus) {
  Session s;
  Chain c(s, 30);
  CFocusChain &chain = s.router.FocusChain();
  chain.SetFocus(c.elements[29]);
  std::vector<CElement *> reversed(c.elements.rbegin(), c.elements.rend());
  chain.Reorder(reversed.data(), static_cast<UINT32>(reversed.size()));
  EXPECT_EQ(c.Order(), reversed);
  EXPECT_EQ(chain.FirstNode()->element, c.elements[29]);
  EXPECT_EQ(chain.LastNode()->element, c.elements[0]);
  EXPECT_EQ(chain.FocusedElement(), c.elements[29]);

  Session &ss = s;
  std::vector<CElement *> extra;
  for (int i = 0; i < 25; ++i) extra.push_back(ss.Add(nullptr, 0, 0, 5, 5));
  chain.InsertAfter(c.elements[0], extra.data(), static_cast<UINT32>(extra.size()));
  EXPECT_EQ(chain.NodeCount(), 55u);
  EXPECT_EQ(chain.LastNode()->element, extra.back());

  chain.RemoveRun(c.elements[0], extra.data(), static_cast<UINT32>(extra.size()));
  EXPECT_EQ(chain.NodeCount(), 30u);
  EXPECT_EQ(chain.LastNode()->element, c.elements[0]);
  EXPECT_EQ(c.Order(), reversed);
  // Removing the focused element's node leaves no focus behind.
  CElement *focused = c.elements[29];
  chain.RemoveRun(c.elements[28], &focused, 1);
  EXPECT_EQ(chain.FocusedElement(), nullptr);
  EXPECT_EQ(chain.FirstNode()->element, c.elements[28]);
}

// Random pointer gestures and keys over a page whose handlers remove elements (their own among
// them), add new ones and rebuild the focus chain: the sanitizers see nothing freed used.
TEST(PointerRouter, HandlersThatDestroyWidgetsRunClean) {
  for (unsigned seed : {3u, 11u, 2024u}) {
    Session s;
    std::mt19937 random(seed);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    CElement *page = s.Add(nullptr, 0, 0, 1024, 768);
    std::vector<CElement *> live;
    std::function<void()> mutate;
    auto addOne = [&] {
      CElement *parent = !live.empty() && pick(3) == 0 ? live[pick(static_cast<int>(live.size()))] : page;
      CElement *e = s.Add(parent, pick(900), pick(700), 20 + pick(200), 20 + pick(100));
      RecordingView *view = s.Bind(e, "w");
      view->consumes = static_cast<UINT32>(pick(20));
      view->onClick = [&] { mutate(); };
      view->onFocus = [&] { mutate(); };
      view->onBlur = [&] {
        if (pick(3) == 0) mutate();
      };
      s.manager.AddFocusable(e, pick(4) != 0);
      live.push_back(e);
    };
    mutate = [&] {
      switch (pick(4)) {
        case 0:
        case 1:
          if (!live.empty()) {
            CElement *victim = live[pick(static_cast<int>(live.size()))];
            std::erase_if(live, [&](CElement *e) { return e->IsWithin(victim); });
            victim->GetParent()->RemoveChild(victim);
          }
          break;
        case 2:
          addOne();
          break;
        default:
          s.manager.ClearFocusChains();
          for (CElement *e : live) s.manager.AddFocusable(e, true);
          break;
      }
    };
    for (int i = 0; i < 30; ++i) addOne();
    s.log.reserve(100000);
    for (int step = 0; step < 400; ++step) {
      const INT32 x = pick(1024);
      const INT32 y = pick(768);
      switch (pick(6)) {
        case 0:
          s.router.OnMove(x, y, 0);
          break;
        case 1:
          s.router.OnLeftPress(x, y, 0);
          break;
        case 2:
          s.router.OnLeftRelease(x, y, 0);
          break;
        case 3:
          s.router.FocusChain().HandleKey(static_cast<UINT32>(pick(20)));
          break;
        case 4:
          s.router.FocusChain().FocusFirst();
          break;
        default:
          if (!live.empty()) s.manager.SetFocus(live[pick(static_cast<int>(live.size()))]);
          break;
      }
      if (step % 20 == 0) s.Settle();
      if (live.size() < 5) addOne();
      s.log.clear();
    }
    s.manager.ClearFocusChains();
  }
}

}  // namespace
}  // namespace gui_test
