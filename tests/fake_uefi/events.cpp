#include "tests/fake_uefi/events.h"

#include <algorithm>
#include <cstdio>

#include "tests/fake_uefi/fault.h"

namespace fake_uefi {

namespace {

// A NOT_READY CheckEvent stands for a pass of a busy loop: it costs this much virtual time, so a loop that polls an
// event until a timer fires ends, as it does on a machine whose clock runs.
constexpr UINT64 kBusyPollTicks = 100;
// One WaitForEvent that has waited this long without its events being signalled is taken as a hang.
constexpr UINT64 kWaitLimitTicks = 10ull * 60 * 1000 * EventCore::kTicksPerMs;
// An idle handler that keeps reporting progress without the wait ever ending is taken as a hang too.
constexpr UINT64 kIdleLimit = 100000;

constexpr UINT32 kNotifyTypes = EVT_NOTIFY_WAIT | EVT_NOTIFY_SIGNAL;
constexpr UINT32 kKnownTypeBits = EVT_TIMER | EVT_RUNTIME | EVT_NOTIFY_WAIT | EVT_NOTIFY_SIGNAL |
                                  EVT_SIGNAL_EXIT_BOOT_SERVICES | EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE;

}  // namespace

std::string TplName(EFI_TPL tpl) {
  switch (tpl) {
    case TPL_APPLICATION:
      return "TPL_APPLICATION";
    case TPL_CALLBACK:
      return "TPL_CALLBACK";
    case TPL_NOTIFY:
      return "TPL_NOTIFY";
    case TPL_HIGH_LEVEL:
      return "TPL_HIGH_LEVEL";
    default:
      return "TPL " + std::to_string(tpl);
  }
}

EventCore::EventCore() = default;
EventCore::~EventCore() = default;

void EventCore::RequireTplAtMost(EFI_TPL highest, const char *service) const {
  if (tpl_ <= highest) return;
  throw Fault(std::string(service) + " called at " + TplName(tpl_) + "; firmware allows it up to " + TplName(highest));
}

EFI_TPL EventCore::RaiseTpl(EFI_TPL newTpl) {
  if (newTpl > TPL_HIGH_LEVEL) throw Fault("RaiseTPL(" + TplName(newTpl) + ") is above TPL_HIGH_LEVEL");
  if (newTpl < tpl_) {
    throw Fault("RaiseTPL(" + TplName(newTpl) + ") while at " + TplName(tpl_) + " lowers the priority");
  }
  const EFI_TPL old = tpl_;
  tpl_ = newTpl;
  return old;
}

void EventCore::RestoreTpl(EFI_TPL oldTpl) {
  if (oldTpl > tpl_) {
    throw Fault("RestoreTPL(" + TplName(oldTpl) + ") while at " + TplName(tpl_) + " raises the priority");
  }
  DispatchAbove(oldTpl);
}

EventCore::Event *EventCore::Lookup(EFI_EVENT event, const char *service) {
  if (event == nullptr) return nullptr;
  auto it = events_.find(event);
  if (it != events_.end()) return it->second.get();
  const bool wasClosed = std::any_of(closed_.begin(), closed_.end(),
                                     [event](const std::unique_ptr<Event> &closed) { return closed.get() == event; });
  char text[128];
  std::snprintf(text, sizeof(text), "%s(%p): %s", service, event,
                wasClosed ? "the event was already closed" : "not an event");
  throw Fault(text);
}

EFI_STATUS EventCore::CreateEvent(UINT32 type, EFI_TPL notifyTpl, EFI_EVENT_NOTIFY notify, VOID *context,
                                  const EFI_GUID *group, EFI_EVENT *event) {
  RequireTplAtMost(TPL_HIGH_LEVEL - 1, "CreateEvent");
  if (event == nullptr) return EFI_INVALID_PARAMETER;
  if ((type & ~kKnownTypeBits) != 0 || (type & kNotifyTypes) == kNotifyTypes) return EFI_INVALID_PARAMETER;
  // The exit-boot-services and address-change kinds are event groups already; CreateEventEx names groups itself.
  const bool isGroupType = type == EVT_SIGNAL_EXIT_BOOT_SERVICES || type == EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE;
  if (group != nullptr && isGroupType) return EFI_INVALID_PARAMETER;
  if ((type & kNotifyTypes) != 0) {
    if (notify == nullptr || notifyTpl <= TPL_APPLICATION || notifyTpl >= TPL_HIGH_LEVEL) {
      return EFI_INVALID_PARAMETER;
    }
  } else {
    notifyTpl = 0;
    notify = nullptr;
    context = nullptr;
  }
  auto created = std::make_unique<Event>();
  created->Type = type;
  created->NotifyTpl = notifyTpl;
  created->Notify = notify;
  created->Context = context;
  if (group != nullptr) created->Group = *group;
  if (type == EVT_SIGNAL_EXIT_BOOT_SERVICES) created->Group = gEfiEventExitBootServicesGuid;
  if (type == EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE) created->Group = gEfiEventVirtualAddressChangeGuid;
  Event *raw = created.get();
  events_[raw] = std::move(created);
  creationOrder_.push_back(raw);
  *event = raw;
  return EFI_SUCCESS;
}

EFI_STATUS EventCore::SetTimer(EFI_EVENT handle, EFI_TIMER_DELAY type, UINT64 triggerTime) {
  RequireTplAtMost(TPL_HIGH_LEVEL - 1, "SetTimer");
  Event *event = Lookup(handle, "SetTimer");
  if (event == nullptr || (event->Type & EVT_TIMER) == 0) return EFI_INVALID_PARAMETER;
  if (type != TimerCancel && type != TimerPeriodic && type != TimerRelative) return EFI_INVALID_PARAMETER;
  event->TimerArmed = false;
  if (type == TimerCancel) return EFI_SUCCESS;
  event->Period = type == TimerPeriodic ? (triggerTime == 0 ? kPlatformTimerPeriod : triggerTime) : 0;
  event->TriggerTime = now_ + triggerTime;
  event->TimerArmed = true;
  // A timer due now fires on the next tick, which comes before the caller's next instruction at a lower TPL.
  if (triggerTime == 0) FireDueTimers();
  return EFI_SUCCESS;
}

void EventCore::Queue(Event *event) {
  auto &queue = pending_[event->NotifyTpl];
  if (event->Queued) queue.erase(std::find(queue.begin(), queue.end(), event));
  queue.push_back(event);
  event->Queued = true;
}

EFI_STATUS EventCore::SignalEvent(EFI_EVENT handle) {
  RequireTplAtMost(TPL_HIGH_LEVEL, "SignalEvent");
  Event *event = Lookup(handle, "SignalEvent");
  if (event == nullptr) return EFI_INVALID_PARAMETER;
  if (!event->Signaled) {
    event->Signaled = true;
    if ((event->Type & EVT_NOTIFY_SIGNAL) != 0) {
      if (event->Group) {
        // Every notify-signal member of the group is notified, in the order they were created.
        SignalGroup(*event->Group);
        return EFI_SUCCESS;
      } else {
        Queue(event);
      }
    }
  }
  DispatchAbove(tpl_);
  return EFI_SUCCESS;
}

void EventCore::SignalGroup(const EFI_GUID &group) {
  for (Event *member : std::vector<Event *>(creationOrder_)) {
    if ((member->Type & EVT_NOTIFY_SIGNAL) != 0 && member->Group && *member->Group == group) Queue(member);
  }
  DispatchAbove(tpl_);
}

EFI_STATUS EventCore::CheckEvent(EFI_EVENT handle) {
  RequireTplAtMost(TPL_HIGH_LEVEL - 1, "CheckEvent");
  Event *event = Lookup(handle, "CheckEvent");
  if (event == nullptr || (event->Type & EVT_NOTIFY_SIGNAL) != 0) return EFI_INVALID_PARAMETER;
  if (!event->Signaled && (event->Type & EVT_NOTIFY_WAIT) != 0) {
    // The wait notify function gets its chance to signal the event.
    Queue(event);
    DispatchAbove(tpl_);
  }
  if (event->Signaled) {
    event->Signaled = false;
    return EFI_SUCCESS;
  }
  Advance(kBusyPollTicks);
  return EFI_NOT_READY;
}

EFI_STATUS EventCore::WaitForEvent(UINTN count, EFI_EVENT *events, UINTN *index) {
  if (tpl_ != TPL_APPLICATION) return EFI_UNSUPPORTED;
  if (count == 0 || events == nullptr) return EFI_INVALID_PARAMETER;
  const UINT64 start = now_;
  UINT64 idleRounds = 0;
  for (;;) {
    for (UINTN i = 0; i < count; ++i) {
      const EFI_STATUS status = CheckEvent(events[i]);
      if (status != EFI_NOT_READY) {
        if (index != nullptr) *index = i;
        return status;
      }
    }
    if (idle_ && idle_()) {
      if (++idleRounds > kIdleLimit) {
        throw Fault("WaitForEvent: the idle handler reported progress 100000 times and the wait never ended");
      }
      continue;
    }
    const std::optional<UINT64> deadline = NextDeadline();
    if (!deadline) {
      throw Fault(
          "WaitForEvent would wait for ever: no timer is armed, no action is scheduled and no idle "
          "handler made progress (script the input the code waits for)");
    }
    if (now_ - start > kWaitLimitTicks) {
      throw Fault("WaitForEvent waited ten minutes of virtual time without its events being signalled");
    }
    Advance(*deadline > now_ ? *deadline - now_ : 0);
  }
}

EFI_STATUS EventCore::CloseEvent(EFI_EVENT handle) {
  RequireTplAtMost(TPL_HIGH_LEVEL - 1, "CloseEvent");
  Event *event = Lookup(handle, "CloseEvent");
  if (event == nullptr) return EFI_INVALID_PARAMETER;
  if (event->Queued) {
    auto &queue = pending_[event->NotifyTpl];
    queue.erase(std::find(queue.begin(), queue.end(), event));
    event->Queued = false;
  }
  event->TimerArmed = false;
  creationOrder_.erase(std::find(creationOrder_.begin(), creationOrder_.end(), event));
  auto it = events_.find(handle);
  closed_.push_back(std::move(it->second));
  events_.erase(it);
  if (closeObserver_) closeObserver_(handle);
  return EFI_SUCCESS;
}

void EventCore::DispatchAbove(EFI_TPL tpl) {
  for (;;) {
    EFI_TPL level = TPL_HIGH_LEVEL;
    while (level > tpl && pending_[level].empty()) --level;
    if (level <= tpl) break;
    Event *event = pending_[level].front();
    pending_[level].pop_front();
    event->Queued = false;
    if ((event->Type & EVT_NOTIFY_SIGNAL) != 0) event->Signaled = false;
    tpl_ = level;
    // A notify function may drop the TPL for a while (a dialog that needs timers and keys does), but it must
    // return at the level it was called at.
    event->Notify(event, event->Context);
    if (tpl_ != level) {
      throw Fault("a notify function called at " + TplName(level) + " returned at " + TplName(tpl_));
    }
  }
  tpl_ = tpl;
}

std::optional<UINT64> EventCore::NextDeadline() const {
  std::optional<UINT64> next;
  for (const Event *event : creationOrder_) {
    if (event->TimerArmed && (!next || event->TriggerTime < *next)) next = event->TriggerTime;
  }
  for (const Scheduled &item : scheduled_) {
    if (!next || item.When < *next) next = item.When;
  }
  return next;
}

void EventCore::FireDueTimers() {
  for (;;) {
    Event *due = nullptr;
    for (Event *event : creationOrder_) {
      if (event->TimerArmed && event->TriggerTime <= now_ &&
          (due == nullptr || event->TriggerTime < due->TriggerTime)) {
        due = event;
      }
    }
    if (due == nullptr) return;
    if (due->Period != 0) {
      due->TriggerTime += due->Period;
    } else {
      due->TimerArmed = false;
    }
    SignalEvent(due);
  }
}

bool EventCore::RunDueScheduled() {
  auto due = std::min_element(scheduled_.begin(), scheduled_.end(), [](const Scheduled &a, const Scheduled &b) {
    return a.When != b.When ? a.When < b.When : a.Order < b.Order;
  });
  if (due == scheduled_.end() || due->When > now_) return false;
  std::function<void()> action = std::move(due->Action);
  scheduled_.erase(due);
  action();
  return true;
}

void EventCore::Advance(UINT64 ticks) {
  const UINT64 target = now_ + ticks;
  for (;;) {
    const std::optional<UINT64> deadline = NextDeadline();
    if (!deadline || *deadline > target) break;
    now_ = std::max(now_, *deadline);
    FireDueTimers();
    while (RunDueScheduled()) {
    }
  }
  now_ = std::max(now_, target);
}

void EventCore::ScheduleAt(UINT64 when, std::function<void()> action) {
  scheduled_.push_back(Scheduled{when, ++scheduleOrder_, std::move(action)});
}

void EventCore::ResetCpuState() {
  tpl_ = TPL_APPLICATION;
  for (auto &queue : pending_) {
    for (Event *event : queue) event->Queued = false;
    queue.clear();
  }
  for (Event *event : creationOrder_) event->TimerArmed = false;
  scheduled_.clear();
}

}  // namespace fake_uefi
