// The separator, the mini line chart and the icon-and-text item.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gfx/bitmap.h"
#include "gfx/canvas.h"
#include "gui/toolkit/widgets/icon_text_item.h"
#include "gui/toolkit/widgets/line_chart.h"
#include "gui/toolkit/widgets/separator.h"
#include "tests/unit/widgets_lists/widgets_support.h"
#include "uefi/console.h"

namespace {

using widgets_test::Attributes;
using widgets_test::gEvents;
using widgets_test::Screen;

// After Release the caller no longer owns the widget; the element tree under the root keeps it
// alive. The returned pointer is therefore borrowed and must not be used once its element has been
// removed.
template <typename Widget>
Widget *Make(Screen &s, INT32 w, INT32 h) {
  auto *widget = new Widget(s.root);
  widget->Release();
  widget->GetElement()->SetWidth(w);
  widget->GetElement()->SetHeight(h);
  return widget;
}

TEST(Separator, WhiteTwoPixelLineAtHalfTheContentHeight) {
  Screen s;
  auto *separator = Make<CSeparator>(s, 200, 20);
  Attributes none;
  none.Number(ATTR_X, 0);
  separator->ApplyAttributes(none.Head());
  CElement *line = separator->GetInnerElement();
  EXPECT_EQ(line->GetForeColour(), 0xFFFFFFFFu);
  EXPECT_EQ(line->GetHeight(), 2);
  EXPECT_EQ(line->GetY(), 10);
  EXPECT_EQ(line->GetWidth(), 200);
  // No attributes are applied after this resize, so the line has to follow the element's height by
  // itself. The halving rounds down: 51 / 2 gives 25.
  separator->GetElement()->SetHeight(51);
  EXPECT_EQ(line->GetHeight(), 2);
  EXPECT_EQ(line->GetY(), 25);
  Attributes red;
  red.Number(ATTR_TEXT_COLOR, 0xFFFF0000);
  separator->ApplyAttributes(red.Head());
  EXPECT_EQ(line->GetForeColour(), 0xFFFF0000u);
  separator->SetState(kControlHidden);
  EXPECT_FALSE(separator->GetElement()->GetVisible());
}

// A transparent 100 x 50 bitmap, the size of the charts painted here, so that a pixel with some
// alpha can only come from the chart. Each paint that is checked gets a new one, because pixels
// left from an earlier paint would hide a blank result. The bitmap is declared before the canvas
// that points to it and so is destroyed after it.
struct ChartCanvas {
  ChartCanvas() {
    EXPECT_TRUE(bitmap.Allocate(100, 50));
    bitmap.Erase(gfx::kTransparent);
    canvas.SetBitmap(&bitmap);
  }
  // Looks at alpha only: an opaque black pixel counts as drawn. The search ends at the first such
  // pixel.
  bool Blank() {
    for (int y = 0; y < 50; ++y) {
      for (int x = 0; x < 100; ++x) {
        if (gfx::AlphaOf(bitmap.Row(y)[x]) != 0) return false;
      }
    }
    return true;
  }
  gfx::Bitmap bitmap;
  gfx::Canvas canvas;
};

TEST(LineChart, FanModeDrawsTheSelectedCurveOrNothing) {
  Screen s;
  auto *chart = Make<CLineChart>(s, 100, 50);
  LINE_CHART_SETUP setup = {};
  setup.FanTableMode = 1;
  INT32 table[kFanTableWords] = {};
  // The words from 44 on become 0, 10, 20 and so on, those from 49 on 5, 9, 13 and so on.
  for (UINTN i = 0; i < kCurvePoints; ++i) {
    table[44 + i] = static_cast<INT32>(10 * i);  // curve 3
    table[49 + i] = static_cast<INT32>(5 + 4 * i);
  }
  table[CLineChart::kCurveWord] = 5;
  Attributes attributes;
  attributes.Address(ATTR_CHART_SETUP, &setup).Address(ATTR_FAN_TABLE, table);
  chart->ApplyAttributes(attributes.Head());
  ChartCanvas a;
  chart->Paint(a.canvas);
  EXPECT_TRUE(a.Blank());  // curve 5 does not exist: only the (empty) box
  // Only the curve number changes, in the table the chart gives out, and the attributes are not
  // applied again. The next Paint has to read the number afresh for the curve to appear.
  chart->FanTable()[CLineChart::kCurveWord] = 3;
  ChartCanvas b;
  chart->Paint(b.canvas);
  EXPECT_FALSE(b.Blank());
  // The loop above stored 5 and 9 in these two words. That they are equal here shows that the
  // chart changes its table, so the values first filled in cannot be expected back after painting.
  EXPECT_EQ(chart->FanTable()[49], chart->FanTable()[50]);  // its first y is its second
}

// A history without a full scale, values or points draws only its box.
TEST(LineChart, HistoryWithoutFullScaleOrValuesDrawsOnlyTheBox) {
  Screen s;
  auto *chart = Make<CLineChart>(s, 100, 50);
  LINE_CHART_SETUP setup = {};
  Attributes attributes;
  attributes.Address(ATTR_CHART_SETUP, &setup);
  chart->ApplyAttributes(attributes.Head());
  ChartCanvas noPoints;
  chart->Paint(noPoints.canvas);
  EXPECT_TRUE(noPoints.Blank());
  Attributes sized;
  sized.Number(ATTR_WIDTH, 100).Address(ATTR_CHART_SETUP, &setup);
  chart->ApplyAttributes(sized.Head());
  // A width of 100 gives 101 values, one more than the width. The assertion ends the test here if
  // the history was not sized, as the checks below would then prove nothing.
  ASSERT_EQ(chart->Values().size(), 101u);
  // With the values filled in and FullScale still 0, the blank result that follows is due to the
  // missing scale alone.
  for (UINT16 &v : chart->Values()) v = 40;
  ChartCanvas noScale;
  chart->Paint(noScale.canvas);
  EXPECT_TRUE(noScale.Blank());
  setup.FullScale = 80;
  chart->ApplyAttributes(sized.Head());
  // Filled again because the attributes were applied once more; the test does not rely on the old
  // values surviving that.
  for (UINT16 &v : chart->Values()) v = 40;
  ChartCanvas drawn;
  chart->Paint(drawn.canvas);
  // 40 of a full scale of 80 is half of the 50 pixel height, which is the edge between rows 24 and
  // 25. The alphas of both rows are added, so the line may fall on either one.
  EXPECT_NE(gfx::AlphaOf(drawn.bitmap.Row(24)[50]) + gfx::AlphaOf(drawn.bitmap.Row(25)[50]), 0u);  // at half height
  EXPECT_FALSE(drawn.Blank());
}

TEST(LineChart, TicksReachTheItemAndStopWithTheChart) {
  Screen s;
  int item = 0;
  auto *chart = Make<CLineChart>(s, 100, 50);
  widgets_test::Bind(*chart, &item, false);
  ASSERT_TRUE(chart->StartTimer());
  // The id is the slot's index with kCallbackTimerIdBit set, so clearing the bit gives the index.
  // It is read now because the chart must not be touched after RemoveChild, while the slot can
  // still be looked up in the service.
  const UINT32 index = chart->TimerId() & ~kCallbackTimerIdBit;
  // Twenty passes of 50 ms move the clock on by 1000 ms, yet exactly one event is expected: a pass
  // by itself does not send a tick to the item.
  for (int i = 0; i < 20; ++i) {
    gui_test::Session::clockMs += 50;
    s.Pass();
  }
  ASSERT_EQ(gEvents.size(), 1u);
  EXPECT_EQ(gEvents[0].code, 23u);
  EXPECT_TRUE(gEvents[0].hasWord);
  s.root->RemoveChild(chart->GetElement());
  EXPECT_FALSE(CTimerService::Instance().callbackTimers[index].active);
}

// "All callback timers taken" has bit 31 set like a real id: destroying such a chart stops nothing.
TEST(LineChart, ChartWithoutATimerStopsNoOtherTimer) {
  Screen s;
  // Does nothing when called; it only occupies a timer slot that the chart's removal must leave
  // active.
  struct Other : CTimerCallback {
    void OnTimerCallback() override {}
  } other;
  CTimerService &timers = CTimerService::Instance();
  const UINT32 id = timers.AddCallbackTimer(&other, 1);
  ASSERT_NE(id, kNoTimer);
  auto *chart = Make<CLineChart>(s, 10, 10);
  chart->SetTimerId(kNoTimer);
  s.root->RemoveChild(chart->GetElement());
  EXPECT_TRUE(timers.callbackTimers[id & ~kCallbackTimerIdBit].active);
  // The timer service is a singleton and outlives this test, while the callback object is a local.
  // The slot has to be freed here, or a later pass could call an object that no longer exists.
  timers.callbackTimers[id & ~kCallbackTimerIdBit].active = false;
}

// A row with an action icon and its own fill colours, bound to its own data member. The item holds
// the address of that member, so a Row must not be copied or moved while its item can still send
// events.
struct Row {
  explicit Row(Screen &s) {
    item = Make<CIconTextItem>(s, 200, 30);
    Attributes attributes;
    // The icon ids are passed as two-byte attributes, the colours with the default length of four.
    attributes.Number(ATTR_ROW_ACTION_ICON, 2603, 2)
        .Number(ATTR_ROW_ACTION_ICON_HOVERED, 2602, 2)
        .Number(ATTR_FILL_COLOR, 0xFF131A22)
        .Number(ATTR_FILL_COLOR_FOCUSED, 0xFF1CECFE);
    item->ApplyAttributes(attributes.Head());
    widgets_test::Bind(*item, &data);
  }
  CIconTextItem *item;
  int data = 0;
};

TEST(IconTextItem, ActionIconShowsWhileHoveredAndSwitchesInItsArea) {
  Screen s;
  Row r(s);
  ASSERT_TRUE(r.item->HasActionIcon());
  // Inside the row but left of the icon's area: hovering the row is enough to show the icon.
  s.Hover(50, 15);
  EXPECT_TRUE(r.item->IsHovered());
  EXPECT_TRUE(r.item->ActionIcon()->GetShowImage());
  EXPECT_FALSE(r.item->PointerOverActionIcon());
  s.Hover(190, 15);  // 185 < x <= 195, 10 < y <= 25
  EXPECT_TRUE(r.item->PointerOverActionIcon());
  EXPECT_TRUE(r.item->ActionIcon()->GetShowImage());
  // Far outside the 200 x 30 row, so this counts as the pointer leaving it.
  s.Hover(500, 500);
  EXPECT_FALSE(r.item->IsHovered());
  EXPECT_FALSE(r.item->ActionIcon()->GetShowImage());
}

TEST(IconTextItem, MarkedRowShowsDimmedFocusLook) {
  Screen s;
  Row r(s);
  r.item->GetElement()->SetMarked(true);
  // Marking the element is followed by SyncMarked both times, which brings the item's look in line
  // with the mark.
  r.item->SyncMarked();
  EXPECT_EQ(r.item->Look(), ItemLook::kMarked);
  EXPECT_EQ(r.item->Background()->GetAlpha(), 100);
  // This is the focused fill 0xFF1CECFE with its alpha lowered from 0xFF to 0x14; the colour
  // channels stay the same.
  EXPECT_EQ(r.item->GetElement()->GetFillColour(), 0x141CECFEu);
  r.item->GetElement()->SetMarked(false);
  r.item->SyncMarked();
  EXPECT_EQ(r.item->Background()->GetAlpha(), 255);
  EXPECT_EQ(r.item->GetElement()->GetFillColour(), 0xFF131A22u);
}

TEST(IconTextItem, KeysAndClicksSendOpenOrAction) {
  Screen s;
  Row r(s);
  s.manager.SetFocus(r.item->GetElement());
  // One key press and what it must cause. The word is compared only when an event is expected, so
  // its 0 in the ACTION_SELECT case means nothing.
  struct Case {
    UINT32 action;
    UINT16 scan;
    int events;
    UINT32 word;
  };
  const Case cases[] = {{ACTION_SELECT, 0, 0, 0}, {ACTION_NONE, SCAN_F4, 1, 3}, {ACTION_NONE, SCAN_DELETE, 1, 0}};
  for (const Case &c : cases) {
    gEvents.clear();
    s.Key(c.action, c.scan);
    ASSERT_EQ(static_cast<int>(gEvents.size()), c.events) << c.scan;
    if (c.events == 1) {
      EXPECT_EQ(gEvents[0].word, c.word);
    }
  }
  gEvents.clear();
  // The row is 200 wide, so its last 23 pixels begin at 177 and 190 lies among them.
  r.item->OnClick(190, 10, 0, nullptr);  // the action area: the last 23 pixels
  r.item->OnClick(100, 10, 0, nullptr);  // elsewhere: nothing
  r.item->OnThirdButton(100, 10, 0, nullptr);
  r.item->OnThirdButton(190, 10, 0, nullptr);  // in the action area: only the look
  ASSERT_EQ(gEvents.size(), 2u);
  EXPECT_EQ(gEvents[0].word, 0u);
  // Of the four calls only the first and the third report: the click on the icon sends 0, as
  // Delete does, and the third button elsewhere sends 3, as F4 does.
  EXPECT_EQ(gEvents[1].word, 3u);
  // The events are not cleared, so a count that stays at 2 shows that the disabled item ignored
  // the click.
  r.item->SetState(kControlDisabled);
  r.item->OnClick(190, 10, 0, nullptr);
  EXPECT_EQ(gEvents.size(), 2u);
}

}  // namespace

namespace {

// With an icon before the text the row is as wide as label, icon and their gaps.
// A self-sizing "Fan" row 200 x 30 with a 16-pixel icon in the given layout.
CIconTextItem *FanRow(Screen &s, UINT8 layout) {
  auto *item = Make<CIconTextItem>(s, 200, 30);
  Attributes attributes;
  attributes.Number(ATTR_ICON_LAYOUT, layout, 1)
      .Number(ATTR_BACKGROUND_AUTO_SIZE, 1, 1)
      .Number(ATTR_ICON_SIZE, 16)
      .Number(ATTR_ICON_ID_FIRST, 2602, 2);
  item->ApplyAttributes(attributes.Head());
  item->SetDisplayStyle(105);
  const char16_t text[] = u"Fan";
  // The value goes to the item through SetValue and is not freed here, hence a pool copy instead
  // of the local array. Its size includes the terminator: four characters, 8 bytes.
  auto *value = static_cast<CHAR16 *>(VornPoolAllocate(sizeof(text)));
  // The fatal ASSERT macros of GoogleTest need a function that returns void, so the null case is
  // reported here and left by hand on the next line.
  EXPECT_NE(value, nullptr);
  if (value == nullptr) return item;
  std::memcpy(value, text, sizeof(text));
  item->SetValue(value, sizeof(text));
  return item;
}

TEST(IconTextItem, IconBeforeTextLaysOutTheRow) {
  Screen s;
  CIconTextItem *item = FanRow(s, kIconBeforeText);
  const INT32 label = item->Label()->GetElement()->GetWidth();
  // The element was made 200 wide; the automatic size replaces that. The 9 extra pixels are 2
  // before the icon, 3 between icon and text (2 + 16 + 3 = 21) and 4 after the text.
  EXPECT_EQ(item->GetElement()->GetWidth(), label + 16 + 9);
  EXPECT_EQ(item->Icon()->GetX(), 2);
  EXPECT_EQ(item->Background()->GetX(), 16 + 5);
  EXPECT_EQ(item->Icon()->GetY(), 30 / 2 - 16 / 2);
  EXPECT_EQ(std::u16string(item->Text()), u"Fan");
}

// With the icon after the text the text box leads and the icon follows it past the gap.
TEST(IconTextItem, IconAfterTextFollowsTheText) {
  Screen s;
  CIconTextItem *item = FanRow(s, kIconAfterText);
  // The label's width depends on the font, so it is read back and not written as a number.
  const INT32 label = item->Label()->GetElement()->GetWidth();
  EXPECT_EQ(item->GetElement()->GetWidth(), label + 16 + 9);
  EXPECT_EQ(item->Background()->GetX(), 2);
  EXPECT_EQ(item->Background()->GetWidth(), label);
  // The text box starts at 2 and is as wide as the label; 3 more pixels of gap give label + 5. The
  // icon then ends at label + 21, which leaves 4 pixels at the right.
  EXPECT_EQ(item->Icon()->GetX(), label + 5);
  EXPECT_EQ(item->Icon()->GetY(), 30 / 2 - 16 / 2);
}

}  // namespace
