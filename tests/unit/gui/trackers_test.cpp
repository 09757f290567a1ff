// Drag, resize and fling trackers, driven through the GUI manager's pointer listener table on a
// virtual clock.
#include "gui/toolkit/trackers.h"

#include <gtest/gtest.h>

#include "gui/toolkit/animation.h"

namespace {

// Virtual time in milliseconds. MoveBy adds 10 per pointer step and RunAnimationUntilIdle 16 per
// pass, so velocities and coast durations come out exact however slowly the test runs.
UINT64 gNow = 0;
UINT64 VirtualClock() {
  return gNow;
}

class Trackers : public testing::Test {
 protected:
  void SetUp() override {
    gNow = 10'000;
    manager().clockOverride = VirtualClock;
    // The manager and the scheduler are singletons that outlive a test. An entry left in either
    // table would shift the listener indexes the tests expect, or keep a finished tracker
    // reachable.
    for (auto &slot : manager().pointerListeners) slot = nullptr;
    for (auto &slot : CAnimationScheduler::Instance().slots) slot = nullptr;
    CAnimationScheduler::Instance().active = false;
    parent = new CElement();
    parent->SetWidth(1000);
    parent->SetHeight(1000);
    child = new CElement(parent);
    child->SetWidth(100);
    child->SetHeight(50);
  }
  void TearDown() override {
    parent->Release();
    manager().clockOverride = nullptr;
  }
  static CGuiManager &manager() { return CGuiManager::Instance(); }
  // Only sets the position and tells no listener; MoveBy does that. Tests call it to place the
  // pointer before a press.
  static void PointerAt(INT32 x, INT32 y) {
    manager().pointerX = static_cast<UINT32>(x);
    manager().pointerY = static_cast<UINT32>(y);
  }
  // The pointer moves in steps of (dx, dy) every 10 ms, as the manager reports it to its listeners.
  static void MoveBy(INT32 steps, INT32 dx, INT32 dy) {
    for (INT32 i = 0; i < steps; ++i) {
      // The clock advances before the listeners run, so each sample has its own time, 10 ms after
      // the one before. Velocity is measured from these times.
      gNow += 10;
      PointerAt(static_cast<INT32>(manager().pointerX) + dx, static_cast<INT32>(manager().pointerY) + dy);
      for (CPointerListener *listener : manager().pointerListeners) {
        if (listener != nullptr)
          listener->OnMove(static_cast<INT32>(manager().pointerX), static_cast<INT32>(manager().pointerY), 0);
      }
    }
  }
  static void RunAnimationUntilIdle() {
    // The cap of 1000 passes, 16 seconds of virtual time, makes an animation that never ends fail
    // the caller's next check instead of hanging the test.
    for (int pass = 0; pass < 1000 && CAnimationScheduler::Instance().active; ++pass) {
      gNow += 16;
      CAnimationScheduler::Instance().OnPhase(kPhaseAnimate, 0);
    }
  }

  CElement *parent = nullptr;
  CElement *child = nullptr;
};

TEST_F(Trackers, DragKeepsTheGrabPointAndClampsToLimits) {
  CDragTracker drag;
  drag.element = child;
  drag.minX = 0;
  PointerAt(30, 20);
  drag.Start();
  EXPECT_EQ(drag.listenerIndex, 0);
  // Three steps of (5, 2) carry the child by (15, 6). Only the distance from the press counts, not
  // that the grab was at (30, 20).
  MoveBy(3, 5, 2);
  EXPECT_EQ(child->GetX(), 15);
  EXPECT_EQ(child->GetY(), 6);
  // Unclamped, this would reach 15 - 100 = -85.
  MoveBy(10, -10, 0);
  EXPECT_EQ(child->GetX(), 0);  // never left of the minimum
  drag.Stop();
  EXPECT_FALSE(drag.active);
  EXPECT_EQ(manager().pointerListeners[0], nullptr);
}

// -1 is a bound like any other: content one pixel larger than its viewport may move by one pixel.
TEST_F(Trackers, MinusOneIsARealLimit) {
  CDragTracker drag(kTrackVertical);
  drag.element = child;
  drag.minY = -1;
  drag.maxY = 0;
  PointerAt(0, 0);
  drag.Start();
  // The pointer ends at -50 and the child stops at -1. The next five steps take the pointer to 50,
  // past maxY, so the child stops at 0.
  MoveBy(5, 0, -10);
  EXPECT_EQ(child->GetY(), -1);
  MoveBy(5, 0, 20);
  EXPECT_EQ(child->GetY(), 0);
  EXPECT_EQ(child->GetX(), 0);  // mode 1 leaves x alone
  drag.Stop();
}

TEST_F(Trackers, ReleaseVelocityNeedsFiveSamplesAndMoreThanTenPixels) {
  struct Case {
    INT32 steps, dx;
    bool flings;
  } cases[] = {{5, 2, false}, {10, 1, false}, {11, 1, true}, {4, 10, false}};
  // Both conditions must hold. 5 x 2 and 10 x 1 travel exactly 10 pixels, which is not more than
  // ten; 11 x 1 just passes; 4 x 10 travels 40 pixels but has only four samples.
  for (const Case &c : cases) {
    CDragTracker drag;
    drag.element = child;
    PointerAt(100, 100);
    drag.Start();
    MoveBy(c.steps, c.dx, 0);
    drag.Stop();
    EXPECT_EQ(drag.velocityX != 0, c.flings) << c.steps << " x " << c.dx;
    if (c.flings) {
      EXPECT_DOUBLE_EQ(drag.velocityX, c.dx * 100.0);  // 1 px per 10 ms
    }
  }
}

// A release that bubbles up without a press must not clear another tracker's entry, nor replay the
// velocity of the last gesture.
TEST_F(Trackers, StopWithoutStartTouchesNothing) {
  CDragTracker earlier;
  earlier.element = child;
  PointerAt(0, 0);
  earlier.Start();
  // Eight samples over 40 pixels give a real velocity, so the zero expected after the second Stop
  // shows that it was cleared and not merely never set.
  MoveBy(8, 5, 0);
  earlier.Stop();
  ASSERT_NE(earlier.velocityX, 0);
  CDragTracker other;
  other.element = child;
  other.Start();
  ASSERT_EQ(other.listenerIndex, 0);  // the entry earlier held
  earlier.Stop();
  EXPECT_EQ(earlier.velocityX, 0);
  EXPECT_EQ(earlier.listenerIndex, -1);
  EXPECT_EQ(manager().pointerListeners[0], &other);
  other.Stop();
}

TEST_F(Trackers, FullTableStillActivatesButHearsNothing) {
  // One tracker more than the table has entries: the last finds no free one, and its index stays
  // -1.
  CDragTracker trackers[CGuiManager::kPointerListenerSlots + 1];
  for (CDragTracker &t : trackers) {
    t.element = child;
    t.Start();
  }
  CDragTracker &last = trackers[CGuiManager::kPointerListenerSlots];
  EXPECT_TRUE(last.active);
  EXPECT_EQ(last.listenerIndex, -1);
  // With index -1 there is no entry to clear, so the other trackers must all still be registered.
  last.Stop();
  for (CPointerListener *slot : manager().pointerListeners) EXPECT_NE(slot, nullptr);
  for (CDragTracker &t : trackers) t.Stop();
}

TEST_F(Trackers, ResizeClampsToTheMinimum) {
  CResizeTracker resize;
  resize.element = child;
  resize.minWidth = 40;
  PointerAt(200, 200);
  resize.Start();
  // The width would fall to 100 - 90 = 10 and is held at 40, while the height grows freely from 50
  // to 80.
  MoveBy(3, -30, 10);
  EXPECT_EQ(child->GetWidth(), 40);
  EXPECT_EQ(child->GetHeight(), 80);
  resize.Stop();
  EXPECT_EQ(manager().pointerListeners[0], nullptr);
}

struct FlingCase {
  INT32 dxPerStep;  // every 10 ms, so the velocity is 100 times this
  INT32 step;
  // Distance from the release point, not an absolute position.
  INT32 end;
};

TEST_F(Trackers, FlingCoastsBySpeedSquaredOverTwiceTheDeceleration) {
  // The deceleration these cases imply is 1400 px/s²: 1400² / 2800 = 700, and 300² / 2800 = 32.1,
  // cut to 32. The slow fling would stop after 300 / 1400 = 0.21 s, so the minimum duration
  // applies.
  const FlingCase cases[] = {
      {14, 0, 700},  // 1400 px/s: 700 px in 1 s
      {-14, 0, -700},
      {3, 0, 32},  // 300 px/s: 32 px over the minimum 0.5 s
  };
  for (const FlingCase &c : cases) {
    CFlingScroller fling(kTrackHorizontal);
    fling.SetElement(child);
    fling.snapStepX = c.step;
    child->SetX(0);
    PointerAt(500, 500);
    fling.Press();
    // Six steps satisfy the release rule even in the slowest case: more than five samples' worth
    // of moves and 6 x 3 = 18 pixels.
    MoveBy(6, c.dxPerStep, 0);
    const INT32 released = child->GetX();
    fling.Release();
    EXPECT_TRUE(fling.IsCoasting());
    EXPECT_EQ(fling.endX - fling.startX, c.end) << c.dxPerStep;
    EXPECT_EQ(fling.coast.record.duration, c.end == 32 ? 500u : 1000u);
    // 16 ms passes do not land on the 1000 ms end, so the last one overshoots; the child must
    // still finish exactly on the end position.
    RunAnimationUntilIdle();
    EXPECT_EQ(child->GetX(), released + c.end);
  }
}

TEST_F(Trackers, SnapRoundsTheEnd) {
  struct Case {
    INT32 end, step;
    // Only the sign is read; it selects 14 or -14 pixels per step, a coast of 700 pixels either
    // way.
    double velocity;
    INT32 snapped;
  } cases[] = {{349, 100, 1, 300}, {350, 100, 1, 400}, {-349, 100, -1, -300}, {-350, 100, -1, -400}};
  // Halves round away from zero: 349 goes to 300 and 350 to 400, and likewise -349 to -300 and
  // -350 to -400.
  for (const Case &c : cases) {
    CFlingScroller fling(kTrackHorizontal);
    fling.SetElement(child);
    child->SetX(c.end - (c.velocity > 0 ? 700 : -700));
    fling.snapStepX = c.step;
    PointerAt(500, 500);
    fling.Press();
    MoveBy(6, c.velocity > 0 ? 14 : -14, 0);
    // The drag has moved the child by 84 pixels. Putting it back makes the unsnapped end exactly
    // c.end: for 349 the coast starts at -351 and adds 700.
    child->SetX(c.end - (c.velocity > 0 ? 700 : -700));
    fling.Release();
    EXPECT_EQ(fling.endX, c.snapped) << c.end;
    // Ends the coast before the scroller goes out of scope, as this test never runs the animation
    // to its end.
    fling.coast.Stop();
  }
}

TEST_F(Trackers, VerticalFlingNeedsVerticalSpeed) {
  CFlingScroller fling(kTrackVertical);
  fling.SetElement(child);
  PointerAt(500, 500);
  fling.Press();
  // 84 pixels sideways is fast enough to fling, but this scroller tracks only the vertical axis.
  MoveBy(6, 14, 0);
  fling.Release();
  EXPECT_FALSE(fling.IsCoasting());
  fling.Press();
  MoveBy(6, 0, 14);
  fling.Release();
  EXPECT_TRUE(fling.IsCoasting());
  // A new press during the coast stops it where it is.
  fling.Press();
  EXPECT_FALSE(fling.IsCoasting());
  fling.Release();
}

}  // namespace
