// The start's steps and the key's paint, stamped with the time-stamp counter.
#include "gui/toolkit/paint_trace.h"

#include "engine/core/base/debug_print.h"
#include "runtime/hw/hw.h"

namespace paint_trace {
namespace {

// Keeps one global record of counter stamps and writes it out on request. StartRun empties the
// record, Step appends stamps to it, and ReportFirstFrame prints them and ends the recording.
// KeyReceived opens a key's figures; Transferred and Scrolled add to them until a settled transfer
// closes them, and ReportKey prints them. Both reports take their end time from the same
// lastTransfer, so a new run or key sets it back to zero.
struct StepStamp {
  const char *name;
  UINT64 tsc;
};

struct TraceState {
  UINT64 origin = 0;
  StepStamp steps[kMaxSteps] = {};
  UINT32 stepCount = 0;
  bool recordingSteps = false;  // from the run's start until its first frame is reported
  UINT64 lastTransfer = 0;      // 0: nothing transferred since the run or the key began
  bool keyPending = false;
  bool keySettled = false;
  UINT64 keyTsc = 0;
  UINT64 keyPixels = 0;
  UINT32 keyTransfers = 0;
  UINT32 keyScrollSteps = 0;
  INT32 keyScrollWidth = 0;  // the largest viewport a slide of the key moved content in
  INT32 keyScrollHeight = 0;
};

TraceState gTrace;

// Whole microseconds between two counter values; 32 bits hold more than an hour.
UINT32 Microseconds(UINT64 from, UINT64 to) {
  const UINT64 frequency = hw::TimeStampFrequency();
  // A zero frequency would divide by zero, and an end before the start would wrap to a huge
  // unsigned difference.
  if (frequency == 0 || to <= from) return 0;
  const UINT64 ticks = to - from;
  // Whole seconds and the remainder are scaled apart, so a long span does not overflow 64 bits
  // when multiplied. At 3,000,000,000 ticks per second, 4,500,000,000 ticks give 1000000 + 500000
  // = 1500000.
  return static_cast<UINT32>(ticks / frequency * 1000000 + ticks % frequency * 1000000 / frequency);
}

// An empty or inverted rectangle counts as 0; cast to unsigned, a negative side would give a huge
// product.
UINT64 RectPixels(const gfx::Rect &r) {
  const INT32 w = static_cast<INT32>(r.right - r.left);
  const INT32 h = static_cast<INT32>(r.bottom - r.top);
  if (w <= 0 || h <= 0) return 0;
  return static_cast<UINT64>(w) * static_cast<UINT64>(h);
}

}  // namespace

void StartRun() {
  gTrace = TraceState{};
  gTrace.origin = hw::ReadTimeStampCounter();
  gTrace.recordingSteps = true;
}

void Step(const char *name) {
  if (!gTrace.recordingSteps || gTrace.stepCount == kMaxSteps) return;
  gTrace.steps[gTrace.stepCount++] = {name, hw::ReadTimeStampCounter()};
}

// A key that comes before the previous one was reported replaces its figures, which are then never
// printed.
void KeyReceived() {
  gTrace.keyPending = true;
  gTrace.keySettled = false;
  gTrace.keyTsc = hw::ReadTimeStampCounter();
  gTrace.keyPixels = 0;
  gTrace.keyTransfers = 0;
  gTrace.keyScrollSteps = 0;
  gTrace.keyScrollWidth = 0;
  gTrace.keyScrollHeight = 0;
  gTrace.lastTransfer = 0;
}

void Transferred(INT32 count, const gfx::Rect *rects, bool settled) {
  if (count <= 0 || rects == nullptr) return;
  const UINT64 now = hw::ReadTimeStampCounter();
  if (!gTrace.keyPending) {
    gTrace.lastTransfer = now;
    return;
  }
  // Returning before the stamp is stored keeps lastTransfer at the key's end, where ReportKey
  // reads it.
  if (gTrace.keySettled) return;
  gTrace.lastTransfer = now;
  for (INT32 i = 0; i < count; ++i) gTrace.keyPixels += RectPixels(rects[i]);
  gTrace.keyTransfers += static_cast<UINT32>(count);
  gTrace.keySettled = settled;
}

void Scrolled(INT32 viewportWidth, INT32 viewportHeight) {
  if (!gTrace.keyPending || gTrace.keySettled || viewportWidth <= 0 || viewportHeight <= 0) return;
  ++gTrace.keyScrollSteps;
  const INT64 area = static_cast<INT64>(viewportWidth) * viewportHeight;
  // Both sides are replaced together, so they describe one viewport: after 1000 x 400, a slide in
  // 800 x 600 wins with 480000 over 400000.
  if (area > static_cast<INT64>(gTrace.keyScrollWidth) * gTrace.keyScrollHeight) {
    gTrace.keyScrollWidth = viewportWidth;
    gTrace.keyScrollHeight = viewportHeight;
  }
}

void ReportFirstFrame() {
  // The steps and the recording stay as they are here, so a later call can still report them.
  if (gTrace.lastTransfer == 0) return;
  for (UINT32 i = 0; i < gTrace.stepCount; ++i) {
    const UINT64 tsc = gTrace.steps[i].tsc;
    DebugPrint(0, "vorn: start %a %d us, %ld ticks\n", gTrace.steps[i].name, Microseconds(gTrace.origin, tsc),
               tsc - gTrace.origin);
  }
  DebugPrint(0, "vorn: first frame %d us, %ld ticks\n", Microseconds(gTrace.origin, gTrace.lastTransfer),
             gTrace.lastTransfer - gTrace.origin);
  gTrace.stepCount = 0;
  gTrace.recordingSteps = false;
}

void ReportKey() {
  if (!gTrace.keyPending) return;
  // Cleared before the transfer check, so a key that painted nothing is closed too. The figures
  // themselves stay readable through the accessors until the next key or run.
  gTrace.keyPending = false;
  if (gTrace.keyTransfers == 0) return;
  const UINT32 us = Microseconds(gTrace.keyTsc, gTrace.lastTransfer);
  const UINT64 ticks = gTrace.lastTransfer - gTrace.keyTsc;
  const UINT32 pixels = static_cast<UINT32>(gTrace.keyPixels);
  if (gTrace.keyScrollSteps == 0) {
    DebugPrint(0, "vorn: key painted %d us, %ld ticks, %d transfers, %d pixels, key at %ld\n", us, ticks,
               gTrace.keyTransfers, pixels, gTrace.keyTsc);
    return;
  }
  DebugPrint(
      0, "vorn: key painted %d us, %ld ticks, %d transfers, %d pixels, key at %ld, scrolled %d steps over %d x %d\n",
      us, ticks, gTrace.keyTransfers, pixels, gTrace.keyTsc, gTrace.keyScrollSteps, gTrace.keyScrollWidth,
      gTrace.keyScrollHeight);
}

UINT64 KeyPixels() {
  return gTrace.keyPixels;
}

UINT32 KeyTransfers() {
  return gTrace.keyTransfers;
}

bool KeyPending() {
  return gTrace.keyPending;
}

UINT32 KeyScrollSteps() {
  return gTrace.keyScrollSteps;
}

UINT64 KeyScrollViewportPixels() {
  return static_cast<UINT64>(gTrace.keyScrollWidth) * static_cast<UINT64>(gTrace.keyScrollHeight);
}

}  // namespace paint_trace
