// The mini line chart: fan curves and value history.
#include "gui/toolkit/widgets/line_chart.h"

#include <cstring>

#include "gfx/paint.h"
#include "gfx/path.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/widgets/widget_support.h"

CLineChart::CLineChart(CElement *parent) : CControl(parent) {}

// Only a timer the chart holds is stopped: kNoTimer (all callback timers were taken) has bit 31 set
// too, and its index lies past the table.
CLineChart::~CLineChart() {
  CTimerService &timers = CTimerService::Instance();
  if ((timerId_ & kCallbackTimerIdBit) != 0) {
    const UINT32 index = timerId_ & ~kCallbackTimerIdBit;
    if (index < CTimerService::kCallbackTimers && timers.callbackTimers[index].object == &tick_) {
      timers.callbackTimers[index].active = false;
    }
  } else if (timerId_ != 0 && timerId_ < CTimerService::kElementTimers) {
    if (timers.elementTimers[timerId_].element == GetElement()) timers.elementTimers[timerId_].active = false;
  }
}

bool CLineChart::StartTimer(INT32 periodTicks) {
  timerId_ = CTimerService::Instance().AddCallbackTimer(&tick_, periodTicks);
  return timerId_ != kNoTimer;
}

void CLineChart::Tick::OnTimerCallback() {
  Ref<CElement> hold = Ref<CElement>::Share(owner_->GetElement());
  UINT32 word = 0;
  SendItemEvent(*owner_, kItemEventTick, &word);
}

void CLineChart::SetPointCount(UINT32 count) {
  values_.reset();
  pointCount_ = 0;
  if (count == 0) return;
  values_ = AllocateZeroed<UINT16>((count + 1) * sizeof(UINT16));
  if (values_) pointCount_ = count;
}

void CLineChart::ApplyAttributes(const ATTRIBUTE_NODE *list) {
  CControl::ApplyAttributes(list);
  for (const ATTRIBUTE_NODE *node = list; node != nullptr; node = node->Next) {
    switch (node->Id) {
      case ATTR_WIDTH: {
        const INT32 width = static_cast<INT32>(AttributeNumber(*node));
        SetPointCount(width > 0 ? static_cast<UINT32>(width) : 0);
        break;
      }
      case ATTR_FAN_TABLE:
        if (const void *table = AttributeAddress(*node)) std::memcpy(fanTable_, table, sizeof(fanTable_));
        break;
      case ATTR_CHART_SETUP:
        if (const void *setup = AttributeAddress(*node)) std::memcpy(&setup_, setup, sizeof(setup_));
        break;
      case ATTR_PLOT_OFFSET_X:
        offsetX = static_cast<INT32>(AttributeNumber(*node));
        break;
      case ATTR_PLOT_OFFSET_Y:
        offsetY = static_cast<INT32>(AttributeNumber(*node));
        break;
      case ATTR_LINE_COLOUR:
        lineColour = AttributeNumber(*node);
        break;
      default:
        break;
    }
  }
  GetElement()->SetShowImage(true);
}

void CLineChart::Paint(gfx::Canvas &canvas) {
  CControl::Paint(canvas);
  if (setup_.FanTableMode != 0) {
    PaintFanCurve(canvas);
  } else {
    PaintHistory(canvas);
  }
}

namespace {

gfx::Paint LinePaint(UINT32 colour) {
  gfx::Paint paint;
  paint.SetAntiAlias(false);
  paint.SetStyle(gfx::Paint::Style::kStroke);
  paint.SetStrokeWidth(0);  // one pixel wide
  paint.SetColor(colour);
  return paint;
}

void DrawConnected(gfx::Canvas &canvas, const gfx::Point *points, size_t count, const gfx::Paint &paint) {
  for (size_t i = 1; i < count; ++i) canvas.DrawLine(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, paint);
}

}  // namespace

// The curve has its own eight points, whatever the chart's history size.
void CLineChart::PaintFanCurve(gfx::Canvas &canvas) {
  const INT32 curve = fanTable_[kCurveWord];
  if (curve < 0 || curve >= static_cast<INT32>(kCurves)) return;
  if (curve == 3) fanTable_[kCurve3FirstY] = fanTable_[kCurve3FirstYSource];
  const INT32 *xs = fanTable_ + kCurveStart[curve];
  const INT32 *ys = xs + kCurvePoints;
  CElement *main = GetElement();
  const float w = static_cast<float>(main->GetWidth());
  const float h = static_cast<float>(main->GetHeight());
  const float ox = static_cast<float>(offsetX);
  const float oy = static_cast<float>(offsetY);
  gfx::Point points[kCurvePoints + 3];
  size_t n = 0;
  points[n++] = {ox, h - oy};
  points[n++] = {ox, static_cast<float>(ys[0]) + oy};
  for (UINTN i = 0; i < kCurvePoints; ++i)
    points[n++] = {static_cast<float>(xs[i]) + ox, static_cast<float>(ys[i]) + oy};
  points[n++] = {w - ox, static_cast<float>(ys[kCurvePoints - 1]) + oy};
  DrawConnected(canvas, points, n, LinePaint(lineColour));
}

// Without a full scale, values or points there is no history to draw: the box stays alone.
void CLineChart::PaintHistory(gfx::Canvas &canvas) {
  const INT64 fullScale = setup_.FullScale;
  if (fullScale == 0 || !values_ || pointCount_ == 0) return;
  CElement *main = GetElement();
  const INT64 h = main->GetHeight();
  PoolPtr<gfx::Point> points = AllocateZeroed<gfx::Point>(pointCount_ * sizeof(gfx::Point));
  if (!points) return;
  gfx::Path area;
  for (UINT32 i = 0; i < pointCount_; ++i) {
    INT64 v = values_.get()[i];
    if (v > fullScale) v = fullScale;
    const INT64 y = h - h * v / fullScale;  // whole pixels
    const gfx::Point p = {static_cast<float>(i), static_cast<float>(y)};
    points.get()[i] = p;
    if (i == 0) {
      area.MoveTo(p.x, p.y);
    } else {
      area.LineTo(p.x, p.y);
    }
  }
  area.LineTo(static_cast<float>(pointCount_ - 1), static_cast<float>(h));
  area.LineTo(0, static_cast<float>(h));
  area.Close();
  if (const gfx::Bitmap *fill = GetBitmapByIdOrGuid(GetPlaceholderBitmap(), imageSlots[0].set, kHistoryFillImage)) {
    canvas.Save();
    canvas.ClipPath(area);
    canvas.DrawBitmapRect(*fill, nullptr, {0, 0, static_cast<float>(main->GetWidth()), static_cast<float>(h)});
    canvas.Restore();
  }
  DrawConnected(canvas, points.get(), pointCount_, LinePaint(kHistoryLineColour));
}
