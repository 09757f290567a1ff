// The element tree: positions, alignment, listeners, hit testing, and an element dying while others
// still point at it.
#include <gtest/gtest.h>

#include "gui/toolkit/layout_manager.h"
#include "tests/unit/gui_toolkit/support.h"

namespace gui_test {
namespace {

TEST(ElementTree, ChildrenFollowTheirParentAndContainsIsHalfOpen) {
  Session s;
  CElement *parent = s.Add(nullptr, 100, 50, 200, 100);
  CElement *child = s.Add(parent, 10, 20, 10, 10);
  EXPECT_EQ(child->GetAbsoluteX(), 110);
  EXPECT_EQ(child->GetAbsoluteY(), 70);
  parent->SetX(0);
  parent->SetY(0);
  EXPECT_EQ(child->GetAbsoluteX(), 10);
  EXPECT_EQ(child->GetAbsoluteY(), 20);
  EXPECT_TRUE(child->Contains(19, 29));
  EXPECT_FALSE(child->Contains(20, 30));
  EXPECT_FALSE(child->Contains(9, 25));
}

TEST(ElementTree, EffectiveAlphaAndCentring) {
  Session s;
  CElement *parent = s.Add(nullptr, 0, 0, 200, 100);
  CElement *child = s.Add(parent, 0, 0, 101, 10);
  parent->SetAlpha(128);
  child->SetAlpha(128);
  EXPECT_EQ(child->GetEffectiveAlpha(), 64u);
  child->SetHorizontalAlignment(kAlignCenter);
  EXPECT_EQ(child->GetX(), 49);
  child->SetAlignOffsetX(7);
  child->SetHorizontalAlignment(kAlignEnd);
  EXPECT_EQ(child->GetX(), 200 - 7 - 101);
}

class CountingListener : public CElementListener {
 public:
  void Retain() override { ++refs; }
  void Release() override { --refs; }
  void OnElementEvent() override { ++events; }
  int refs = 0;
  int events = 0;
};

// The test is a bitwise AND of masks: raises (17) and relayouts (18) reach x and y listeners too.
TEST(ElementTree, ListenersHearEventsWhoseMaskSharesABit) {
  struct Case {
    UINT64 mask;
    UINT64 event;
    bool heard;
  };
  const Case cases[] = {
      {kElementXChanged, kElementXChanged, true},
      {kElementXChanged, kElementYChanged, false},
      {kElementXChanged, kElementRaised, true},
      {kElementYChanged, kElementRelaidOut, true},
      {kElementWidthChanged, kElementRaised, false},
      {kElementContentChanged, kElementRaised, true},
      {kElementHeightChanged, kElementHeightChanged, true},
  };
  Session s;
  CElement *e = s.Add(nullptr, 0, 0, 10, 10);
  for (const Case &c : cases) {
    CountingListener listener;
    e->AddListener(&listener, c.mask);
    e->NotifyListeners(c.event);
    EXPECT_EQ(listener.events, c.heard ? 1 : 0) << "mask " << c.mask << " event " << c.event;
    e->RemoveListener(&listener);
    EXPECT_EQ(listener.refs, 0);
  }
}

TEST(ElementTree, ListenerArrayGrowsByAHundred) {
  Session s;
  CElement *e = s.Add(nullptr, 0, 0, 10, 10);
  std::vector<CountingListener> listeners(101);
  for (int i = 0; i < 100; ++i) e->AddListener(&listeners[i], kElementXChanged);
  EXPECT_EQ(e->ListenerCapacity(), 100);
  e->AddListener(&listeners[100], kElementXChanged);
  EXPECT_EQ(e->ListenerCapacity(), 200);
  EXPECT_EQ(e->ListenerCount(), 101);
  e->SetX(5);
  for (auto &listener : listeners) EXPECT_EQ(listener.events, 1);
  s.root->RemoveChild(e);  // the dying element releases every listener
  for (auto &listener : listeners) EXPECT_EQ(listener.refs, 0);
}

TEST(ElementTree, HitTestFindsTheTopmostElementThatAcceptsThePointer) {
  Session s;
  CElement *below = s.Add(nullptr, 0, 0, 100, 100);
  CElement *above = s.Add(nullptr, 50, 50, 100, 100);
  EXPECT_EQ(s.root->HitTest(60, 60, true), above);
  EXPECT_EQ(s.root->HitTest(10, 10, true), below);
  above->SetAcceptsPointer(false);
  EXPECT_EQ(s.root->HitTest(60, 60, true), below);
  EXPECT_EQ(s.root->HitTest(60, 60, false), above);
  above->SetVisible(false);
  EXPECT_EQ(s.root->HitTest(60, 60, false), below);
  EXPECT_EQ(s.root->HitTest(500, 500, true), s.root);
}

// A dying element is cleared from everyone who points at it without owning it.
TEST(ElementTree, DyingElementIsForgottenEverywhere) {
  Session s;
  CElement *page = s.Add(nullptr, 0, 0, 400, 400);
  CElement *row = s.Add(page, 10, 10, 100, 30);
  CElement *holder = s.Add(page, 10, 100, 100, 30);
  s.Bind(row, "row");
  holder->SetLinkedElement(row);
  holder->SetMarkLinkedEnd(true);
  holder->MarkLinkedEnd();
  ASSERT_EQ(holder->GetMarkedElement(), row);
  s.manager.AddFocusable(row, true);
  s.manager.SetFocus(row);
  s.compositor.SetKeyFallback(row);
  gFocusedControlElement = row;
  s.router.OnMove(20, 20, 0);
  s.router.OnLeftPress(20, 20, 0);
  ASSERT_EQ(s.router.PressedElement(), row);

  page->RemoveChild(row);

  EXPECT_EQ(s.router.PressedElement(), nullptr);
  EXPECT_EQ(s.router.HoverElement(), nullptr);
  EXPECT_EQ(s.router.FocusChain().FocusedElement(), nullptr);
  EXPECT_EQ(s.router.FocusChain().NodeCount(), 0u);
  EXPECT_EQ(s.compositor.KeyFallback(), nullptr);
  EXPECT_EQ(gFocusedControlElement, nullptr);
  EXPECT_EQ(holder->GetLinkedElement(), nullptr);
  EXPECT_EQ(holder->GetMarkedElement(), nullptr);
  // The gestures and keys that follow find nothing dead.
  s.router.OnMove(30, 30, 0);
  s.router.OnLeftRelease(30, 30, 0);
  s.router.FocusChain().HandleKey(9);
}

// Children placed against a child origin (a panel's content element) follow the parent once that
// origin is gone, instead of reading a freed element.
TEST(ElementTree, ChildOriginThatDiesLeavesItsDependantsOnTheParent) {
  Session s;
  CElement *panel = s.Add(nullptr, 100, 100, 300, 300);
  CElement *content = s.Add(panel, 30, 30, 240, 240);
  panel->SetChildOrigin(content);
  CElement *label = s.Add(panel, 5, 5, 50, 20);
  EXPECT_EQ(label->GetPositionReference(), content);
  EXPECT_EQ(label->GetAbsoluteX(), 135);
  panel->RemoveChild(content);
  EXPECT_EQ(panel->GetChildOrigin(), nullptr);
  EXPECT_EQ(label->GetPositionReference(), panel);
  EXPECT_EQ(label->GetAbsoluteX(), 105);
  label->SetX(10);
  EXPECT_EQ(label->GetAbsoluteX(), 110);
}

// A handler may destroy the element it runs for: the dispatch holds it until the call is over.
TEST(ElementTree, HandlerMayDestroyItsOwnElement) {
  Session s;
  CElement *button = s.Add(nullptr, 10, 10, 100, 30);
  RecordingView *view = s.Bind(button, "button");
  view->onClick = [&] { s.root->RemoveChild(button); };
  s.router.OnLeftPress(20, 20, 0);
  s.router.OnLeftRelease(20, 20, 0);
  EXPECT_EQ(s.log.back(), "button click 10 10");
  EXPECT_EQ(s.root->GetFirstChild(), nullptr);
}

class RecordingLayout : public CLayoutManager {
 public:
  void Layout(CElement *) override { ++layouts; }
  void ChildAdded(CElement *, CElement *) override {}
  void ChildRemoved(CElement *, CElement *) override {
    EXPECT_GT(refs, 0) << "told of a removal after its release";
    ++removals;
  }
  void Retain() override { ++refs; }
  void Release() override { --refs; }
  void AppendToOrder(CElement *) override {}
  void ApplyOrder(CElement *) override {}
  int refs = 1;
  int layouts = 0;
  int removals = 0;
};

TEST(ElementTree, ReleasedLayoutHearsNoRemovals) {
  Session s;
  RecordingLayout layout;
  CElement *box = s.Add(nullptr, 0, 0, 100, 100);
  box->SetLayoutManager(&layout);
  EXPECT_EQ(layout.refs, 2);
  s.Add(box, 0, 0, 10, 10);
  s.Add(box, 0, 20, 10, 10);
  s.root->RemoveChild(box);
  EXPECT_EQ(layout.refs, 1);
  EXPECT_EQ(layout.removals, 0);
}

// Child moves ask the parent to lay out again; that must not nest once per child.
TEST(ElementTree, LayoutDoesNotReenter) {
  class MovingLayout : public RecordingLayout {
   public:
    void Layout(CElement *element) override {
      ++depth;
      maxDepth = std::max(maxDepth, depth);
      INT32 y = 0;
      for (CElement *c = element->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
        c->SetY(y);
        y += c->GetHeight() + 1;
      }
      --depth;
    }
    int depth = 0;
    int maxDepth = 0;
  };
  Session s;
  MovingLayout layout;
  CElement *list = s.Add(nullptr, 0, 0, 100, 400);
  for (int i = 0; i < 10; ++i) s.Add(list, 0, 0, 100, 20);
  list->SetLayoutManager(&layout);
  EXPECT_EQ(list->GetLastChild()->GetY(), 9 * 21);
  EXPECT_EQ(layout.maxDepth, 1);
  s.root->RemoveChild(list);
}

TEST(ElementTree, FocusSearchFollowsLinkedElementsAndSkipsHidden) {
  Session s;
  CElement *a = s.Add(nullptr, 0, 0, 10, 10);
  CElement *b = s.Add(nullptr, 0, 0, 10, 10);
  CElement *inner = s.Add(b, 0, 0, 10, 10);
  CElement *far = s.Add(nullptr, 0, 0, 10, 10);
  for (CElement *e : {a, inner, far}) {
    s.Bind(e, "e");
    e->SetFocusable(true);
    e->SetSelectable(true);
  }
  EXPECT_EQ(a->FindFocusableForward(a), a);
  a->SetVisible(false);
  EXPECT_EQ(a->FindFocusableForward(a), inner);
  inner->SetSelectable(false);
  b->SetLinkedElement(far);
  EXPECT_EQ(a->FindFocusableForward(b), far);
  // A loop of links ends the search instead of the stack.
  far->SetSelectable(false);
  far->SetLinkedElement(b);
  EXPECT_EQ(a->FindFocusableForward(b), nullptr);
  far->SetLinkedElement(nullptr);
}

// Elements wholly off the screen give up their surfaces; an edge exactly at 0 or at the screen's
// size still counts as on the screen.
TEST(ElementTree, CullingDropsSurfacesOnlyWhollyOffTheScreen) {
  struct Case {
    INT32 x, y;
    bool culled;
  };
  const Case cases[] = {{-10, 0, false}, {-11, 0, true},  {0, -11, true}, {1024, 0, false},
                        {1025, 0, true}, {0, 768, false}, {0, 769, true}};
  Session s;
  CElement *e = s.Add(nullptr, 0, 0, 10, 10, 0xFFFFFFFF);
  for (const Case &c : cases) {
    e->SetX(100);
    e->SetY(100);
    s.Settle();
    ASSERT_NE(e->GetSurface(), nullptr);
    e->SetX(c.x);
    e->SetY(c.y);
    s.root->Update();  // culling is part of the update pass
    EXPECT_EQ(e->GetSurface() == nullptr, c.culled) << c.x << "," << c.y;
  }
}

TEST(ElementTree, FitToChildrenAndKeepInsideTheClipAncestor) {
  Session s;
  CElement *box = s.Add(nullptr, 100, 100, 10, 10);
  box->SetAutoSize(true);
  box->SetPadding1(2);
  box->SetPadding2(3);
  s.Add(box, 0, 0, 40, 20);
  s.Add(box, 30, 10, 20, 30);
  box->FitToChildren();
  EXPECT_EQ(box->GetWidth(), 50 + 5);
  EXPECT_EQ(box->GetHeight(), 40);

  CElement *viewport = s.Add(nullptr, 0, 0, 200, 200);
  viewport->SetClipChildren(true);
  CElement *tip = s.Add(viewport, 150, 180, 10, 10);
  tip->SetKeepInside(true);
  tip->SetWidth(80);
  EXPECT_EQ(tip->GetX(), 120);
  tip->SetHeight(40);
  EXPECT_EQ(tip->GetY(), 160);
}

class MarkView : public CView {
 public:
  explicit MarkView(int *syncs) : syncs_(syncs) {}
  void SyncMarked() override { ++*syncs_; }

 private:
  int *syncs_;
};

TEST(ElementTree, MarkLinkedEndMarksTheLastOfTheChain) {
  Session s;
  CElement *list = s.Add(nullptr, 0, 0, 100, 100);
  CElement *a = s.Add(list, 0, 0, 10, 10);
  CElement *b = s.Add(list, 0, 10, 10, 10);
  int syncs = 0;
  for (CElement *e : {a, b}) {
    auto *view = new MarkView(&syncs);
    e->SetOwnerView(view);
    view->Release();
  }
  list->SetMarkLinkedEnd(true);
  list->SetLinkedElement(a);
  a->SetLinkedElement(b);
  list->MarkLinkedEnd();
  EXPECT_TRUE(b->GetMarked());
  EXPECT_FALSE(a->GetMarked());
  EXPECT_EQ(syncs, 1);
  a->SetLinkedElement(nullptr);
  list->MarkLinkedEnd();
  EXPECT_FALSE(b->GetMarked());
  EXPECT_TRUE(a->GetMarked());
  EXPECT_EQ(syncs, 3);
}

}  // namespace
}  // namespace gui_test
