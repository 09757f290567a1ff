// Animation: timed records that the animation scheduler advances once per loop pass while they run,
// and CAnimation, the object widgets use: it turns the record's progress into a value through an
// easing function and hands it to a CAnimationListener that moves, fades or resizes elements. The
// scheduler asks for the animation phase only while something runs, so it costs nothing when idle.
#pragma once

#include <cstdint>

#include "gui/toolkit/gui_manager.h"
#include "uefi/base.h"

struct ANIMATION_RECORD;

inline constexpr UINT32 kNoMarker = 0xFFFFFFFF;
inline constexpr int kAnimationMarkers = 5;

// What the scheduler calls on a record's listener; every call receives the record.
class CAnimationRecordListener {
 public:
  virtual void OnStarted(ANIMATION_RECORD &record) = 0;
  virtual void OnFinished(ANIMATION_RECORD &record) = 0;
  // A ping-pong run reversed.
  virtual void OnTurned(ANIMATION_RECORD &record) = 0;
  // The listener reads the new progress from the record.
  virtual void OnStep(ANIMATION_RECORD &record) = 0;
  virtual void OnMarker(ANIMATION_RECORD &record, UINT32 index) = 0;

 protected:
  ~CAnimationRecordListener() = default;
};

struct ANIMATION_RECORD {
  UINT64 start = 0;     // ms: the current run began
  UINT64 now = 0;       // ms: the latest scheduler pass
  UINT64 pausedAt = 0;  // ms: first seen not running; 0 = not paused
  UINT32 duration = 0;  // ms of one run
  bool loop = false;
  UINT32 delay = 0;  // ms from start to the run's beginning
  INT32 reversed = 0;
  bool pingPong = false;
  bool running = false;
  double progress = 0;
  CAnimationRecordListener *listener = nullptr;
  UINT32 markers[kAnimationMarkers] = {kNoMarker, kNoMarker, kNoMarker, kNoMarker, kNoMarker};
  INT32 slotIndex = -1;
};

class CAnimationScheduler : public CPhaseListener {
 public:
  static constexpr INT32 kSlots = 400;

  // Built on first use; registers itself for the animation phase.
  static CAnimationScheduler &Instance();

  // One pass over every slot (the phase is not examined).
  void OnPhase(UINT32 phase, UINT32 cookie) override;
  // Keeps the record's slot, else takes the first empty one; -1 when all are taken.
  void Register(ANIMATION_RECORD &record);
  // Empties the record's slot.
  void Unregister(ANIMATION_RECORD &record);
  // True while every running record loops (a spinning icon): such a screen has nothing left to settle.
  bool OnlyLoopsRunning() const;

  bool active = false;
  UINT32 phaseListenerIndex = kNoListenerIndex;
  ANIMATION_RECORD *slots[kSlots] = {};

 private:
  CAnimationScheduler() = default;
  // One step of the record in the slot.
  void Advance(INT32 slot, UINT64 now);
};

// Receives an animation's start, finish and eased steps, with the cookie the animation was given.
class CAnimationListener {
 public:
  virtual void Started(UINT32 cookie) = 0;
  virtual void Finished(UINT32 cookie) = 0;
  virtual void Step(UINT32 cookie, double value) = 0;

 protected:
  ~CAnimationListener() = default;
};

class CAnimation;
using EasingFunction = double (*)(const CAnimation &animation);
double EaseLinear(const CAnimation &animation);
// t * (2 - t): fast, then slowing down.
double EaseOutQuad(const CAnimation &animation);
double EaseInCubic(const CAnimation &animation);

class CAnimation final : private CAnimationRecordListener {
 public:
  CAnimation(UINT32 durationMs, EasingFunction easing, CAnimationListener *listener, UINT32 cookie = 0);
  // Leaves the scheduler, so no pass reaches a freed record.
  ~CAnimation();
  CAnimation(const CAnimation &) = delete;
  CAnimation &operator=(const CAnimation &) = delete;

  // Runs from now; a running animation starts over in its slot.
  void Start();
  // Clears running; setting it again later resumes where it stood.
  void Stop() { record.running = false; }
  bool IsRunning() const { return record.running; }
  // Progress of the latest step, before easing.
  double Fraction() const { return record.progress; }

  ANIMATION_RECORD record;
  EasingFunction easing;
  CAnimationListener *listener;
  UINT32 cookie;

 private:
  void OnStarted(ANIMATION_RECORD &record) override;
  void OnFinished(ANIMATION_RECORD &record) override;
  void OnTurned(ANIMATION_RECORD &) override {}
  void OnStep(ANIMATION_RECORD &record) override;
  void OnMarker(ANIMATION_RECORD &, UINT32) override {}
};
