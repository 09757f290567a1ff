// The fan curve chart: plot scale, point constraints, tooltip, snapshot and curves.
#include "gui/toolkit/widgets/fan_curve_chart.h"

#include <cmath>
#include <cstring>

#include "frontend.h"
#include "gfx/paint.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/panel.h"
#include "gui/toolkit/text_label.h"
#include "gui/toolkit/value_text.h"
#include "gui/toolkit/widgets/widget_support.h"

namespace {

// Preset curves' first words by mode (x0..x4 then y0..y4); mode 3 is the manual curve.
constexpr INT32 kNoCurve = -1;
constexpr INT32 kPresetWord[] = {4, 24, 14, kNoCurve, 34};
constexpr INT32 kModes = 5;

// Hears one axis of one point's moves and runs the chart's constraint for it in the next pass.
class PointNode final : public CUpdateQueueNode {
 public:
  PointNode(CFanPointLayout *layout, bool xAxis) : layout_(layout), xAxis_(xAxis) { layout_->Retain(); }
  void OnElementEvent() override {
    CFanCurveChart *chart = layout_->Chart();
    if (chart != nullptr && !chart->IsPlacing()) Mark();
  }
  void Update() override {
    CFanCurveChart *chart = layout_->Chart();
    if (chart == nullptr) return;
    Ref<CElement> hold = Ref<CElement>::Share(chart->GetElement());
    if (xAxis_) {
      chart->ConstrainPointX();
    } else {
      chart->ConstrainPointY();
    }
  }

 private:
  ~PointNode() override { layout_->Release(); }
  CFanPointLayout *layout_;
  bool xAxis_;
};

// Writes the text at the cursor, keeping room for the terminator.
struct TextWriter {
  CHAR16 *out;
  UINTN capacity;
  UINTN length = 0;
  void Put(const char16_t *text) {
    for (; *text != 0 && length + 1 < capacity; ++text) out[length++] = *text;
    out[length] = 0;
  }
  void Number(INT32 value) {
    CHAR16 digits[kNumberTextChars];
    Int64ToDecimalText(value, digits);
    Put(digits);
  }
};

}  // namespace

INT32 FanTemperatureAt(INT32 x) {
  return static_cast<INT32>(std::floor(x * 100.0 / kFanPlotWidth + 0.5));
}

INT32 FanXOfTemperature(INT32 temperature) {
  return static_cast<INT32>(std::floor(temperature * static_cast<double>(kFanPlotWidth) / 100.0 + 0.5));
}

INT32 FanDutyAt(INT32 y) {
  return static_cast<INT32>(std::floor((kFanPlotHeight - y) * 100.0 / kFanPlotHeight + 0.5));
}

// --- Point layout ----------------------------------------------------------------------------

void CFanPointLayout::Release() {
  if (--refs_ == 0) delete this;
}

INT32 CFanPointLayout::IndexOf(const CElement *point) const {
  for (UINT32 i = 0; i < count_; ++i) {
    if (points_[i] == point) return static_cast<INT32>(i);
  }
  return -1;
}

// Runs inside the point's own panel constructor: only the panel's fields are set here, which the
// control's later defaults leave alone.
void CFanPointLayout::ChildAdded(CElement *element, CElement *child) {
  if (child == nullptr) return;
  pointsElement = element;
  child->SetAcceptsPointer(true);
  child->SetLayoutExempt(true);
  child->SetId(0);
  if (auto *panel = static_cast<CPanelView *>(child->GetOwnerView())) {
    panel->dragEnabled = true;
    panel->dragTracker.mode = kTrackBoth;
  }
  if (count_ < kMaxPoints && IndexOf(child) < 0) {
    points_[count_++] = child;
    auto *xNode = new PointNode(this, true);
    auto *yNode = new PointNode(this, false);
    child->AddListener(xNode, kElementXChanged);
    child->AddListener(yNode, kElementYChanged);
    xNode->Release();  // the point element holds them
    yNode->Release();
  }
  child->SetVisible(false);
}

void CFanPointLayout::ChildRemoved(CElement *, CElement *child) {
  if (child == nullptr) return;
  child->SetAcceptsPointer(false);
  child->SetLayoutExempt(false);
  if (auto *panel = static_cast<CPanelView *>(child->GetOwnerView())) {
    panel->dragEnabled = false;
    child->SetAcceptsPointer(panel->resizeEnabled || panel->flingEnabled);
  }
  const INT32 index = IndexOf(child);
  if (index < 0) return;
  for (UINT32 i = static_cast<UINT32>(index); i + 1 < count_; ++i) points_[i] = points_[i + 1];
  points_[--count_] = nullptr;
}

// --- Chart -------------------------------------------------------------------------------------

CFanCurveChart::CFanCurveChart(CElement *parent) : CControl(parent) {
  points_ = new CElement(content_);
  layout_ = CFanPointLayout::Create(this);
  layout_->pointsElement = points_;
  points_->SetLayoutManager(layout_);  // the element takes its own reference; the chart keeps one
}

CFanCurveChart::~CFanCurveChart() {
  HideTooltip();
  layout_->Detach();
  layout_->Release();
}

void CFanCurveChart::ApplyAttributes(const ATTRIBUTE_NODE *list) {
  CControl::ApplyAttributes(list);
  for (const ATTRIBUTE_NODE *node = list; node != nullptr; node = node->Next) {
    const auto value = static_cast<INT32>(AttributeNumber(*node));
    switch (node->Id) {
      case ATTR_FAN_TABLE:
        if (const void *table = AttributeAddress(*node)) {
          std::memcpy(table_, table, sizeof(table_));
          const bool flag = reinterpret_cast<const UINT8 *>(table_)[kBottomStartByte] != 0;
          fanOffChanged = flag != bottomStart;
          bottomStart = flag;
          fanMode = table_[kFanModeWord];
          fanId = table_[kFanIdWord];
        }
        break;
      case ATTR_FAN_STORED_362:
        stored362 = value;
        break;
      case ATTR_FAN_STORED_363:
        stored363 = value;
        break;
      case ATTR_PLOT_OFFSET_X:
        offsetX = value;
        break;
      case ATTR_PLOT_OFFSET_Y:
        offsetY = value;
        break;
      default:
        break;
    }
  }
  PassLayoutParameters(*this, *layout_, gScaleX, gScaleY);
  points_->Relayout();
}

void CFanCurveChart::OnWidthChanged() {
  CControl::OnWidthChanged();
  points_->SetWidth(content_->GetWidth());
}

void CFanCurveChart::OnHeightChanged() {
  CControl::OnHeightChanged();
  points_->SetHeight(content_->GetHeight());
}

void CFanCurveChart::Notify(UINT32 code, UINTN argument) {
  GetElement()->NotifyOwningControl(code, argument);
}

// --- Page operations ---------------------------------------------------------------------------

void CFanCurveChart::SetMode(INT32 newMode) {
  Ref<CElement> hold = Ref<CElement>::Share(GetElement());
  mode = newMode;
  placing_ = true;
  const UINT32 count = layout_->Count();
  for (UINT32 i = 0; i < count; ++i) {
    const bool inner = i > 0 && i + 1 < count;
    layout_->PointAt(i)->SetVisible(newMode == kFanModeManual && inner);
  }
  placing_ = false;
  layout_->draggable = newMode == kFanModeManual;
  GetElement()->MarkDirty();
}

void CFanCurveChart::GetPoints(INT32 (&out)[10]) {
  for (UINT32 i = 0; i < CFanPointLayout::kMaxPoints; ++i) {
    CElement *point = layout_->PointAt(i);
    out[i] = point != nullptr ? point->GetX() : 0;
    out[i + CFanPointLayout::kMaxPoints] = point != nullptr ? point->GetY() : 0;
  }
}

void CFanCurveChart::SaveSnapshot() {
  for (UINT32 i = 0; i < layout_->Count(); ++i) {
    CElement *point = layout_->PointAt(i);
    table_[kSnapshotWord + i] = point->GetX();
    table_[kSnapshotWord + CFanPointLayout::kMaxPoints + i] = point->GetY();
  }
  reinterpret_cast<UINT8 *>(table_)[kBottomStartByte] = bottomStart ? 1 : 0;
  table_[kFanModeWord] = fanMode;
  if (mode == kFanModeManual) modified = false;
}

void CFanCurveChart::RestoreSnapshot() {
  if (mode != kFanModeManual) return;
  Ref<CElement> hold = Ref<CElement>::Share(GetElement());
  for (UINT32 i = 0; i < layout_->Count(); ++i) {
    MoveTo(layout_->PointAt(i), table_[kSnapshotWord + i], table_[kSnapshotWord + CFanPointLayout::kMaxPoints + i]);
  }
  SaveSnapshot();
  modified = false;
  GetElement()->MarkDirty();
}

void CFanCurveChart::MoveTo(CElement *point, INT32 x, INT32 y) {
  placing_ = true;
  point->SetX(x);
  point->SetY(y);
  placing_ = false;
}

// --- Constraints ---------------------------------------------------------------------------------

CElement *CFanCurveChart::MovedPoint(INT32 *index) {
  if (!layout_->draggable || !HasAllPoints()) return nullptr;
  CElement *q = points_->GetLastChild();
  *index = layout_->IndexOf(q);
  if (*index < 0 || !q->GetVisible()) return nullptr;
  return q;
}

// A point keeps 5 degrees from its inner neighbours and stays between the end points; one
// correction per outside move, since the chart's own move marks no constraint.
void CFanCurveChart::ConstrainPointX() {
  INT32 i = 0;
  CElement *q = MovedPoint(&i);
  if (q == nullptr) return;
  auto p = [this](INT32 k) { return layout_->PointAt(static_cast<UINT32>(k)); };
  auto right = [](CElement *e) { return e->GetX() + e->GetWidth(); };
  INT32 target = -1;
  switch (i) {
    case 1:
      if (q->GetX() < p(0)->GetX()) {
        target = FanTemperatureAt(p(0)->GetX());
      } else if (FanTemperatureAt(p(2)->GetX()) < FanTemperatureAt(right(q)) + 1) {
        target = FanTemperatureAt(p(2)->GetX()) - kNeighbourGap;
      }
      break;
    case 2:
      if (FanTemperatureAt(q->GetX()) < FanTemperatureAt(right(p(1))) + 1) {
        target = FanTemperatureAt(p(1)->GetX()) + kNeighbourGap;
      } else if (FanTemperatureAt(p(3)->GetX()) < FanTemperatureAt(right(q)) + 1) {
        target = FanTemperatureAt(p(3)->GetX()) - kNeighbourGap;
      }
      break;
    case 3:
      if (FanTemperatureAt(q->GetX()) < FanTemperatureAt(right(p(2))) + 1) {
        target = FanTemperatureAt(p(2)->GetX()) + kNeighbourGap;
      } else if (p(4)->GetX() < q->GetX()) {
        target = FanTemperatureAt(p(4)->GetX());
      }
      break;
    default:
      return;
  }
  if (target >= 0) MoveTo(q, FanXOfTemperature(target), q->GetY());
  GetElement()->MarkDirty();
  ShowPointTooltip(q);
}

// The duty never falls from left to right, and the hidden end points bound the inner ones.
void CFanCurveChart::ConstrainPointY() {
  INT32 i = 0;
  CElement *q = MovedPoint(&i);
  if (q == nullptr) return;
  INT32 y = q->GetY();
  const INT32 bottom = points_->GetY() + points_->GetHeight() - q->GetHeight();
  if (y > bottom) y = bottom;
  if (y < points_->GetY()) y = points_->GetY();
  const INT32 last = static_cast<INT32>(layout_->Count()) - 1;
  CElement *first = layout_->PointAt(0);
  CElement *end = layout_->PointAt(static_cast<UINT32>(last));
  if (i != 0 && !first->GetVisible() && first->GetY() < y) y = first->GetY();
  if (i != last && !end->GetVisible() && end->GetY() > y) y = end->GetY();
  MoveTo(q, q->GetX(), y);
  placing_ = true;
  for (INT32 k = i - 1; k >= 0; --k) {
    CElement *p = layout_->PointAt(static_cast<UINT32>(k));
    if (!p->GetVisible() || p->GetY() >= y) break;
    p->SetY(y);
  }
  for (INT32 k = i + 1; k <= last; ++k) {
    CElement *p = layout_->PointAt(static_cast<UINT32>(k));
    if (!p->GetVisible() || p->GetY() <= y) break;
    p->SetY(y);
  }
  placing_ = false;
  GetElement()->MarkDirty();
  ShowPointTooltip(q);
}

// --- Tooltip and release -------------------------------------------------------------------------

void CFanCurveChart::ShowPointTooltip(CElement *point) {
  auto *panel = static_cast<CPanelView *>(point->GetOwnerView());
  if (panel == nullptr || !panel->GetDragTracker().active) return;
  CCompositor &compositor = CCompositor::Instance();
  CDesktop &desktop = CDesktop::Instance();
  CElement *cursor = compositor.CursorElement();
  CElement *tip = compositor.TooltipElement();
  if (cursor == nullptr || tip == nullptr) return;
  const INT32 px = cursor->GetAbsoluteX();
  const INT32 py = cursor->GetAbsoluteY();
  if (px + kTooltipRoomX >= static_cast<INT32>(desktop.screenWidth) ||
      py + kTooltipRoomY >= static_cast<INT32>(desktop.screenHeight)) {
    return;
  }
  CHAR16 text[kTooltipChars + 1];
  TextWriter writer{text, kTooltipChars + 1};
  writer.Put(u"Temperature: ");
  writer.Number(FanTemperatureAt(point->GetX()));
  writer.Put(u"\u00B0C\nFan Power Duty: ");
  writer.Number(FanDutyAt(point->GetY()));
  writer.Put(u"%");
  if (desktop.tooltip != nullptr) desktop.tooltip->SetText(text);
  tip->SetX(px);
  tip->SetY(py + kTooltipDrop);
  tip->SetWidth(kTooltipWidth);
  tip->SetHeight(kTooltipHeight);
  tip->SetVisible(true);
  tip->Raise();
}

void CFanCurveChart::HideTooltip() {
  CElement *tip = CCompositor::Instance().TooltipElement();
  if (tip == nullptr) return;
  tip->SetX(0);
  tip->SetY(0);
  tip->SetWidth(0);
  tip->SetHeight(0);
  tip->SetVisible(false);
  tip->MarkDirty();
}

void CFanCurveChart::OnPointerUp(int32_t, int32_t, UINT32, CElement *) {
  Ref<CElement> hold = Ref<CElement>::Share(GetElement());
  GetElement()->MarkDirty();
  HideTooltip();
  modified = true;
  if (eventHandler != nullptr && userData != nullptr) SendItemEvent(*this, kItemEventActivate);
}

// --- Painting ----------------------------------------------------------------------------------

void CFanCurveChart::PaintCurve(gfx::Canvas &canvas, const gfx::Point (&vertices)[8], UINT32 colour) {
  gfx::Paint paint;
  paint.SetAntiAlias(false);
  paint.SetStyle(gfx::Paint::Style::kStroke);
  paint.SetStrokeWidth(kCurveWidth);
  paint.SetColor(colour);
  canvas.DrawPolyline(vertices, 8, paint);
}

void CFanCurveChart::Paint(gfx::Canvas &canvas) {
  CControl::Paint(canvas);
  if (layout_->snapshotRequested) {
    layout_->snapshotRequested = false;
    SaveSnapshot();
  }
  if (layout_->Count() == 0) return;
  const float ox = static_cast<float>(offsetX);
  const float oy = static_cast<float>(offsetY);
  const float h = static_cast<float>(content_->GetHeight());
  const float w = static_cast<float>(GetElement()->GetWidth());
  auto at = [&](INT32 x, INT32 y) { return gfx::Point{static_cast<float>(x) + ox, static_cast<float>(y) + oy}; };
  if (mode >= 0 && mode < kModes && kPresetWord[mode] != kNoCurve) {
    const INT32 *xs = table_ + kPresetWord[mode];
    const INT32 *ys = xs + kCurvePoints;
    gfx::Point v[8] = {{ox, h - oy},     at(0, ys[0]),     at(xs[0], ys[0]), at(xs[1], ys[1]),
                       at(xs[2], ys[2]), at(xs[3], ys[3]), at(xs[4], ys[4]), {w - ox, static_cast<float>(ys[4]) + oy}};
    v[1].x = ox;
    PaintCurve(canvas, v, kPresetColour);
    return;
  }
  // The manual curve needs all five points.
  if (mode != kFanModeManual || !HasAllPoints()) return;
  auto curve = [&](const INT32(&xs)[5], const INT32(&ys)[5], UINT32 colour) {
    const gfx::Point second = bottomStart ? gfx::Point{ox + static_cast<float>(xs[1]), h - oy}
                                          : gfx::Point{ox, static_cast<float>(ys[1]) + oy};
    const gfx::Point v[8] = {
        {ox, h - oy},     second,           at(xs[1], ys[1]), at(xs[1], ys[1]),
        at(xs[2], ys[2]), at(xs[3], ys[3]), at(xs[4], ys[4]), {w - ox, static_cast<float>(ys[4]) + oy}};
    PaintCurve(canvas, v, colour);
  };
  INT32 sx[5], sy[5], lx[5], ly[5];
  for (UINT32 i = 0; i < 5; ++i) {
    sx[i] = table_[kSnapshotWord + i];
    sy[i] = table_[kSnapshotWord + 5 + i];
    lx[i] = layout_->PointAt(i)->GetX();
    ly[i] = layout_->PointAt(i)->GetY();
  }
  curve(sx, sy, kSnapshotColour);
  curve(lx, ly, kLiveColour);
}
