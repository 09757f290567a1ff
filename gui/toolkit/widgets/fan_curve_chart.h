// CFanCurveChart (control type 2009): the DFan page's chart of a fan's duty (0 to 100 %) against
// temperature (0 to 100 degrees Celsius), a polyline of five points. The preset modes draw a fixed
// curve of the page's fan table; in manual mode the three inner points are controls the user drags,
// the curve follows them, the saved curve shows in grey behind, and a tooltip reads the point out.
#pragma once

#include "gui/toolkit/control.h"
#include "gui/toolkit/layout_manager.h"
#include "gui/toolkit/update_queue.h"
#include "gui/toolkit/widgets/line_chart.h"
#include "uefi/base.h"

inline constexpr UINT32 ATTR_FAN_STORED_362 = 362;
inline constexpr UINT32 ATTR_FAN_STORED_363 = 363;

// Chart modes: preset curves and the manual curve of draggable points.
inline constexpr INT32 kFanModeStandard = 0;
inline constexpr INT32 kFanModeSilent = 1;
inline constexpr INT32 kFanModeTurbo = 2;
inline constexpr INT32 kFanModeManual = 3;
inline constexpr INT32 kFanModeFull = 4;

// The plot: 495 x 246 pixels for 0 to 100 degrees and 100 to 0 % duty.
inline constexpr INT32 kFanPlotWidth = 495;
inline constexpr INT32 kFanPlotHeight = 246;
INT32 FanTemperatureAt(INT32 x);
INT32 FanXOfTemperature(INT32 temperature);
INT32 FanDutyAt(INT32 y);

class CFanCurveChart;

// Places nothing (the points stay where they are put); it takes the chart's point controls in and
// out: a point is draggable on both axes and constrained by its neighbours after every move.
class CFanPointLayout final : public CLayoutManager {
 public:
  static constexpr UINT32 kMaxPoints = 5;

  static CFanPointLayout *Create(CFanCurveChart *owner) { return new CFanPointLayout(owner); }

  void Layout(CElement *) override {}
  void ChildAdded(CElement *element, CElement *child) override;
  void ChildRemoved(CElement *element, CElement *child) override;
  void SetParameter3(INT32 value) override { parameters[0] = value; }
  void SetParameter4(INT32 value) override { parameters[1] = value; }
  void SetParameter5(INT32 value) override { parameters[2] = value; }
  void SetParameter6(INT32 value) override { parameters[3] = value; }
  void Retain() override { ++refs_; }
  void Release() override;
  void AppendToOrder(CElement *) override {}
  void ApplyOrder(CElement *) override {}

  // The chart is gone: the point nodes do nothing from now on.
  void Detach() { chart_ = nullptr; }
  CFanCurveChart *Chart() const { return chart_; }
  UINT32 Count() const { return count_; }
  CElement *PointAt(UINT32 i) const { return i < count_ ? points_[i] : nullptr; }
  INT32 IndexOf(const CElement *point) const;

  CElement *pointsElement = nullptr;
  INT32 parameters[4] = {};
  bool draggable = true;
  bool snapshotRequested = false;

 private:
  explicit CFanPointLayout(CFanCurveChart *owner) : chart_(owner) {}
  ~CFanPointLayout() override = default;

  CFanCurveChart *chart_;
  CElement *points_[kMaxPoints] = {};
  UINT32 count_ = 0;
  INT32 refs_ = 1;
};

class CFanCurveChart : public CControl {
 public:
  static constexpr UINT32 kPresetColour = 0xFF1CECFE;
  static constexpr UINT32 kSnapshotColour = 0xFFCCCCCC;
  static constexpr UINT32 kLiveColour = 0xFFFF0000;
  static constexpr float kCurveWidth = 2;
  static constexpr INT32 kNeighbourGap = 5;  // degrees between neighbouring points
  // The tooltip: below and right of the pointer, shown only with this much room to the edges.
  static constexpr INT32 kTooltipRoomX = 115;
  static constexpr INT32 kTooltipRoomY = 57;
  static constexpr INT32 kTooltipDrop = 32;
  static constexpr INT32 kTooltipWidth = 140;
  static constexpr INT32 kTooltipHeight = 25;
  static constexpr UINTN kTooltipChars = 100;
  // Fan table words.
  static constexpr UINTN kFanIdWord = 0;
  static constexpr UINTN kFanModeWord = 2;
  static constexpr UINTN kBottomStartByte = 13;
  static constexpr UINTN kSnapshotWord = 44;

  explicit CFanCurveChart(CElement *parent);
  ~CFanCurveChart() override;

  void Paint(gfx::Canvas &canvas) override;
  void OnPointerUp(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  bool OnKey(UINT32) override { return false; }
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void Notify(UINT32 code, UINTN argument) override;
  void ApplyAttributes(const ATTRIBUTE_NODE *list) override;
  CElement *GetInnerElement() override { return points_; }

  void SetMode(INT32 newMode);
  // x of points 0-4 in words 0-4, their y in words 5-9; words of missing points are 0.
  void GetPoints(INT32 (&out)[10]);
  void SaveSnapshot();
  void RestoreSnapshot();

  // The constraints after a point moved; the moved point is the points element's last child.
  void ConstrainPointX();
  void ConstrainPointY();
  // Point moves made by the chart itself mark no constraint.
  bool IsPlacing() const { return placing_; }

  CFanPointLayout *PointLayout() const { return layout_; }
  CElement *PointsElement() const { return points_; }
  const INT32 *FanTable() const { return table_; }

  INT32 offsetX = 0, offsetY = 0;
  INT32 stored362 = 0, stored363 = 0;
  INT32 mode = kFanModeManual;
  bool bottomStart = false;
  INT32 fanMode = 0;  // the table's word 2
  INT32 fanId = 0;    // the table's word 0
  bool fanOffChanged = false;
  bool modified = false;

 private:
  bool HasAllPoints() const { return layout_->Count() == CFanPointLayout::kMaxPoints; }
  // The dragged point, when the constraints apply to it.
  CElement *MovedPoint(INT32 *index);
  void MoveTo(CElement *point, INT32 x, INT32 y);
  void ShowPointTooltip(CElement *point);
  void HideTooltip();
  void PaintCurve(gfx::Canvas &canvas, const gfx::Point (&vertices)[8], UINT32 colour);

  CElement *points_ = nullptr;         // under the content element
  CFanPointLayout *layout_ = nullptr;  // held by the points element, and once by the chart
  INT32 table_[kFanTableWords] = {};
  bool placing_ = false;
};
