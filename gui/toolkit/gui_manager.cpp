// The GUI manager's loops: each pass serves the phase requests, one key, one pointer report, the
// tick clients, the front-end's page switch and the forms layer's package notifications, then the
// update queue, and tells the pass-end listener that the pass is over.
#include "gui/toolkit/gui_manager.h"

#include <cstring>

#include "gui/toolkit/page_switch.h"
#include "gui/toolkit/clock.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/element.h"
#include "gui/toolkit/pointer_router.h"
#include "gui/toolkit/update_queue.h"
#include "runtime/hw/hw.h"
#include "runtime/services.h"

// Neighbours that a build may lack: a missing one is simply not served. Each is declared by its
// owner; the references here are weak, and become strong once the owners' code is always linked.
#pragma weak gPageSwitchPending
#pragma weak gPageSwitchRoot
#pragma weak gPageSwitchFocus
EFI_STATUS ProcessPackageNotifications() __attribute__((weak));
void ShowItemTree(ITEM_NODE *root, ITEM_DESCRIPTOR *focusItem) __attribute__((weak));

UINT8 gGuiPumpOnce = 0;

namespace {

void ProcessUpdateQueue() {
  if (&CUpdateQueue::Instance == nullptr || &CUpdateQueue::ProcessPending == nullptr) return;
  CUpdateQueue::ProcessPending(CUpdateQueue::Instance());
}

constexpr UINT16 kScanUp = 0x01;
constexpr UINT16 kScanDown = 0x02;
constexpr UINT8 kKeyStateExposed = 0x40;
// The press position CancelPointerPress gives the router while it ends a press.
constexpr INT32 kCancelPressPosition = 100;

}  // namespace

CGuiManager &CGuiManager::Instance() {
  static CGuiManager manager;
  return manager;
}

CGuiManager::CGuiManager() {
  FindKeyboard();
}

// The key-code protocol is preferred; the text-input-ex protocol on the same handle is the fallback.
void CGuiManager::FindKeyboard() {
  keyCodeInput = nullptr;
  textInput = nullptr;
  if (gST == nullptr || gBS == nullptr) return;
  EFI_HANDLE console = gST->ConsoleInHandle;
  if (console == nullptr) return;
  VOID *protocol = nullptr;
  if (!EFI_ERROR(gBS->HandleProtocol(console, &gKeycodeInputProtocolGuid, &protocol)) && protocol != nullptr) {
    keyCodeInput = static_cast<KEYCODE_INPUT_PROTOCOL *>(protocol);
    return;
  }
  protocol = nullptr;
  if (!EFI_ERROR(gBS->HandleProtocol(console, &gEfiSimpleTextInputExProtocolGuid, &protocol))) {
    textInput = static_cast<EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *>(protocol);
  }
}

UINT64 CGuiManager::NowMs() const {
  if (clockOverride != nullptr) return clockOverride();
  return TscToMilliseconds(hw::ReadTimeStampCounter());
}

// --- Tables -----------------------------------------------------------------------------------

UINT32 CGuiManager::AddPhaseListener(CPhaseListener *listener, UINT32 phase, UINT32 cookie) {
  for (UINT32 i = 0; i < kPhaseListenerSlots; ++i) {
    if (phaseListeners[i].listener == nullptr) {
      phaseListeners[i] = {listener, phase, cookie};
      return i;
    }
  }
  return kNoListenerIndex;
}

void CGuiManager::NotifyPhase(UINT32 phase) {
  for (auto &entry : phaseListeners) {
    if (entry.listener != nullptr && entry.phase == phase) entry.listener->OnPhase(phase, entry.cookie);
  }
}

INT32 CGuiManager::AddTickClient(CTickClient *client, INT32 periodMs, UINT64 nowMs) {
  for (INT32 i = 0; i < kTickClientSlots; ++i) {
    if (tickClients[i].client == nullptr) {
      tickClients[i] = {client, periodMs, nowMs};
      return i;
    }
  }
  return -1;
}

INT32 CGuiManager::AddFocusChain(CFocusChain *chain) {
  for (INT32 i = 0; i < kFocusChainSlots; ++i) {
    if (focusChains[i] == nullptr) {
      focusChains[i] = chain;
      return i;
    }
  }
  return -1;
}

INT32 CGuiManager::AddPointerListener(CPointerListener *listener) {
  for (INT32 i = 0; i < kPointerListenerSlots; ++i) {
    if (pointerListeners[i] == nullptr) {
      pointerListeners[i] = listener;
      return i;
    }
  }
  return -1;
}

void CGuiManager::RemovePointerListener(CPointerListener *listener) {
  for (auto &slot : pointerListeners) {
    if (slot == listener) slot = nullptr;
  }
}

void CGuiManager::AddFocusable(CElement *element, bool enabled) {
  for (CFocusChain *chain : focusChains) {
    if (chain != nullptr) chain->Add(element, enabled);
  }
}

void CGuiManager::FocusFirst() {
  for (CFocusChain *chain : focusChains) {
    if (chain != nullptr) chain->FocusFirst();
  }
}

void CGuiManager::ClearFocusChains() {
  for (CFocusChain *chain : focusChains) {
    if (chain != nullptr) chain->Clear();
  }
}

void CGuiManager::SetFocus(CElement *element) {
  for (CFocusChain *chain : focusChains) {
    if (chain != nullptr) chain->SetFocus(element);
  }
}

void CGuiManager::ResetPointerHover() {
  for (CPointerListener *listener : pointerListeners) {
    if (listener != nullptr) listener->ForgetHover();
  }
}

// The router gets a release far from any press, so nothing clicks; listeners that joined the table
// for a gesture (drag trackers) get the same release and leave.
void CGuiManager::CancelPointerPress() {
  CPointerRouter *router = CPointerRouter::IfCreated();
  const INT32 savedX = router != nullptr ? router->PressX() : CPointerRouter::kNoPress;
  const INT32 savedY = router != nullptr ? router->PressY() : CPointerRouter::kNoPress;
  const bool savedPress = router != nullptr && router->HasPress();
  bool first = true;
  for (auto &slot : pointerListeners) {
    CPointerListener *listener = slot;
    if (listener == nullptr) continue;
    if (router != nullptr) router->SetPressPosition(kCancelPressPosition, kCancelPressPosition, false);
    if (!first) slot = nullptr;
    listener->OnLeftRelease(0, 0, 0);
    first = false;
  }
  if (router != nullptr) router->SetPressPosition(savedX, savedY, savedPress);
}

void CGuiManager::RequestPhase(UINT32 phase) {
  if (phase >= kPhaseUpdate && phase <= kPhaseAnimate) phaseRequest[phase - 1] = true;
}

// --- The loops --------------------------------------------------------------------------------

void CGuiManager::Run() {
  quit = false;
  do {
    RunPass();
  } while (!quit);
}

void CGuiManager::RunModal() {
  modalEnd = false;
  do {
    RunModalPass();
    if (gGuiPumpOnce == 1) modalEnd = true;
  } while (!modalEnd);
}

void CGuiManager::RunPhases() {
  for (UINT32 phase = kPhaseUpdate; phase <= kPhaseAnimate; ++phase) {
    if (phaseRequest[phase - 1]) {
      phaseRequest[phase - 1] = false;
      NotifyPhase(phase);
    }
  }
}

void CGuiManager::RunPass() {
  ++mainPassDepth_;
  RunPhases();
  PollKeyboard();
  PollPointer();
  RunTickClients();
  ServicePageSwitch();
  ServicePackageNotifications();
  ProcessUpdateQueue();
  PumpPointer();
  EndPass();
  --mainPassDepth_;
}

void CGuiManager::RunModalPass() {
  ++nestedPassDepth_;
  RunPhases();
  PollKeyboard();
  PollPointer();
  RunTickClients();
  ProcessUpdateQueue();
  EndPass();
  --nestedPassDepth_;
}

void CGuiManager::RunPaintPass() {
  ++nestedPassDepth_;
  ProcessUpdateQueue();
  RunPhases();
  --nestedPassDepth_;
}

void CGuiManager::EndPass() {
  if (passEndListener != nullptr) passEndListener->OnPassEnd();
}

// --- Keyboard ---------------------------------------------------------------------------------

// The next real key in the keyboard's buffer. A read that only reports a change of the shift or
// toggle keys is no key and is passed over.
bool CGuiManager::ReadKeyCode(KEY_RECORD *record) {
  KEYCODE_KEY_DATA data = {};
  do {
    data = {};
    if (EFI_ERROR(keyCodeInput->ReadKey(keyCodeInput, &data))) return false;
  } while ((data.KeyState.KeyToggleState & kKeyStateExposed) != 0 && data.Key.ScanCode == 0 &&
           data.Key.UnicodeChar == 0);
  static_assert(sizeof(KEYCODE_KEY_DATA) == sizeof(KEY_RECORD));
  std::memcpy(record, &data, sizeof(*record));
  return true;
}

// One key per pass, in the order typed. Keys that come while a pass is busy (a long repaint, a page
// being built) wait in the keyboard's buffer for the passes after it, so typing ahead loses nothing,
// and each key acts on the screen its predecessor left.
void CGuiManager::PollKeyboard() {
  if (keyCodeInput != nullptr) {
    if (!ReadKeyCode(&lastKey)) return;
  } else if (textInput != nullptr) {
    if (EFI_ERROR(textInput->ReadKeyStrokeEx(textInput, &textInputKey))) return;
    static_assert(sizeof(EFI_KEY_DATA) == 12);
    std::memcpy(&lastKey, &textInputKey, sizeof(EFI_KEY_DATA));
  } else {
    return;
  }
  DispatchKey();
}

void CGuiManager::DispatchKey() {
  const KEY_RECORD copy = lastKey;
  const UINT32 action = HookMapKeyToAction(&copy);
  for (CFocusChain *chain : focusChains) {
    if (chain != nullptr) chain->HandleKey(action);
  }
}

// --- Pointer ----------------------------------------------------------------------------------

void CGuiManager::PollPointer() {
  if (pointerSource == nullptr) return;
  if (EFI_ERROR(pointerSource->GetState(&pointerState))) return;
  // A wheel notch is an arrow key. The whole key is replaced, shift state included: a Shift+Tab
  // read before must not turn the notch into a key the map does not know.
  if (pointerState.WheelUp || pointerState.WheelDown) {
    lastKey.ScanCode = pointerState.WheelUp ? kScanUp : kScanDown;
    lastKey.UnicodeChar = 0;
    lastKey.KeyShiftState = 0;
    DispatchKey();
    return;
  }
  pointerX = pointerState.X;
  pointerY = pointerState.Y;
  DispatchButtons();
  if (CElement *cursor = CCompositor::Instance().CursorElement()) {
    Ref<CElement> hold = Ref<CElement>::Share(cursor);
    cursor->SetX(static_cast<INT32>(pointerX));
    cursor->SetY(static_cast<INT32>(pointerY));
  }
}

// Listeners join and leave the table during a call (drag trackers do): each slot is read afresh.
#define VORN_EACH_POINTER_LISTENER(call)                                  \
  for (int i = 0; i < kPointerListenerSlots; ++i) {                       \
    if (CPointerListener *listener = pointerListeners[i]) listener->call; \
  }

void CGuiManager::DispatchButtons() {
  const INT32 x = static_cast<INT32>(pointerX);
  const INT32 y = static_cast<INT32>(pointerY);
  if (pointerState.Left) {
    if (leftHeld) {
      VORN_EACH_POINTER_LISTENER(OnMove(x, y, 0))
    } else {
      VORN_EACH_POINTER_LISTENER(OnLeftPress(x, y, 0))
    }
    if (rightHeld) VORN_EACH_POINTER_LISTENER(OnRightRelease(x, y, 0))
    leftHeld = true;
    rightHeld = thirdHeld = false;
  } else if (pointerState.Right) {
    if (rightHeld) {
      VORN_EACH_POINTER_LISTENER(OnMove(x, y, 0))
    } else {
      VORN_EACH_POINTER_LISTENER(OnRightPress(x, y, 0))
    }
    if (leftHeld) VORN_EACH_POINTER_LISTENER(OnLeftRelease(x, y, 0))
    rightHeld = true;
    leftHeld = thirdHeld = false;
  } else if (pointerState.Third) {
    VORN_EACH_POINTER_LISTENER(OnThirdButton(x, y, 0))
    if (leftHeld) VORN_EACH_POINTER_LISTENER(OnLeftRelease(x, y, 0))
    if (rightHeld) VORN_EACH_POINTER_LISTENER(OnRightRelease(x, y, 0))
    thirdHeld = true;
    leftHeld = rightHeld = false;
  } else {
    if (leftHeld) VORN_EACH_POINTER_LISTENER(OnLeftRelease(x, y, 0))
    if (rightHeld) VORN_EACH_POINTER_LISTENER(OnRightRelease(x, y, 0))
    leftHeld = rightHeld = thirdHeld = false;
    VORN_EACH_POINTER_LISTENER(OnMove(x, y, 0))
  }
}

#undef VORN_EACH_POINTER_LISTENER

void CGuiManager::PumpPointer() {
  if (pointerSource == nullptr || pointerSource->Input == nullptr || pointerSource->Input->Pump == nullptr) return;
  pointerSource->Input->Pump(pointerSource);
}

// --- Ticks, pages and packages -------------------------------------------------------------------

// Missed periods are made up in one pass; the remainder carries over.
void CGuiManager::RunTickClients() {
  const UINT64 now = NowMs();
  for (auto &entry : tickClients) {
    if (entry.client == nullptr || entry.periodMs <= 0) continue;
    const INT32 elapsed = static_cast<INT32>(static_cast<UINT32>(now) - static_cast<UINT32>(entry.lastTickMs));
    if (elapsed < entry.periodMs) continue;
    const INT32 ticks = elapsed / entry.periodMs;
    entry.lastTickMs += static_cast<UINT64>(ticks) * static_cast<UINT64>(entry.periodMs);
    for (INT32 i = 0; i < ticks && entry.client != nullptr; ++i) entry.client->OnTick();
  }
}

void CGuiManager::ServicePageSwitch() {
  if (&gPageSwitchPending == nullptr || &ShowItemTree == nullptr || !gPageSwitchPending) return;
  ShowItemTree(gPageSwitchRoot, gPageSwitchFocus);
  gPageSwitchPending = FALSE;
}

void CGuiManager::ServicePackageNotifications() {
  if (&ProcessPackageNotifications != nullptr) ProcessPackageNotifications();
}
