// The engine's own behaviour at its hook points: the POST logo, the two password checks, the key
// and pointer maps, the text colour scheme, the end-of-entry work (with the operating system's
// firmware-UI request), the page-visibility rules and a few small defaults.
#include "engine/core/base/pool.h"
#include "engine/core/base/variable.h"
#include "engine/core/boot/boot_support.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/hooks/hook_overrides.h"
#include "engine/core/password/password_calls.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/screen/graphics_screen.h"
#include "engine/core/screen/post_screen.h"
#include "engine/forms/forms_calls.h"
#include "frontend.h"
#include "hooks.h"
#include "protocols/post_manager.h"
#include "runtime/services.h"
#include "uefi/console.h"
#include "uefi/firmware_volume.h"
#include "uefi/global_variable.h"
#include "uefi/oem_badging.h"
#include "uefi/runtime_services.h"

namespace {

constexpr EFI_GUID kLogoFileGuid = EfiGuid("7BB28B99-61BB-11D5-9A5D-0090273FC14D");
constexpr EFI_GUID k4kLogoFileGuid = EfiGuid("88EAB212-C64F-4DE0-B83C-0DBE614EEACC");
constexpr EFI_GUID kEngineSetupGuid = EfiGuid("C811FA38-42C8-4579-A9BB-60E94EDDFB34");
constexpr EFI_GUID kCheckUserPswGuid = EfiGuid("EF08280A-BC68-491B-AB3B-592562DAE583");
constexpr EFI_GUID kBbsPopupCalledGuid = EfiGuid("B540A530-6978-4DA7-91CB-7207D764D262");
constexpr EFI_GUID kBootFlowPageMarkerGuid = EfiGuid("9204ECBE-A665-49D3-86DE-081299E223EF");
constexpr EFI_GUID kSecondFormSetGuid = EfiGuid("941BC855-BF7E-4FCB-882F-7AEAD15C9D47");

constexpr CHAR16 kSetupHint[] = u"Please press DEL or F2 to enter UEFI BIOS setting";

// "ZYMQRXSetup": 81 bytes; byte 80 is the quiet-boot byte (2: scaled logo in native mode).
constexpr UINTN kEngineSetupSize = 81;
constexpr UINTN kQuietBootOffset = 80;
constexpr UINT8 kQuietBootNative = 2;

constexpr UINTN k4kWidth = 3840;
constexpr UINTN k4kHeight = 2160;
constexpr UINTN kHintY = 60;
constexpr UINT32 kHintForeground = 0x00989898;  // blue, green and red 0x98
constexpr UINT32 kHintBackground = 0x00000000;

constexpr UINTN kPasswordTries = 3;
constexpr UINT8 kPasswordAtPost = 0x01;
constexpr UINT8 kSetupPasswordSet = 0x02;
constexpr UINTN kPolicyEnableOffset = 0;
constexpr UINTN kPolicyOverrideOffset = 69;

constexpr UINT32 kBbsPopupCalledValue = 0x55AA55AA;
constexpr UINT64 kOsIndicationsBootToFwUi = 0x01;

// Pointer event kinds and the actions they map to.
struct PointerMapRow {
  UINT32 Kind;
  UINT32 Action;
};
constexpr PointerMapRow kPointerMap[] = {
    {1, ACTION_ABORT}, {2, ACTION_POINTER_20}, {4, ACTION_SELECT}, {6, ACTION_POINTER_21}, {9, ACTION_POINTER_22},
};

struct KeyMapRow {
  UINT8 Action;
  CHAR16 UnicodeChar;
  UINT16 ScanCode;
  UINT32 ShiftState;
};
constexpr UINT32 kEitherShift = 0x80000003;
// Searched in order; the first row that matches gives the action.
constexpr KeyMapRow kKeyMap[] = {
    {ACTION_SELECT, 0x0D, 0, 0},
    {ACTION_NEXT, 0x09, 0, 0},
    {ACTION_PREVIOUS, 0x09, 0, kEitherShift},
    {ACTION_BACKSPACE, 0x08, 0, 0},
    {ACTION_MINUS, u'-', 0, 0},
    {ACTION_SPACE, u' ', 0, 0},
    {ACTION_PLUS, u'+', 0, 0},
    {ACTION_LEFT, 0, SCAN_LEFT, 0},
    {ACTION_RIGHT, 0, SCAN_RIGHT, 0},
    {ACTION_UP, 0, SCAN_UP, 0},
    {ACTION_DOWN, 0, SCAN_DOWN, 0},
    {ACTION_ABORT, 0, SCAN_ESC, 0},
    {ACTION_PAGE_UP, 0, SCAN_PAGE_UP, 0},
    {ACTION_PAGE_DOWN, 0, SCAN_PAGE_DOWN, 0},
    {ACTION_HELP_UP, u'k', 0, 0},
    {ACTION_HELP_DOWN, u'm', 0, 0},
    {ACTION_HOME, 0, SCAN_HOME, 0},
    {ACTION_END, 0, SCAN_END, 0},
};
static_assert(sizeof(kKeyMap) / sizeof(kKeyMap[0]) == 18);

// The colour scheme in argument order; the frame code changes some bytes while it builds frames.
UINT8 gColorScheme[15] = {0x70, 0x08, 0x70, 0x01, 0x70, 0x0F, 0x70, 0x01, 0x70, 0x0F, 0x01, 0x10, 0x0F, 0x0F, 0x10};

// Page-visibility rows: formset GUID, form id, handle (0 any).
struct PageRule {
  EFI_GUID FormSet;
  UINT16 FormId;
  UINT8 Reserved[6];
  UINT64 HiiHandle;
};
static_assert(sizeof(PageRule) == 32);

constexpr PageRule kHideTable[] = {
    {gMainFormSetGuid, 0x2713, {}, 0}, {gMainFormSetGuid, 0x2714, {}, 0}, {gMainFormSetGuid, 0x2719, {}, 0},
    {gMainFormSetGuid, 0x271A, {}, 0}, {gMainFormSetGuid, 0x271D, {}, 0}, {gMainFormSetGuid, 0x271F, {}, 0},
    {gMainFormSetGuid, 0x2721, {}, 0}, {gMainFormSetGuid, 0x2722, {}, 0}, {},
};
constexpr PageRule kFlagTable[] = {
    {gMainFormSetGuid, 0x2711, {}, 0},
    {gMainFormSetGuid, 0x2723, {}, 0},
    {kSecondFormSetGuid, 0, {}, 0},
    {},
};
// Per-boot-flow pages: a marker row (kBootFlowPageMarkerGuid, flow id) and its pages. Empty.
constexpr PageRule kBootFlowPageTable[] = {{}};

PageRule *gBootFlowPages = nullptr;
UINTN gBootFlowPageCount = 0;
bool gBootFlowPagesMade = false;

bool IsEmptyRule(const PageRule &rule) {
  return rule.FormSet == EFI_GUID{} && rule.FormId == 0 && rule.HiiHandle == 0;
}

bool PageMatches(const PageRule &rule, const PAGE_INFO *page) {
  if (page->FormId != rule.FormId) return false;
  if (rule.HiiHandle != 0 && rule.HiiHandle != reinterpret_cast<UINT64>(page->HiiHandle)) return false;
  auto guidInfo = &GetGuidInfo;
  const GUID_INFO *guid = guidInfo != nullptr ? guidInfo(page->GuidInfoIndex) : nullptr;
  return guid != nullptr && guid->FormSetGuid == rule.FormSet;
}

template <typename Apply>
void ForEachMatchingPage(const PageRule *table, Apply apply) {
  auto count = &GetPageCount;
  auto pageInfo = &GetPageInfo;
  if (count == nullptr || pageInfo == nullptr) return;
  const UINT32 pages = count();
  for (const PageRule *rule = table; !IsEmptyRule(*rule); ++rule) {
    for (UINT32 i = 0; i < pages; ++i) {
      PAGE_INFO *page = nullptr;
      if (EFI_ERROR(pageInfo(i, &page)) || page == nullptr) continue;
      if (PageMatches(*rule, page)) apply(page);
    }
  }
}

// Waits for keys for ever: a wrong password three times locks the machine until a reset. The
// wait may fail inside a notify, so the loop never ends on an error.
[[noreturn]] void LockSystem() {
  for (;;) {
    if (gST->ConIn != nullptr) {
      UINTN index = 0;
      gBS->WaitForEvent(1, &gST->ConIn->WaitForKey, &index);
      EFI_INPUT_KEY key = {};
      gST->ConIn->ReadKeyStroke(gST->ConIn, &key);
    }
    gBS->Stall(1000);
  }
}

UINT8 PasswordState() {
  auto state = &GetPasswordState;
  return state != nullptr ? state() : 0;
}

void RecordLoginLevel(UINT8 level) {
  auto record = &SetLoginLevel;
  if (record != nullptr) {
    record(level);
  } else {
    gLoginLevel = level;
  }
}

// The password prompt: the provider's in `mode` when there is one, else the engine's. Both give
// the login level; the engine's prompt records it itself, the provider's result is recorded here,
// so that a later check does not ask again.
UINT8 PromptForPassword(UINT8 mode) {
  SaveScreenBeforePrompt();  // the prompt is about to cover the POST screen
  UINTN tries = kPasswordTries;
  if (!EFI_ERROR(LocatePopupProvider()) && gPopupProvider->PasswordPrompt != nullptr) {
    const auto level = static_cast<UINT8>(gPopupProvider->PasswordPrompt(mode, &tries));
    if (level != kLoginNone) RecordLoginLevel(level);
    return level;
  }
  auto prompt = &PromptPostPassword;
  if (prompt == nullptr) return 0;
  return prompt(mode, &tries);
}

bool DrawBadgingImages(bool *firstImage) {
  bool allDrawn = true;
  EFI_HANDLE *handles = nullptr;
  UINTN count = 0;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, const_cast<EFI_GUID *>(&gEfiOemBadgingProtocolGuid), nullptr,
                                        &count, &handles))) {
    return true;
  }
  for (UINTN h = 0; h < count; ++h) {
    EFI_OEM_BADGING_PROTOCOL *badging = nullptr;
    if (EFI_ERROR(gBS->HandleProtocol(handles[h], const_cast<EFI_GUID *>(&gEfiOemBadgingProtocolGuid),
                                      reinterpret_cast<VOID **>(&badging)))) {
      continue;
    }
    for (UINT32 instance = 0;;) {
      EFI_BADGING_FORMAT format = {};
      UINT8 *image = nullptr;
      UINTN size = 0;
      EFI_BADGING_DISPLAY_ATTRIBUTE attribute = {};
      UINTN x = 0;
      UINTN y = 0;
      if (EFI_ERROR(badging->GetImage(badging, &instance, &format, &image, &size, &attribute, &x, &y))) break;
      UINT64 width = 0;
      UINT64 height = 0;
      if (EFI_ERROR(DrawImage(image, size, static_cast<UINTN>(attribute), static_cast<INT64>(x), static_cast<INT64>(y),
                              *firstImage ? TRUE : FALSE, &width, &height))) {
        allDrawn = false;
      } else {
        *firstImage = false;
      }
      FreePoolAndNull(&image);
    }
  }
  FreePoolAndNull(&handles);
  return allDrawn;
}

}  // namespace

void DrawPostLogoDefault() {
  bool allDrawn = true;
  bool firstImage = true;
  VOID *logo = nullptr;
  UINTN logoSize = 0;
  if (EFI_ERROR(ReadRawFileFromVolumes(&kLogoFileGuid, &logo, &logoSize))) logo = nullptr;
  if (logo != nullptr) {
    UINTN size = 0;
    auto *setup = static_cast<UINT8 *>(GetVariableAlloc(u"ZYMQRXSetup", &kEngineSetupGuid, nullptr, &size));
    UINTN placement = kPlaceCentre;
    if (setup != nullptr && size == kEngineSetupSize && setup[kQuietBootOffset] == kQuietBootNative) {
      gLogoState.NativeMode = TRUE;
      SelectNativeDisplayMode();
      placement = kPlaceTopCentre;
    } else {
      gLogoState.NativeMode = FALSE;
    }
    FreePoolAndNull(&setup);
    gLogoState.LogoCounter = 1;
    UINT64 width = 0;
    UINT64 height = 0;
    if (EFI_ERROR(DrawImage(logo, logoSize, placement, 0, 0, TRUE, &width, &height))) {
      allDrawn = false;
    } else {
      firstImage = false;
    }
    FreePoolAndNull(&logo);
  }
  if (!DrawBadgingImages(&firstImage)) allDrawn = false;
  gLogoState.LogoCounter = 0;

  if (allDrawn) {
    // Only a logo in the native mode is published, so only then is it worth capturing (the capture takes a
    // 4 MiB buffer).
    VOID *bmp = gLogoState.NativeMode ? CaptureLogoBmp() : nullptr;
    if (bmp != nullptr) {
      UINT64 x = 0;
      UINT64 y = 0;
      UINT64 width = 0;
      UINT64 height = 0;
      LogoRect(&x, &y, &width, &height, FALSE);
      // The table owns the image once it is published; a refused table leaves it ours to free.
      if (EFI_ERROR(InstallBgrtTable(bmp, x, y, TRUE))) FreeLogoImage(bmp);
    }
    UINT64 screenWidth = 0;
    UINT64 screenHeight = 0;
    if (!EFI_ERROR(GetScreenResolution(&screenWidth, &screenHeight)) && screenWidth < k4kWidth &&
        screenHeight < k4kHeight) {
      // The hint in the display language; its English words when the package has no text for it.
      CHAR16 *translated = HiiGetString(kEngineHiiHandleValue, kStrSetupHint, nullptr);
      CHAR16 hint[sizeof(kSetupHint) / sizeof(CHAR16)];
      __builtin_memcpy(hint, kSetupHint, sizeof(kSetupHint));
      DrawLogoString(translated != nullptr ? translated : hint, 0, kHintY, kPlaceBottomCentre, kHintForeground,
                     kHintBackground);
      FreePoolAndNull(&translated);
    }
  }
  // The launcher puts this resolution back before a boot, also when no logo was drawn (setup may
  // have changed the mode since).
  UINT64 screenWidth = 0;
  UINT64 screenHeight = 0;
  if (gGraphicsOutput != nullptr && !EFI_ERROR(GetScreenResolution(&screenWidth, &screenHeight))) {
    gLogoState.ScreenWidth = screenWidth;
    gLogoState.ScreenHeight = screenHeight;
  }
}

void Draw4kLogoOverride() {
  UINT64 width = 0;
  UINT64 height = 0;
  if (gGraphicsOutput == nullptr || EFI_ERROR(GetScreenResolution(&width, &height))) return;
  if (width < k4kWidth && height < k4kHeight) return;
  VOID *image = nullptr;
  UINTN size = 0;
  if (EFI_ERROR(ReadRawFileFromVolumes(&k4kLogoFileGuid, &image, &size))) return;
  DrawBottomLogo(&image, size);
}

BOOLEAN CheckPostPasswordDefault() {
  if (gLoginLevel != kLoginNone) return FALSE;
  if ((PasswordState() & kPasswordAtPost) == 0) return FALSE;
  const UINT8 level = PromptForPassword(0);
  if (level == 0) LockSystem();
  return TRUE;
}

BOOLEAN CheckUserPasswordPolicy() {
  UINT8 check = 0;
  UINTN size = sizeof(check);
  if (EFI_ERROR(gRT->GetVariable(const_cast<CHAR16 *>(u"CheckUserPSW"), const_cast<EFI_GUID *>(&kCheckUserPswGuid),
                                 nullptr, &size, &check))) {
    check = 0;
  }
  const UINT8 *policy = gBootPasswordPolicy;
  if (policy == nullptr || policy[kPolicyEnableOffset] == 0 || policy[kPolicyOverrideOffset] == 1 || check != 0) {
    return CheckPostPasswordDefault();
  }
  return FALSE;
}

void CheckSetupPassword() {
  if (gLoginLevel != kLoginNone) return;
  if ((PasswordState() & kSetupPasswordSet) == 0) {
    RecordLoginLevel(kLoginAdministrator);
    return;
  }
  if (PromptForPassword(1) == 0) LockSystem();
}

namespace {
void ApplyOsIndications() {
  UINT64 supported = kOsIndicationsBootToFwUi;
  if (EFI_ERROR(gRT->SetVariable(const_cast<CHAR16 *>(u"OsIndicationsSupported"),
                                 const_cast<EFI_GUID *>(&gEfiGlobalVariableGuid), kEfiVariableBsRt, sizeof(supported),
                                 &supported))) {
    return;
  }
  UINT64 indications = 0;
  UINT32 attributes = 0;
  UINTN size = sizeof(indications);
  if (EFI_ERROR(gRT->GetVariable(const_cast<CHAR16 *>(u"OsIndications"),
                                 const_cast<EFI_GUID *>(&gEfiGlobalVariableGuid), &attributes, &size, &indications)) ||
      size != sizeof(indications)) {
    indications = 0;
    gRT->SetVariable(const_cast<CHAR16 *>(u"OsIndications"), const_cast<EFI_GUID *>(&gEfiGlobalVariableGuid),
                     kEfiVariableNvBsRt, sizeof(indications), &indications);
    return;
  }
  if ((indications & kOsIndicationsBootToFwUi) == 0) return;
  WriteBootFlow(kBootFlowSetupPage);
  indications &= ~kOsIndicationsBootToFwUi;
  gRT->SetVariable(const_cast<CHAR16 *>(u"OsIndications"), const_cast<EFI_GUID *>(&gEfiGlobalVariableGuid), attributes,
                   size, &indications);
}
}  // namespace

EFI_STATUS EntryCompleteDefault() {
  gPostMessageArea.TopRow = 0;
  gPostMessageArea.BottomRow = 24;
  gPostMessageArea.LeftColumn = 0;
  gPostMessageArea.RightColumn = 80;
  gPostMessageArea.CursorColumn = 0;
  gPostMessageArea.CursorRow = 0;
  ApplyOsIndications();
  return EFI_SUCCESS;
}

UINT32 MapKeyToActionDefault(const KEY_RECORD *key) {
  if (key == nullptr) return ACTION_NONE;
  for (const KeyMapRow &row : kKeyMap) {
    if (row.UnicodeChar == key->UnicodeChar && row.ScanCode == key->ScanCode &&
        MatchKeyShiftState(key->KeyShiftState, row.ShiftState)) {
      return row.Action;
    }
  }
  const CHAR16 c = key->UnicodeChar;
  if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) return ACTION_ALPHA;
  if (c >= u'0' && c <= u'9') return ACTION_NUMERIC;
  return ACTION_NONE;
}

void BeforeEfiBootDefault() {
  if (gBootWaitTimer == nullptr) return;
  gBS->SetTimer(gBootWaitTimer, TimerCancel, 0);
  gBS->CloseEvent(gBootWaitTimer);
  gBootWaitTimer = nullptr;
}

EFI_STATUS GetColorSchemeDefault(UINT8 *c1, UINT8 *c2, UINT8 *c3, UINT8 *c4, UINT8 *c5, UINT8 *c6, UINT8 *c7, UINT8 *c8,
                                 UINT8 *c9, UINT8 *c10, UINT8 *c11, UINT8 *c12, UINT8 *c13, UINT8 *c14, UINT8 *c15) {
  UINT8 *const out[] = {c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13, c14, c15};
  for (UINTN i = 0; i < 15; ++i) {
    if (out[i] != nullptr) *out[i] = gColorScheme[i];
  }
  return EFI_SUCCESS;
}

UINT8 *ColorSchemeByte(UINTN index) {
  return index < sizeof(gColorScheme) ? &gColorScheme[index] : nullptr;
}

void MarkBootMenuPopupAndBoot() {
  UINT32 value = kBbsPopupCalledValue;
  gRT->SetVariable(const_cast<CHAR16 *>(u"BbsPopupCalled"), const_cast<EFI_GUID *>(&kBbsPopupCalledGuid),
                   EFI_VARIABLE_BOOTSERVICE_ACCESS, sizeof(value), &value);
  auto boot = &BootSelectedMenuItem;
  if (boot != nullptr) boot();
}

UINTN LoadDefaultsRequestDefault(UINTN defaultsCache, UINTN confirmationTemplate) {
  auto load = &LoadDefaults;
  if (load == nullptr) return EFI_UNSUPPORTED;
  return load(reinterpret_cast<VOID *>(defaultsCache), reinterpret_cast<VOID *>(confirmationTemplate));
}

UINT32 MapMouseToActionDefault(const POINTER_ACTION_EVENT *event) {
  if (event == nullptr) return ACTION_NONE;
  for (const PointerMapRow &row : kPointerMap) {
    if (row.Kind == event->Kind) return row.Action;
  }
  return ACTION_NONE;
}

void ApplyPageVisibilityRules() {
  ForEachMatchingPage(kHideTable, [](PAGE_INFO *page) { page->ParentPage = 0; });
  ForEachMatchingPage(kFlagTable, [](PAGE_INFO *page) {
    page->Flags |= kPageFlagNotTopLevel;
    page->Flags &= ~kPageFlagDefaultParent;
  });

  const UINT32 flow = CurrentBootFlow();
  if (IsEmptyRule(kBootFlowPageTable[0]) || gBootFlowPagesMade) return;
  // Copies the rows of the marker whose flow id is `wanted`; false when no marker matched.
  auto copyRows = [](UINT32 wanted) {
    bool matched = false;
    for (const PageRule *row = kBootFlowPageTable; !IsEmptyRule(*row); ++row) {
      if (!(row->FormSet == kBootFlowPageMarkerGuid) || row->FormId != wanted) continue;
      matched = true;
      for (const PageRule *page = row + 1; !IsEmptyRule(*page) && !(page->FormSet == kBootFlowPageMarkerGuid); ++page) {
        auto *grown = static_cast<PageRule *>(ReallocateZeroPool(gBootFlowPages, gBootFlowPageCount * sizeof(PageRule),
                                                                 (gBootFlowPageCount + 1) * sizeof(PageRule)));
        if (grown == nullptr) return matched;
        gBootFlowPages = grown;
        gBootFlowPages[gBootFlowPageCount++] = *page;
      }
    }
    return matched;
  };
  if (!copyRows(flow) && flow != 0) copyRows(0);
  gBootFlowPagesMade = true;
}
