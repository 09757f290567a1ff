// A seeded monkey over the graphical setup on the fake UEFI, entered as the engine enters it: the
// board's menu published by its own driver, the engine's strings, the setup's three faces in the
// image's volume, the board's pointer over the machine's mouse and tablet, and the real front-end
// with its pages, pop-ups and main loop. The monkey rides that loop as one of its tick clients: each
// pass it presses a key, moves, clicks or turns the wheel of the mouse, touches the tablet, lets a
// formset of another driver come or go, arms a variable write or a pool allocation to fail, lets
// time pass, or discards and checks that the stored settings came out byte for byte as they went in.
// When the user leaves setup (or a save resets the PC) the monkey enters it again.
//
//   setup_gui_monkey [--seed=N] [--actions=N]
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "board/base/image_set.h"
#include "board/base/pointer/pointer_input.h"
#include "board/base/sensors/board_monitor.h"
#include "board/menu/board_menu.h"
#include "data/string_data.h"
#include "engine/core/engine_globals.h"
#include "engine/forms/cache/variable_cache.h"
#include "engine/forms/save/save.h"
#include "frontend.h"
#include "gui/frontend/board_info.h"
#include "gui/frontend/frontend_calls.h"
#include "gui/frontend/item_events.h"
#include "gui/frontend/setup_run.h"
#include "gui/toolkit/gui_manager.h"
#include "protocols/post_manager.h"
#include "runtime/services.h"
#include "setup_data.h"
#include "tests/fake_uefi/fake_hii.h"
#include "gui/toolkit/compositor.h"
#include "tests/monkey/monkey.h"
#include "tests/monkey/monkey_fixture.h"
#include "tests/unit/forms_values/values_fixture.h"
#include "uefi/hii.h"

// The CSM hook's state of the last entry (its board hooks' header clashes with the save layer's).
void ResetCsmState();

// The sanitizer's count of the heap in use (its allocator interface; GCC ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();

namespace monkey {
namespace {

using values_test::kSetupGuid;
using values_test::kSetupIndex;

constexpr EFI_GUID kBoardChangeFlagGuid = EfiGuid("2827F36B-ED7A-4013-A21A-A20988110B1C");
constexpr UINT16 kBoardSetupSize = 451;
constexpr EFI_GUID kRefreshGroup = EfiGuid("0B7E4C19-5A2D-4F63-9C81-E3D6A2F05B74");
constexpr UINT32 kScreenWidth = 1024;
constexpr UINT32 kScreenHeight = 768;
constexpr UINT64 kTabletRange = 0x7FFF;
// The pool in use is sampled every this many actions for the peak the run reports.
constexpr uint64_t kPoolSampleEvery = 64;
// Passes of the main loop a run may spend ending (closing its pop-ups) before it counts as hung.
constexpr UINT32 kPassesToEnd = 20000;

enum class Kind { Key, Move, Click, Wheel, Touch, Publish, Remove, FailWrite, FailAllocation, Idle, Discard };
struct KindChoice {
  Kind What;
  UINT32 Weight;
};
const KindChoice kKinds[] = {
    {Kind::Key, 600},           {Kind::Move, 120},  {Kind::Click, 90},  {Kind::Wheel, 30},
    {Kind::Touch, 30},          {Kind::Publish, 6}, {Kind::Remove, 6},  {Kind::FailWrite, 20},
    {Kind::FailAllocation, 20}, {Kind::Idle, 40},   {Kind::Discard, 7},
};

// The main loop's clock: one millisecond a pass, so that the monkey (a tick client) runs every pass.
UINT64 gLoopClockMs = 0;
UINT64 LoopClock() {
  return ++gLoopClockMs;
}

std::vector<UINT8> ReadWhole(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<UINT8>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class GuiMonkey : public MonkeyFixture<values_test::ValuesTest>, public CTickClient {
 protected:
  void SetUp() override {
    random_.seed(gOptions.Seed);
    SetUpWorld();
  }

  void TearDown() override {
    if (HasFailure()) PrintRepeatLine();
    TearDownWorld();
  }

  // The machine with the board's drivers, as a boot finds it.
  void SetUpWorld() {
    ValuesTest::SetUp();
    std::vector<VARIABLE_INFO> variables = values_test::StaticVariables();
    variables[kSetupIndex] = values_test::Variable(u"Setup", kSetupGuid, kBoardSetupSize, kVariableFlagEfiStore);
    variables[values_test::kChangeFlagIndex] = values_test::Variable(u"SetupChangeFlag", kBoardChangeFlagGuid, 2,
                                                                     kVariableFlagEfiStore, 0, kChangeFlagVarStoreId);
    Attach(variables);
    ASSERT_EQ(board::menu::StartBoardMenu(), EFI_SUCCESS);

    const std::span<const uint8_t> strings = DriverStringPackageList();
    auto *database = uefi_.Locate<EFI_HII_DATABASE_PROTOCOL>(gEfiHiiDatabaseProtocolGuid);
    ASSERT_EQ(database->NewPackageList(database, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(strings.data()),
                                       nullptr, &gEngineHiiHandle),
              EFI_SUCCESS);
    static const char *const kFontFiles[kGuiFontCount] = {"wqy-microhei.ttf", "RobotoCondensed-Regular.ttf",
                                                          "RobotoCondensed-Bold.ttf"};
    for (UINTN i = 0; i < kGuiFontCount; ++i) {
      std::vector<UINT8> bytes = ReadWhole(std::string(VORN_MONKEY_FONTS) + "/" + kFontFiles[i]);
      ASSERT_FALSE(bytes.empty()) << kFontFiles[i];
      uefi_.ImageVolume().AddFile(kGuiFontFiles[i], EFI_FV_FILETYPE_FREEFORM,
                                  {fake_uefi::Section::Raw(std::move(bytes))});
    }

    ASSERT_EQ(board::pointer::StartPointerInput(), EFI_SUCCESS);
    ASSERT_EQ(board::StartImageSet(), EFI_SUCCESS);
    ASSERT_EQ(board::sensors::StartBoardMonitor(), EFI_SUCCESS);
    postManager_ = gPostManagerProtocol;
    uefi_.Install(gPostManagerProtocolGuid, &postManager_);
    gPostStatus = POST_STATUS_SETUP;

    CGuiManager &manager = CGuiManager::Instance();
    manager.clockOverride = LoopClock;
    tickSlot_ = manager.AddTickClient(this, 1, gLoopClockMs);
    ASSERT_GE(tickSlot_, 0);
  }

  void TearDownWorld() {
    uefi_.ClearAllocationFaults();
    uefi_.FailVariableWrite(0);
    CGuiManager &manager = CGuiManager::Instance();
    if (tickSlot_ >= 0) manager.tickClients[tickSlot_] = {};
    manager.clockOverride = nullptr;
    manager.quit = manager.modalEnd = false;
    manager.textInput = nullptr;
    manager.keyCodeInput = nullptr;
    RemoveLate();
    ResetSetupRunState();
    ResetItemEventState();
    ForgetBoardInformation();
    board::sensors::ResetValues();
    board::menu::StopBoardMenu();
    // The CSM hook watches for the save of the last entry: its event goes with this machine.
    ResetCsmState();
    gResetRequired = FALSE;
    gPostStatus = POST_STATUS_STARTING;
    ValuesTest::TearDown();
  }

  // A reset starts the machine over: the driver and the board's drivers start again from their
  // load-time state, on a new machine whose flash holds what the old one stored.
  void Reboot() {
    const std::vector<fake_uefi::StoredVariable> flash = uefi_.NonVolatileVariables();
    writes_ += uefi_.VariableWrites();
    transfers_ += uefi_.Display().BltCalls();
    TearDownWorld();
    tickSlot_ = -1;
    driver_.~TestDriver();
    uefi_.~FakeUefi();
    new (&uefi_) fake_uefi::FakeUefi();
    new (&driver_) values_test::TestDriver(uefi_);
    uefi_.PresetVariables(flash);
    SetUpWorld();
  }

  // One action a pass; once the count is reached, every pass asks the loops to end.
  void OnTick() override {
    CGuiManager &manager = CGuiManager::Instance();
    if (script_ != nullptr && !ending_) {
      PlayScript();
      return;
    }
    if (ending_) {
      manager.modalEnd = true;
      manager.quit = true;
      if (++endingPasses_ > kPassesToEnd) throw fake_uefi::Fault("the setup's loops did not end when asked");
      return;
    }
    if (ActionsDone()) {
      uefi_.ClearAllocationFaults();
      ending_ = true;
      return;
    }
    BeginAction();
    if (gAction % kPoolSampleEvery == 0) {
      peakPool_ = std::max<UINT64>(peakPool_, uefi_.LiveBytes());
      const UINT64 heap = __sanitizer_get_current_allocated_bytes();
      if (heap > heapAtEntry_) peakRunHeap_ = std::max<UINT64>(peakRunHeap_, heap - heapAtEntry_);
      if (std::getenv("VORN_MONKEY_VERBOSE") != nullptr) {
        std::fprintf(
            stderr, "gui monkey: action %" PRIu64 ": pool %.1f MiB, heap above the entry %.1f MiB, surfaces %.1f MiB\n",
            gAction, static_cast<double>(uefi_.LiveBytes()) / (1 << 20),
            static_cast<double>(heap - heapAtEntry_) / (1 << 20),
            static_cast<double>(ElementSurfaceBytes()) / (1 << 20));
      }
    }
    if (allocationFaultActions_ != 0 && --allocationFaultActions_ == 0) uefi_.ClearAllocationFaults();
    RunOne();
    ++gAction;
  }

  void RunOne() {
    switch (Pick(random_, kKinds).What) {
      case Kind::Key: {
        const KeyChoice &key = PickKey(random_);
        const UINT32 shift = random_() % 8 == 0 ? EFI_SHIFT_STATE_VALID | EFI_LEFT_SHIFT_PRESSED : 0;
        uefi_.PressKey(key.Scan, key.Char, shift);
        break;
      }
      case Kind::Move:
        uefi_.Pointer().Move(static_cast<INT32>(random_() % 401) - 200, static_cast<INT32>(random_() % 301) - 150,
                             leftDown_);
        break;
      case Kind::Click:
        // Presses and releases come as separate actions, so drags and double clicks happen too.
        leftDown_ = !leftDown_;
        uefi_.Pointer().Move(0, 0, leftDown_, random_() % 16 == 0);
        break;
      case Kind::Wheel:
        uefi_.Pointer().Move(0, 0, leftDown_, false, static_cast<INT32>(random_() % 7) - 3);
        break;
      case Kind::Touch:
        if (random_() % 2 == 0) {
          uefi_.Touch().Touch(random_() % (kTabletRange + 1), random_() % (kTabletRange + 1));
        } else {
          uefi_.Touch().Release();
        }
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
        // Small bookkeeping stops the machine when the pool is out (a logged stop by design), so
        // only the allocations that are sized by outside data or are surfaces fail: those above a
        // size, for a stretch of actions.
        uefi_.FailAllocationsAbove(static_cast<UINTN>(1) << (10 + random_() % 8));
        allocationFaultActions_ = 1 + random_() % 40;
        ++faultsArmed_;
        break;
      case Kind::Idle:
        uefi_.AdvanceTime(50 + random_() % 900);
        break;
      case Kind::Discard:
        // A discard from the page, not from inside a pop-up's loop.
        if (!gModalPopupActive && gVariableCache != nullptr) CheckDiscard();
        break;
    }
    uefi_.AdvanceTime(1 + random_() % 30);
  }

  // A scripted run presses its keys one pass apart, lets a second pass between them, then ends.
  void PlayScript() {
    const UINT32 pass = scriptPass_++;
    if (pass % 2 == 0 && pass / 2 < script_->size()) {
      const KeyChoice &key = (*script_)[pass / 2];
      uefi_.PressKey(key.Scan, key.Char, 0);
    } else if (pass / 2 >= script_->size()) {
      ending_ = true;
    }
    uefi_.AdvanceTime(20);
  }

  // Enters setup as the engine does; a save that needs a reset ends in one, after which the run enters again.
  void EnterOnce() {
    // Faults armed in the last run end with it; an entry that failed on one would end before the
    // monkey's first action and never let the fault's stretch run out.
    uefi_.ClearAllocationFaults();
    uefi_.FailVariableWrite(0);
    allocationFaultActions_ = 0;
    ending_ = false;
    endingPasses_ = 0;
    scriptPass_ = 0;
    heapAtEntry_ = __sanitizer_get_current_allocated_bytes();
    const std::optional<fake_uefi::ResetRecord> reset = uefi_.RunUntilReset([] { EnterGraphicalSetup(); });
    ++entries_;
    if (std::getenv("VORN_MONKEY_VERBOSE") != nullptr) {
      std::fprintf(stderr, "gui monkey: run %" PRIu64 " ended at action %" PRIu64 "%s\n", entries_, gAction,
                   reset ? " with a reset" : "");
    }
    gResetRequired = FALSE;
    gPostStatus = POST_STATUS_SETUP;
    if (!reset) return;
    ++resets_;
    // A reset from inside the run (an update, a device hook) abandons the driver half way, its
    // globals pointing at memory the next boot would not have: this boot is where the run stops.
    if (gSetupPointer != nullptr) {
      abandoned_ = true;
      return;
    }
    Reboot();
  }

  POST_MANAGER_PROTOCOL postManager_{};
  const std::vector<KeyChoice> *script_ = nullptr;
  UINT32 scriptPass_ = 0;
  std::mt19937_64 random_;
  INT32 tickSlot_ = -1;
  bool ending_ = false;
  bool leftDown_ = false;
  bool abandoned_ = false;
  UINT32 endingPasses_ = 0;
  UINT64 allocationFaultActions_ = 0;
  uint64_t peakPool_ = 0, peakRunHeap_ = 0, heapAtEntry_ = 0, writes_ = 0, transfers_ = 0, entries_ = 0, resets_ = 0,
           faultsArmed_ = 0;
};

TEST_F(GuiMonkey, RandomActionsLeaveNoCrashHangLeakOrChangedSettings) {
  const uint64_t entriesAllowed = gOptions.Actions + 2;
  while (!ActionsDone() && !HasFailure() && !abandoned_) {
    const uint64_t before = gAction;
    EnterOnce();
    // A run that ends without taking an action would repeat for ever.
    ASSERT_TRUE(gAction > before || entries_ < 3) << "setup ends at once on entry";
    ASSERT_LT(entries_, entriesAllowed);
  }
  EndActions();
  // On the host, C++ new (widgets, surfaces) takes the C library's heap, not the pool; the run's heap
  // figure is what the heap held above its level at the run's entry, pool blocks included.
  std::printf("gui monkey: peak pool in use %.1f MiB, peak heap a run added %.1f MiB\n",
              static_cast<double>(peakPool_) / (1 << 20), static_cast<double>(peakRunHeap_) / (1 << 20));
  if (abandoned_) std::printf("gui monkey: a reset from inside the run ended it at action %" PRIu64 "\n", gAction);
  std::printf("gui monkey: seed %" PRIu64 ", %" PRIu64 " actions, %" PRIu64 " entries, %" PRIu64 " resets, %" PRIu64
              " discards (%" PRIu64 " undid changes), %" PRIu64 " variable writes, %" PRIu64
              " formsets published, %" PRIu64 " faults armed, %" PRIu64 " screen transfers\n",
              gOptions.Seed, gAction, entries_, resets_, discards_, undone_, writes_ + uefi_.VariableWrites(),
              published_, faultsArmed_, transfers_ + uefi_.Display().BltCalls());
}

// Setup may be entered several times in one boot (POST, a driver's form, a failed boot coming back).
// Each run walks a few pages and leaves; what the first run leaves in place for the rest of the boot
// is allowed (the default caches, the saved language), but every later run must give back all it
// took: pool blocks, bytes and events, the refresh event of a driver's question among them.
TEST_F(GuiMonkey, EnteringSetupAgainAndAgainKeepsNoMemoryOfTheLastRun) {
  const std::vector<KeyChoice> walk = {{SCAN_RIGHT, 0, 1}, {SCAN_DOWN, 0, 1}, {SCAN_DOWN, 0, 1},
                                       {SCAN_RIGHT, 0, 1}, {SCAN_DOWN, 0, 1}, {SCAN_LEFT, 0, 1}};
  script_ = &walk;
  // Another driver's formset with a question that a refresh event re-reads: each entry opens its event.
  values_test::IfrBuilder refreshed;
  refreshed.FormSet(kLateFormSetGuid, 1, 1)
      .VarStoreEfi(kLateStoreGuid, kLateStore, kDefaultVariableAttributes, kLateStoreSize, "Late")
      .Form(1, 1);
  forms_test::Question number;
  number.Prompt = 2;
  number.QuestionId = 0x4001;
  number.VarStoreId = kLateStore;
  refreshed.Numeric(number, EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1).RefreshId(kRefreshGroup).End();
  refreshed.End().End();
  late_ = Publish(refreshed, {{2, u"Refreshed number"}}, nullptr, kLateListGuid);
  struct Footprint {
    size_t Blocks;
    UINTN Bytes;
    size_t Events;
  };
  std::vector<Footprint> after;
  for (int run = 0; run < 3; ++run) {
    EnterOnce();
    ASSERT_FALSE(abandoned_);
    ASSERT_EQ(resets_, 0u) << "walking the pages reset the machine";
    after.push_back({uefi_.LiveAllocations(), uefi_.LiveBytes(), uefi_.OpenEvents()});
    if (std::getenv("VORN_MONKEY_VERBOSE") != nullptr) {
      std::fprintf(stderr, "gui monkey: after run %d: %zu blocks, %zu bytes, %zu events\n", run + 1,
                   after.back().Blocks, static_cast<size_t>(after.back().Bytes), after.back().Events);
    }
  }
  script_ = nullptr;
  for (size_t run = 1; run < after.size(); ++run) {
    EXPECT_EQ(after[run].Blocks, after[0].Blocks) << "pool blocks after run " << run + 1;
    EXPECT_EQ(after[run].Bytes, after[0].Bytes) << "pool bytes after run " << run + 1;
    EXPECT_EQ(after[run].Events, after[0].Events) << "open events after run " << run + 1;
  }
}

}  // namespace
}  // namespace monkey

// The values fixture resets the stand-ins of the forms tests; this world links the real neighbours, so there is none.
void values_test::ResetNeighbours() {}
