// The fan curve chart: plot scale, dragging with constraints, tooltip, modes and the undo snapshot.
#include <gtest/gtest.h>

#include <string>

#include "gui/toolkit/compositor.h"
#include "gui/toolkit/text_label.h"
#include "gui/toolkit/widgets/fan_curve_chart.h"
#include "tests/unit/widgets_lists/widgets_support.h"

namespace {

using widgets_test::Attributes;
using widgets_test::gEvents;
using widgets_test::Screen;

constexpr INT32 kPoint = 21;
constexpr INT32 kHalfDuty = 123;

TEST(FanCurveChart, PlotScale) {
  struct Case {
    INT32 pixel, reading;
    bool duty;
  };
  const Case cases[] = {{0, 0, false}, {495, 100, false}, {250, 51, false}, {0, 100, true}, {246, 0, true}};
  for (const Case &c : cases) {
    EXPECT_EQ(c.duty ? FanDutyAt(c.pixel) : FanTemperatureAt(c.pixel), c.reading) << c.pixel;
  }
  EXPECT_EQ(FanXOfTemperature(65), 322);
}

// The DFan page's chart with its five points, and the desktop's tooltip and cursor.
struct Chart {
  explicit Chart(Screen &s, const INT32 (&degrees)[5], int extraPoints = 0) {
    chart = new CFanCurveChart(s.root);
    chart->Release();
    Attributes attributes;
    attributes.Number(ATTR_WIDTH, 515)
        .Number(ATTR_HEIGHT, 266)
        .Number(ATTR_PLOT_OFFSET_X, 10)
        .Number(ATTR_PLOT_OFFSET_Y, 10);
    chart->ApplyAttributes(attributes.Head());
    widgets_test::Bind(*chart, &item, false);
    for (int i = 0; i < 5 + extraPoints; ++i) {
      auto *point = new CControl(chart->GetInnerElement());
      point->Release();
      CElement *e = point->GetElement();
      e->SetWidth(kPoint);
      e->SetHeight(kPoint);
      if (i < 5) {
        e->SetX(FanXOfTemperature(degrees[i]));
        e->SetY(i == 0 ? kFanPlotHeight : i == 4 ? 0 : kHalfDuty);
      }
      point->SetState(kControlNormal);
    }
    CDesktop &desktop = CDesktop::Instance();
    desktop.screenWidth = 1024;
    desktop.screenHeight = 768;
    tooltip = new CToolTip(s.root, 768);
    tooltip->Release();
    desktop.tooltip = tooltip;
    s.compositor.SetTooltipElement(tooltip->GetElement());
    s.compositor.SetCursorElement(s.Add(nullptr, 0, 0, 32, 32));
    chart->SetMode(kFanModeManual);
    chart->SaveSnapshot();
    s.Pass();
  }
  ~Chart() {
    CDesktop::Instance().tooltip = nullptr;
    CCompositor::Instance().SetTooltipElement(nullptr);
    CCompositor::Instance().SetCursorElement(nullptr);
  }
  CElement *Point(UINT32 i) { return chart->PointLayout()->PointAt(i); }
  // Presses a point 5 pixels inside its corner and drags that corner to (x, y).
  void Drag(Screen &s, UINT32 i, INT32 x, INT32 y) {
    CElement *p = Point(i);
    const INT32 fromX = p->GetAbsoluteX() + 5;
    const INT32 fromY = p->GetAbsoluteY() + 5;
    s.Press(fromX, fromY);
    s.MoveHeld((fromX + x + 5) / 2, (fromY + y + 5) / 2);
    s.MoveHeld(x + 5, y + 5);
  }
  CFanCurveChart *chart;
  CToolTip *tooltip;
  int item = 0;
};

TEST(FanCurveChart, DraggedPointKeepsFiveDegreesAndLiftsItsRightNeighbour) {
  Screen s;
  Chart c(s, {0, 30, 45, 70, 100});
  c.Drag(s, 2, 340, 49);
  EXPECT_EQ(c.Point(2)->GetX(), 322);  // 65 degrees: five short of point 3
  EXPECT_EQ(c.Point(2)->GetY(), 49);
  EXPECT_EQ(c.Point(3)->GetY(), 49);  // duty never falls to the right
  EXPECT_EQ(c.Point(1)->GetY(), kHalfDuty);
  ASSERT_TRUE(c.tooltip->GetElement()->GetVisible());
  EXPECT_EQ(std::u16string(c.tooltip->Label()->Text()), u"Temperature: 65\u00B0C\nFan Power Duty: 80%");
  s.Release(345, 54);
  EXPECT_FALSE(c.tooltip->GetElement()->GetVisible());
  EXPECT_TRUE(c.chart->modified);
  ASSERT_FALSE(gEvents.empty());
  EXPECT_EQ(gEvents.back().code, 9u);
  c.chart->RestoreSnapshot();
  EXPECT_EQ(c.Point(2)->GetX(), 223);
  EXPECT_EQ(c.Point(2)->GetY(), kHalfDuty);
  EXPECT_FALSE(c.chart->modified);
}

TEST(FanCurveChart, DraggingBelowTheLeftNeighbourPushesItDown) {
  Screen s;
  Chart c(s, {0, 30, 45, 70, 100});
  c.Drag(s, 2, 223, 200);
  EXPECT_EQ(c.Point(1)->GetY(), 200);
  EXPECT_EQ(c.Point(3)->GetY(), kHalfDuty);
  s.Release(228, 205);
}

// Neighbours closer than ten degrees leave no place for the point between them: it is corrected
// once per move of the user's, and the update queue comes to rest.
TEST(FanCurveChart, CrowdedNeighboursStillComeToRest) {
  Screen s;
  Chart c(s, {0, 30, 33, 38, 100});
  c.Drag(s, 2, 170, kHalfDuty);
  s.Release(175, kHalfDuty + 5);
  EXPECT_FALSE(CUpdateQueue::Instance().IsPending());
}

TEST(FanCurveChart, TooltipNeedsRoomToTheScreenEdges) {
  Screen s;
  Chart c(s, {0, 30, 45, 70, 100});
  CDesktop::Instance().screenWidth = 300;  // the pointer within 115 pixels of the right edge
  c.Drag(s, 2, 200, kHalfDuty);
  EXPECT_FALSE(c.tooltip->GetElement()->GetVisible());
  s.Release(205, kHalfDuty + 5);
}

TEST(FanCurveChart, ModesShowThePointsOnlyInManual) {
  Screen s;
  Chart c(s, {0, 30, 45, 70, 100});
  int shown = 0;
  for (UINT32 i = 0; i < 5; ++i) shown += c.Point(i)->GetVisible() ? 1 : 0;
  EXPECT_EQ(shown, 3);
  c.chart->SetMode(kFanModeSilent);
  for (UINT32 i = 0; i < 5; ++i) EXPECT_FALSE(c.Point(i)->GetVisible());
  EXPECT_FALSE(c.chart->PointLayout()->draggable);
  const INT32 before = c.Point(2)->GetX();
  c.chart->RestoreSnapshot();  // a preset mode has no undo
  EXPECT_EQ(c.Point(2)->GetX(), before);
  INT32 points[10];
  c.chart->GetPoints(points);
  EXPECT_EQ(points[2], 223);
  EXPECT_EQ(points[7], kHalfDuty);
}

// A page that adds more than five points: the chart takes five, the rest are ignored.
TEST(FanCurveChart, TakesAtMostFivePoints) {
  Screen s;
  Chart c(s, {0, 30, 45, 70, 100}, 4);
  EXPECT_EQ(c.chart->PointLayout()->Count(), 5u);
  c.chart->SaveSnapshot();
  INT32 points[10];
  c.chart->GetPoints(points);
  EXPECT_EQ(points[4], FanXOfTemperature(100));
}

}  // namespace
