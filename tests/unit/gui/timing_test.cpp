// Clock, timers, animation and the update queue, stepped on a virtual clock through the GUI
// manager's clock seam.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "gui/toolkit/animation.h"
#include "gui/toolkit/element.h"
#include "gui/toolkit/timer_service.h"
#include "gui/toolkit/update_queue.h"
#include "gui/toolkit/view.h"

namespace {

UINT64 gNow = 0;
UINT64 VirtualClock() {
  return gNow;
}

// Every test starts on the virtual clock with empty tables.
class Timing : public testing::Test {
 protected:
  void SetUp() override {
    gNow = 1000;
    manager().clockOverride = VirtualClock;
    CTimerService &timers = CTimerService::Instance();
    for (auto &t : timers.elementTimers) t = {};
    for (auto &t : timers.callbackTimers) t = {};
    manager().tickClients[timers.tickClientIndex].lastTickMs = gNow;
    CAnimationScheduler &scheduler = CAnimationScheduler::Instance();
    for (auto &slot : scheduler.slots) slot = nullptr;
    scheduler.active = false;
    for (bool &request : manager().phaseRequest) request = false;
  }
  void TearDown() override { manager().clockOverride = nullptr; }

  static CGuiManager &manager() { return CGuiManager::Instance(); }
  // One modal pass at the given time: phases, then tick clients, then the update queue.
  static void PassAt(UINT64 ms) {
    gNow = ms;
    manager().RunModalPass();
  }
};

TEST(Clock, TscToMilliseconds) {
  const UINT64 f = 2'600'000'000;
  EXPECT_LT(TscToMilliseconds(f - 1, f), 1000u);
  EXPECT_EQ(TscToMilliseconds(2 * f, f), 2000u);
  EXPECT_EQ(TscToMilliseconds(f + f / 4, f), 1250u);
  // Years of uptime still multiply without overflow.
  EXPECT_EQ(TscToMilliseconds(f * 100'000'000 + f / 2, f), 100'000'000'500u);
  EXPECT_EQ(TscToMilliseconds(5, 0), 0u);
}

class TimedView : public CView {
 public:
  void OnTimer(UINT32 id) override { fired.push_back({id, gNow}); }
  std::vector<std::pair<UINT32, UINT64>> fired;
};

TEST_F(Timing, ElementTimerFiresEveryPeriodFromTheTenthTick) {
  CElement *element = new CElement();
  auto *view = new TimedView();
  element->SetOwnerView(view);
  view->BindElement(element);
  CTimerService::Instance().elementTimers[3] = {true, element, 10, 10, 7};
  for (UINT64 t = 1100; t <= 3000; t += 100) PassAt(t);
  ASSERT_EQ(view->fired.size(), 2u);
  EXPECT_EQ(view->fired[0], (std::pair<UINT32, UINT64>{7, 2000}));
  EXPECT_EQ(view->fired[1].second, 3000u);
  view->Release();     // the creator's reference
  element->Release();  // destroys element and view; the timer forgets the element
  EXPECT_FALSE(CTimerService::Instance().elementTimers[3].active);
  PassAt(4000);
}

class Counter : public CTimerCallback {
 public:
  void OnTimerCallback() override { ++calls; }
  int calls = 0;
};

TEST_F(Timing, CallbackTimersAndMissedTicks) {
  Counter counter;
  CTimerService &timers = CTimerService::Instance();
  EXPECT_EQ(timers.AddCallbackTimer(&counter, 1), 0x80000000u);
  for (int i = 1; i < CTimerService::kCallbackTimers; ++i) timers.AddCallbackTimer(&counter, 1000);
  EXPECT_EQ(timers.AddCallbackTimer(&counter, 1), kNoTimer);
  // A pass 350 ms late makes up three ticks; the remainder carries to the next pass.
  PassAt(1350);
  EXPECT_EQ(counter.calls, 3);
  PassAt(1400);
  EXPECT_EQ(counter.calls, 4);
  timers.callbackTimers[0].active = false;
  PassAt(1600);
  EXPECT_EQ(counter.calls, 4);
}

struct Recorder : CAnimationListener {
  void Started(UINT32) override { events.push_back("start"); }
  void Finished(UINT32) override { events.push_back("finish"); }
  void Step(UINT32, double value) override { steps.push_back(value); }
  std::vector<std::string> events;
  std::vector<double> steps;
};

TEST_F(Timing, AnimationStepsOncePerPassAndFinishesAtOne) {
  Recorder recorder;
  CAnimation animation(400, EaseLinear, &recorder);
  animation.Start();
  EXPECT_TRUE(manager().phaseRequest[kPhaseAnimate - 1]);
  PassAt(1200);
  ASSERT_EQ(recorder.steps.size(), 1u);
  EXPECT_DOUBLE_EQ(recorder.steps.back(), 0.5);
  PassAt(1450);
  EXPECT_DOUBLE_EQ(recorder.steps.back(), 1.0);
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"start", "finish"}));
  EXPECT_FALSE(animation.IsRunning());
  // Idle: the scheduler stops asking for its phase.
  EXPECT_FALSE(manager().phaseRequest[kPhaseAnimate - 1]);
  EXPECT_FALSE(CAnimationScheduler::Instance().active);
  // Starting again keeps the slot.
  const INT32 slot = animation.record.slotIndex;
  animation.Start();
  animation.Start();
  EXPECT_EQ(animation.record.slotIndex, slot);
}

TEST_F(Timing, ReversedAndPingPongRuns) {
  Recorder reversed;
  CAnimation back(400, EaseLinear, &reversed);
  back.record.reversed = 1;
  back.Start();
  PassAt(1100);
  EXPECT_DOUBLE_EQ(reversed.steps.back(), 0.75);
  PassAt(1500);
  EXPECT_DOUBLE_EQ(reversed.steps.back(), 0.0);
  EXPECT_EQ(reversed.events.back(), "finish");

  struct Turns : CAnimationRecordListener {
    void OnStarted(ANIMATION_RECORD &) override {}
    void OnFinished(ANIMATION_RECORD &) override { ++finished; }
    void OnTurned(ANIMATION_RECORD &record) override { directions.push_back(record.reversed); }
    void OnStep(ANIMATION_RECORD &) override {}
    void OnMarker(ANIMATION_RECORD &, UINT32) override {}
    int finished = 0;
    std::vector<INT32> directions;
  } turns;
  ANIMATION_RECORD record;
  record.duration = 100;
  record.pingPong = true;
  record.running = true;
  record.start = gNow;
  record.listener = &turns;
  CAnimationScheduler::Instance().Register(record);
  manager().RequestPhase(kPhaseAnimate);
  PassAt(1600);
  PassAt(1700);
  PassAt(1800);
  EXPECT_EQ(turns.directions, (std::vector<INT32>{1, 0, 1}));
  EXPECT_TRUE(record.running);
  CAnimationScheduler::Instance().Unregister(record);
}

TEST_F(Timing, PauseShiftsTheStart) {
  Recorder recorder;
  CAnimation animation(400, EaseLinear, &recorder);
  animation.Start();
  PassAt(1100);
  animation.Stop();
  PassAt(1150);  // first seen paused
  animation.record.running = true;
  manager().RequestPhase(kPhaseAnimate);
  PassAt(1450);
  EXPECT_EQ(animation.record.start, 1300u);
  EXPECT_DOUBLE_EQ(recorder.steps.back(), 0.375);
}

// A widget that closes when its slide ends destroys the animation from inside the finished call;
// the scheduler touches nothing of it afterwards (the sanitizer sees any late read), and the other
// animations of the pass still step.
TEST_F(Timing, ListenerMayDestroyItsAnimation) {
  struct SelfDestroying : CAnimationListener {
    void Started(UINT32) override {}
    void Finished(UINT32) override { delete std::exchange(owner, nullptr); }
    void Step(UINT32, double value) override {
      if (value > 0.4 && destroyOnStep) delete std::exchange(owner, nullptr);
    }
    CAnimation *owner = nullptr;
    bool destroyOnStep = false;
  };
  SelfDestroying onFinish, onStep;
  onStep.destroyOnStep = true;
  onFinish.owner = new CAnimation(100, EaseLinear, &onFinish);
  onFinish.owner->record.pingPong = true;  // read after the finished call
  onStep.owner = new CAnimation(400, EaseLinear, &onStep);
  Recorder recorder;
  CAnimation survivor(400, EaseLinear, &recorder);
  onFinish.owner->Start();
  onStep.owner->Start();
  survivor.Start();
  PassAt(1200);
  EXPECT_EQ(onFinish.owner, nullptr);
  EXPECT_EQ(onStep.owner, nullptr);
  ASSERT_EQ(recorder.steps.size(), 1u);
  EXPECT_DOUBLE_EQ(recorder.steps.back(), 0.5);
  PassAt(1300);
  EXPECT_EQ(recorder.steps.size(), 2u);
}

TEST_F(Timing, AllSlotsTakenNeverAdvances) {
  std::vector<ANIMATION_RECORD> others(CAnimationScheduler::kSlots);
  for (auto &record : others) CAnimationScheduler::Instance().Register(record);
  Recorder recorder;
  CAnimation animation(100, EaseLinear, &recorder);
  animation.Start();
  EXPECT_EQ(animation.record.slotIndex, -1);
  PassAt(1050);
  EXPECT_TRUE(recorder.steps.empty());
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"start"}));
  for (auto &record : others) CAnimationScheduler::Instance().Unregister(record);
}

TEST(Easing, Values) {
  CAnimation animation(100, nullptr, nullptr);
  const double expected[][3] = {{0, 0, 0}, {0.5, 0.75, 0.125}, {1, 1, 1}};
  for (const auto &row : expected) {
    animation.record.progress = row[0];
    EXPECT_DOUBLE_EQ(EaseLinear(animation), row[0]);
    EXPECT_DOUBLE_EQ(EaseOutQuad(animation), row[1]);
    EXPECT_DOUBLE_EQ(EaseInCubic(animation), row[2]);
  }
}

// A node whose update can mark another node, or itself once.
class Node : public CUpdateQueueNode {
 public:
  explicit Node(std::vector<int> *log, int name) : log_(log), name_(name) {}
  void Update() override {
    log_->push_back(name_);
    if (markOther != nullptr) std::exchange(markOther, nullptr)->Mark();
    if (markSelf) {
      markSelf = false;
      Mark();
    }
  }
  Node *markOther = nullptr;
  bool markSelf = false;

 private:
  std::vector<int> *log_;
  int name_;
};

TEST(UpdateQueue, MarkedNodesRunOnceAndMarksFromUpdatesWalkAgain) {
  std::vector<int> log;
  auto *first = new Node(&log, 1);
  auto *second = new Node(&log, 2);  // the head: nodes join at the front
  EXPECT_EQ(CUpdateQueue::Instance().Head(), second);
  first->Mark();
  first->Mark();
  CUpdateQueue::ProcessPending(CUpdateQueue::Instance());
  EXPECT_EQ(log, (std::vector<int>{1}));
  log.clear();
  // The head marks a node it has passed... and the walk does not: the second walk runs it.
  first->markOther = second;
  first->Mark();
  first->markSelf = true;
  CUpdateQueue::ProcessPending(CUpdateQueue::Instance());
  EXPECT_EQ(log, (std::vector<int>{1, 2, 1}));
  EXPECT_FALSE(CUpdateQueue::Instance().IsPending());
  second->Release();
  EXPECT_EQ(CUpdateQueue::Instance().Head(), first);
  first->Release();
  EXPECT_EQ(CUpdateQueue::Instance().Head(), nullptr);
}

// An element event marks a node attached as a listener. Its update here destroys the element,
// which releases the node: the queue holds the node until the call has returned.
TEST(UpdateQueue, NodeFreedFromItsOwnUpdate) {
  struct DropsItsElement : CUpdateQueueNode {
    void Update() override { static_cast<CElement *>(std::exchange(target, nullptr))->Release(); }
  };
  CElement *element = new CElement();
  auto *node = new DropsItsElement();
  node->target = element;
  element->AddListener(node, kElementXChanged);
  node->Release();  // the element's hold is the only one
  element->SetX(5);
  ASSERT_TRUE(node->IsPending());
  CUpdateQueue::ProcessPending(CUpdateQueue::Instance());
  EXPECT_EQ(CUpdateQueue::Instance().Head(), nullptr);
}

}  // namespace
