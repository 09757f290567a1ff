// CLineChart (control type 1016): a small chart on the QV Mode page's panels. In fan-table mode it
// draws one of five fan curves of a fan table; in history mode a running history of values under a
// translucent line, over a filled area. Its timer client sends the item a tick (event 23), at which
// the page shifts and appends the history.
#pragma once

#include <span>

#include "gui/toolkit/control.h"
#include "gui/toolkit/timer_service.h"
#include "runtime/memory.h"
#include "uefi/base.h"

inline constexpr UINT32 ATTR_FAN_TABLE = 361;
inline constexpr UINT32 ATTR_PLOT_OFFSET_X = 364;
inline constexpr UINT32 ATTR_PLOT_OFFSET_Y = 365;
inline constexpr UINT32 ATTR_CHART_SETUP = 387;
inline constexpr UINT32 ATTR_LINE_COLOUR = 389;

// The fan table a page hands a chart: 56 signed 32-bit words.
inline constexpr UINTN kFanTableWords = 56;
inline constexpr UINTN kFanTableBytes = kFanTableWords * sizeof(INT32);
static_assert(kFanTableBytes == 224);
// Words of a curve: x0..x4 then y0..y4, in pixels of the plot.
inline constexpr UINTN kCurvePoints = 5;

// The chart's 16-byte setup record: byte 0 selects the mode, bytes 6-7 hold the full scale.
struct LINE_CHART_SETUP {
  UINT8 FanTableMode;  // 0: history mode
  UINT8 Reserved[5];
  UINT16 FullScale;
  UINT8 Reserved2[8];
};
static_assert(sizeof(LINE_CHART_SETUP) == 16);
static_assert(offsetof(LINE_CHART_SETUP, FullScale) == 6);

class CLineChart : public CControl {
 public:
  static constexpr UINT32 kDefaultLineColour = 0xFF1CECFE;
  static constexpr UINT32 kHistoryLineColour = 0x77FFFFFF;
  static constexpr UINT16 kHistoryFillImage = 1838;
  static constexpr INT32 kTickPeriod = 10;  // 100 ms ticks: one tick a second
  static constexpr UINTN kCurveWord = 1;
  static constexpr UINTN kCurves = 5;
  static constexpr UINTN kCurveStart[kCurves] = {4, 24, 14, 44, 34};
  // The first y of curve 3 is taken from this word before the curve is drawn.
  static constexpr UINTN kCurve3FirstY = 49;
  static constexpr UINTN kCurve3FirstYSource = 50;

  explicit CLineChart(CElement *parent);
  // Stops its timer: only a timer it really holds.
  ~CLineChart() override;

  void Paint(gfx::Canvas &canvas) override;
  void ApplyAttributes(const ATTRIBUTE_NODE *list) override;
  CElement *GetInnerElement() override { return GetElement(); }

  // Claims a callback timer for the tick; false when the timer service has none free.
  bool StartTimer(INT32 periodTicks = kTickPeriod);
  CTimerCallback *TimerClient() { return &tick_; }
  // The timer id the chart stops when it dies: a callback id (bit 31) or an element timer index.
  void SetTimerId(UINT32 id) { timerId_ = id; }
  UINT32 TimerId() const { return timerId_; }

  // The history the page shifts and appends to: point count + 1 values.
  std::span<UINT16> Values() { return {values_.get(), values_ ? pointCount_ + 1u : 0u}; }
  UINT32 PointCount() const { return pointCount_; }
  INT32 *FanTable() { return fanTable_; }
  const LINE_CHART_SETUP &Setup() const { return setup_; }

  INT32 offsetX = 0;
  INT32 offsetY = 0;
  UINT32 lineColour = kDefaultLineColour;

 private:
  class Tick : public CTimerCallback {
   public:
    explicit Tick(CLineChart *owner) : owner_(owner) {}
    void OnTimerCallback() override;

   private:
    CLineChart *owner_;
  };

  void SetPointCount(UINT32 count);
  void PaintFanCurve(gfx::Canvas &canvas);
  void PaintHistory(gfx::Canvas &canvas);

  Tick tick_{this};
  UINT32 pointCount_ = 0;
  PoolPtr<UINT16> values_;
  LINE_CHART_SETUP setup_ = {};
  INT32 fanTable_[kFanTableWords] = {};
  UINT32 timerId_ = 0;
};
