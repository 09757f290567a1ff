// A run of the graphical setup. Everything runs on the boot-services thread; the only state that
// outlives a run is the once-per-boot preparation mark and the language found at the first start.
#include "gui/frontend/setup_run.h"

#include <cstring>
#include <new>

#include "data/theme/theme.h"
#include "engine/core/base/debug_print.h"
#include "engine/core/base/named_event.h"
#include "engine/core/base/pool.h"
#include "engine/core/base/system_table.h"
#include "engine/core/base/variable.h"
#include "engine/core/boot/boot_menu.h"
#include "engine/core/boot/boot_options.h"
#include "engine/core/boot/order_lists_calls.h"
#include "engine/core/boot/boot_support.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/hooks/hook_overrides.h"
#include "engine/core/screen/graphics_screen.h"
#include "engine/core/screen/post_screen.h"
#include "engine/core/screen/text_utils.h"
#include "engine/core/start/engine_start.h"
#include "engine/forms/cache/variable_cache.h"
#include "engine/forms/callbacks/callbacks.h"
#include "engine/forms/merge/formset_merge.h"
#include "engine/forms/save/save.h"
#include "frontend.h"
#include "gfx/stream.h"
#include "gui/frontend/frontend_calls.h"
#include "gui/toolkit/widgets/input_panel_calls.h"
#include "gui/frontend/item_events.h"
#include "gui/frontend/run_screens.h"
#include "gui/frontend/setup_bridge.h"
#include "gui/toolkit/animation.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/file_port.h"
#include "gui/toolkit/paint_trace.h"
#include "gui/toolkit/pointer_router.h"
#include "gui/toolkit/text_label.h"
#include "hooks.h"
#include "protocols/image_set.h"
#include "runtime/hw/hw.h"
#include "runtime/services.h"
#include "uefi/firmware_volume.h"
#include "uefi/global_variable.h"
#include "uefi/hob.h"
#include "uefi/status_code.h"
#include "uefi/system_table.h"

UINT32 gScreenWidth = 0;
UINT32 gScreenHeight = 0;
float gScaleX = 1.0f;
float gScaleY = 1.0f;
BOOLEAN gSetupPrepared = FALSE;
BOOLEAN gFrontEndStarted = FALSE;
UINT8 gBoardItemFlag = 0;
CHAR8 gEntryLanguageCode[kEntryLanguageBytes] = {};
EFI_GRAPHICS_OUTPUT_PROTOCOL *gSetupGraphicsOutput = nullptr;
POINTER_INPUT_PROTOCOL *gSetupPointer = nullptr;

const EFI_GUID kGuiFontFiles[kGuiFontCount] = {
    EfiGuid("10131007-9EDD-469F-A07A-6D875C1FF85F"),
    EfiGuid("5C617E2E-B148-41C2-A6BA-886BC6A09420"),
    EfiGuid("F1D5B606-ABF8-4DD1-93F3-165EFB07C8A1"),
};

namespace {

constexpr EFI_GUID kSetupEntryEvent = EfiGuid("71202EEE-5F53-40D9-AB3D-9E0C26D96657");
// Progress code of the setup entry: a DXE boot-service driver entering user setup.
constexpr EFI_STATUS_CODE_VALUE kSetupEntryProgressCode = 0x03050007;
constexpr UINT32 kDesignWidth = theme::kDesignWidth;
constexpr UINT32 kDesignHeight = theme::kDesignHeight;

// The chipset's reset control port: bit 3 readable as 1 means a write of 0x0E resets the machine.
constexpr UINT16 kResetControlPort = 0xCF9;
constexpr UINT8 kResetControlReadable = 0x08;
constexpr UINT8 kFullReset = 0x0E;

// Boot modes in the hand-off table that start the firmware update instead of setup.
constexpr EFI_BOOT_MODE kFlashUpdateBootMode = BOOT_ON_FLASH_UPDATE;
constexpr EFI_BOOT_MODE kRecoveryBootMode = BOOT_IN_RECOVERY_MODE;

// Strings of the boot device list.
constexpr UINT16 kStrSelectBootDevice = 78;  // "Please select boot device:"
constexpr UINT16 kStrBootListLegend = 82;
constexpr UINT16 kStrEnterSetup = 83;     // "Enter Setup"
constexpr UINT16 kUnusableItemToken = 1;  // the list hides such an entry
constexpr UINT16 kEnterQvUpdateSet = 1;

// Font files looked up on the volumes when no firmware volume has them: none in this build.
struct FontFallback {
  EFI_GUID File;
  const char *Name;
};
constexpr FontFallback kFontFallbacks[] = {{EfiGuid("00000000-0000-0000-0000-000000000000"), nullptr}};

GUI_FONT_ENTRY gFonts[kGuiFontCount] = {};
void ReleaseGuiFontTable();
TYPEFACE_ROW gTypefaces[kGuiFontCount] = {};
UINTN gFontCount = 0;

CSetupPointerSource *gPointerSource = nullptr;

// Says on the debug console when the screen has settled: after the first frame, and after each key
// or pointer report once its repaint is done and no further key waits in the keyboard's buffer (keys
// typed during a repaint are taken one per pass, in order). System tests wait for the line before
// they type. The loop's keyboard is read through a relay that notes
// each key, so that only input, not the clock's repaints, brings a line.
bool gInputSeen = false;
// A button is down: the release is on its way, and neither the screen drawn for the press alone nor
// one drawn for a drag's move is the one the click or the drop leads to.
bool gPressPending = false;

void NoteKey() {
  gInputSeen = true;
  paint_trace::KeyReceived();
}

struct KEY_RELAY {
  KEYCODE_INPUT_PROTOCOL Protocol;  // first: the loop passes it back as This
  KEYCODE_INPUT_PROTOCOL *Real;
};
struct TEXT_KEY_RELAY {
  EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL Protocol;
  EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *Real;
};
KEY_RELAY gKeyRelay = {};
TEXT_KEY_RELAY gTextKeyRelay = {};

EFI_STATUS EFIAPI RelayReadKey(KEYCODE_INPUT_PROTOCOL *, KEYCODE_KEY_DATA *data) {
  const EFI_STATUS status = gKeyRelay.Real->ReadKey(gKeyRelay.Real, data);
  if (!EFI_ERROR(status)) NoteKey();
  return status;
}
EFI_STATUS EFIAPI RelayReadKeyStrokeEx(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *, EFI_KEY_DATA *data) {
  const EFI_STATUS status = gTextKeyRelay.Real->ReadKeyStrokeEx(gTextKeyRelay.Real, data);
  if (!EFI_ERROR(status)) NoteKey();
  return status;
}

void RelayKeyboard() {
  CGuiManager &manager = CGuiManager::Instance();
  if (manager.keyCodeInput != nullptr && manager.keyCodeInput != &gKeyRelay.Protocol) {
    gKeyRelay.Real = manager.keyCodeInput;
    gKeyRelay.Protocol = *manager.keyCodeInput;
    gKeyRelay.Protocol.ReadKey = RelayReadKey;
    manager.keyCodeInput = &gKeyRelay.Protocol;
  }
  if (manager.textInput != nullptr && manager.textInput != &gTextKeyRelay.Protocol) {
    gTextKeyRelay.Real = manager.textInput;
    gTextKeyRelay.Protocol = *manager.textInput;
    gTextKeyRelay.Protocol.ReadKeyStrokeEx = RelayReadKeyStrokeEx;
    manager.textInput = &gTextKeyRelay.Protocol;
  }
}

// The report waits for a tick, then for the end of a pass that leaves nothing requested: only then
// is every change of the pass on the screen. Judged in the middle of the tick clients instead, it
// would see what an earlier client of the same pass had just asked for (the clock sets its texts
// at every timer tick) and, while the two periods stay in step, never report at all.
class CIdleReporter final : public CTickClient, public CPassEndListener {
 public:
  static constexpr INT32 kPeriodMs = 100;

  void OnTick() override {
    if (active) due = true;
  }

  void OnPassEnd() override {
    if (!active || !due || gPressPending || ScreenBusy() || KeyWaiting()) return;
    due = false;
    if (!firstFrameReported) {
      if (CCompositor::Instance().TransferCount() == transfersAtStart) return;
      firstFrameReported = true;
      paint_trace::ReportFirstFrame();
    } else if (!gInputSeen) {
      return;
    }
    gInputSeen = false;
    paint_trace::ReportKey();
    DebugPrint(0, "vorn: idle\n");
  }

  bool active = false;
  bool due = false;
  bool registered = false;
  bool firstFrameReported = false;
  UINT64 transfersAtStart = 0;

 private:
  // A key typed ahead is input the UI has not taken yet: the screen is not the one it leads to.
  static bool KeyWaiting() {
    const CGuiManager &manager = CGuiManager::Instance();
    EFI_EVENT wait = nullptr;
    if (manager.keyCodeInput != nullptr) {
      wait = manager.keyCodeInput->WaitForKey;
    } else if (manager.textInput != nullptr) {
      wait = manager.textInput->WaitForKeyEx;
    }
    return wait != nullptr && gBS->CheckEvent(wait) == EFI_SUCCESS;
  }

  // Looping animations (the spinning fans of QV Mode) never end: they do not keep the screen busy.
  static bool ScreenBusy() {
    const CGuiManager &manager = CGuiManager::Instance();
    const bool onlyLoops = CAnimationScheduler::Instance().OnlyLoopsRunning();
    for (UINT32 phase = kPhaseUpdate; phase <= kPhaseAnimate; ++phase) {
      if (manager.phaseRequest[phase - kPhaseUpdate] && !(phase == kPhaseAnimate && onlyLoops)) return true;
    }
    return false;
  }
};
CIdleReporter gIdleReporter;

}  // namespace

void StartIdleReports() {
  CGuiManager &manager = CGuiManager::Instance();
  if (!gIdleReporter.registered) {
    gIdleReporter.registered = manager.AddTickClient(&gIdleReporter, CIdleReporter::kPeriodMs, manager.NowMs()) >= 0;
  }
  manager.SetPassEndListener(&gIdleReporter);
  RelayKeyboard();
  gInputSeen = gPressPending = false;
  gIdleReporter.firstFrameReported = false;
  gIdleReporter.due = false;
  gIdleReporter.transfersAtStart = CCompositor::Instance().TransferCount();
  gIdleReporter.active = true;
}

void StopIdleReports() {
  gIdleReporter.active = gIdleReporter.due = false;
  gPressPending = false;
  CGuiManager &manager = CGuiManager::Instance();
  if (manager.passEndListener == &gIdleReporter) manager.SetPassEndListener(nullptr);
}

namespace {

// --- The post manager's slots ------------------------------------------------------------------

// The slots the pop-ups serve while the run lasts; without the pop-ups the engine's dialogs stay.
POST_MANAGER_PROTOCOL *gTakenPostManager = nullptr;

void TakeOverPostManager() {
  VOID *interface = nullptr;
  auto install = &InstallGraphicalDialogs;
  if (install == nullptr) return;
  if (EFI_ERROR(gBS->LocateProtocol(&gPostManagerProtocolGuid, nullptr, &interface)) || interface == nullptr) return;
  gTakenPostManager = static_cast<POST_MANAGER_PROTOCOL *>(interface);
  install(gTakenPostManager);
}

void GiveBackPostManager() {
  auto restore = &RestoreEngineDialogs;
  if (gTakenPostManager != nullptr && restore != nullptr) restore(gTakenPostManager);
  gTakenPostManager = nullptr;
}

// --- Graphics ----------------------------------------------------------------------------------

void ReadScreenSize() {
  gScreenWidth = gScreenHeight = 0;
  gScaleX = gScaleY = 1.0f;
  EFI_GRAPHICS_OUTPUT_PROTOCOL *gop = gSetupGraphicsOutput;
  if (gop == nullptr || gop->Mode == nullptr || gop->Mode->Info == nullptr) return;
  gScreenWidth = gop->Mode->Info->HorizontalResolution;
  gScreenHeight = gop->Mode->Info->VerticalResolution;
  if (gScreenWidth != kDesignWidth || gScreenHeight != kDesignHeight) {
    gScaleX = static_cast<float>(gScreenWidth) * (1.0f / static_cast<float>(kDesignWidth));
    gScaleY = static_cast<float>(gScreenHeight) / static_cast<float>(kDesignHeight);
  }
}

void ClearWholeScreen() {
  EFI_GRAPHICS_OUTPUT_PROTOCOL *gop = gSetupGraphicsOutput;
  if (gop == nullptr || gScreenWidth == 0 || gScreenHeight == 0) return;
  // One fill instead of a screen-sized zero buffer: the same pixels, and nothing to allocate.
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL black = {0, 0, 0, 0};
  gop->Blt(gop, &black, EfiBltVideoFill, 0, 0, 0, 0, gScreenWidth, gScreenHeight, 0);
}

void ResetScreenRecord() {
  CGopScreen &screen = CGopScreen::Instance();
  screen.FreeSavedScreen();
  screen.gop = gSetupGraphicsOutput;
  screen.width = gScreenWidth;
  screen.height = gScreenHeight;
}

// The image set of another driver is opened around the session and closed after it.
void OpenImageSet(bool open) {
  VOID *interface = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gImageSetProtocolGuid, nullptr, &interface)) || interface == nullptr) return;
  auto *imageSet = static_cast<IMAGE_SET_PROTOCOL *>(interface);
  if (open) {
    imageSet->OpenSet(&gGuiImageSetGuid);
  } else {
    imageSet->CloseSet(&gGuiImageSetGuid);
  }
}

// --- The pointer -----------------------------------------------------------------------------------

bool StartPointer() {
  VOID *interface = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gPointerInputProtocolGuid, nullptr, &interface)) || interface == nullptr) {
    return false;
  }
  gSetupPointer = static_cast<POINTER_INPUT_PROTOCOL *>(interface);
  gSetupPointer->SetArea(0, 0, gScreenWidth, gScreenHeight);
  gSetupPointer->SetCursorShape(kPointerCursorShape);
  gSetupPointer->SetCursorState(kPointerCursorNormal);
  return true;
}

bool MakePointerSource() {
  auto *source = new (std::nothrow) CSetupPointerSource();
  if (source == nullptr) return false;
  source->Input = gSetupPointer;
  source->screenWidth = gScreenWidth;
  source->screenHeight = gScreenHeight;
  gSetupPointer->Refresh();
  gSetupPointer->GetPosition(&source->lastX, &source->lastY, &source->lastZ);
  gSetupPointer->GetButtonState(&source->lastButton);
  gPointerSource = source;
  CGuiManager::Instance().SetPointerEventSource(source);
  return true;
}

void DropPointerSource() {
  CGuiManager &manager = CGuiManager::Instance();
  if (manager.pointerSource == gPointerSource) manager.SetPointerEventSource(nullptr);
  delete gPointerSource;
  gPointerSource = nullptr;
}

// --- Platform state ---------------------------------------------------------------------------------

bool BootModeAsksForUpdate() {
  const auto *hob =
      static_cast<const EFI_HOB_HANDOFF_INFO_TABLE *>(EfiLibGetSystemConfigurationTable(&gEfiHobListGuid));
  if (hob == nullptr || hob->Header.HobType != EFI_HOB_TYPE_HANDOFF) return false;
  return hob->BootMode == kFlashUpdateBootMode || hob->BootMode == kRecoveryBootMode;
}

// A one-byte board variable; `fallback` when it cannot be read.
UINT8 ReadByteVariable(const CHAR16 *name, const EFI_GUID &guid, UINT8 fallback) {
  UINTN size = 0;
  auto *bytes = static_cast<UINT8 *>(GetVariableAlloc(name, &guid, nullptr, &size));
  const UINT8 value = bytes != nullptr && size >= 1 ? bytes[0] : fallback;
  FreePoolAndNull(&bytes);
  return value;
}

void ReadBoardItemFlag() {
  UINTN size = 0;
  auto *bytes = static_cast<UINT8 *>(GetVariableAlloc(u"SIBoardItemControl", &kBoardItemControlGuid, nullptr, &size));
  if (bytes != nullptr && size > kBoardItemFlagOffset) gBoardItemFlag = bytes[kBoardItemFlagOffset];
  FreePoolAndNull(&bytes);
}

void SaveEntryLanguage() {
  if (gEntryLanguageCode[0] != 0) return;
  UINTN size = 0;
  auto *language = static_cast<CHAR8 *>(GetVariableAlloc(u"PlatformLang", &gEfiGlobalVariableGuid, nullptr, &size));
  if (language == nullptr) return;
  for (UINTN i = 0; i + 1 < kEntryLanguageBytes && i < size && language[i] != 0; ++i) {
    gEntryLanguageCode[i] = language[i];
  }
  FreePoolAndNull(&language);
}

void ReportSetupEntry() {
  VOID *interface = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gEfiStatusCodeRuntimeProtocolGuid, nullptr, &interface)) || interface == nullptr) {
    return;
  }
  static_cast<EFI_STATUS_CODE_PROTOCOL *>(interface)->ReportStatusCode(EFI_PROGRESS_CODE, kSetupEntryProgressCode, 0,
                                                                       nullptr, nullptr);
}

// The copy of the working cache that the change review compares against, made once per run.
bool TakeSetupEntryCopy() {
  if (gSetupEntryCache != nullptr) return true;
  gSetupEntryCache = CopyVariableCache(gVariableCache);
  return gSetupEntryCache != nullptr;
}

void ResetChangeFlag() {
  UINT32 index = 0;
  if (FindChangeFlagVariable(kChangeFlagVarStoreId, &index) == nullptr) return;
  UINT16 cleared = 0;
  SetCachedValue(index, 0, sizeof(cleared), &cleared);
}

bool QvModeChosen() {
  UINT8 *setup = nullptr;
  UINTN size = 0;
  if (EFI_ERROR(BridgeFindVariable(u"Setup", &kSetupVariableGuid, reinterpret_cast<VOID **>(&setup), &size))) {
    return false;
  }
  return setup != nullptr && size > kSetupQvModeOffset && setup[kSetupQvModeOffset] != 0;
}

// --- Fonts ---------------------------------------------------------------------------------------

VOID *ReadFontFallback(const EFI_GUID &file, UINTN *size) {
  for (const FontFallback &fallback : kFontFallbacks) {
    if (fallback.Name == nullptr || !(fallback.File == file)) continue;
    char path[96] = "file://";
    std::strncat(path, fallback.Name, sizeof(path) - std::strlen(path) - 1);
    PORT_STREAM *stream = StreamOpen(path, 1);
    if (stream == nullptr) return nullptr;
    const UINT32 length = stream->Size;
    auto *bytes = static_cast<UINT8 *>(EfiLibAllocatePool(length));
    if (bytes != nullptr && StreamRead(stream, bytes, length) != length) FreePoolAndNull(&bytes);
    StreamClose(stream);
    *size = bytes != nullptr ? length : 0;
    return bytes;
  }
  return nullptr;
}

}  // namespace

// --- The pointer event source ------------------------------------------------------------------------

void FillPointerButtons(UINT32 buttonState, POINTER_STATE *state) {
  state->Left = buttonState == kPointerButtonLeft;
  state->Right = buttonState == kPointerButtonRight;
  state->Third = buttonState == kPointerButtonThird;
  state->WheelUp = buttonState == kPointerWheelUp;
  state->WheelDown = buttonState == kPointerWheelDown;
}

namespace {
bool IsPress(UINT32 button) {
  return button == kPointerButtonLeft || button == kPointerButtonRight || button == kPointerButtonThird;
}
}  // namespace

EFI_STATUS PollPointer(CSetupPointerSource *source, POINTER_STATE *state) {
  // The loop polls the pointer once per pass, after its key: a pass of its own for the hot keys.
  NoteGuiPass();
  POINTER_INPUT_PROTOCOL *pointer = source != nullptr ? source->Input : nullptr;
  if (pointer == nullptr) return static_cast<EFI_STATUS>(-1);
  pointer->Refresh();
  UINT32 x = 0, y = 0;
  INT32 z = 0;
  pointer->GetPosition(&x, &y, &z);
  auto overOverlay = &PointerOverOverlay;
  if (overOverlay != nullptr && overOverlay(x, y)) {
    // The overlay driver takes the buttons there; the GUI only follows the position.
    *state = {x, y, 0, 0, 0, 0, 0};
    gPressPending = false;
    source->lastX = x;
    source->lastY = y;
    source->lastZ = z;
    return EFI_SUCCESS;
  }
  UINT32 button = kPointerButtonNone;
  pointer->GetButtonState(&button);
  if (x == source->lastX && y == source->lastY && button == source->lastButton) return EFI_NOT_READY;
  gPressPending = IsPress(button);
  source->lastX = x;
  source->lastY = y;
  source->lastButton = button;
  gInputSeen = true;
  *state = {};
  state->X = x;
  state->Y = y;
  FillPointerButtons(button, state);
  return EFI_SUCCESS;
}

EFI_STATUS CSetupPointerSource::GetState(POINTER_STATE *state) {
  return PollPointer(this, state);
}

// --- Entry ------------------------------------------------------------------------------------------

EFI_STATUS EnterGraphicalSetup() {
  if (gBootWaitTimer != nullptr) {
    gBS->SetTimer(gBootWaitTimer, TimerCancel, 0);
    gBS->CloseEvent(gBootWaitTimer);
    gBootWaitTimer = nullptr;
  }
  gInSetup = TRUE;
  UpdateVersionStringDigits();
  const EFI_STATUS status = RunGraphicalSetup(gImageHandle, gST);
  gInSetup = FALSE;
  return status;
}

void PrepareSetupEntry() {
  if (gSetupPrepared) return;
  EfiNamedEventSignal(&kSetupEntryEvent);
  gSetupPrepared = TRUE;
  RunHook(HOOK_CHECK_SETUP_PASSWORD, CheckSetupPassword);
  if ((gPostStatus == POST_STATUS_SETUP || gPostStatus == POST_STATUS_GUI_SETUP) &&
      (gSetupGraphicsOutput != nullptr || gGraphicsOutput != nullptr)) {
    SetFirst1024WideMode();
  }
  EfiNamedEventSignal(&kSetupEntryEvent);
  ReportSetupEntry();
}

void SetFirst1024WideMode() {
  // Before a run has located its own, the engine's graphics output.
  EFI_GRAPHICS_OUTPUT_PROTOCOL *gop = gSetupGraphicsOutput != nullptr ? gSetupGraphicsOutput : gGraphicsOutput;
  if (gop == nullptr) return;
  for (UINT32 mode = 0;; ++mode) {
    EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *info = nullptr;
    UINTN size = 0;
    if (EFI_ERROR(gop->QueryMode(gop, mode, &size, &info)) || info == nullptr) return;
    const bool wide = info->HorizontalResolution == kDesignWidth;
    FreePoolAndNull(&info);
    if (wide) {
      gop->SetMode(gop, mode);
      return;
    }
  }
}

EFI_STATUS RunGraphicalSetup(EFI_HANDLE, EFI_SYSTEM_TABLE *) {
  VOID *interface = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gEfiGraphicsOutputProtocolGuid, nullptr, &interface)) || interface == nullptr) {
    return EFI_NOT_FOUND;
  }
  gSetupGraphicsOutput = static_cast<EFI_GRAPHICS_OUTPUT_PROTOCOL *>(interface);
  paint_trace::StartRun();
  SetFirst1024WideMode();
  ReadScreenSize();
  ResetScreenRecord();
  DebugPrint(0, "graphical setup: %d x %d\n", gScreenWidth, gScreenHeight);
  paint_trace::Step("mode");
  // Without the pointer there is no graphical setup: nothing is drawn, and POST boots on.
  if (!StartPointer() || !MakePointerSource()) {
    DebugPrint(0, "graphical setup: no pointer input\n");
    gSetupPointer = nullptr;
    gSetupGraphicsOutput = nullptr;
    return EFI_NOT_FOUND;
  }

  paint_trace::Step("pointer");
  OpenImageSet(true);
  const EFI_STATUS status = RunGuiSession();
  OpenImageSet(false);
  StopIdleReports();
  DebugPrint(0, "graphical setup: ended: %r\n", status);

  ClearWholeScreen();
  ReleaseGuiResources();
  // The fonts' bytes are freed: no glyph strike may keep a face over them.
  ReleaseTextResources();
  if (gFrontEndStarted) {
    ReleaseEngineResources(EFI_SUCCESS);
    gFrontEndStarted = FALSE;
  }
  // A second run in this boot starts from a fresh entry copy (its variables may differ).
  FreeVariableCache(&gSetupEntryCache);
  DropPointerSource();
  gSetupPointer = nullptr;
  ResetItemEventState();
  // A driver's SendForm takes the due reset over as its action request.
  if (gResetRequired && !gResetLeftToCaller) {
    RunHook(HOOK_BEFORE_SETUP_RESET, HookEmpty);
    if ((hw::IoRead8(kResetControlPort) & kResetControlReadable) != 0) hw::IoWrite8(kResetControlPort, kFullReset);
    gRT->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
  }
  gSetupGraphicsOutput = nullptr;
  return status;
}

EFI_STATUS RunGuiSession() {
  // The consoles may have been connected again since an earlier run: the keyboard is looked up anew.
  CGuiManager::Instance().FindKeyboard();
  if (!BuildDesktop()) {
    ReleaseRunScreens();
    return EFI_OUT_OF_RESOURCES;
  }
  paint_trace::Step("desktop");
  BuildRunScreens();
  paint_trace::Step("run screens");
  LoadGuiFonts();
  DebugPrint(0, "graphical setup: %d fonts\n", static_cast<UINT32>(gFontCount));
  paint_trace::Step("fonts");
  TakeOverPostManager();
  paint_trace::Step("post manager");

  if (gPostStatus == POST_STATUS_SETUP_BY_HOT_KEY) {
    gSetupRequested = FALSE;
    // The boot device list says when it has settled, as the setup pages do.
    StartIdleReports();
    RunGraphicalBootMenu();
    gSetupRequested = TRUE;
  }
  gPostStatus = POST_STATUS_GUI_SETUP;

  EFI_STATUS status = EFI_SUCCESS;
  auto qvFlash = &EnterQvFlash;
  if (BootModeAsksForUpdate() && qvFlash != nullptr) {
    qvFlash();
  } else {
    status = StartFrontEnd();
  }
  if (ReadByteVariable(u"EnterQvUpdate", kEnterQvUpdateGuid, 0) == kEnterQvUpdateSet && qvFlash != nullptr) {
    qvFlash();
    status = EFI_SUCCESS;
  }
  // A start that built no page leaves nothing a key could leave: the run ends and POST goes on.
  if (!EFI_ERROR(status)) {
    StartIdleReports();
    CGuiManager::Instance().Run();
  }

  GiveBackPostManager();
  ReleaseRunScreens();
  return status;
}

// The setup data and caches of a run: a failure ends the start.
static EFI_STATUS PrepareFrontEndData() {
  EFI_STATUS status = MergeHiiFormSets();
  if (EFI_ERROR(status)) return status;
  InvokeAllControlCallbacks(kCallbackFormOpen);
  status = LoadDefaultCaches();
  if (!EFI_ERROR(status)) status = BuildVariableCache(&gVariableCache, gStdDefaultsCache);
  if (EFI_ERROR(status)) {
    FreeNvramSnapshot();
    return status;
  }
  InvokeAllControlCallbacks(kCallbackRetrieve);
  SaveEntryLanguage();
  FreeNvramSnapshot();
  RunHook(HOOK_SETUP_DATA_READY, ApplyPageVisibilityRules);
  RunHook(HOOK_SETUP_START, HookEmpty);
  ResetChangeFlag();
  if (!TakeSetupEntryCopy()) return EFI_OUT_OF_RESOURCES;
  return EFI_SUCCESS;
}

void PrepareGraphicalSetup() {
  PrepareFrontEndData();
}

EFI_STATUS StartFrontEnd() {
  ReadBoardItemFlag();
  ShowBlankScreen();
  paint_trace::Step("blank screen");
  if (!gFrontEndStarted) {
    gSetupRequested = FALSE;
    PrepareSetupEntry();
    paint_trace::Step("entry prepared");
    const EFI_STATUS status = PrepareFrontEndData();
    if (EFI_ERROR(status)) return status;
    // Drivers that fill in their forms as the forms open publish them again meanwhile. The queue is
    // worked off before the pages exist, so they are built once, from the new forms, rather than
    // built, drawn and rebuilt in the first pass of the loop.
    ProcessPackageNotifications();
    paint_trace::Step("setup data");
    BuildFrontEndScreens();
    paint_trace::Step("front-end screens");
  }
  gFrontEndStarted = TRUE;
  const EFI_STATUS status = ShowFirstAdvancedPage(QvModeChosen());
  paint_trace::Step("first page");
  return status;
}

// --- Fonts ---------------------------------------------------------------------------------------

void LoadGuiFonts() {
  ReleaseGuiFontTable();
  for (const EFI_GUID &file : kGuiFontFiles) {
    VOID *bytes = nullptr;
    UINTN size = 0;
    // The lookup frees the handle buffer it is given, so each font locates the volumes anew.
    EFI_HANDLE *volumes = nullptr;
    UINTN volumeCount = 0;
    gBS->LocateHandleBuffer(ByProtocol, &gEfiFirmwareVolume2ProtocolGuid, nullptr, &volumeCount, &volumes);
    if (EFI_ERROR(ReadFvRawFile(&file, &bytes, &size, &volumeCount, &volumes)) || bytes == nullptr || size == 0) {
      FreePoolAndNull(&bytes);
      bytes = ReadFontFallback(file, &size);
    }
    if (bytes == nullptr || size == 0) continue;  // text falls back to the built-in face
    gfx::Ref<gfx::MemoryStream> stream =
        gfx::MemoryStream::Make(std::span<const uint8_t>(static_cast<const uint8_t *>(bytes), size));
    gfx::Ref<gfx::Typeface> typeface = stream ? gfx::Typeface::Make(stream) : gfx::Ref<gfx::Typeface>();
    if (!typeface) {
      FreePoolAndNull(&bytes);
      continue;
    }
    gFonts[gFontCount] = {file, bytes, size};
    gTypefaces[gFontCount] = {file, typeface};
    ++gFontCount;
  }
  SetTypefaceTable(std::span<const TYPEFACE_ROW>(gTypefaces, gFontCount));
}

namespace {
void ReleaseGuiFontTable() {
  SetTypefaceTable({});
  for (UINTN i = 0; i < gFontCount; ++i) {
    gTypefaces[i] = {};
    FreePoolAndNull(&gFonts[i].Bytes);
    gFonts[i] = {};
  }
  gFontCount = 0;
}
}  // namespace

void ReleaseGuiResources() {
  if (gSetupPointer != nullptr) gSetupPointer->Stop();
  auto overlay = &ReleasePointerOverlay;
  if (overlay != nullptr) overlay();
  ReleaseGuiFontTable();
}

// --- The boot device list ----------------------------------------------------------------------------

void RunGraphicalBootMenu() {
  UINT64 width = gScreenWidth, height = gScreenHeight;
  CGopScreen::Instance().SaveScreen();
  InitBootMenuList();
  ShowBootDeviceList();
  if (gSetupPointer != nullptr) {
    gSetupPointer->HideCursor();
    gSetupPointer->Stop();
  }
  RunHook(HOOK_BOOT_MENU_SELECTION, BootSelectedMenuItem);
  if (gSetupPointer != nullptr) {
    gSetupPointer->SetCursorShape(kPointerCursorShape);
    gSetupPointer->ShowCursor();
  }
  SetNearestGopMode(&width, &height);
  CGopScreen::Instance().RestoreScreen();
}

EFI_STATUS ShowBootDeviceList() {
  const UINT16 count = gBootMenuCount;
  auto *items = static_cast<POPUP_MENU_ITEM *>(EfiLibAllocateZeroPool((count + 1u) * sizeof(POPUP_MENU_ITEM)));
  if (items == nullptr) return EFI_OUT_OF_RESOURCES;
  for (UINT16 i = 0; i < count; ++i) {
    const CHAR16 *name = GetBootMenuItemName(i, 1, FALSE);
    UINT16 token = kUnusableItemToken;
    // An item that cannot boot (an inactive option, a legacy device switched off) is not offered;
    // whether it stands in "BootOrder" does not matter for a one-time choice.
    auto disabled = &IsBootMenuItemDisabled;
    if (name != nullptr && (disabled == nullptr || !disabled(i, 1, FALSE, FALSE))) {
      token = AddStringAllLanguages(reinterpret_cast<EFI_HII_HANDLE>(-1), name);
      if (token == kHiiStringFailed) token = kUnusableItemToken;
    }
    items[i].ItemToken = token;
  }
  items[count].ItemToken = kStrEnterSetup;
  gBootMenuChoice = 0;

  ShowBlankScreen();
  UINT16 selection = 0;
  auto list = &GuiShowOptionsList;
  const EFI_STATUS status = list != nullptr
                                ? list(reinterpret_cast<EFI_HII_HANDLE>(-1), kStrSelectBootDevice, kStrBootListLegend,
                                       items, static_cast<UINT16>(count + 1), &selection)
                                : EFI_UNSUPPORTED;
  FreePoolAndNull(&items);
  if (status == EFI_ABORTED) {
    RunHook(HOOK_BEFORE_BOOT, HookEmpty);
    return status;
  }
  if (EFI_ERROR(status)) return status;
  if (selection == count) {
    gSetupRequested = TRUE;
  } else {
    gBootMenuChoice = selection;
  }
  return EFI_SUCCESS;
}

void ResetSetupRunState() {
  StopIdleReports();
  gScreenWidth = gScreenHeight = 0;
  gScaleX = gScaleY = 1.0f;
  gSetupPrepared = FALSE;
  gFrontEndStarted = FALSE;
  gBoardItemFlag = 0;
  std::memset(gEntryLanguageCode, 0, sizeof(gEntryLanguageCode));
  GiveBackPostManager();
  ReleaseGuiFontTable();
  DropPointerSource();
  gSetupPointer = nullptr;
  gSetupGraphicsOutput = nullptr;
}

// --- Leaving without saving ------------------------------------------------------------------------

namespace {

bool SameAscii(const CHAR8 *a, const CHAR8 *b, UINTN capacity) {
  for (UINTN i = 0; i < capacity; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == 0) return true;
  }
  return true;
}

}  // namespace

void RestoreEntryLanguage() {
  ReleaseInputPanel();
  // The discard before this put the stored language back as it was last saved: the language setup
  // started in, unless a save in this run stored another, which then stays. The texts follow it.
  CHAR8 shown[kEntryLanguageBytes] = {};
  CopyPlatformLanguage(shown, sizeof(shown));
  ForgetPlatformLanguage();
  CHAR8 stored[kEntryLanguageBytes] = {};
  CopyPlatformLanguage(stored, sizeof(stored));
  if (SameAscii(shown, stored, sizeof(shown))) return;
  if (auto prebuilt = &RefreshPrebuiltPages) prebuilt();
}
