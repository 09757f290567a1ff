#include "board/base/pointer/pointer_tracker.h"

#include "protocols/pointer_input.h"

namespace board::pointer {

void PointerTracker::SetArea(const PointerArea &area) {
  area_ = area;
  if (area_.Width == 0) area_.Width = 1;
  if (area_.Height == 0) area_.Height = 1;
  Reset();
}

void PointerTracker::Reset() {
  Forget();
  current_.X = area_.Left + area_.Width / 2;
  current_.Y = area_.Top + area_.Height / 2;
  stopped_ = false;
}

void PointerTracker::Stop() {
  Forget();
  stopped_ = true;
}

void PointerTracker::Forget() {
  head_ = 0;
  count_ = 0;
  for (UINT32 &held : held_) held = 0;
  current_.Button = kPointerButtonNone;
}

void PointerTracker::SetPosition(UINT32 x, UINT32 y) {
  PointerState state = Latest();
  state.X = ClampX(x);
  state.Y = ClampY(y);
  Push(state);
}

UINT32 PointerTracker::HeldButtons() const {
  UINT32 held = 0;
  for (UINT32 buttons : held_) held |= buttons;
  return held;
}

UINT32 PointerTracker::ButtonCode() const {
  const UINT32 held = HeldButtons();
  if ((held & kButtonLeftBit) != 0) return kPointerButtonLeft;
  if ((held & kButtonRightBit) != 0) return kPointerButtonRight;
  if ((held & kButtonThirdBit) != 0) return kPointerButtonThird;
  return kPointerButtonNone;
}

const PointerState &PointerTracker::Latest() const {
  return count_ > 0 ? queue_[(head_ + count_ - 1) % kPointerQueueCapacity] : current_;
}

UINT32 PointerTracker::ClampX(INT64 x) const {
  const INT64 low = area_.Left, high = INT64{area_.Left} + area_.Width - 1;
  return static_cast<UINT32>(x < low ? low : x > high ? high : x);
}

UINT32 PointerTracker::ClampY(INT64 y) const {
  const INT64 low = area_.Top, high = INT64{area_.Top} + area_.Height - 1;
  return static_cast<UINT32>(y < low ? low : y > high ? high : y);
}

// An absolute axis maps its logical range onto the area, ends onto ends.
UINT32 PointerTracker::Scale(INT32 value, const HidField &axis, UINT32 origin, UINT32 extent) const {
  const INT64 range = INT64{axis.LogicalMaximum} - axis.LogicalMinimum;
  if (range <= 0) return origin;
  return static_cast<UINT32>(origin + (INT64{value} - axis.LogicalMinimum) * (INT64{extent} - 1) / range);
}

void PointerTracker::Push(const PointerState &state) {
  if (state.SameReport(Latest())) return;  // the setup would drop it anyway
  if (count_ == kPointerQueueCapacity) {
    PointerState &newest = queue_[(head_ + count_ - 1) % kPointerQueueCapacity];
    const bool wheel = newest.Button == kPointerWheelUp || newest.Button == kPointerWheelDown;
    if (newest.Button == state.Button && !wheel) {
      newest = state;  // motion merges into the last motion; no button change is lost
      return;
    }
    head_ = (head_ + 1) % kPointerQueueCapacity;  // the oldest state is the stalest
    --count_;
  }
  queue_[(head_ + count_) % kPointerQueueCapacity] = state;
  ++count_;
}

void PointerTracker::Report(size_t device, const PointerReport &report, const PointerReportLayout &layout) {
  if (stopped_ || device >= kMaxPointerDevices) return;
  PointerState state = Latest();
  if (layout.Absolute()) {
    state.X = Scale(report.X, layout.X, area_.Left, area_.Width);
    state.Y = Scale(report.Y, layout.Y, area_.Top, area_.Height);
  } else {
    state.X = ClampX(INT64{state.X} + report.X);
    state.Y = ClampY(INT64{state.Y} + report.Y);
  }
  held_[device] = report.Buttons;
  state.Button = ButtonCode();
  Push(state);

  // Each notch is a state of its own followed by the plain state, at the position just reached.
  const INT32 notches = report.Wheel > 0 ? report.Wheel : -report.Wheel;
  const UINT32 code = report.Wheel > 0 ? kPointerWheelUp : kPointerWheelDown;
  for (INT32 i = 0; i < notches && i < kMaxNotchesPerReport; ++i) {
    PointerState notch = state;
    notch.Z = state.Z + (report.Wheel > 0 ? i + 1 : -(i + 1));
    notch.Button = code;
    Push(notch);
    PointerState after = notch;
    after.Button = state.Button;
    Push(after);
  }
}

void PointerTracker::DeviceGone(size_t device) {
  if (device >= kMaxPointerDevices || held_[device] == 0) return;
  held_[device] = 0;
  if (stopped_) return;
  PointerState state = Latest();
  state.Button = ButtonCode();
  Push(state);
}

bool PointerTracker::Refresh() {
  if (count_ == 0) return false;
  current_ = queue_[head_];
  head_ = (head_ + 1) % kPointerQueueCapacity;
  --count_;
  return true;
}

}  // namespace board::pointer
