// Pointer gestures on one element while the button is held: CDragTracker moves the element with the
// pointer and measures its speed, CResizeTracker changes its size, and CFlingScroller drags and then
// lets the element coast to a stop at a constant deceleration. While active, a tracker is one of
// the GUI manager's pointer listeners and hears every move, wherever the pointer is.
#pragma once

#include <cstdint>
#include <optional>

#include "gui/toolkit/animation.h"
#include "gui/toolkit/element.h"
#include "gui/toolkit/gui_manager.h"
#include "uefi/base.h"

// Axes a tracker acts on.
inline constexpr UINT32 kTrackHorizontal = 0;
inline constexpr UINT32 kTrackVertical = 1;
inline constexpr UINT32 kTrackBoth = 2;

// A bound of a position or size. Empty is "no bound"; every value, -1 included, is a real bound.
using TrackLimit = std::optional<INT32>;

// A pointer listener that hears only moves.
class CMoveListener : public CPointerListener {
 public:
  void OnLeftPress(INT32, INT32, UINT32) override {}
  void OnLeftRelease(INT32, INT32, UINT32) override {}
  void OnRightPress(INT32, INT32, UINT32) override {}
  void OnRightRelease(INT32, INT32, UINT32) override {}
  void OnThirdButton(INT32, INT32, UINT32) override {}
  void OnPointerEvent6(INT32, INT32, UINT32) override {}
  void OnPointerEvent7(INT32, INT32, UINT32) override {}
  void OnPointerEvent8(INT32, INT32, UINT32) override {}
  void ForgetHover() override {}

 protected:
  ~CMoveListener() = default;
  // Joins the manager's table; -1 when all entries are taken (the tracker then hears nothing).
  INT32 Join();
  // Leaves the entry it holds, and only that one: the entry may have been taken from it meanwhile.
  void Leave(INT32 *index);
};

class CDragTracker : public CMoveListener {
 public:
  static constexpr int kSamples = 5;
  static constexpr INT32 kFlingSlop = 10;  // a release this close to the press does not fling

  explicit CDragTracker(UINT32 mode = kTrackBoth) : mode(mode) {}
  ~CDragTracker();

  void Start();
  // Ends the gesture and computes the release velocity. A tracker that is not active (a release
  // that bubbled without a press) leaves the table alone and reports velocity 0.
  void Stop();
  void OnMove(INT32 x, INT32 y, UINT32 flags) override;

  bool active = false;
  CElement *element = nullptr;
  UINT32 mode;
  TrackLimit minX, minY, maxX, maxY;
  INT32 pressX = 0, pressY = 0;
  INT32 grabDx = 0, grabDy = 0;
  INT32 listenerIndex = -1;
  UINT64 previousTime = 0;
  INT32 previousX = 0, previousY = 0;
  UINT64 currentTime = 0;
  INT32 currentX = 0, currentY = 0;
  double velocitiesX[kSamples] = {};
  double velocitiesY[kSamples] = {};
  INT32 sampleIndex = 0;
  INT32 sampleCount = 0;
  double velocityX = 0, velocityY = 0;  // pixels per second, set by Stop
};

class CResizeTracker : public CMoveListener {
 public:
  explicit CResizeTracker(UINT32 mode = kTrackBoth) : mode(mode) {}
  ~CResizeTracker();

  void Start();
  void Stop();
  void OnMove(INT32 x, INT32 y, UINT32 flags) override;

  CElement *element = nullptr;
  UINT32 mode;
  TrackLimit minWidth, minHeight, maxWidth, maxHeight;
  bool active = false;
  INT32 pressX = 0, pressY = 0;
  INT32 startWidth = 0, startHeight = 0;
  INT32 listenerIndex = -1;
};

class CFlingScroller : private CAnimationListener {
 public:
  static constexpr float kDeceleration = 1400.0f;  // pixels per second squared
  static constexpr double kMinimumCoastSeconds = 0.5;

  explicit CFlingScroller(UINT32 mode);

  // Stops a coast where it stands and starts dragging.
  void Press();
  // Ends the drag; a quick release coasts on.
  void Release();
  // The element dragged and coasted; the drag tracker moves the same one.
  void SetElement(CElement *target) {
    element = target;
    drag.element = target;
  }
  bool IsCoasting() const { return coast.IsRunning(); }

  CDragTracker drag;
  CAnimation coast;
  CElement *element = nullptr;
  UINT32 mode;
  float deceleration = kDeceleration;
  TrackLimit minX, maxX, minY, maxY;  // of the coast; the drag tracker has its own
  INT32 startX = 0, startY = 0, endX = 0, endY = 0;
  bool snap = true;
  INT32 snapStepX = 0, snapStepY = 0;  // 0: no rounding on that axis
  EasingFunction coastEasing = EaseOutQuad;

 private:
  void Started(UINT32) override {}
  void Finished(UINT32) override {}
  void Step(UINT32 cookie, double value) override;
};
