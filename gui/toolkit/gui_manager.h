// The GUI manager: the one object that drives the graphical setup. It polls the keyboard and the
// pointer, keeps the tables through which the toolkit's singletons hook into the loop (phase
// listeners, tick clients, focus chains, pointer listeners) and runs the two loops: Run, the
// session's main loop, and RunModal, the nested loop every pop-up runs in. Nothing waits: every
// read is a poll, and everything happens on the one boot-services thread.
#pragma once

#include <cstddef>

#include "hooks.h"
#include "protocols/keycode_input.h"
#include "protocols/pointer_input.h"
#include "uefi/base.h"
#include "uefi/console.h"

class CElement;
class CFocusChain;

// The pointer as the front-end's event source reports it, once per pass.
struct POINTER_STATE {
  UINT32 X;
  UINT32 Y;
  UINT8 Left;
  UINT8 Right;
  UINT8 Third;
  UINT8 WheelUp;
  UINT8 WheelDown;
};
static_assert(sizeof(POINTER_STATE) == 16);
static_assert(offsetof(POINTER_STATE, Left) == 8 && offsetof(POINTER_STATE, WheelDown) == 12);

// The loop's phases, each requested by a one-shot flag and served by the next pass in this order.
inline constexpr UINT32 kPhaseUpdate = 1;   // render dirty elements into their surfaces
inline constexpr UINT32 kPhaseRepaint = 2;  // compose the dirty rectangles, copy them to the screen
inline constexpr UINT32 kPhaseAnimate = 3;  // advance running animations

inline constexpr UINT32 kNoListenerIndex = 0xFFFFFFFF;

class CPhaseListener {
 public:
  virtual void OnPhase(UINT32 phase, UINT32 cookie) = 0;

 protected:
  ~CPhaseListener() = default;
};

class CTickClient {
 public:
  virtual void OnTick() = 0;

 protected:
  ~CTickClient() = default;
};

// Told at the end of every pass of the two loops, once the pass's input, tick clients, page switch
// and queued updates have all run. What is requested then is work for the next pass, whichever
// tick client or step of the pass asked for it: the one place to judge whether the screen has settled.
class CPassEndListener {
 public:
  virtual void OnPassEnd() = 0;

 protected:
  ~CPassEndListener() = default;
};

// Pointer operations; every one but ForgetHover takes screen x, y and flags (0 from the manager).
class CPointerListener {
 public:
  virtual void OnMove(INT32 x, INT32 y, UINT32 flags) = 0;
  virtual void OnLeftPress(INT32 x, INT32 y, UINT32 flags) = 0;
  virtual void OnLeftRelease(INT32 x, INT32 y, UINT32 flags) = 0;
  virtual void OnRightPress(INT32 x, INT32 y, UINT32 flags) = 0;
  virtual void OnRightRelease(INT32 x, INT32 y, UINT32 flags) = 0;
  virtual void OnThirdButton(INT32 x, INT32 y, UINT32 flags) = 0;
  // Three further pointer events that the manager never sends.
  virtual void OnPointerEvent6(INT32 x, INT32 y, UINT32 flags) = 0;
  virtual void OnPointerEvent7(INT32 x, INT32 y, UINT32 flags) = 0;
  virtual void OnPointerEvent8(INT32 x, INT32 y, UINT32 flags) = 0;
  virtual void ForgetHover() = 0;

 protected:
  ~CPointerListener() = default;
};

// The front-end's pointer object. GetState fills the state from the pointer input protocol and
// answers EFI_NOT_READY when position and button are those of the previous report.
class CPointerEventSource {
 public:
  virtual EFI_STATUS GetState(POINTER_STATE *state) = 0;

  // The pointer input protocol; the loop calls its Pump once per pass with this source.
  POINTER_INPUT_PROTOCOL *Input = nullptr;

 protected:
  ~CPointerEventSource() = default;
};

// Set to 1 by the front-end around a call that only has to draw a screen once: RunModal then ends
// after one pass.
extern UINT8 gGuiPumpOnce;

class CGuiManager {
 public:
  static constexpr int kFocusChainSlots = 5;
  static constexpr int kPointerListenerSlots = 5;
  static constexpr int kTickClientSlots = 20;
  static constexpr int kPhaseListenerSlots = 10;

  struct TickClientEntry {
    CTickClient *client;
    INT32 periodMs;
    UINT64 lastTickMs;
  };
  struct PhaseListenerEntry {
    CPhaseListener *listener;
    UINT32 phase;
    UINT32 cookie;
  };

  // Built on first use; lives for the rest of the driver's life.
  static CGuiManager &Instance();

  // The session's loop, until the quit flag is found set after a pass.
  void Run();
  // The nested loop, until the modal-end flag is found set after a pass. All levels share that
  // flag: whoever ran an inner loop clears it again if its own loop is to go on.
  void RunModal();
  // One pass of each loop; the loops repeat them.
  void RunPass();
  void RunModalPass();
  // Paints what changed and takes no input: the pass of a long operation (a flash, a download) that
  // must show progress without letting a key or a timer act meanwhile.
  void RunPaintPass();
  // True while a pass of the main loop runs with no pass of a nested loop inside it: only then is
  // a page-switch request served by the pass it was made in.
  bool ServesPageSwitch() const { return mainPassDepth_ > 0 && nestedPassDepth_ == 0; }

  // Index of the entry, or kNoListenerIndex when all are taken.
  UINT32 AddPhaseListener(CPhaseListener *listener, UINT32 phase, UINT32 cookie);
  void NotifyPhase(UINT32 phase);
  // Index of the entry, or -1 when all are taken (the object is then never called).
  INT32 AddTickClient(CTickClient *client, INT32 periodMs, UINT64 nowMs);
  INT32 AddFocusChain(CFocusChain *chain);
  INT32 AddPointerListener(CPointerListener *listener);
  void RemovePointerListener(CPointerListener *listener);
  // One listener at a time; null removes it. Paint passes take no input and tell it nothing.
  void SetPassEndListener(CPassEndListener *listener) { passEndListener = listener; }

  void AddFocusable(CElement *element, bool enabled);
  void FocusFirst();
  void ClearFocusChains();
  void SetFocus(CElement *element);
  void ResetPointerHover();
  // Ends a pointer press without a click (the front-end shows another page).
  void CancelPointerPress();

  // Phase requests; served, and cleared, by the next pass.
  void RequestPhase(UINT32 phase);

  // Re-reads the keyboard protocols from the console-in handle (the board may install them late).
  void FindKeyboard();
  void SetPointerEventSource(CPointerEventSource *source) { pointerSource = source; }
  // The GUI's millisecond clock: TscToMilliseconds over the time-stamp counter, unless a test gives
  // its own.
  UINT64 NowMs() const;
  UINT64 (*clockOverride)() = nullptr;

  // --- State that the rest of the toolkit and the front-end read ---------------------------------
  bool quit = false;
  bool modalEnd = false;
  EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *textInput = nullptr;
  KEYCODE_INPUT_PROTOCOL *keyCodeInput = nullptr;
  EFI_KEY_DATA textInputKey = {};
  // The key of the latest pass that had one.
  KEY_RECORD lastKey = {};
  bool phaseRequest[3] = {};
  UINT32 pointerX = 0;
  UINT32 pointerY = 0;
  bool leftHeld = false;
  bool thirdHeld = false;
  bool rightHeld = false;
  CFocusChain *focusChains[kFocusChainSlots] = {};
  CPointerListener *pointerListeners[kPointerListenerSlots] = {};
  TickClientEntry tickClients[kTickClientSlots] = {};
  PhaseListenerEntry phaseListeners[kPhaseListenerSlots] = {};
  POINTER_STATE pointerState = {};
  CPointerEventSource *pointerSource = nullptr;
  CPassEndListener *passEndListener = nullptr;

 private:
  CGuiManager();

  UINT32 mainPassDepth_ = 0;
  UINT32 nestedPassDepth_ = 0;

  void PollKeyboard();
  bool ReadKeyCode(KEY_RECORD *record);
  void DispatchKey();
  void PollPointer();
  void DispatchButtons();
  void RunTickClients();
  void ServicePageSwitch();
  void ServicePackageNotifications();
  void PumpPointer();
  void RunPhases();
  void EndPass();
};
