// The DFan page: pick a fan, see its curve on the fan-curve chart, choose one of the five profiles,
// drag the three inner points of the manual curve, switch the fan mode and "Fan off", undo, apply
// and start the fan calibration. Every choice goes through the fan settings at once (the "DFan"
// bytes of the working cache change and the header is programmed); the normal save keeps them.
// The page is an item tree rebuilt at every opening.
#pragma once

#include "protocols/fan_control.h"
#include "uefi/base.h"

struct ITEM_NODE;
struct ITEM_DESCRIPTOR;

extern ITEM_NODE *gDFanPageRoot;

// The plot area of the page's chart, in unscaled plot pixels: 0..100 degC across, 100..0 % down.
inline constexpr UINT32 kDFanPlotWidth = 495;
inline constexpr UINT32 kDFanPlotHeight = 246;

// A curve as chart pixels: x of points 0-4, then y of points 0-4 (the chart's point order).
struct FAN_CHART_POINTS {
  INT32 X[kFanCurvePoints];
  INT32 Y[kFanCurvePoints];
};

// Conversions between curves and plot pixels (single precision, rounding half up).
FAN_CHART_POINTS CurveToChartPixels(const FAN_CURVE &curve, UINT32 width, UINT32 height);
FAN_CURVE ChartPixelsToCurve(const FAN_CHART_POINTS &points);
// A record whose five curves are chart pixels of the page's plot; the other words stay.
FAN_RECORD RecordToChartPixels(const FAN_RECORD &record);

// F6: opens the page while the Advanced-mode frame or the QV Mode page is the screen.
void DFanHotKey();
// The page afresh: the fan settings read again, the first fan's chart shown.
void OpenDFanPage();
// The DFan buttons' handler: a pointer entering (value 0) shows the button's tooltip, leaving
// (value 1) hides it, activation (no value) opens the page.
void OpenDFanPage(ITEM_DESCRIPTOR *item, void *event);

// Row handlers and item callbacks of the page.
void OptimizeAll(ITEM_DESCRIPTOR *descriptor, void *value);
void FanModeChanged(ITEM_DESCRIPTOR *descriptor, void *value);
void ProfileChosen(ITEM_DESCRIPTOR *descriptor, void *value);
void FanOffToggled(ITEM_DESCRIPTOR *descriptor, void *value);
void UndoFanChanges(ITEM_DESCRIPTOR *descriptor, void *value);
void ApplyFanChanges(ITEM_DESCRIPTOR *descriptor, void *value);
void ExitDFanPage(ITEM_DESCRIPTOR *descriptor, void *value);
void FanButtonEvent(ITEM_DESCRIPTOR *descriptor, void *value);
void ChartPointsMoved(ITEM_DESCRIPTOR *descriptor, void *value);

// The fan whose chart the page shows; 0 while the page is not built.
UINT32 DFanCurrentFan();
// Takes the page down (end of a run of the setup, tests).
void ReleaseDFanPage();
