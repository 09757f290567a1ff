// A seeded monkey over the text-mode setup on the fake UEFI: the board's menu published by its own driver and
// merged by the real forms layer, the text-mode application and its dialogs, the real caches,
// storage and save. Each action is a random key, a pointer move, click or wheel turn, a formset of
// another driver published or removed, a variable write or pool allocation armed to fail, idle
// time, or a discard whose stored settings must come out byte for byte as they went in.
//
//   setup_monkey [--seed=N] [--actions=N]   (beside it, setup_gui_monkey rides the graphical setup)
//
// The run is deterministic: a failing run prints the command that repeats it. Hangs are caught by
// two watchdogs, one on virtual time inside an action and one on real time per action; leaks by
// the fake's pool report at the end and by the leak checker of the sanitizer build.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/core/controls/action.h"
#include "engine/forms/merge/formset_merge.h"
#include "engine/forms/save/save.h"
#include "runtime/services.h"
#include "tests/fake_uefi/fault.h"
#include "tests/monkey/monkey.h"
#include "tests/monkey/monkey_fixture.h"
#include "tests/unit/textmode/text_setup_fixture.h"
#include "uefi/console.h"
#include "uefi/hii.h"

namespace monkey {
namespace {

// Virtual time the page loop may stay away inside one action: the dialog feeder below has long
// closed every dialog by then.
constexpr uint64_t kVirtualMsPerAction = 120000;
// A dialog gets typed into after this long inside one action, and pressed Esc at after that many keys.
constexpr uint64_t kDialogPatienceMs = 400;
constexpr uint64_t kFeederPeriodMs = 90;
constexpr int kDialogKeysBeforeEscape = 24;
// A discard check comes every this many actions on average.
constexpr uint32_t kDiscardEvery = 150;

enum class Kind { Key, Pointer, Publish, Remove, FailWrite, FailAllocation, Idle, Discard };
struct KindChoice {
  Kind What;
  UINT32 Weight;
};
const KindChoice kKinds[] = {
    {Kind::Key, 700},      {Kind::Pointer, 120},       {Kind::Publish, 8}, {Kind::Remove, 8},
    {Kind::FailWrite, 25}, {Kind::FailAllocation, 25}, {Kind::Idle, 20},   {Kind::Discard, 1000 / kDiscardEvery},
};

class TextMonkey : public MonkeyFixture<textmode_test::TextSetupTest> {
 protected:
  void SetUp() override {
    TextSetupTest::SetUp();
    random_.seed(gOptions.Seed);
    feederRandom_.seed(gOptions.Seed ^ 0x9E3779B97F4A7C15ull);
    Feed();
  }

  void TearDown() override {
    if (HasFailure()) PrintRepeatLine();
    uefi_.ClearAllocationFaults();
    uefi_.FailVariableWrite(0);
    if (late_ != nullptr) RemoveLate();
    TextSetupTest::TearDown();
  }

  // Types into whatever dialog holds the loop: random keys first, then Esc and Enter until it lets go.
  void Feed() {
    uefi_.After(kFeederPeriodMs, [this] {
      if (inAction_ && uefi_.NowMs() - actionStartMs_ > kDialogPatienceMs) {
        if (uefi_.NowMs() - actionStartMs_ > kVirtualMsPerAction) {
          throw fake_uefi::Fault("the page loop did not come back within the virtual-time watchdog");
        }
        ++dialogKeys_;
        ++feederKeys_;
        if (dialogKeys_ < kDialogKeysBeforeEscape) {
          const KeyChoice &key = PickKey(feederRandom_);
          uefi_.PressKey(key.Scan, key.Char);
        } else if (dialogKeys_ % 3 != 0) {
          uefi_.PressKey(SCAN_ESC, 0);
        } else {
          uefi_.PressKey(0, u'\r');
        }
      }
      Feed();
    });
  }

  // Steps the loop until the key is read and handled.
  void StepOnce() {
    inAction_ = true;
    actionStartMs_ = uefi_.NowMs();
    dialogKeys_ = 0;
    for (int pass = 0; pass < 4 && (pass == 0 || uefi_.Keys().Pending() != 0); ++pass) StepLoop();
    inAction_ = false;
    pagesSeen_.insert(app_->CurrentPage);
    if (app_->Exit) {
      // The user left setup; the next entry starts on the first page again.
      app_->Exit = 0;
      ++exits_;
      Show(PageOfForm(FirstForm()));
    }
  }

  // One pass of the application loop, as the fixture's Run does.
  void StepLoop() {
    ACTION_OBJECT *action = app_->Action;
    if (EFI_ERROR(GetAction(action))) return;
    PAGE_OBJECT *page = CurrentPageObject();
    if (page == nullptr) return;
    if (EFI_ERROR(CallHandleAction(reinterpret_cast<CONTROL_OBJECT *>(page), action))) {
      CallHandleAction(reinterpret_cast<CONTROL_OBJECT *>(app_), action);
    }
    ClearAction(action);
    Draw();
  }

  void PressRandomKey() {
    const KeyChoice &key = PickKey(random_);
    const UINT32 shift = random_() % 8 == 0 ? EFI_SHIFT_STATE_VALID | EFI_LEFT_SHIFT_PRESSED : 0;
    uefi_.PressKey(key.Scan, key.Char, shift);
    StepOnce();
  }

  // A pointer event in text cells: a move, a click or a wheel turn somewhere on the screen.
  void PointerEvent() {
    ACTION_OBJECT *action = app_->Action;
    action->ActionType = kActionPointer;
    action->Data.Pointer.Row = static_cast<UINT32>(random_() % 34);
    action->Data.Pointer.Column = static_cast<UINT32>(random_() % 104);
    action->Data.Pointer.ClickKind = static_cast<UINT32>(random_() % 12);
    inAction_ = true;
    actionStartMs_ = uefi_.NowMs();
    dialogKeys_ = 0;
    PAGE_OBJECT *page = CurrentPageObject();
    if (page != nullptr && EFI_ERROR(CallHandleAction(reinterpret_cast<CONTROL_OBJECT *>(page), action))) {
      CallHandleAction(reinterpret_cast<CONTROL_OBJECT *>(app_), action);
    }
    ClearAction(action);
    Draw();
    inAction_ = false;
  }

  // A discard, then the page drawn again from the values it gave back.
  void CheckDiscardAndRedraw() {
    CheckDiscard();
    RequestPageRedraw();
    Draw();
  }

  void RunOne() {
    switch (Pick(random_, kKinds).What) {
      case Kind::Key:
        PressRandomKey();
        break;
      case Kind::Pointer:
        PointerEvent();
        break;
      case Kind::Publish:
        PublishLate();
        break;
      case Kind::Remove:
        RemoveLate();
        break;
      case Kind::FailWrite:
        uefi_.FailVariableWrite(1 + random_() % 6, random_() % 2 ? EFI_DEVICE_ERROR : EFI_OUT_OF_RESOURCES);
        ++faultsArmed_;
        break;
      case Kind::FailAllocation:
        uefi_.FailAllocation(1 + random_() % 400);
        ++faultsArmed_;
        break;
      case Kind::Idle:
        inAction_ = true;
        actionStartMs_ = uefi_.NowMs();
        dialogKeys_ = 0;
        for (int pass = 0; pass < 1 + static_cast<int>(random_() % 20); ++pass) StepLoop();
        inAction_ = false;
        break;
      case Kind::Discard:
        CheckDiscardAndRedraw();
        break;
    }
  }

  std::mt19937_64 random_;
  std::mt19937_64 feederRandom_;
  bool inAction_ = false;
  uint64_t actionStartMs_ = 0;
  int dialogKeys_ = 0;
  uint64_t exits_ = 0, faultsArmed_ = 0, feederKeys_ = 0;
  std::set<UINT32> pagesSeen_;
};

TEST_F(TextMonkey, RandomActionsLeaveNoCrashHangLeakOrChangedSettings) {
  for (gAction = 0; !ActionsDone() && !HasFailure(); ++gAction) {
    BeginAction();
    RunOne();
  }
  EndActions();
  CheckDiscardAndRedraw();
  std::printf("monkey: seed %" PRIu64 ", %" PRIu64 " actions, %" PRIu64 " discards (%" PRIu64
              " undid changes), %" PRIu64 " variable writes, %" PRIu64 " setup exits, %" PRIu64
              " formsets published, %" PRIu64 " faults armed, %" PRIu64 " s of virtual time, %zu pages seen, %" PRIu64
              " keys typed into dialogs\n",
              gOptions.Seed, gAction, discards_, undone_, uefi_.VariableWrites(), exits_, published_, faultsArmed_,
              uefi_.NowMs() / 1000, pagesSeen_.size(), feederKeys_);
}

}  // namespace
}  // namespace monkey
