// Events, timers and task priorities as firmware runs them, over a virtual clock that only the test (AdvanceTime)
// and Stall move. Notify functions run at their own TPL as soon as the TPL drops below it, highest level first and in
// signal order within a level; a TPL restored upwards, raised downwards or left changed by a notify function is a
// Fault.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "uefi/base.h"
#include "uefi/boot_services.h"

namespace fake_uefi {

class EventCore {
 public:
  // 100 ns units, as SetTimer counts.
  static constexpr UINT64 kTicksPerMs = 10000;
  // A periodic timer of period 0 fires on every tick of the platform timer.
  static constexpr UINT64 kPlatformTimerPeriod = 10 * kTicksPerMs;

  EventCore();
  ~EventCore();
  EventCore(const EventCore &) = delete;
  EventCore &operator=(const EventCore &) = delete;

  // Boot services.
  EFI_TPL RaiseTpl(EFI_TPL newTpl);
  void RestoreTpl(EFI_TPL oldTpl);
  EFI_STATUS CreateEvent(UINT32 type, EFI_TPL notifyTpl, EFI_EVENT_NOTIFY notify, VOID *context, const EFI_GUID *group,
                         EFI_EVENT *event);
  EFI_STATUS SetTimer(EFI_EVENT event, EFI_TIMER_DELAY type, UINT64 triggerTime);
  EFI_STATUS SignalEvent(EFI_EVENT event);
  EFI_STATUS CheckEvent(EFI_EVENT event);
  EFI_STATUS WaitForEvent(UINTN count, EFI_EVENT *events, UINTN *index);
  EFI_STATUS CloseEvent(EFI_EVENT event);

  // Notifies every notify-signal member of `group`, as InstallConfigurationTable does for the table's GUID.
  void SignalGroup(const EFI_GUID &group);

  EFI_TPL Tpl() const { return tpl_; }
  // A service allowed only up to `highest` throws a Fault naming `service` when called above it.
  void RequireTplAtMost(EFI_TPL highest, const char *service) const;
  bool IsLiveEvent(EFI_EVENT event) const { return events_.count(event) != 0; }
  // Called when an event closes, so other services forget it (protocol notify registrations).
  void SetCloseObserver(std::function<void(EFI_EVENT)> observer) { closeObserver_ = std::move(observer); }

  // Clock.
  UINT64 Now() const { return now_; }
  // Moves the clock forward, firing every timer and scheduled action on the way at its own moment.
  void Advance(UINT64 ticks);
  // Runs `action` once the clock reaches `when` (absolute, in ticks).
  void ScheduleAt(UINT64 when, std::function<void()> action);
  // Called when WaitForEvent has nothing to wait for; returns true when it changed something.
  void SetIdleHandler(std::function<bool()> handler) { idle_ = std::move(handler); }

  size_t OpenEventCount() const { return events_.size(); }
  // After a reset: the TPL is back at TPL_APPLICATION and nothing is pending.
  void ResetCpuState();

 private:
  struct Event {
    UINT32 Type = 0;
    EFI_TPL NotifyTpl = 0;
    EFI_EVENT_NOTIFY Notify = nullptr;
    VOID *Context = nullptr;
    std::optional<EFI_GUID> Group;
    bool Signaled = false;
    bool Queued = false;
    bool TimerArmed = false;
    UINT64 TriggerTime = 0;
    UINT64 Period = 0;
  };
  struct Scheduled {
    UINT64 When;
    UINT64 Order;
    std::function<void()> Action;
  };

  Event *Lookup(EFI_EVENT event, const char *service);
  void Queue(Event *event);
  void DispatchAbove(EFI_TPL tpl);
  void FireDueTimers();
  // Earliest moment at which a timer or a scheduled action fires, if any.
  std::optional<UINT64> NextDeadline() const;
  bool RunDueScheduled();

  EFI_TPL tpl_ = TPL_APPLICATION;
  std::map<EFI_EVENT, std::unique_ptr<Event>> events_;
  std::vector<Event *> creationOrder_;
  // Closed events stay allocated, so a stale handle is recognised instead of reused.
  std::vector<std::unique_ptr<Event>> closed_;
  std::deque<Event *> pending_[TPL_HIGH_LEVEL + 1];
  UINT64 now_ = 0;
  UINT64 scheduleOrder_ = 0;
  std::vector<Scheduled> scheduled_;
  std::function<bool()> idle_;
  std::function<void(EFI_EVENT)> closeObserver_;
};

// "TPL_CALLBACK" and friends, for messages.
std::string TplName(EFI_TPL tpl);

}  // namespace fake_uefi
