// The states the setup polls, one per pass, and what it relies on: every press and release seen, no motion added
// between them, two wheel notches as two reports, enough motion during a drag.
#include "board/base/pointer/pointer_tracker.h"

#include <gtest/gtest.h>

#include <vector>

#include "protocols/pointer_input.h"

namespace board::pointer {
namespace {

PointerReportLayout Relative() {
  PointerReportLayout layout;
  layout.X = HidField{true, 0, 8, -127, 127, true};
  layout.Y = HidField{true, 8, 8, -127, 127, true};
  return layout;
}

PointerReportLayout Absolute() {
  PointerReportLayout layout;
  layout.X = HidField{true, 0, 16, 0, 0x7FFF, false};
  layout.Y = HidField{true, 16, 16, 0, 0x7FFF, false};
  return layout;
}

// What the setup's poll sees: every state, in order, until none is left.
std::vector<PointerState> Drain(PointerTracker &tracker) {
  std::vector<PointerState> seen;
  while (tracker.Refresh()) seen.push_back(tracker.Current());
  return seen;
}

TEST(PointerTracker, AClickIsAPressThenAReleaseAtOnePlace) {
  PointerTracker tracker;
  const PointerReportLayout tablet = Absolute();
  tracker.Report(0, PointerReport{0x4000, 0x4000, 0, kButtonLeftBit}, tablet);
  tracker.Report(0, PointerReport{0x4000, 0x4000, 0, 0}, tablet);
  const std::vector<PointerState> seen = Drain(tracker);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].Button, kPointerButtonLeft);
  EXPECT_EQ(seen[1].Button, kPointerButtonNone);
  EXPECT_EQ(seen[0].X, seen[1].X);
  EXPECT_EQ(seen[0].Y, seen[1].Y);
}

TEST(PointerTracker, EachWheelNotchIsFollowedByAPlainState) {
  PointerTracker tracker;
  tracker.Report(0, PointerReport{0, 0, 2, 0}, Relative());
  tracker.Report(0, PointerReport{0, 0, -1, 0}, Relative());
  std::vector<UINT32> codes;
  for (const PointerState &s : Drain(tracker)) codes.push_back(s.Button);
  EXPECT_EQ(codes, (std::vector<UINT32>{kPointerWheelUp, kPointerButtonNone, kPointerWheelUp, kPointerButtonNone,
                                        kPointerWheelDown, kPointerButtonNone}));
}

TEST(PointerTracker, WheelWhileDraggingKeepsTheButtonHeld) {
  PointerTracker tracker;
  tracker.Report(0, PointerReport{0, 0, 0, kButtonLeftBit}, Relative());
  tracker.Report(0, PointerReport{0, 0, 1, kButtonLeftBit}, Relative());
  std::vector<UINT32> codes;
  for (const PointerState &s : Drain(tracker)) codes.push_back(s.Button);
  EXPECT_EQ(codes, (std::vector<UINT32>{kPointerButtonLeft, kPointerWheelUp, kPointerButtonLeft}));
}

TEST(PointerTracker, EveryMoveOfADragIsAState) {
  PointerTracker tracker;
  tracker.Report(0, PointerReport{0, 0, 0, kButtonLeftBit}, Relative());
  for (int i = 0; i < 6; ++i) tracker.Report(0, PointerReport{10, 0, 0, kButtonLeftBit}, Relative());
  tracker.Report(0, PointerReport{0, 0, 0, 0}, Relative());
  const std::vector<PointerState> seen = Drain(tracker);
  ASSERT_EQ(seen.size(), 8u);
  for (size_t i = 1; i <= 6; ++i) {
    EXPECT_EQ(seen[i].Button, kPointerButtonLeft);
    EXPECT_EQ(seen[i].X, seen[i - 1].X + 10);
  }
  EXPECT_EQ(seen.back().Button, kPointerButtonNone);
}

TEST(PointerTracker, ReportsThatChangeNothingAddNoState) {
  PointerTracker tracker;
  tracker.Report(0, PointerReport{0, 0, 0, 0}, Relative());
  EXPECT_FALSE(tracker.Busy());
  tracker.Report(0, PointerReport{0x1000, 0x1000, 0, 0}, Absolute());
  tracker.Report(0, PointerReport{0x1000, 0x1000, 0, 0}, Absolute());  // a tablet's repeated report
  EXPECT_EQ(Drain(tracker).size(), 1u);
  EXPECT_FALSE(tracker.Busy());
}

TEST(PointerTracker, AFullQueueMergesMotionButKeepsEveryButtonChange) {
  PointerTracker tracker;
  for (size_t i = 0; i < 2 * kPointerQueueCapacity; ++i) tracker.Report(0, PointerReport{1, 0, 0, 0}, Relative());
  tracker.Report(0, PointerReport{0, 0, 0, kButtonRightBit}, Relative());
  tracker.Report(0, PointerReport{0, 0, 0, 0}, Relative());
  const std::vector<PointerState> seen = Drain(tracker);
  ASSERT_GE(seen.size(), 3u);
  EXPECT_LE(seen.size(), kPointerQueueCapacity);
  EXPECT_EQ(seen[seen.size() - 2].Button, kPointerButtonRight);
  EXPECT_EQ(seen.back().Button, kPointerButtonNone);
  EXPECT_EQ(seen.back().X, 512u + 2 * kPointerQueueCapacity);  // no motion lost, only merged
}

TEST(PointerTracker, ButtonsOfTwoDevicesAreKeptApart) {
  PointerTracker tracker;
  tracker.Report(0, PointerReport{0, 0, 0, kButtonLeftBit}, Relative());
  tracker.Report(1, PointerReport{5, 0, 0, 0}, Relative());  // the other device moves, holding nothing
  tracker.Report(0, PointerReport{0, 0, 0, 0}, Relative());
  const std::vector<PointerState> seen = Drain(tracker);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].Button, kPointerButtonLeft);  // still held by the first
  EXPECT_EQ(seen[2].Button, kPointerButtonNone);
}

TEST(PointerTracker, MapsAnAbsoluteRangeOntoTheAreaEndsToEnds) {
  PointerTracker tracker;
  tracker.SetArea(PointerArea{0, 0, 1024, 768});
  tracker.Report(0, PointerReport{0, 0, 0, 0}, Absolute());
  tracker.Report(0, PointerReport{0x7FFF, 0x7FFF, 0, 0}, Absolute());
  const std::vector<PointerState> seen = Drain(tracker);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].X, 0u);
  EXPECT_EQ(seen[0].Y, 0u);
  EXPECT_EQ(seen[1].X, 1023u);
  EXPECT_EQ(seen[1].Y, 767u);
}

TEST(PointerTracker, RelativeMotionStaysInsideTheArea) {
  PointerTracker tracker;
  tracker.SetArea(PointerArea{100, 50, 200, 100});
  tracker.Report(0, PointerReport{-127, -127, 0, 0}, Relative());
  tracker.Report(0, PointerReport{-127, -127, 0, 0}, Relative());
  ASSERT_EQ(Drain(tracker).size(), 1u);  // the second report moves no further
  EXPECT_EQ(tracker.Current().X, 100u);
  EXPECT_EQ(tracker.Current().Y, 50u);
}

TEST(PointerTracker, StoppedItForgetsAndIgnoresUntilStarted) {
  PointerTracker tracker;
  tracker.Report(0, PointerReport{0, 0, 0, kButtonLeftBit}, Relative());
  tracker.Stop();
  EXPECT_FALSE(tracker.Busy());
  tracker.Report(0, PointerReport{30, 0, 0, kButtonLeftBit}, Relative());  // in a booted program, say
  EXPECT_FALSE(tracker.Refresh());
  EXPECT_EQ(tracker.Current().Button, kPointerButtonNone);
  tracker.Start();
  tracker.Report(0, PointerReport{1, 0, 0, 0}, Relative());
  EXPECT_TRUE(tracker.Refresh());
}

TEST(PointerTracker, ADeviceThatGoesAwayReleasesItsButtons) {
  PointerTracker tracker;
  tracker.Report(3, PointerReport{0, 0, 0, kButtonThirdBit}, Relative());
  tracker.DeviceGone(3);
  const std::vector<PointerState> seen = Drain(tracker);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].Button, kPointerButtonThird);
  EXPECT_EQ(seen[1].Button, kPointerButtonNone);
}

}  // namespace
}  // namespace board::pointer
