// The idle report: "vorn: idle" on the debug console once the screen has settled, after the first
// frame and after each key. System tests type only after it, so a report that never comes hangs
// them, and one that comes before the repaint lets them look at a stale screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/base/debug_print.h"
#include "gui/frontend/setup_run.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/timer_service.h"
#include "tests/fake_uefi/fake_uefi.h"

namespace {

constexpr char kIdleLine[] = "vorn: idle\n";

std::vector<std::string> gLines;
UINT64 gNowMs = 0;

EFI_STATUS EFIAPI Listen(EFI_STATUS_CODE_TYPE, EFI_STATUS_CODE_VALUE, UINT32, const EFI_GUID *,
                         const EFI_STATUS_CODE_DATA *data) {
  if (const CHAR8 *text = data != nullptr ? DebugStatusCodeText(data) : nullptr) gLines.emplace_back(text);
  return EFI_SUCCESS;
}

// The pointer as the protocol reports it: one state, which the test sets.
UINT32 gPointerX = 100, gPointerY = 100, gPointerButton = kPointerButtonNone;
EFI_STATUS EFIAPI PointerRefresh() {
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI PointerGetPosition(UINT32 *x, UINT32 *y, INT32 *z) {
  *x = gPointerX;
  *y = gPointerY;
  *z = 0;
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI PointerGetButton(UINT32 *state) {
  *state = gPointerButton;
  return EFI_SUCCESS;
}

// Something on the screen that changes at every timer tick, as the live readings and the clock's
// texts may.
struct ChangingEveryTick final : CTimerCallback {
  void OnTimerCallback() override {
    fill = fill == 0xFF203040 ? 0xFF304050 : 0xFF203040;
    element->SetFillColour(fill);
  }
  CElement *element = nullptr;
  UINT32 fill = 0xFF203040;
};

class IdleReportTest : public testing::Test {
 protected:
  void SetUp() override {
    gLines.clear();
    gNowMs = 1000;
    uefi_.Install(gEfiStatusCodeRuntimeProtocolGuid, &listener_);
    manager_.clockOverride = [] { return gNowMs; };
    manager_.FindKeyboard();
    for (bool &request : manager_.phaseRequest) request = false;
    CGopScreen &screen = CGopScreen::Instance();
    screen.gop = uefi_.Display().Protocol();
    screen.width = uefi_.Display().Width();
    screen.height = uefi_.Display().Height();
    root_ = new CElement(nullptr);
    root_->SetWidth(static_cast<INT32>(screen.width));
    root_->SetHeight(static_cast<INT32>(screen.height));
    root_->SetFillColour(0xFF101820);
    root_->SetOpaqueSurface(true);
    ASSERT_TRUE(compositor_.Attach(root_));
    changing_.element = new CElement(root_);
    changing_.element->SetWidth(40);
    changing_.element->SetHeight(20);
    changing_.element->SetHasContent(true);
    timerId_ = CTimerService::Instance().AddCallbackTimer(&changing_, 1);
    ASSERT_NE(timerId_, kNoTimer);
  }
  void TearDown() override {
    StopIdleReports();
    CTimerService::Instance().callbackTimers[timerId_ & ~kCallbackTimerIdBit] = {};
    compositor_.Detach();
    root_->Release();
    CGopScreen::Instance().gop = nullptr;
    manager_.keyCodeInput = nullptr;
    manager_.textInput = nullptr;
    manager_.clockOverride = nullptr;
  }

  // Every tick client falls due in the same pass: the timer service, registered first, and the
  // reporter then always tick together.
  void PutTickClientsInStep() {
    for (auto &entry : manager_.tickClients) {
      if (entry.client != nullptr) entry.lastTickMs = gNowMs;
    }
  }
  // Passes of one millisecond each.
  void RunFor(UINT64 ms) {
    for (UINT64 i = 0; i < ms; ++i) {
      ++gNowMs;
      manager_.RunModalPass();
    }
  }
  size_t IdleLines() const { return static_cast<size_t>(std::count(gLines.begin(), gLines.end(), kIdleLine)); }

  fake_uefi::FakeUefi uefi_;
  EFI_STATUS_CODE_PROTOCOL listener_{Listen};
  CGuiManager &manager_ = CGuiManager::Instance();
  CCompositor &compositor_ = CCompositor::Instance();
  CElement *root_ = nullptr;
  ChangingEveryTick changing_;
  UINT32 timerId_ = kNoTimer;
};

TEST_F(IdleReportTest, ATimerTickingInStepWithTheReportsHidesNoSettledScreen) {
  CTimerService::Instance();  // the service takes its tick slot before the reporter, as in a run
  StartIdleReports();
  PutTickClientsInStep();
  RunFor(1000);
  EXPECT_EQ(IdleLines(), 1u) << "the first frame is reported once, though the screen changes at every tick";

  uefi_.PressKey(SCAN_DOWN, 0);
  RunFor(1000);
  EXPECT_EQ(IdleLines(), 2u) << "a key is reported once its repaint is done";
  RunFor(1000);
  EXPECT_EQ(IdleLines(), 2u) << "without input, the ticking screen brings no further report";

  StopIdleReports();
  uefi_.PressKey(SCAN_DOWN, 0);
  RunFor(500);
  EXPECT_EQ(IdleLines(), 2u) << "a run that ended reports nothing";
}

// Keys typed while the loop was busy are all taken, one per pass, and the line comes only once the
// last of them is: a line while keys still wait would send a test on before its keys took effect.
TEST_F(IdleReportTest, KeysTypedAheadAreAllTakenBeforeTheReport) {
  CTimerService::Instance();
  StartIdleReports();
  PutTickClientsInStep();
  RunFor(300);
  ASSERT_EQ(IdleLines(), 1u);

  RunFor(99);  // the next pass is the one that ticks the reporter
  for (UINT16 scan : {SCAN_DOWN, SCAN_UP, SCAN_RIGHT}) uefi_.PressKey(scan, 0);
  RunFor(1);
  EXPECT_EQ(uefi_.Keys().Pending(), 2u) << "one key per pass";
  EXPECT_EQ(IdleLines(), 1u) << "reported while keys still waited";
  RunFor(2);
  EXPECT_EQ(uefi_.Keys().Pending(), 0u) << "a key typed ahead was dropped or left behind";
  EXPECT_EQ(manager_.lastKey.ScanCode, SCAN_RIGHT);
  EXPECT_EQ(IdleLines(), 2u);
  RunFor(500);
  EXPECT_EQ(IdleLines(), 2u) << "three keys of one burst bring one report, after the last of them";
}

// A click comes as a press and a release, each its own report: the screen drawn for the press alone
// is not the one the click leads to, so only the release brings the line. The same holds for a drag.
TEST_F(IdleReportTest, APressOrADragIsReportedWithItsRelease) {
  POINTER_INPUT_PROTOCOL pointer = {};
  pointer.Refresh = PointerRefresh;
  pointer.GetPosition = PointerGetPosition;
  pointer.GetButtonState = PointerGetButton;
  CSetupPointerSource source;
  source.Input = &pointer;
  source.lastX = gPointerX;
  source.lastY = gPointerY;
  manager_.SetPointerEventSource(&source);
  StartIdleReports();
  PutTickClientsInStep();
  RunFor(300);
  ASSERT_EQ(IdleLines(), 1u);

  gPointerButton = kPointerButtonLeft;
  RunFor(500);
  EXPECT_EQ(IdleLines(), 1u) << "the button is still down";
  gPointerButton = kPointerButtonNone;
  RunFor(300);
  EXPECT_EQ(IdleLines(), 2u);

  // A drag: its moves come while the button is held, and only the drop that ends it is reported, so a
  // test that waits after the release does not go on from a line that an earlier move brought.
  gPointerButton = kPointerButtonLeft;
  RunFor(300);
  for (int step = 0; step < 3; ++step) {
    gPointerX += 20;
    RunFor(300);
  }
  EXPECT_EQ(IdleLines(), 2u) << "reported in the middle of a drag";
  gPointerButton = kPointerButtonNone;
  RunFor(300);
  EXPECT_EQ(IdleLines(), 3u);
  gPointerX += 20;  // a move without a button is reported as before
  RunFor(300);
  EXPECT_EQ(IdleLines(), 4u);
  manager_.SetPointerEventSource(nullptr);
}

}  // namespace
