// Boot flows and POST hot keys: the build-time table of unusual starts, its two runners, the
// POST key handler that turns keys into a setup request or a pending flow, and the shift-state
// matcher.
#include "engine/core/base/named_event.h"
#include "engine/core/base/debug_print.h"
#include "engine/core/base/pool.h"
#include "engine/core/boot/boot_calls.h"
#include "engine/core/boot/boot_support.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/popups/message_boxes.h"
#include "engine/core/password/password_calls.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/logo/logo_decoders.h"
#include "engine/core/screen/graphics_screen.h"
#include "engine/core/screen/post_screen.h"
#include "engine/core/screen/screen_buffer.h"
#include "engine/forms/forms_calls.h"
#include "hooks.h"
#include "runtime/services.h"
#include "uefi/console.h"
#include "uefi/console_control.h"

namespace {

constexpr EFI_GUID kBootFlowLoadersGuid = EfiGuid("06449BC5-4494-4F8C-8773-1D2464C0E7EC");
constexpr EFI_GUID kShellFileGuid = EfiGuid("C57AD6B7-0515-40A8-9D21-551652854E37");
constexpr EFI_GUID kBootFlowImageProtocolGuid = EfiGuid("8FE545E5-DCA9-4D52-BFCD-8F13E717015F");
constexpr CHAR16 kRemovableMediaLoader[] = u"\\EFI\\BOOT\\BOOTX64.EFI";

constexpr UINT64 kHundredNsPerSecond = 10000000;

constexpr UINT32 kShiftStateValid = 0x80000000;
struct ModifierPair {
  UINT32 Bits;
};
constexpr ModifierPair kModifierPairs[] = {{0x03}, {0x0C}, {0x30}, {0xC0}};

// A key record that says "no key": exposed toggle state without scan code or character.
bool IsEmptyKey(const KEY_RECORD &key) {
  return (key.KeyToggleState & EFI_KEY_STATE_EXPOSED) != 0 && key.ScanCode == 0 && key.UnicodeChar == 0;
}

// The key-code input protocol: slot 1 reads one key record.
struct KEYCODE_INPUT_PROTOCOL {
  VOID *Reset;
  EFI_STATUS(EFIAPI *ReadKey)(KEYCODE_INPUT_PROTOCOL *This, KEY_RECORD *Key);
};

// The boot-flow picture: slot 0 ends it, slot 1 gives position and picture.
struct BOOT_FLOW_IMAGE_PROTOCOL {
  EFI_STATUS(EFIAPI *Done)();
  EFI_STATUS(EFIAPI *GetImage)(UINTN *X, UINTN *Y, VOID **Image);
};

// The message-box timer of a flow with a message, and the box's timer event.
EFI_EVENT gFlowMessageTimer = nullptr;
EFI_EVENT gFlowMessageBoxEvent = nullptr;
bool gBootMenuAnnounced = false;

const BOOT_FLOW_ENTRY *FindFlow(UINT32 flow) {
  for (const BOOT_FLOW_ENTRY *entry = gBootFlowTable;; ++entry) {
    if (entry->FlowId == flow) return entry;
    if (entry->FlowId == kBootFlowTableEnd) return nullptr;
  }
}

void ShowFlowMessage(const BOOT_FLOW_ENTRY *entry) {
  EFI_CONSOLE_CONTROL_PROTOCOL *control = nullptr;
  if (!EFI_ERROR(gBS->LocateProtocol(&gEfiConsoleControlProtocolGuid, nullptr, reinterpret_cast<VOID **>(&control)))) {
    control->SetMode(control, EfiConsoleControlScreenText);
  }
  if (gST->ConOut != nullptr) {
    gST->ConOut->Reset(gST->ConOut, FALSE);
    UINTN columns = 0;
    UINTN rows = 0;
    if (EFI_ERROR(gST->ConOut->QueryMode(gST->ConOut, gST->ConOut->Mode->Mode, &columns, &rows))) {
      rows = 24;
      columns = 80;
    }
    SetTextSize(rows, columns);
  }
  ClearScreen();
  CHAR16 *message = HiiGetString(kEngineHiiHandleValue, entry->MessageToken, nullptr);
  if (message != nullptr) TextInfoBox(nullptr, message, 0, &gFlowMessageBoxEvent);
  FreePoolAndNull(&message);
  if (entry->MessageTimeout != 0) {
    if (!EFI_ERROR(gBS->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, BootFlowMessageTimeout, nullptr,
                                    &gFlowMessageTimer))) {
      gBS->SetTimer(gFlowMessageTimer, TimerRelative, entry->MessageTimeout * kHundredNsPerSecond);
    }
  }
}

// Judges the first key of a burst.
void JudgeKey(const KEY_RECORD &key) {
  const bool plain = MatchKeyShiftState(key.KeyShiftState, 0);
  if (plain && key.UnicodeChar == 0 && (key.ScanCode == SCAN_DELETE || key.ScanCode == SCAN_F2)) {
    gSetupRequested = TRUE;
    return;
  }
  if (plain && key.ScanCode == 0 && key.UnicodeChar == u'.') {
    gSetupRequested = TRUE;
    return;
  }
  if (plain && key.UnicodeChar == 0 && key.ScanCode == SCAN_F8) {
    if (!gBootMenuAnnounced) {
      gBootMenuAnnounced = true;
      CHAR16 *text = HiiGetString(kEngineHiiHandleValue, kStrEnteringBootMenu, nullptr);
      if (text != nullptr) gPostManagerProtocol.PrintPostMessage(text);
      FreePoolAndNull(&text);
    }
    gPendingBootFlow = kBootFlowBootMenu;
    return;
  }
  for (UINTN i = 0; i < gKeyOptionList.Count; ++i) {
    const KEY_OPTION_ENTRY &option = gKeyOptionList.Entries[i];
    if (option.ScanCode == key.ScanCode && option.UnicodeChar == key.UnicodeChar &&
        MatchKeyShiftState(key.KeyShiftState, option.ShiftState)) {
      gPendingBootFlow = kBootFlowKeyOption;
      gKeyBootOption = option.BootOption;
      return;
    }
  }
  if (MatchBoardHotKey(&key)) {
    gPendingBootFlow = kBootFlowBoardKey;
    return;
  }
  if (key.UnicodeChar == u'\t' && key.ScanCode == 0 && gLogoState.QuietBoot) {
    gLogoState.QuietBoot = FALSE;
    ClearGraphicsScreen();
    ClearBootLogoStatus();
    RunHook(HOOK_LOGO_DROPPED, HookEmpty);
    RefreshPostScreen();
    DebugPrint(0, "POST flow: the logo gave way to the text screen\n");
  }
}

}  // namespace

// clang-format off
BOOT_FLOW_ENTRY gBootFlowTable[] = {
  // FlowId            Page: class, subclass, form  Msg  Time Open Cont Retry Load Skip Callback
  {kBootFlowNone,      0,      0, 0,                0,   0,   0,   1,   0,    0,   0,   nullptr},
  {kBootFlowQvUpdate,  0x0001, 0, 0x2714,           0,   0,   1,   1,   0,    0,   0,   nullptr},
  {0xA002,             0x0001, 0, 0x2714,           0,   0,   1,   1,   0,    0,   0,   nullptr},
  {1,                  0xF00C, 0, 0x0001,           0,   0,   1,   0,   0,    1,   0,   nullptr},
  {2,                  0x0040, 0, 0x0001,           0,   0,   1,   1,   0,    1,   0,   nullptr},
  {9,                  0x0079, 0, 0x0001,           0,   0,   1,   1,   0,    1,   0,   nullptr},
  {kBootFlowSetupPage, 0x0001, 0, 0x2714,           0,   0,   1,   1,   0,    1,   0,   nullptr},
  {kBootFlowImage,     0,      0, 0,                0,   0,   0,   1,   0,    0,   0,   ShowBootFlowImage},
  {kBootFlowKeyOption, 0,      0, 0,                0,   0,   0,   1,   0,    0,   0,   BootKeyOptionFlow},
  {kBootFlowBootMenu,  0,      0, 0,                0,   0,   0,   1,   0,    0,   0,   RequestSetupFromHotKey},
  {kBootFlowBoardKey,  0,      0, 0,                0,   0,   0,   1,   0,    0,   0,   nullptr},
  {kBootFlowNoWait,    0,      0, 0,                0,   0,   0,   1,   1,    0,   1,   nullptr},
  {kBootFlowFast,      0,      0, 0,                0,   0,   0,   1,   0,    1,   1,   FastBootFlowCallback},
  {kBootFlowTableEnd,  0,      0, 0,                0,   0,   0,   1,   0,    1,   0,   nullptr},
};
// clang-format on

const BOARD_HOT_KEY_CHECK gBoardHotKeyChecks[] = {nullptr};

UINT32 CurrentBootFlow() {
  UINT32 flow = 0;
  UINTN size = sizeof(flow);
  if (EFI_ERROR(gRT->GetVariable(const_cast<CHAR16 *>(u"BootFlow"), const_cast<EFI_GUID *>(&gBootFlowVariableGuid),
                                 nullptr, &size, &flow)) ||
      size != sizeof(flow)) {
    flow = 0;
  }
  UINT32 tpm = 0;
  size = sizeof(tpm);
  if (!EFI_ERROR(gRT->GetVariable(const_cast<CHAR16 *>(u"TPMBootFlow"),
                                  const_cast<EFI_GUID *>(&gTpmBootFlowVariableGuid), nullptr, &size, &tpm)) &&
      size == sizeof(tpm) && tpm != 0) {
    flow = tpm;
  }
  return flow;
}

EFI_STATUS WriteBootFlow(UINT32 flow) {
  return gRT->SetVariable(const_cast<CHAR16 *>(u"BootFlow"), const_cast<EFI_GUID *>(&gBootFlowVariableGuid),
                          EFI_VARIABLE_BOOTSERVICE_ACCESS, sizeof(flow), &flow);
}

EFI_STATUS RunBootFlow() {
  const BOOT_FLOW_ENTRY *entry = FindFlow(CurrentBootFlow());
  if (entry == nullptr) return EFI_SUCCESS;
  EFI_STATUS result = entry->Callback != nullptr ? entry->Callback(entry) : EFI_SUCCESS;
  if (entry->ContinueBoot == 0) result = EFI_UNSUPPORTED;
  if (entry->MessageToken != 0) ShowFlowMessage(entry);
  if (entry->OpenPage == 1 && entry->PageClass != 0) SelectBootFlowPage(entry);
  if (entry->SkipWait == 1) {
    gSetupRequested = FALSE;
    result = EFI_NOT_STARTED;
  }
  return result;
}

EFI_STATUS RunBootFlowFallback() {
  const BOOT_FLOW_ENTRY *entry = FindFlow(CurrentBootFlow());
  if (entry == nullptr) return EFI_SUCCESS;
  if (entry->PageClass != 0) {
    SelectBootFlowPage(entry);
    return EFI_NOT_STARTED;
  }
  const EFI_STATUS result = entry->RetryOnFailure == 1 ? EFI_NOT_STARTED : EFI_UNSUPPORTED;
  if (entry->LaunchDefaultLoaders == 1) {
    auto launchPath = &LaunchFilePath;
    if (launchPath != nullptr) launchPath(kRemovableMediaLoader);
    EfiNamedEventSignal(&kBootFlowLoadersGuid);
    auto launchFv = &LaunchFvApplication;
    if (launchFv != nullptr) launchFv(&kShellFileGuid);
  }
  return result;
}

void SelectBootFlowPage(const BOOT_FLOW_ENTRY *entry) {
  auto count = &GetPageCount;
  auto pageInfo = &GetPageInfo;
  auto guidInfo = &GetGuidInfo;
  if (count == nullptr || pageInfo == nullptr || guidInfo == nullptr) return;
  const UINT32 pages = count();
  for (UINT32 i = 0; i < pages; ++i) {
    PAGE_INFO *page = nullptr;
    if (EFI_ERROR(pageInfo(i, &page)) || page == nullptr) continue;
    const GUID_INFO *guid = guidInfo(page->GuidInfoIndex);
    if (guid == nullptr) continue;
    if (guid->Class == entry->PageClass && guid->SubClass == entry->PageSubClass && page->FormId == entry->PageFormId) {
      gSetupStartPage = i;
      gSetupRequested = TRUE;
      return;
    }
  }
}

void EFIAPI BootFlowMessageTimeout(EFI_EVENT, VOID *) {
  if (gFlowMessageBoxEvent != nullptr) {
    gBS->SignalEvent(gFlowMessageBoxEvent);
    gFlowMessageBoxEvent = nullptr;
  }
  if (gFlowMessageTimer != nullptr) {
    gBS->CloseEvent(gFlowMessageTimer);
    gFlowMessageTimer = nullptr;
  }
}

EFI_STATUS RequestSetupFromHotKey(const BOOT_FLOW_ENTRY *) {
  constexpr UINT8 kUserPasswordAtPost = 0x01;
  constexpr UINT8 kSetupPasswordSet = 0x02;
  auto state = &GetPasswordState;
  const UINT8 passwords = state != nullptr ? state() : 0;
  const bool both =
      (passwords & (kUserPasswordAtPost | kSetupPasswordSet)) == (kUserPasswordAtPost | kSetupPasswordSet);
  const bool onlyUser = (passwords & (kUserPasswordAtPost | kSetupPasswordSet)) == kUserPasswordAtPost;
  if (!((both && gLoginLevel == kLoginUser) || onlyUser)) {
    gPostStatus = POST_STATUS_SETUP_BY_HOT_KEY;
    gSetupRequested = TRUE;
  }
  return EFI_SUCCESS;
}

EFI_STATUS BootKeyOptionFlow(const BOOT_FLOW_ENTRY *) {
  if (gKeyBootOption == kNoKeyBootOption) return EFI_NOT_FOUND;
  auto boot = &BootLoadOption;
  if (boot == nullptr) return EFI_NOT_FOUND;
  return boot(static_cast<UINT16>(gKeyBootOption), nullptr, 0);
}

EFI_STATUS FastBootFlowCallback(const BOOT_FLOW_ENTRY *) {
  gPendingBootFlow = kBootFlowFast;
  return EFI_SUCCESS;
}

EFI_STATUS ShowBootFlowImage(const BOOT_FLOW_ENTRY *) {
  BOOT_FLOW_IMAGE_PROTOCOL *picture = nullptr;
  EFI_STATUS status = gBS->LocateProtocol(&kBootFlowImageProtocolGuid, nullptr, reinterpret_cast<VOID **>(&picture));
  if (EFI_ERROR(status)) return status;
  UINTN x = 0;
  UINTN y = 0;
  VOID *image = nullptr;
  status = picture->GetImage(&x, &y, &image);
  if (EFI_ERROR(status)) return status;
  const auto *bytes = static_cast<const UINT8 *>(image);
  constexpr UINTN kBmpFileSizeOffset = 2;
  if (bytes != nullptr && bytes[0] == 'B' && bytes[1] == 'M') {
    // The protocol gives no size: the BMP's own file-size field does.
    UINT32 fileSize = 0;
    __builtin_memcpy(&fileSize, bytes + kBmpFileSizeOffset, sizeof(fileSize));
    EFI_GRAPHICS_OUTPUT_BLT_PIXEL *pixels = nullptr;
    UINTN pixelBytes = 0;
    UINTN height = 0;
    UINTN width = 0;
    if (!EFI_ERROR(DecodeBmpToBlt(image, fileSize, &pixels, &pixelBytes, &height, &width))) {
      DrawImageAt(pixels, kPlaceExact, width, height, static_cast<INT64>(x), static_cast<INT64>(y), width);
      FreePoolAndNull(&pixels);
    }
  }
  picture->Done();
  return EFI_SUCCESS;
}

BOOLEAN MatchBoardHotKey(const KEY_RECORD *key) {
  for (const BOARD_HOT_KEY_CHECK *check = gBoardHotKeyChecks; *check != nullptr; ++check) {
    BOOT_FLOW_CALLBACK handler = nullptr;
    if ((*check)(key->UnicodeChar, key->ScanCode, key->KeyShiftState, &handler) && handler != nullptr) {
      for (BOOT_FLOW_ENTRY *entry = gBootFlowTable; entry->FlowId != kBootFlowTableEnd; ++entry) {
        if (entry->FlowId == kBootFlowBoardKey) entry->Callback = handler;
      }
      return TRUE;
    }
  }
  return FALSE;
}

BOOLEAN MatchKeyShiftState(UINT32 keyShift, UINT32 wanted) {
  keyShift &= ~kShiftStateValid;
  wanted &= ~kShiftStateValid;
  if (keyShift == wanted) return TRUE;
  for (const ModifierPair &pair : kModifierPairs) {
    if ((wanted & pair.Bits) != pair.Bits) continue;
    // Either key of a wanted pair (left or right) satisfies it.
    if ((keyShift & pair.Bits) == 0) return FALSE;
    keyShift &= ~pair.Bits;
    wanted &= ~pair.Bits;
  }
  return keyShift == wanted ? TRUE : FALSE;
}

EFI_STATUS ProcessPostHotKeys(UINTN, UINTN) {
  KEYCODE_INPUT_PROTOCOL *keys = nullptr;
  EFI_STATUS status = gBS->HandleProtocol(gST->ConsoleInHandle, const_cast<EFI_GUID *>(&gKeyCodeInputProtocolGuid),
                                          reinterpret_cast<VOID **>(&keys));
  if (EFI_ERROR(status)) return status;
  if (gST->ConIn == nullptr || gSetupRequested || gPendingBootFlow != 0) return EFI_SUCCESS;
  for (;;) {
    KEY_RECORD key = {};
    status = keys->ReadKey(keys, &key);
    if (EFI_ERROR(status) || IsEmptyKey(key)) return EFI_SUCCESS;
    // Keys behind the first of a burst are dropped.
    for (;;) {
      KEY_RECORD extra = {};
      if (EFI_ERROR(keys->ReadKey(keys, &extra)) || IsEmptyKey(extra)) break;
    }
    JudgeKey(key);
  }
}
