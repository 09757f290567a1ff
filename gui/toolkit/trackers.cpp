// The drag, resize and fling trackers.
#include "gui/toolkit/trackers.h"

#include <cmath>

namespace {

INT32 Clamp(INT32 value, const TrackLimit &low, const TrackLimit &high) {
  if (low && value < *low) value = *low;
  if (high && value > *high) value = *high;
  return value;
}

bool MovesX(UINT32 mode) {
  return mode == kTrackHorizontal || mode == kTrackBoth;
}

bool MovesY(UINT32 mode) {
  return mode == kTrackVertical || mode == kTrackBoth;
}

INT32 ParentAbsoluteX(const CElement *element) {
  return element->GetParent() != nullptr ? element->GetParent()->GetAbsoluteX() : 0;
}

INT32 ParentAbsoluteY(const CElement *element) {
  return element->GetParent() != nullptr ? element->GetParent()->GetAbsoluteY() : 0;
}

// Rounds a coast's end to a multiple of the step, halves away from the start.
INT32 SnapEnd(INT32 end, INT32 step, double velocity) {
  if (step == 0) return end;
  const INT32 signedStep = velocity < 0 ? -step : step;
  return ((signedStep / 2 + end) / signedStep) * signedStep;
}

}  // namespace

INT32 CMoveListener::Join() {
  return CGuiManager::Instance().AddPointerListener(this);
}

void CMoveListener::Leave(INT32 *index) {
  CGuiManager &manager = CGuiManager::Instance();
  if (*index >= 0 && *index < CGuiManager::kPointerListenerSlots && manager.pointerListeners[*index] == this) {
    manager.pointerListeners[*index] = nullptr;
  }
  *index = -1;
}

// --- Drag -------------------------------------------------------------------------------------

CDragTracker::~CDragTracker() {
  Leave(&listenerIndex);
}

void CDragTracker::Start() {
  if (element != nullptr) {
    CGuiManager &manager = CGuiManager::Instance();
    pressX = static_cast<INT32>(manager.pointerX);
    pressY = static_cast<INT32>(manager.pointerY);
    grabDx = element->GetAbsoluteX() - pressX;
    grabDy = element->GetAbsoluteY() - pressY;
    Leave(&listenerIndex);  // a second Start holds one entry, not two
    listenerIndex = Join();
    active = true;
  }
  sampleIndex = 0;
  sampleCount = 0;
}

void CDragTracker::OnMove(INT32 x, INT32 y, UINT32 flags) {
  (void)flags;
  if (active && element != nullptr) {
    Ref<CElement> hold = Ref<CElement>::Share(element);
    INT32 newX = x + grabDx - ParentAbsoluteX(element);
    INT32 newY = y + grabDy - ParentAbsoluteY(element);
    newX = Clamp(newX, minX, maxX);
    newY = Clamp(newY, minY, maxY);
    if (MovesX(mode)) element->SetX(newX);
    if (MovesY(mode)) element->SetY(newY);
  }
  previousTime = currentTime;
  previousX = currentX;
  previousY = currentY;
  currentTime = CGuiManager::Instance().NowMs();
  currentX = x;
  currentY = y;
  double dt = static_cast<double>(currentTime - previousTime);
  if (dt == 0) dt = 1.0;
  velocitiesX[sampleIndex] = (x - previousX) * 1000.0 / dt;
  velocitiesY[sampleIndex] = (y - previousY) * 1000.0 / dt;
  ++sampleCount;
  sampleIndex = (sampleIndex + 1) % kSamples;
}

void CDragTracker::Stop() {
  velocityX = velocityY = 0;
  if (!active) {
    listenerIndex = -1;
    return;
  }
  Leave(&listenerIndex);
  active = false;
  const CGuiManager &manager = CGuiManager::Instance();
  const INT32 dx = pressX - static_cast<INT32>(manager.pointerX);
  const INT32 dy = pressY - static_cast<INT32>(manager.pointerY);
  if (sampleCount < kSamples || (std::abs(dx) <= kFlingSlop && std::abs(dy) <= kFlingSlop)) return;
  double sumX = 0, sumY = 0;
  for (int i = 0; i < kSamples; ++i) {
    sumX += velocitiesX[i];
    sumY += velocitiesY[i];
  }
  velocityX = sumX / kSamples;
  velocityY = sumY / kSamples;
}

// --- Resize -----------------------------------------------------------------------------------

CResizeTracker::~CResizeTracker() {
  Leave(&listenerIndex);
}

void CResizeTracker::Start() {
  if (element == nullptr) return;
  CGuiManager &manager = CGuiManager::Instance();
  pressX = static_cast<INT32>(manager.pointerX);
  pressY = static_cast<INT32>(manager.pointerY);
  startWidth = element->GetWidth();
  startHeight = element->GetHeight();
  Leave(&listenerIndex);
  listenerIndex = Join();
  active = true;
}

void CResizeTracker::OnMove(INT32 x, INT32 y, UINT32 flags) {
  (void)flags;
  if (!active || element == nullptr) return;
  Ref<CElement> hold = Ref<CElement>::Share(element);
  const INT32 width = Clamp(startWidth + (x - pressX), minWidth, maxWidth);
  const INT32 height = Clamp(startHeight + (y - pressY), minHeight, maxHeight);
  if (MovesX(mode)) element->SetWidth(width);
  if (MovesY(mode)) element->SetHeight(height);
}

void CResizeTracker::Stop() {
  if (!active) {
    listenerIndex = -1;
    return;
  }
  Leave(&listenerIndex);
  active = false;
}

// --- Fling ------------------------------------------------------------------------------------

CFlingScroller::CFlingScroller(UINT32 axisMode) : drag(axisMode), coast(0, EaseLinear, this), mode(axisMode) {}

void CFlingScroller::Press() {
  coast.Stop();
  drag.Start();
}

void CFlingScroller::Release() {
  drag.Stop();
  const INT32 vx = static_cast<INT32>(drag.velocityX);
  const INT32 vy = static_cast<INT32>(drag.velocityY);
  if ((mode == kTrackHorizontal && vx == 0) || (mode == kTrackVertical && vy == 0) ||
      (mode == kTrackBoth && vx == 0 && vy == 0)) {
    return;
  }
  if (element == nullptr) return;
  const double tx = std::abs(vx) / static_cast<double>(deceleration);
  const double ty = std::abs(vy) / static_cast<double>(deceleration);
  double seconds = tx > ty ? tx : ty;
  if (seconds < kMinimumCoastSeconds) seconds = kMinimumCoastSeconds;
  startX = element->GetX();
  startY = element->GetY();
  const double ax = vx < 0 ? -deceleration : deceleration;
  const double ay = vy < 0 ? -deceleration : deceleration;
  endX = static_cast<INT32>(startX + vx * tx - 0.5 * ax * tx * tx);
  endY = static_cast<INT32>(startY + vy * ty - 0.5 * ay * ty * ty);
  if (snap) {
    endX = SnapEnd(endX, snapStepX, vx);
    endY = SnapEnd(endY, snapStepY, vy);
  }
  coast.Stop();
  coast.record.duration = static_cast<UINT32>(seconds * 1000);
  coast.easing = coastEasing;
  coast.Start();
}

void CFlingScroller::Step(UINT32 cookie, double value) {
  (void)cookie;
  if (element == nullptr) return;
  Ref<CElement> hold = Ref<CElement>::Share(element);
  INT32 x = static_cast<INT32>(startX + (endX - startX) * value);
  INT32 y = static_cast<INT32>(startY + (endY - startY) * value);
  x = Clamp(x, minX, maxX);
  y = Clamp(y, minY, maxY);
  if (MovesX(mode)) element->SetX(x);
  if (MovesY(mode)) element->SetY(y);
}
