// The millisecond clock and the timer service.
#include "gui/toolkit/timer_service.h"

#include "runtime/hw/hw.h"

// The shift keeps (r >> s) * 1000 within 64 bits for any remainder of the division.
UINT64 TscToMilliseconds(UINT64 tsc) {
  return TscToMilliseconds(tsc, hw::TimeStampFrequency());
}

UINT64 TscToMilliseconds(UINT64 tsc, UINT64 frequency) {
  if (frequency == 0) return 0;
  const UINT64 quotient = tsc / frequency;
  const UINT64 remainder = tsc % frequency;
  const int highBit = remainder == 0 ? -1 : 63 - __builtin_clzll(remainder);
  const int shift = highBit - 33 > 0 ? highBit - 33 : 0;
  return quotient * 1000 + ((remainder >> shift) * 1000) / (frequency >> shift);
}

CTimerService &CTimerService::Instance() {
  static CTimerService *service = [] {
    auto *created = new CTimerService();
    CGuiManager &manager = CGuiManager::Instance();
    created->tickClientIndex = manager.AddTickClient(created, kTimerTickMs, manager.NowMs());
    AddElementObserver(created);
    return created;
  }();
  return *service;
}

UINT32 CTimerService::AddCallbackTimer(CTimerCallback *object, INT32 period) {
  for (UINT32 i = 0; i < kCallbackTimers; ++i) {
    CallbackTimer &timer = callbackTimers[i];
    if (timer.active) continue;
    timer = {true, object, period, period};
    return i | kCallbackTimerIdBit;
  }
  return kNoTimer;
}

// A handler may stop timers or destroy its element: each entry is read afresh, and the element is
// held for its call.
void CTimerService::OnTick() {
  for (ElementTimer &timer : elementTimers) {
    if (!timer.active) continue;
    if (--timer.countdown != 0) continue;
    timer.countdown = timer.period;
    if (timer.element == nullptr) continue;
    Ref<CElement> hold = Ref<CElement>::Share(timer.element);
    hold->TimerFired(timer.id);
  }
  for (CallbackTimer &timer : callbackTimers) {
    if (!timer.active) continue;
    if (--timer.countdown != 0) continue;
    timer.countdown = timer.period;
    if (timer.object != nullptr) timer.object->OnTimerCallback();
  }
}

void CTimerService::ForgetElement(CElement *element) {
  for (ElementTimer &timer : elementTimers) {
    if (timer.element != element) continue;
    timer.element = nullptr;
    timer.active = false;
  }
}
