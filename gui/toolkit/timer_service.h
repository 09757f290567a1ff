// The GUI's timers: a millisecond clock from the time-stamp counter and the 100 ms timer service.
// There are no UEFI timer events in the GUI; the service is a tick client of the GUI manager, which
// makes up missed ticks, so several ticks can run back to back.
#pragma once

#include <cstdint>

#include "gui/toolkit/clock.h"
#include "gui/toolkit/element.h"
#include "gui/toolkit/gui_manager.h"
#include "uefi/base.h"

// The clock's arithmetic for a counter of `frequency` counts per second (0 gives 0).
UINT64 TscToMilliseconds(UINT64 tsc, UINT64 frequency);

inline constexpr INT32 kTimerTickMs = 100;
inline constexpr UINT32 kCallbackTimerIdBit = 0x80000000;
inline constexpr UINT32 kNoTimer = 0xFFFFFFFF;

// The object a callback timer calls at each expiry.
class CTimerCallback {
 public:
  virtual void OnTimerCallback() = 0;

 protected:
  ~CTimerCallback() = default;
};

class CTimerService : public CTickClient, private CElementObserver {
 public:
  static constexpr int kElementTimers = 64;
  static constexpr int kCallbackTimers = 64;

  // An element timer has no registration call: a user claims the first inactive entry by writing
  // active, the element, period and countdown equal, and its id; it stops one by clearing active.
  struct ElementTimer {
    bool active;
    CElement *element;  // a dying element is cleared from its entry
    INT32 period;       // ticks
    INT32 countdown;    // ticks
    UINT32 id;
  };
  struct CallbackTimer {
    bool active;
    CTimerCallback *object;
    INT32 period;
    INT32 countdown;
  };

  // Built on first use; registers itself as a tick client with a 100 ms period.
  static CTimerService &Instance();

  // The first inactive callback timer runs the object every `period` ticks: its index with bit 31
  // set, or kNoTimer when all are active. Clearing the entry's active flag stops it.
  UINT32 AddCallbackTimer(CTimerCallback *object, INT32 period);
  // Element timers first, then callback timers, each in index order: an entry fires when its
  // countdown reaches exactly 0, and starts its period again.
  void OnTick() override;

  ElementTimer elementTimers[kElementTimers] = {};
  CallbackTimer callbackTimers[kCallbackTimers] = {};
  INT32 tickClientIndex = -1;

 private:
  CTimerService() = default;
  void ForgetElement(CElement *element) override;
};
