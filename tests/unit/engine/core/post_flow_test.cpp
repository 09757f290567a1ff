// The POST flow end to end over the fake UEFI, with the boot modules and the graphical setup
// played by the doubles of neighbours.cpp.
#include <gtest/gtest.h>

#include "engine/core/engine_globals.h"
#include "engine/core/post/post_flow.h"
#include "runtime/services.h"
#include "setup_data.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "tests/unit/engine/core/neighbours.h"
#include "uefi/console.h"
#include "uefi/global_variable.h"

namespace {

using fake_uefi::FakeUefi;

// Runs RunPostFlow against a fake machine whose boot options, storage and setup are answered by
// the shared neighbours World. A test first sets variables, options and keys, then starts the
// flow, and at the end checks the order of boots, the setup entries and the virtual time spent.
// Where the flow would go on looping, a callback or timer calls ResetSystem and RunUntilReset
// hands control back to the test. Tests that expect the flow to return call it directly and
// compare its status.
constexpr EFI_GUID kKeyWaitEndEvent = EfiGuid("CAD40D6E-C871-4398-910D-2D74EE94711A");
constexpr EFI_GUID kFirstBootReturnedEvent = EfiGuid("C48D651C-9D0E-4CE7-AD39-EDD1AB836B30");

// Counts the signals of a named event.
class EventCounter {
 public:
  // The event keeps `this` as its context, so a counter must stay at one address while it is
  // registered; copying or moving one would leave the notifications with the first object.
  EventCounter(const EFI_GUID &guid) {
    gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, Count, this, &event_);
    gBS->RegisterProtocolNotify(const_cast<EFI_GUID *>(&guid), event_, &registration_);
  }
  // A counter declared in a test body dies before the fixture's uefi_, so the boot services are
  // still there to close the event.
  ~EventCounter() { gBS->CloseEvent(event_); }
  int Signals = 0;
  UINT64 LastMs = 0;
  fake_uefi::FakeUefi *Uefi = nullptr;

 private:
  static void EFIAPI Count(EFI_EVENT, VOID *context) {
    auto *self = static_cast<EventCounter *>(context);
    ++self->Signals;
    // Without a Uefi pointer only the count is kept. The constructor cannot set the pointer, so a
    // test that wants LastMs assigns it before the flow starts.
    if (self->Uefi != nullptr) self->LastMs = self->Uefi->NowMs();
  }
  EFI_EVENT event_ = nullptr;
  VOID *registration_ = nullptr;
};

class PostFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineGlobals();
    // The World is cleared before it is filled: a Reset() after the next lines would set
    // MsPerKeyRead back to 0 and lose the password record.
    neighbours::Reset();
    neighbours::InstallKeyCodeInput(uefi_);
    neighbours::State().MsPerKeyRead = 5;
    // The password record is whole, so the flow has nothing to prepare before booting.
    neighbours::State().Storage[kVarPasswords] = std::vector<UINT8>(81, 0);
  }
  void SetBootOrder(std::initializer_list<UINT16> order) {
    std::vector<UINT8> bytes;
    // Boot numbers are stored low byte first: {1, 2} becomes the bytes 1, 0, 2, 0.
    for (UINT16 n : order) bytes.insert(bytes.end(), {static_cast<UINT8>(n), static_cast<UINT8>(n >> 8)});
    uefi_.SetVariable(u"BootOrder", gEfiGlobalVariableGuid, bytes);
  }
  void SetBootFlow(UINT32 flow) {
    // The variable is four bytes long, but only the low 16 bits of `flow` are carried over, so the
    // helper suits values up to 0xFFFF.
    const UINT8 bytes[4] = {static_cast<UINT8>(flow), static_cast<UINT8>(flow >> 8), 0, 0};
    uefi_.SetVariable(u"BootFlow", gBootFlowVariableGuid, std::span<const UINT8>(bytes, 4),
                      EFI_VARIABLE_BOOTSERVICE_ACCESS);
  }
  void SetTimeout(UINT16 seconds) {
    // The time-out is two bytes, low byte first: 3 seconds is stored as {3, 0}. A test that skips
    // this call leaves the variable missing, which is a case of its own.
    neighbours::State().Storage[kVarTimeout] = {static_cast<UINT8>(seconds), static_cast<UINT8>(seconds >> 8)};
  }
  // Setup ends the test with a reset the first time it opens.
  void ResetAtSetup() {
    neighbours::State().OnSetup = [] {
      gRT->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
      return EFI_SUCCESS;
    };
  }
  FakeUefi uefi_;
};

TEST_F(PostFlow, BootNextThenBootOrderThenSetupWhenAllReturn) {
  auto &world = neighbours::State();
  // Option 2 is both BootNext and the second entry of the order, so it has to show up twice in
  // Booted: 2 from BootNext, then 1 and 2 from BootOrder.
  world.Options = {{1, kLoadOptionActive}, {2, kLoadOptionActive}};
  SetBootOrder({1, 2});
  uefi_.SetVariable(u"BootNext", gEfiGlobalVariableGuid, {2, 0});
  ResetAtSetup();
  EventCounter waitEnd(kKeyWaitEndEvent);
  waitEnd.Uefi = &uefi_;
  EventCounter firstReturned(kFirstBootReturnedEvent);

  const UINT64 start = uefi_.NowMs();
  ASSERT_TRUE(uefi_.RunUntilReset([] { RunPostFlow(); }).has_value());
  // The missing time-out is written as 10 seconds, and the wait lasts that long.
  EXPECT_EQ(world.Storage[kVarTimeout], (std::vector<UINT8>{10, 0}));
  EXPECT_EQ(waitEnd.Signals, 1);
  EXPECT_GE(waitEnd.LastMs - start, 10000u);
  // The 100 ms of slack covers the steps of 5 ms in which key reads move the clock, so the end
  // need not fall on exactly 10000.
  EXPECT_LT(waitEnd.LastMs - start, 10100u);
  EXPECT_EQ(world.Booted, (std::vector<UINT16>{2, 1, 2}));
  // BootNext is good for one boot, so it must be gone although its option came back.
  EXPECT_FALSE(uefi_.Variable(u"BootNext", gEfiGlobalVariableGuid).has_value());
  EXPECT_EQ(firstReturned.Signals, 1);
  EXPECT_EQ(world.SetupEntries, 1);
}

TEST_F(PostFlow, DeleteDuringTheWaitEntersSetupThenBoots) {
  auto &world = neighbours::State();
  world.Options = {{1, kLoadOptionActive}};
  SetBootOrder({1});
  SetTimeout(3);
  uefi_.After(500, [this] { uefi_.PressKey(SCAN_DELETE, 0); });
  // One counter shared by both callbacks gives the order of events: setup takes 1 and the boot
  // takes 2. A 0 left in either variable would mean that its callback never ran.
  int order = 0;
  int setupAt = 0;
  int bootAt = 0;
  world.OnSetup = [&] {
    setupAt = ++order;
    return EFI_SUCCESS;
  };
  world.OnBoot = [&](UINT16) {
    bootAt = ++order;
    gRT->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
  };
  const UINT64 start = uefi_.NowMs();
  ASSERT_TRUE(uefi_.RunUntilReset([] { RunPostFlow(); }).has_value());
  EXPECT_EQ(setupAt, 1);
  EXPECT_EQ(bootAt, 2);
  EXPECT_LT(uefi_.NowMs() - start, 1000u);  // the key ended the wait early
}

TEST_F(PostFlow, TimeoutZeroStillPollsTheKeysOnce) {
  auto &world = neighbours::State();
  world.Options = {{1, kLoadOptionActive}};
  SetBootOrder({1});
  SetTimeout(0);
  // The key is queued before the flow starts, so even a single poll can find it. Setup resets the
  // machine, and the empty Booted list shows that setup came before the boot step.
  uefi_.PressKey(SCAN_F2, 0);
  ResetAtSetup();
  ASSERT_TRUE(uefi_.RunUntilReset([] { RunPostFlow(); }).has_value());
  EXPECT_EQ(world.SetupEntries, 1);
  EXPECT_TRUE(world.Booted.empty());
}

TEST_F(PostFlow, FastFlowGivesUpWhenAHotKeyChoseAnotherFlow) {
  auto &world = neighbours::State();
  world.Options = {{1, kLoadOptionActive}};
  SetBootOrder({1});
  SetTimeout(0);
  SetBootFlow(kBootFlowFast);
  uefi_.PressKey(SCAN_F8, 0);
  EXPECT_EQ(RunPostFlow(), EFI_UNSUPPORTED);
  EXPECT_TRUE(world.Booted.empty());
  // The flow variable is still there but holds zero in all four bytes, so giving up the fast flow
  // rewrites it rather than deleting it.
  EXPECT_EQ(*uefi_.Variable(u"BootFlow", gBootFlowVariableGuid), (std::vector<UINT8>{0, 0, 0, 0}));
  // The early return has to undo the nesting count as well, or the next call would be taken for a
  // nested one and go straight to setup.
  EXPECT_EQ(gPostFlowNesting, 0u);
}

TEST_F(PostFlow, FlowFiveWithoutOptionsWaitsForKeysUntilSetupIsAsked) {
  auto &world = neighbours::State();
  SetBootFlow(kBootFlowNoWait);
  SetTimeout(5);
  int idle = 0;
  // The callback plays a user who acts when the flow has nothing left to do: first a plain 'x',
  // which must not open setup, then Delete, which must. From the third call on it returns false
  // and presses nothing.
  uefi_.OnIdle([&] {
    ++idle;
    if (idle == 1) uefi_.PressKey(0, u'x');
    if (idle == 2) uefi_.PressKey(SCAN_DELETE, 0);
    return idle <= 2;
  });
  ResetAtSetup();
  const UINT64 start = uefi_.NowMs();
  ASSERT_TRUE(uefi_.RunUntilReset([] { RunPostFlow(); }).has_value());
  EXPECT_EQ(idle, 2);  // a key after each "No option to boot to"
  EXPECT_EQ(world.SetupEntries, 1);
  EXPECT_LT(uefi_.NowMs() - start, 1000u);  // flow 5 skips the wait
}

TEST_F(PostFlow, InactiveFirstEntryEndsTheOrder) {
  auto &world = neighbours::State();
  // Option 1 exists but lacks the active flag. Option 2 is active and still must not boot, because
  // the flow stops at the first entry instead of skipping it.
  world.Options = {{1, 0}, {2, kLoadOptionActive}};
  SetBootOrder({1, 2});
  SetTimeout(0);
  ResetAtSetup();
  ASSERT_TRUE(uefi_.RunUntilReset([] { RunPostFlow(); }).has_value());
  EXPECT_TRUE(world.Booted.empty());
  EXPECT_EQ(world.SetupEntries, 1);  // flow 0: nothing counted, so setup
}

TEST_F(PostFlow, OddSizedBootNextIsKept) {
  auto &world = neighbours::State();
  world.Options = {{1, kLoadOptionActive}};
  SetBootOrder({1});
  SetTimeout(0);
  // A boot number takes two bytes. This value has four, so it must neither boot option 2 nor be
  // deleted.
  uefi_.SetVariable(u"BootNext", gEfiGlobalVariableGuid, {2, 0, 0, 0});
  world.OnBoot = [](UINT16) { gRT->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr); };
  ASSERT_TRUE(uefi_.RunUntilReset([] { RunPostFlow(); }).has_value());
  EXPECT_EQ(world.Booted, std::vector<UINT16>{1});
  EXPECT_TRUE(uefi_.Variable(u"BootNext", gEfiGlobalVariableGuid).has_value());
}

TEST_F(PostFlow, NestedCallGoesStraightToSetup) {
  auto &world = neighbours::State();
  // A count of 1 stands for a flow that is already running. The inner call must leave it at 1,
  // since that count belongs to the outer flow.
  gPostFlowNesting = 1;
  EXPECT_EQ(RunPostFlow(), EFI_SUCCESS);  // the status of that setup
  EXPECT_EQ(world.SetupEntries, 1);
  EXPECT_EQ(gPostFlowNesting, 1u);
}

TEST_F(PostFlow, LoginLevelOneNeverEntersSetup) {
  auto &world = neighbours::State();
  world.Options = {{1, kLoadOptionActive}};
  SetBootOrder({1});
  SetTimeout(0);
  gLoginLevel = kLoginUser;
  uefi_.PressKey(SCAN_DELETE, 0);
  int boots = 0;
  world.OnBoot = [&](UINT16) {
    // The third boot ends a loop that has no other way out here. Three boots prove that the order
    // was started afresh, as it holds a single entry.
    if (++boots == 3) gRT->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
  };
  // No Legacy BIOS protocol: the boot steps simply run again.
  ASSERT_TRUE(uefi_.RunUntilReset([] { RunPostFlow(); }).has_value());
  EXPECT_EQ(world.SetupEntries, 0);
  EXPECT_EQ(boots, 3);
}

TEST_F(PostFlow, AHeldFlowAtLoginLevelOneNeitherBootsNorEntersSetupNorReturns) {
  auto &world = neighbours::State();
  world.Options = {{1, kLoadOptionActive}};
  SetBootOrder({1});
  SetBootFlow(1);  // a flow that refuses the normal boot
  gLoginLevel = kLoginUser;
  uefi_.PressKey(SCAN_DELETE, 0);  // ends the endless wait of a held flow
  int boots = 0;
  world.OnBoot = [&](UINT16) { ++boots; };
  // The flow is expected to hang, so a timer at 60000 virtual milliseconds ends the run.
  // `returned` then tells a flow that was stopped by the reset from one that came back by itself.
  uefi_.After(60000, [] { gRT->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr); });
  bool returned = false;
  ASSERT_TRUE(uefi_
                  .RunUntilReset([&] {
                    RunPostFlow();
                    returned = true;
                  })
                  .has_value());
  EXPECT_FALSE(returned);
  EXPECT_EQ(world.SetupEntries, 0);
  EXPECT_EQ(boots, 0);
}

TEST_F(PostFlow, WithoutSetupOrAnythingToBootTheFlowReturns) {
  auto &world = neighbours::State();
  SetTimeout(0);
  world.OnSetup = [] { return EFI_NOT_FOUND; };  // no graphical setup in this build
  // The flow hands on the status of the setup that failed to open, and the nesting count is back
  // at 0.
  EXPECT_EQ(RunPostFlow(), EFI_NOT_FOUND);
  EXPECT_EQ(world.SetupEntries, 2);
  EXPECT_EQ(gPostFlowNesting, 0u);
}

}  // namespace
