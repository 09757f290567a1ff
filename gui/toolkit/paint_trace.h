// Time stamps of the graphical setup's start and of each key's paint, for the bench. They are read
// from the time-stamp counter while the work runs and written to the debug console only once the
// screen is still, so writing them adds nothing to what they measure.
#pragma once

#include "gfx/geometry.h"
#include "uefi/base.h"

namespace paint_trace {

// Named steps a start records at most; later ones are dropped.
inline constexpr UINT32 kMaxSteps = 24;

// A run starts: its origin is now, earlier steps, transfers and keys are forgotten.
void StartRun();
// A named step of the start ends now. The name must outlive the run (a literal).
void Step(const char *name);
// A key reached the GUI now: the transfers from here on are its paint.
void KeyReceived();
// The compositor copied these rectangles to the screen just now; `settled` when nothing more is
// pending (no update, no running animation): the key's paint ends there, and what later work (a
// tick's refresh) transfers is not counted to it.
void Transferred(INT32 count, const gfx::Rect *rects, bool settled);
// A slide just moved scrolled content inside a viewport of this size: the key's paint scrolled, and its
// report says in how many steps and over how large a viewport (the largest, when several slid).
void Scrolled(INT32 viewportWidth, INT32 viewportHeight);

// What the debug console is told once the first frame is still: each step as microseconds since the
// start, then the end of the last transfer. Nothing when nothing was transferred. Every figure also
// comes in counter ticks: the counter's rate is measured in a short stall at boot, which a busy host
// can throw off, so a bench may rather time the counter against its own clock (the key stamps).
void ReportFirstFrame();
// What it is told once a key's paint is still: microseconds from the key to the end of its last
// transfer before it settled (also in ticks), the transfers and their pixels, and the counter at the key;
// for a paint that scrolled, its slide's steps and viewport follow. Nothing for a key that changed
// nothing on screen.
void ReportKey();

// Figures of the last key, for tests: pixels copied and transfers made since it came.
UINT64 KeyPixels();
UINT32 KeyTransfers();
bool KeyPending();
// Slide steps of the last key's paint (0 when it did not scroll) and the area of their viewport.
UINT32 KeyScrollSteps();
UINT64 KeyScrollViewportPixels();

}  // namespace paint_trace
