// The animation scheduler, CAnimation and the easing functions.
#include "gui/toolkit/animation.h"

CAnimationScheduler &CAnimationScheduler::Instance() {
  static CAnimationScheduler *scheduler = [] {
    auto *created = new CAnimationScheduler();
    created->phaseListenerIndex = CGuiManager::Instance().AddPhaseListener(created, kPhaseAnimate, 0);
    return created;
  }();
  return *scheduler;
}

void CAnimationScheduler::Register(ANIMATION_RECORD &record) {
  if (record.slotIndex >= 0 && record.slotIndex < kSlots && slots[record.slotIndex] == &record) return;
  record.slotIndex = -1;
  for (INT32 i = 0; i < kSlots; ++i) {
    if (slots[i] == nullptr) {
      slots[i] = &record;
      record.slotIndex = i;
      return;
    }
  }
}

bool CAnimationScheduler::OnlyLoopsRunning() const {
  for (const ANIMATION_RECORD *record : slots) {
    if (record != nullptr && record->running && !record->loop) return false;
  }
  return true;
}

void CAnimationScheduler::Unregister(ANIMATION_RECORD &record) {
  if (record.slotIndex >= 0 && record.slotIndex < kSlots && slots[record.slotIndex] == &record) {
    slots[record.slotIndex] = nullptr;
  }
  record.slotIndex = -1;
}

// Markers fire once the run's elapsed time reaches them. During a delay the run stands at its
// beginning (0, or 1 when reversed), so listeners stay where they start.
//
// A listener may destroy its animation (a widget that closes when its slide ends): the record then
// leaves its slot, and nothing of it is touched after that call.
void CAnimationScheduler::Advance(INT32 slot, UINT64 now) {
  ANIMATION_RECORD &record = *slots[slot];
  const auto alive = [&] { return slots[slot] == &record; };
  record.now = now;
  if (!record.running) {
    if (record.pausedAt == 0) record.pausedAt = now;
    return;
  }
  if (record.pausedAt != 0) {
    record.start += now - record.pausedAt;
    record.pausedAt = 0;
  }
  const UINT32 elapsed = static_cast<UINT32>(now - record.start);
  CAnimationRecordListener *listener = record.listener;
  for (UINT32 i = 0; i < kAnimationMarkers; ++i) {
    if (record.markers[i] == kNoMarker || elapsed < record.markers[i]) continue;
    record.markers[i] = kNoMarker;
    if (listener == nullptr) continue;
    listener->OnMarker(record, i);
    if (!alive()) return;
  }
  if (static_cast<UINT64>(elapsed) < static_cast<UINT64>(record.duration) + record.delay) {
    double t = elapsed < record.delay ? 0.0 : static_cast<double>(elapsed - record.delay) / record.duration;
    if (record.reversed != 0) t = 1.0 - t;
    record.progress = t;
    if (listener != nullptr) listener->OnStep(record);
    return;
  }
  record.progress = record.reversed != 0 ? 0.0 : 1.0;
  if (listener != nullptr) {
    listener->OnStep(record);
    if (!alive()) return;
    listener->OnFinished(record);
    if (!alive()) return;
  }
  if (record.pingPong) {
    record.reversed = record.reversed != 0 ? 0 : 1;
    record.start = CGuiManager::Instance().NowMs();
    if (listener != nullptr) listener->OnTurned(record);
  } else if (record.loop) {
    record.start = CGuiManager::Instance().NowMs();
  } else {
    record.running = false;
  }
}

void CAnimationScheduler::OnPhase(UINT32 phase, UINT32 cookie) {
  (void)phase;
  (void)cookie;
  const UINT64 now = CGuiManager::Instance().NowMs();
  bool busy = false;
  // A listener may end or start animations: each slot is read when its turn comes.
  for (INT32 i = 0; i < kSlots; ++i) {
    ANIMATION_RECORD *record = slots[i];
    if (record == nullptr) continue;
    Advance(i, now);
    if (slots[i] == record && record->running) busy = true;
  }
  if (busy) {
    CGuiManager::Instance().RequestPhase(kPhaseAnimate);
  } else {
    active = false;
  }
}

double EaseLinear(const CAnimation &animation) {
  return animation.Fraction();
}

double EaseOutQuad(const CAnimation &animation) {
  const double t = animation.Fraction();
  return (t - 2.0) * (t * -1.0);
}

double EaseInCubic(const CAnimation &animation) {
  const double t = animation.Fraction();
  return t * t * t;
}

CAnimation::CAnimation(UINT32 durationMs, EasingFunction easingFunction, CAnimationListener *animationListener,
                       UINT32 animationCookie)
    : easing(easingFunction), listener(animationListener), cookie(animationCookie) {
  record.duration = durationMs;
  record.listener = this;
}

CAnimation::~CAnimation() {
  if (record.slotIndex >= 0) CAnimationScheduler::Instance().Unregister(record);
}

void CAnimation::Start() {
  CGuiManager &manager = CGuiManager::Instance();
  record.pausedAt = 0;
  record.start = manager.NowMs();
  record.running = true;
  if (record.listener != nullptr) record.listener->OnStarted(record);
  CAnimationScheduler &scheduler = CAnimationScheduler::Instance();
  scheduler.Register(record);
  if (!scheduler.active) {
    manager.RequestPhase(kPhaseAnimate);
    scheduler.active = true;
  }
}

void CAnimation::OnStarted(ANIMATION_RECORD &) {
  if (listener != nullptr) listener->Started(cookie);
}

void CAnimation::OnFinished(ANIMATION_RECORD &) {
  if (listener != nullptr) listener->Finished(cookie);
}

void CAnimation::OnStep(ANIMATION_RECORD &) {
  if (listener == nullptr) return;
  listener->Step(cookie, easing != nullptr ? easing(*this) : Fraction());
}
