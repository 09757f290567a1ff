// Hot keys and hot-click regions of the text-mode application, and the handlers of the regions.
#include "engine/core/controls/action.h"

#include "engine/core/base/pool.h"
#include "engine/core/engine_globals.h"
#include "engine/core/pages/application_calls.h"
#include "engine/core/popups/message_boxes.h"
#include "engine/core/post/post_flow.h"
#include "engine/forms/dialog_calls.h"
#include "runtime/services.h"

BOOLEAN IsHotKey(const KEY_RECORD *Key) {
  if (Key == nullptr) return FALSE;
  for (const HOT_KEY_ENTRY &row : gHotKeyTable) {
    if (row.ScanCode == Key->ScanCode && row.UnicodeChar == Key->UnicodeChar &&
        MatchKeyShiftState(Key->KeyShiftState, row.ShiftState)) {
      return TRUE;
    }
  }
  return FALSE;
}

// --- Hot keys --------------------------------------------------------------------------------
static EFI_STATUS HotKeyCreate(CONTROL_OBJECT **Object) {
  return CreateOnRoot(Object, sizeof(HOT_KEY_OBJECT), &gHotKeyMethods);
}

static EFI_STATUS HotKeyInitialize(CONTROL_OBJECT *Object, VOID *Data) {
  const auto *row = static_cast<const HOT_KEY_ENTRY *>(Data);
  if (row == nullptr) return EFI_INVALID_PARAMETER;
  auto *hotKey = reinterpret_cast<HOT_KEY_OBJECT *>(Object);
  hotKey->Key = static_cast<UINT32>(row->ScanCode) | (static_cast<UINT32>(row->UnicodeChar) << 16);
  hotKey->ShiftState = row->ShiftState;
  hotKey->Flag = row->Flag;
  return EFI_SUCCESS;
}

static EFI_STATUS HotKeyHandleAction(CONTROL_OBJECT *Object, ACTION_OBJECT *Action) {
  auto *hotKey = reinterpret_cast<HOT_KEY_OBJECT *>(Object);
  if (Action == nullptr || Action->ActionType != kActionKey) return EFI_UNSUPPORTED;
  const KEY_RECORD &key = Action->Data.Key;
  const UINT32 pressed = static_cast<UINT32>(key.ScanCode) | (static_cast<UINT32>(key.UnicodeChar) << 16);
  if (pressed != hotKey->Key || !MatchKeyShiftState(key.KeyShiftState, hotKey->ShiftState)) return EFI_UNSUPPORTED;
  if (hotKey->Callback != nullptr) hotKey->Callback(hotKey->Container, hotKey, hotKey->Cookie);
  ClearAction(Action);
  return EFI_SUCCESS;
}

static EFI_STATUS HotObjectDraw(CONTROL_OBJECT *) {
  return EFI_SUCCESS;
}

CONTROL_METHODS gHotKeyMethods = {
    .Create = HotKeyCreate,
    .Destroy = RootDestroy,
    .Initialize = HotKeyInitialize,
    .Draw = HotObjectDraw,
    .HandleAction = HotKeyHandleAction,
    .SetCallback = RootSetCallback,
};

// --- Hot clicks ------------------------------------------------------------------------------
static EFI_STATUS HotClickCreate(CONTROL_OBJECT **Object) {
  return CreateOnRoot(Object, sizeof(HOT_CLICK_OBJECT), &gHotClickMethods);
}

static EFI_STATUS HotClickInitialize(CONTROL_OBJECT *Object, VOID *Data) {
  const auto *row = static_cast<const HOT_CLICK_ENTRY *>(Data);
  if (row == nullptr) return EFI_INVALID_PARAMETER;
  auto *click = reinterpret_cast<HOT_CLICK_OBJECT *>(Object);
  click->Left = row->Left;
  click->Top = row->Top;
  click->Right = row->Right;
  click->Bottom = row->Bottom;
  click->Flag = static_cast<UINT32>(row->Flag);
  return EFI_SUCCESS;
}

static EFI_STATUS HotClickHandleAction(CONTROL_OBJECT *Object, ACTION_OBJECT *Action) {
  auto *click = reinterpret_cast<HOT_CLICK_OBJECT *>(Object);
  if (Action == nullptr || Action->ActionType != kActionPointer) return EFI_UNSUPPORTED;
  auto currentPage = &GetCurrentTextPage;
  auto locked = &IsPageInputLocked;
  UINT32 page = 0;
  if (currentPage == nullptr || !currentPage(&page)) return EFI_UNSUPPORTED;
  if (locked != nullptr && locked(page)) return EFI_UNSUPPORTED;
  const ACTION_POINTER_DATA &hit = Action->Data.Pointer;
  if (hit.Column < click->Left || hit.Column > click->Right || hit.Row < click->Top || hit.Row > click->Bottom) {
    return EFI_UNSUPPORTED;
  }
  click->Hit = hit;
  if (click->Callback != nullptr) click->Callback(click->Container, click, click->Cookie);
  ClearAction(Action);
  return EFI_SUCCESS;
}

CONTROL_METHODS gHotClickMethods = {
    .Create = HotClickCreate,
    .Destroy = RootDestroy,
    .Initialize = HotClickInitialize,
    .Draw = HotObjectDraw,
    .HandleAction = HotClickHandleAction,
    .SetCallback = RootSetCallback,
};

static void EmptyClickHandler(VOID *, VOID *, VOID *) {}

// The content and help frames of the 100 x 31 layout, then of the 80 x 24 layout.
const HOT_CLICK_ENTRY gHotClickTable[kHotClickRows] = {
    {1, 3, 65, 29, ContentClickHandler, 0},
    {67, 3, 99, 14, EmptyClickHandler, 1},
    {67, 16, 99, 29, NavigationHelpClickHandler, 1},
    {1, 3, 52, 21, ContentClickHandler, 0},
    {54, 3, 78, 11, EmptyClickHandler, 1},
    {54, 13, 78, 21, NavigationHelpClickHandler, 1},
    {0, 0, 0, 0, nullptr, 0},
};

// The pointer kind that the default map turns into Esc.
inline constexpr UINT32 kClickKindEscape = 1;

void ContentClickHandler(VOID *, VOID *Object, VOID *) {
  auto *click = static_cast<HOT_CLICK_OBJECT *>(Object);
  auto exitWithoutSaving = &ExitWithoutSaving;
  auto setExit = &SetApplicationExit;
  if (click->Hit.ClickKind != kClickKindEscape || exitWithoutSaving == nullptr) return;
  const BOOLEAN leave = exitWithoutSaving();
  if (setExit != nullptr) setExit(leave);
}

void NavigationHelpClickHandler(VOID *, VOID *Object, VOID *) {
  auto *click = static_cast<HOT_CLICK_OBJECT *>(Object);
  POINTER_ACTION_EVENT event = {};
  event.Kind = click->Hit.ClickKind;
  const UINT32 code = HookMapMouseToAction(&event);
  if (code != ACTION_POINTER_20 && code != ACTION_SELECT) return;
  UINT32 page = 0;
  auto currentPage = &GetCurrentTextPage;
  if (currentPage == nullptr || !currentPage(&page)) return;
  const UINT32 line = click->Hit.Row - click->Top;
  switch (line) {
    case kHelpLineGeneralHelp:
      if (page != 0) ShowTemplateMessageBox(&gMsgBoxTemplates[kMsgBoxGeneralHelp], kGeneralHelpBoxType);
      break;
    case kHelpLinePreviousValues:
      if (page != 0 && &LoadPreviousValues != nullptr) LoadPreviousValues(TRUE);
      break;
    case kHelpLineOptimizedDefaults:
      if (page != 0) {
        auto cache = &gStdDefaultsCache;
        HookLoadDefaultsRequest(cache != nullptr ? reinterpret_cast<UINTN>(*cache) : 0,
                                reinterpret_cast<UINTN>(&gMsgBoxTemplates[kMsgBoxLoadOptimizedDefaults]));
      }
      break;
    case kHelpLineSaveAndExit: {
      auto save = &SaveChanges;
      auto setExit = &SetApplicationExit;
      const BOOLEAN saved = save != nullptr && save(&gMsgBoxTemplates[kMsgBoxSaveAndExit]);
      if (saved) gSetupSaved = TRUE;
      if (setExit != nullptr) setExit(saved);
      break;
    }
    case kHelpLineBack:
      if (&PageGoBack != nullptr) PageGoBack();
      break;
    default:
      break;
  }
}
