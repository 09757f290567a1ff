// The linear box layout, the scroll view and the vertical list container.
#include <gtest/gtest.h>

#include "gfx/bitmap.h"
#include "gfx/canvas.h"
#include "gui/toolkit/notify.h"
#include "gui/toolkit/paint_trace.h"
#include "gui/toolkit/widgets/linear_box_layout.h"
#include "gui/toolkit/widgets/scroll_view.h"
#include "gui/toolkit/widgets/vertical_list_container.h"
#include "tests/unit/widgets_lists/widgets_support.h"

namespace {

using widgets_test::Screen;

CElement *Child(CElement *parent, INT32 height) {
  auto *child = new CElement(parent);
  child->SetHeight(height);
  parent->NotifyChildAdded(child);
  return child;
}

TEST(LinearBoxLayout, PlacesVisibleChildrenAndSkipsHiddenAndExemptOnes) {
  Screen s;
  CElement *box = s.Add(nullptr, 0, 0, 100, 100);
  CLinearBoxLayout *layout = CLinearBoxLayout::Create(true, 5, 2);
  box->SetLayoutManager(layout);
  layout->Release();
  CElement *first = Child(box, 10);
  CElement *hidden = Child(box, 50);
  hidden->SetVisible(false);
  hidden->SetY(77);
  CElement *exempt = Child(box, 50);
  exempt->SetLayoutExempt(true);
  exempt->SetY(88);
  CElement *second = Child(box, 20);
  box->Relayout();
  EXPECT_EQ(first->GetY(), 5);
  EXPECT_EQ(second->GetY(), 17);
  EXPECT_EQ(hidden->GetY(), 77);
  EXPECT_EQ(exempt->GetY(), 88);
}

// A removed child leaves the order, so re-ordering later never links it back.
TEST(LinearBoxLayout, RemovedChildLeavesTheOrder) {
  Screen s;
  CElement *box = s.Add(nullptr, 0, 0, 100, 100);
  CLinearBoxLayout *layout = CLinearBoxLayout::Create(true);
  box->SetLayoutManager(layout);
  layout->Release();
  CElement *a = Child(box, 10);
  CElement *b = Child(box, 10);
  CElement *c = Child(box, 10);
  box->RemoveChild(b);
  EXPECT_EQ(layout->order.Count(), 2u);
  layout->ApplyOrder(box);
  EXPECT_EQ(box->GetFirstChild(), a);
  EXPECT_EQ(a->GetNextSibling(), c);
  EXPECT_EQ(box->GetLastChild(), c);
  EXPECT_EQ(c->GetY(), 10);
}

// An open drop-down raises its row so that the list lies over the rows below; the clock row's text
// changing meanwhile lays the box out again, which must leave the raised row in its place rather
// than move it to the end of the page. A child the order does not list keeps its place too.
TEST(LinearBoxLayout, ARaisedChildKeepsItsPlaceWhenTheBoxLaysOutAgain) {
  Screen s;
  CElement *box = s.Add(nullptr, 0, 0, 100, 100);
  CLinearBoxLayout *layout = CLinearBoxLayout::Create(true);
  box->SetLayoutManager(layout);
  layout->Release();
  CElement *a = Child(box, 10);
  auto *unlisted = new CElement(box);
  unlisted->SetHeight(5);
  CElement *b = Child(box, 10);
  CElement *c = Child(box, 10);
  box->Relayout();
  ASSERT_EQ(b->GetY(), 15);

  b->Raise();
  ASSERT_EQ(box->GetLastChild(), b);
  a->SetHeight(12);
  box->Relayout();
  EXPECT_EQ(unlisted->GetY(), 12);
  EXPECT_EQ(b->GetY(), 17);
  EXPECT_EQ(c->GetY(), 27);
}

TEST(ChildOrder, GrowsBy200KeepingEntries) {
  Screen s;
  CChildOrder order;
  std::vector<CElement *> elements;
  elements.reserve(201);
  for (int i = 0; i < 201; ++i) elements.push_back(new CElement());
  for (CElement *e : elements) EXPECT_TRUE(order.Append(e));
  EXPECT_EQ(order.Capacity(), 400u);
  for (int i = 0; i < 201; ++i) EXPECT_EQ(order.At(static_cast<UINT32>(i)), elements[static_cast<size_t>(i)]);
  for (CElement *e : elements) e->Release();
}

struct Scroll {
  explicit Scroll(Screen &s, INT32 viewport, INT32 content) {
    host = s.Add(nullptr, 0, 0, 100, viewport);
    view = new CScrollView(host, kTrackVertical);
    view->Release();
    view->Viewport()->SetWidth(100);
    view->Viewport()->SetHeight(viewport);
    scrolled = new CElement(view->Viewport());
    scrolled->SetWidth(100);
    scrolled->SetHeight(content);
    view->SetScrolledElement(scrolled);
  }
  CElement *host;
  CScrollView *view;
  CElement *scrolled;
};

TEST(ScrollView, ThumbFollowsTheScrollPosition) {
  struct Case {
    INT32 viewport, content, y, top, length;
  };
  const Case cases[] = {
      {100, 400, -150, 37, 25},
      {100, 400, -300, 75, 25},  // the thumb ends at the bottom
      {100, 101, 0, 0, 100},     // 1 x 100 / 101 truncates to 0
      {200, 480, -280, 116, 84},
  };
  for (const Case &c : cases) {
    Screen s;
    Scroll scroll(s, c.viewport, c.content);
    scroll.scrolled->SetY(c.y);
    ASSERT_TRUE(scroll.view->CanScrollVertically());
    const ScrollThumb thumb = scroll.view->Thumb();
    EXPECT_EQ(thumb.top, c.top) << c.content << " at " << c.y;
    EXPECT_EQ(thumb.length, c.length) << c.content << " at " << c.y;
  }
}

// Content one pixel taller than the viewport may move by exactly that pixel, never further.
TEST(ScrollView, DragStaysWithinBoundsEvenOnePixelApart) {
  Screen s;
  Scroll scroll(s, 100, 101);
  s.Press(50, 50);
  s.MoveHeld(50, 10);
  s.MoveHeld(50, -200);
  EXPECT_EQ(scroll.scrolled->GetY(), -1);
  s.MoveHeld(50, 300);
  EXPECT_EQ(scroll.scrolled->GetY(), 0);
  s.Release(50, 300);
}

TEST(ScrollView, ThumbDragMovesContentByContentOverViewport) {
  Screen s;
  Scroll scroll(s, 100, 400);
  // The thumb is 25 long at the top, 3 wide from x = 90.
  s.Press(91, 5);
  ASSERT_TRUE(scroll.view->IsThumbDragging());
  s.MoveHeld(91, 15);
  EXPECT_EQ(scroll.scrolled->GetY(), -40);
  s.MoveHeld(91, 500);
  EXPECT_EQ(scroll.scrolled->GetY(), -300);
  s.Release(91, 500);
  EXPECT_FALSE(scroll.view->IsThumbDragging());
  s.Press(50, 50);  // beside the thumb: a fling drag
  EXPECT_FALSE(scroll.view->IsThumbDragging());
  s.Release(50, 50);
}

// The bar's look: a dim track the viewport's height, a thumb over the columns a press takes for it, with
// rounded ends; the thumb lights while the pointer is over the lane and turns to the accent while it is held.
TEST(ScrollView, BarShowsItsTrackAndTheThumbsStates) {
  Screen s;
  Scroll scroll(s, 100, 400);
  gfx::Bitmap bitmap;
  ASSERT_TRUE(bitmap.Allocate(100, 100));
  gfx::Canvas canvas(&bitmap);
  auto paint = [&] {
    bitmap.Erase(gfx::kTransparent);
    scroll.view->Paint(canvas);
  };
  // The thumb is 25 long at the top, over x = 90 to 93; the track runs on below it.
  paint();
  EXPECT_EQ(bitmap.PixelAt(91, 12), CScrollView::kThumbColour);
  EXPECT_EQ(bitmap.PixelAt(91, 60), CScrollView::kTrackColour);
  EXPECT_NE(bitmap.PixelAt(90, 0), CScrollView::kThumbColour) << "the thumb's end is not rounded";
  EXPECT_EQ(bitmap.PixelAt(89, 12) >> 24, 0u) << "the bar spreads out of its lane";
  EXPECT_EQ(bitmap.PixelAt(94, 12) >> 24, 0u) << "the bar spreads out of its lane";

  const struct {
    INT32 x, y;
    bool hovered;
  } moves[] = {{92, 60, true}, {50, 60, false}, {95, 5, true}, {101, 5, false}};
  for (const auto &move : moves) {
    s.Hover(move.x, move.y);
    EXPECT_EQ(scroll.view->IsBarHovered(), move.hovered) << move.x << ", " << move.y;
  }
  s.Hover(92, 60);
  paint();
  EXPECT_EQ(bitmap.PixelAt(91, 12), CScrollView::kThumbHoveredColour);
  s.Press(91, 5);
  ASSERT_TRUE(scroll.view->IsThumbDragging());
  paint();
  EXPECT_EQ(bitmap.PixelAt(91, 12), CScrollView::kThumbHeldColour);
  s.Release(91, 5);
  EXPECT_NE(scroll.view->ThumbColour(), CScrollView::kThumbHeldColour);

  // Content that fits draws no bar at all.
  scroll.scrolled->SetHeight(100);
  paint();
  EXPECT_EQ(bitmap.PixelAt(91, 12) >> 24, 0u);
}

// Twelve focusable rows of 40 in a list 200 high.
struct List {
  explicit List(Screen &s, int rows = 12) {
    list = new CVerticalListContainer(s.root);
    list->Release();
    CElement *main = list->GetElement();
    main->SetWidth(300);
    main->SetHeight(200);
    for (int i = 0; i < rows; ++i) {
      auto *row = new CControl(list->GetInnerElement());
      row->Release();
      row->GetElement()->SetWidth(280);
      row->GetElement()->SetHeight(40);
      widgets_test::Bind(*row, &items[i]);
      this->rows.push_back(row->GetElement());
    }
  }
  CVerticalListContainer *list;
  std::vector<CElement *> rows;
  int items[32] = {};
};

CElement *Focused(Screen &s) {
  return s.router.FocusChain().FocusedElement();
}

void Settle(Screen &s) {
  for (int i = 0; i < 20; ++i) {
    gui_test::Session::clockMs += 50;
    s.Pass();
  }
}

TEST(VerticalList, PageDownScrollsByPagesAndFocusesTheFirstRowInside) {
  Screen s;
  List l(s);
  s.manager.SetFocus(l.rows[0]);
  s.Key(ACTION_PAGE_DOWN);
  EXPECT_EQ(l.list->ListElement()->GetY(), -200);
  EXPECT_EQ(Focused(s), l.rows[6]);
  s.Key(ACTION_PAGE_DOWN);
  EXPECT_EQ(l.list->ListElement()->GetY(), -280);  // less than a page left: only to the end
  const ScrollThumb thumb = l.list->ScrollView()->Thumb();
  EXPECT_EQ(thumb.length, 84);
  EXPECT_EQ(thumb.top, 116);
  s.Key(ACTION_PAGE_UP);
  EXPECT_EQ(l.list->ListElement()->GetY(), -80);
  s.Key(ACTION_PAGE_UP);
  s.Key(ACTION_PAGE_UP);  // at the top: nothing
  EXPECT_EQ(l.list->ListElement()->GetY(), 0);
}

TEST(VerticalList, ArrowsStepAndScrollAtTheEndsRunHomeAndEnd) {
  Screen s;
  List l(s);
  s.manager.SetFocus(l.rows[4]);
  s.Key(ACTION_DOWN);
  Settle(s);
  EXPECT_EQ(Focused(s), l.rows[5]);
  EXPECT_EQ(l.list->ListElement()->GetY(), -40);  // row 5's bottom at the viewport's bottom
  s.Key(ACTION_UP);
  EXPECT_EQ(Focused(s), l.rows[4]);
  s.manager.SetFocus(l.rows[11]);
  s.Key(ACTION_DOWN);  // past the last row: End
  Settle(s);
  EXPECT_EQ(Focused(s), l.rows[11]);
  EXPECT_EQ(l.list->ListElement()->GetY(), -280);
  s.manager.SetFocus(l.rows[0]);
  s.Key(ACTION_UP);  // before the first: Home
  Settle(s);
  EXPECT_EQ(Focused(s), l.rows[0]);
  EXPECT_EQ(l.list->ListElement()->GetY(), 0);
}

TEST(VerticalList, ShowItemMovesOnlyForItemsOfTheList) {
  Screen s;
  List l(s);
  CElement *outside = s.Add(nullptr, 0, 500, 10, 10);
  gFocusedControlElement = outside;
  l.list->Notify(NOTIFY_SHOW_ITEM, 0);
  EXPECT_EQ(l.list->ListElement()->GetY(), 0);
  gFocusedControlElement = l.rows[7];
  l.list->Notify(NOTIFY_SHOW_ITEM, 0);
  EXPECT_EQ(l.list->ListElement()->GetY(), -120);  // at once, its bottom at the viewport's bottom
}

// The bench tells a move that scrolls from one that does not by the key's trace: a Down to a row
// inside the view reports no slide, a Down past the viewport's foot reports its steps and the
// viewport, and the slide's frames transfer at least that viewport.
TEST(VerticalList, AKeysTraceSaysWhetherItsMoveScrolledTheRows) {
  Screen s;
  List l(s);
  s.manager.SetFocus(l.rows[3]);
  Settle(s);
  paint_trace::KeyReceived();
  s.Key(ACTION_DOWN);  // row 4 ends at the viewport's foot: in view
  Settle(s);
  ASSERT_EQ(Focused(s), l.rows[4]);
  EXPECT_EQ(paint_trace::KeyScrollSteps(), 0u);
  paint_trace::ReportKey();
  paint_trace::KeyReceived();
  s.Key(ACTION_DOWN);  // row 5 lies below it: the rows slide up by one
  Settle(s);
  ASSERT_EQ(Focused(s), l.rows[5]);
  ASSERT_EQ(l.list->ListElement()->GetY(), -40);
  EXPECT_GT(paint_trace::KeyScrollSteps(), 0u);
  EXPECT_EQ(paint_trace::KeyScrollViewportPixels(), 300u * 200u);
  EXPECT_GE(paint_trace::KeyPixels(), paint_trace::KeyScrollViewportPixels());
  paint_trace::ReportKey();
  // A slide that comes after the key's report is no key's.
  const UINT32 steps = paint_trace::KeyScrollSteps();
  s.manager.SetFocus(l.rows[0]);
  EXPECT_TRUE(l.list->OnKey(kActionShowLast));
  Settle(s);
  ASSERT_EQ(l.list->ListElement()->GetY(), -280);
  EXPECT_EQ(paint_trace::KeyScrollSteps(), steps);
}

// A wheel notch is a Down key, whatever key came before it.
TEST(VerticalList, WheelAfterShiftTabStillMovesTheFocusByOneRow) {
  Screen s;
  List l(s);
  s.manager.SetFocus(l.rows[2]);
  s.manager.lastKey.ScanCode = 0;
  s.manager.lastKey.UnicodeChar = u'\t';
  s.manager.lastKey.KeyShiftState = 0x80000002;
  s.pointer.script.push_back({10, 10, 0, 0, 0, 0, 1});
  s.Pass();
  EXPECT_EQ(Focused(s), l.rows[3]);
}

// Row widths leave the scroll bar's lane free.
TEST(VerticalList, ListLeavesTheThumbLane) {
  Screen s;
  List l(s);
  EXPECT_EQ(l.list->ListElement()->GetWidth(), 300 - CVerticalListContainer::kScrollBarLane);
  EXPECT_EQ(l.list->Viewport()->GetWidth(), 300);
  EXPECT_EQ(l.list->ListElement()->GetHeight(), 480);
}

}  // namespace

namespace {

// Action 25 brings the last row into view and refreshes its look; the focus stays.
TEST(VerticalList, ShowLastScrollsWithoutMovingTheFocus) {
  Screen s;
  List l(s);
  s.manager.SetFocus(l.rows[0]);
  EXPECT_TRUE(l.list->OnKey(kActionShowLast));
  Settle(s);
  EXPECT_EQ(Focused(s), l.rows[0]);
  EXPECT_EQ(l.list->ListElement()->GetY(), -280);
}

}  // namespace
