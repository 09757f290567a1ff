// The one pointer of the machine: its position in the screen area, the buttons each device holds, and the queue of
// states between device reports and the setup's polls. The setup reads one state per pass and drops a state equal to
// the one before, so the queue keeps every press and release as a state of its own, adds no motion between them,
// and puts a plain state after each wheel notch so that two notches in a row are two reports.
#pragma once

#include "board/base/pointer/hid_report.h"
#include "uefi/base.h"

namespace board::pointer {

struct PointerState {
  UINT32 X = 0;
  UINT32 Y = 0;
  INT32 Z = 0;        // wheel position in notches
  UINT32 Button = 0;  // kPointerButton* / kPointerWheel* of protocols/pointer_input.h

  bool SameReport(const PointerState &other) const { return X == other.X && Y == other.Y && Button == other.Button; }
};

// Enough for several seconds of motion between two polls; beyond it motion is merged, never a button change.
inline constexpr size_t kPointerQueueCapacity = 64;
// Devices whose buttons are told apart, so that one device's release is not undone by another's stale state.
inline constexpr size_t kMaxPointerDevices = 8;
// A report of more notches than this is a glitch or a free-spinning wheel; the rest are dropped.
inline constexpr INT32 kMaxNotchesPerReport = 3;

struct PointerArea {
  UINT32 Left = 0;
  UINT32 Top = 0;
  UINT32 Width = 1024;
  UINT32 Height = 768;
};

class PointerTracker {
 public:
  PointerTracker() { SetArea(PointerArea{}); }

  // A new area empties the queue and centres the pointer; the device buttons are released.
  void SetArea(const PointerArea &area);
  const PointerArea &Area() const { return area_; }
  void SetPosition(UINT32 x, UINT32 y);

  // One decoded report of a device (0 .. kMaxPointerDevices - 1). For an absolute device, `layout` gives its range.
  void Report(size_t device, const PointerReport &report, const PointerReportLayout &layout);
  // A device went away: its buttons count as released.
  void DeviceGone(size_t device);

  // Takes the next queued state; false when none was waiting (the current state stays).
  bool Refresh();
  const PointerState &Current() const { return current_; }
  bool Busy() const { return count_ > 0 || HeldButtons() != 0; }

  // While stopped, reports are ignored; stopping drops the queue and releases every button.
  void Stop();
  void Start() { stopped_ = false; }
  bool Stopped() const { return stopped_; }
  // Drops the queue and held buttons and centres the pointer, then starts it.
  void Reset();

 private:
  UINT32 HeldButtons() const;
  UINT32 ButtonCode() const;
  // The state the next report builds on: the newest queued one, else the current one.
  const PointerState &Latest() const;
  void Push(const PointerState &state);
  void Forget();
  UINT32 ClampX(INT64 x) const;
  UINT32 ClampY(INT64 y) const;
  UINT32 Scale(INT32 value, const HidField &axis, UINT32 origin, UINT32 extent) const;

  PointerArea area_;
  PointerState current_;
  PointerState queue_[kPointerQueueCapacity];
  size_t head_ = 0;
  size_t count_ = 0;
  UINT32 held_[kMaxPointerDevices] = {};
  bool stopped_ = false;
};

}  // namespace board::pointer
