// The GUI manager's passes: keys, pointer reports, tick clients, phases and the modal loop.
#include <gtest/gtest.h>

#include <deque>

#include "hooks.h"
#include "runtime/services.h"
#include "tests/unit/gui_toolkit/support.h"

namespace gui_test {
namespace {

using Log = std::vector<std::string>;

// A key-code keyboard on the console-in handle that hands out queued records.
struct KeyCodeKeyboard {
  KEYCODE_INPUT_PROTOCOL protocol = {nullptr, &ReadKey, nullptr};
  std::deque<KEYCODE_KEY_DATA> queue;
  static inline KeyCodeKeyboard *current = nullptr;

  static EFI_STATUS EFIAPI ReadKey(KEYCODE_INPUT_PROTOCOL *, KEYCODE_KEY_DATA *data) {
    if (current->queue.empty()) return EFI_NOT_READY;
    *data = current->queue.front();
    current->queue.pop_front();
    return EFI_SUCCESS;
  }
  void Press(UINT16 scan, CHAR16 c, UINT32 shift = 0, UINT8 toggle = 0) {
    KEYCODE_KEY_DATA data = {};
    data.Key = {scan, c};
    data.KeyState = {shift, toggle};
    queue.push_back(data);
  }
  explicit KeyCodeKeyboard(Session &s) {
    current = this;
    s.uefi.Install(gKeycodeInputProtocolGuid, &protocol, gST->ConsoleInHandle);
    s.manager.FindKeyboard();
  }
};

// Feeds the manager one pointer state per pass.
struct ScriptedPointer : CPointerEventSource {
  EFI_STATUS GetState(POINTER_STATE *state) override {
    if (states.empty()) return EFI_NOT_READY;
    *state = states.front();
    states.pop_front();
    return EFI_SUCCESS;
  }
  std::deque<POINTER_STATE> states;
};

struct KeyTarget {
  explicit KeyTarget(Session &s) {
    CElement *e = s.Add(nullptr, 0, 0, 10, 10);
    view = s.Bind(e, "focus");
    s.manager.AddFocusable(e, true);
    s.manager.FocusFirst();
    s.log.clear();
  }
  RecordingView *view;
};

// Keys typed while a pass was busy wait in the buffer: each later pass takes the next, in order,
// and the shift and toggle reports between them are passed over without costing a pass.
TEST(GuiManager, KeysTypedAheadAreEachTakenInOrderOnePerPass) {
  Session s;
  KeyCodeKeyboard keyboard(s);
  KeyTarget target(s);
  keyboard.Press(SCAN_DOWN, 0);
  keyboard.Press(0, 0, 0, EFI_KEY_STATE_EXPOSED | EFI_CAPS_LOCK_ACTIVE);
  keyboard.Press(SCAN_UP, 0);
  keyboard.Press(0, u'\r');
  s.manager.RunModalPass();
  EXPECT_EQ(s.log, (Log{"focus key " + std::to_string(ACTION_DOWN)}));
  EXPECT_EQ(keyboard.queue.size(), 3u) << "the keys behind the first one stay for the next passes";
  s.manager.RunModalPass();
  s.manager.RunModalPass();
  EXPECT_EQ(s.log, (Log{"focus key " + std::to_string(ACTION_DOWN), "focus key " + std::to_string(ACTION_UP),
                        "focus key " + std::to_string(ACTION_SELECT)}));
  EXPECT_TRUE(keyboard.queue.empty());
  EXPECT_EQ(s.manager.lastKey.UnicodeChar, u'\r');

  // A toggle report alone is no key: the pass dispatches nothing.
  keyboard.Press(0, 0, 0, EFI_KEY_STATE_EXPOSED | EFI_CAPS_LOCK_ACTIVE);
  s.manager.RunModalPass();
  EXPECT_EQ(s.log.size(), 3u);
  EXPECT_TRUE(keyboard.queue.empty());
}

TEST(GuiManager, FallsBackToTextInputWithoutTheKeyCodeProtocol) {
  Session s;
  ASSERT_EQ(s.manager.keyCodeInput, nullptr);
  ASSERT_NE(s.manager.textInput, nullptr);
  KeyTarget target(s);
  s.uefi.PressKey(0, u'\r');
  s.manager.RunModalPass();
  EXPECT_EQ(s.log, (Log{"focus key " + std::to_string(ACTION_SELECT)}));
  EXPECT_EQ(s.manager.lastKey.UnicodeChar, u'\r');
}

// A wheel notch is an arrow key, and the shift state of the key read before does not stick to it.
TEST(GuiManager, WheelNotchIsAnArrowKeyWithoutTheEarlierShift) {
  Session s;
  KeyCodeKeyboard keyboard(s);
  KeyTarget target(s);
  ScriptedPointer pointer;
  s.manager.SetPointerEventSource(&pointer);
  keyboard.Press(0, u'\t', EFI_SHIFT_STATE_VALID | EFI_LEFT_SHIFT_PRESSED);  // Shift+Tab
  s.manager.RunModalPass();
  pointer.states.push_back({500, 500, 0, 0, 0, 0, 1});
  s.manager.RunModalPass();
  pointer.states.push_back({500, 500, 0, 0, 0, 1, 0});
  s.manager.RunModalPass();
  EXPECT_EQ(s.log, (Log{"focus key " + std::to_string(ACTION_PREVIOUS), "focus key " + std::to_string(ACTION_DOWN),
                        "focus key " + std::to_string(ACTION_UP)}));
  // The notch neither moved the pointer nor pressed anything.
  EXPECT_EQ(s.manager.pointerX, 0u);
  EXPECT_FALSE(s.manager.leftHeld);
}

TEST(GuiManager, ButtonsBecomePressesReleasesAndMoves) {
  Session s;
  CElement *area = s.Add(nullptr, 0, 0, 400, 400);
  s.Bind(area, "area");
  ScriptedPointer pointer;
  s.manager.SetPointerEventSource(&pointer);
  pointer.states = {{10, 10, 1, 0, 0, 0, 0}, {12, 10, 1, 0, 0, 0, 0}, {12, 10, 0, 0, 1, 0, 0}, {12, 10, 0, 0, 0, 0, 0}};
  for (int i = 0; i < 4; ++i) s.manager.RunModalPass();
  // Left held, then the third button: the third-button event, then the left release.
  EXPECT_EQ(s.log,
            (Log{"area down 10 10", "area drag 12 10", "area third 12 10", "area up 12 10", "area hover 12 10"}));
  EXPECT_FALSE(s.manager.thirdHeld);
}

// A still screen sends nothing. One report moves the cursor along x and then along y: the area it
// left, the corner it passed and the area it reached are three separate transfers, and the first
// two show the background again.
TEST(GuiManager, CursorMoveTransfersOnlyTheAreasItTouched) {
  Session s;
  constexpr UINT32 kCursorFill = 0xFFFFFFFF;
  CElement *cursor = s.Add(nullptr, 512, 384, 32, 32, kCursorFill);
  cursor->SetAcceptsPointer(false);
  s.compositor.SetCursorElement(cursor);
  ScriptedPointer pointer;
  s.manager.SetPointerEventSource(&pointer);
  s.Settle();
  const UINT64 still = s.uefi.Display().BltCalls();
  for (int i = 0; i < 3; ++i) s.manager.RunModalPass();
  EXPECT_EQ(s.uefi.Display().BltCalls(), still);

  pointer.states = {{100, 100, 0, 0, 0, 0, 0}};
  s.manager.RunModalPass();
  s.Settle();
  EXPECT_EQ(s.uefi.Display().BltCalls() - still, 3u);
  const UINT32 background = kBackground & 0xFFFFFF;
  EXPECT_EQ(s.uefi.Display().Pixel(512 + 16, 384 + 16), background);
  EXPECT_EQ(s.uefi.Display().Pixel(100 + 16, 384 + 16), background);
  EXPECT_EQ(s.uefi.Display().Pixel(100 + 16, 100 + 16), kCursorFill & 0xFFFFFF);
}

TEST(GuiManager, CancelPointerPressEndsThePressWithoutAClick) {
  Session s;
  CElement *button = s.Add(nullptr, 0, 0, 200, 200);
  s.Bind(button, "button");
  s.router.OnLeftPress(5, 5, 0);
  s.manager.CancelPointerPress();
  EXPECT_EQ(s.log, (Log{"button down 5 5", "button up 0 0"}));
  EXPECT_EQ(s.router.PressedElement(), nullptr);
}

struct CountingTicks : CTickClient {
  void OnTick() override { ++ticks; }
  int ticks = 0;
};

TEST(GuiManager, TickClientsMakeUpMissedPeriods) {
  Session s;
  CountingTicks client;
  const INT32 index = s.manager.AddTickClient(&client, 100, Session::clockMs);
  ASSERT_GE(index, 0);
  const UINT64 start = Session::clockMs;
  Session::clockMs += 350;
  s.manager.RunModalPass();
  EXPECT_EQ(client.ticks, 3);
  EXPECT_EQ(s.manager.tickClients[index].lastTickMs, start + 300);
  Session::clockMs += 49;
  s.manager.RunModalPass();
  EXPECT_EQ(client.ticks, 3);
  Session::clockMs += 1;
  s.manager.RunModalPass();
  EXPECT_EQ(client.ticks, 4);
  s.manager.tickClients[index] = {};
}

struct PhaseRecorder : CPhaseListener {
  void OnPhase(UINT32 phase, UINT32 cookie) override { seen.push_back(phase * 10 + cookie); }
  std::vector<UINT32> seen;
};

TEST(GuiManager, PhasesRunInOrderOncePerRequest) {
  Session s;
  s.Settle();
  PhaseRecorder recorder;
  const UINT32 second = s.manager.AddPhaseListener(&recorder, kPhaseRepaint, 7);
  const UINT32 first = s.manager.AddPhaseListener(&recorder, kPhaseUpdate, 3);
  ASSERT_NE(first, kNoListenerIndex);
  s.manager.RequestPhase(kPhaseRepaint);
  s.manager.RequestPhase(kPhaseUpdate);
  s.manager.RunModalPass();
  s.manager.RunModalPass();
  EXPECT_EQ(recorder.seen, (std::vector<UINT32>{13, 27}));
  s.manager.phaseListeners[first] = {};
  s.manager.phaseListeners[second] = {};
}

TEST(GuiManager, PumpOnceEndsTheModalLoopAfterOnePass) {
  Session s;
  PhaseRecorder recorder;
  const UINT32 index = s.manager.AddPhaseListener(&recorder, kPhaseAnimate, 0);
  s.manager.RequestPhase(kPhaseAnimate);
  gGuiPumpOnce = 1;
  s.manager.RunModal();
  EXPECT_EQ(recorder.seen.size(), 1u);
  s.manager.phaseListeners[index] = {};
}

}  // namespace
}  // namespace gui_test
