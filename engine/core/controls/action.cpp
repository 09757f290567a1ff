// The input action object, the 50 ms key read, hot keys and hot clicks.
#include "engine/core/controls/action.h"

#include "engine/core/base/pool.h"
#include "engine/core/engine_globals.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/screen/text_utils.h"
#include "protocols/keycode_input.h"
#include "runtime/services.h"

ACTION_OBJECT *gSharedAction = nullptr;

// Runs at TPL_CALLBACK and only counts; GetAction turns the count into a timer action.
static void EFIAPI CountActionTick(EFI_EVENT, VOID *context) {
  static_cast<ACTION_OBJECT *>(context)->TickCount++;
}

EFI_STATUS CreateActionObject(ACTION_OBJECT **Action) {
  if (Action == nullptr) return EFI_INVALID_PARAMETER;
  const bool allocated = *Action == nullptr;
  if (allocated) {
    *Action = static_cast<ACTION_OBJECT *>(EfiLibAllocateZeroPool(sizeof(ACTION_OBJECT)));
    if (*Action == nullptr) return EFI_OUT_OF_RESOURCES;
  }
  ACTION_OBJECT *action = *Action;
  action->Methods = &gActionMethods;
  const EFI_STATUS status =
      CreateTimer(&action->TimerEvent, CountActionTick, action, kTimerPeriodic, kActionTickPeriod, TPL_CALLBACK);
  if (EFI_ERROR(status)) {
    action->TimerEvent = nullptr;
    if (allocated) FreePoolAndNull(reinterpret_cast<VOID **>(Action));
    return status;
  }
  return EFI_SUCCESS;
}

EFI_STATUS DestroyActionObject(ACTION_OBJECT *Action, BOOLEAN FreeObject) {
  if (Action == nullptr) return EFI_SUCCESS;
  CloseTimer(&Action->TimerEvent);
  if (FreeObject) gBS->FreePool(Action);
  return EFI_SUCCESS;
}

EFI_STATUS GetAction(ACTION_OBJECT *Action) {
  if (Action == nullptr) return EFI_INVALID_PARAMETER;
  if (Action->ActionType != kActionNone) return EFI_SUCCESS;
  if (Action->TickCount != 0) {
    Action->Data.Ticks = Action->TickCount;
    Action->TickCount = 0;
    Action->ActionType = kActionTimer;
    return EFI_SUCCESS;
  }
  KEY_RECORD key = {};
  if (EFI_ERROR(ReadKeyWithTimeout(&key))) return EFI_UNSUPPORTED;
  Action->Data.Key = key;
  Action->ActionType = kActionKey;
  return EFI_SUCCESS;
}

EFI_STATUS ClearAction(ACTION_OBJECT *Action) {
  if (Action == nullptr) return EFI_INVALID_PARAMETER;
  Action->ActionType = kActionNone;
  __builtin_memset(&Action->Data, 0, sizeof(Action->Data));
  return EFI_SUCCESS;
}

ACTION_METHODS gActionMethods = {CreateActionObject, DestroyActionObject, GetAction, ClearAction};

UINT32 ActionKeyCode(const ACTION_OBJECT *Action) {
  if (Action == nullptr || Action->ActionType != kActionKey) return ACTION_NONE;
  const KEY_RECORD key = Action->Data.Key;
  return HookMapKeyToAction(&key);
}

UINT32 ActionPointerCode(const ACTION_OBJECT *Action) {
  if (Action == nullptr || Action->ActionType != kActionPointer) return ACTION_NONE;
  POINTER_ACTION_EVENT event = {};
  event.Kind = Action->Data.Pointer.ClickKind;
  return HookMapMouseToAction(&event);
}

BOOLEAN ActionPointerInside(const ACTION_OBJECT *Action, UINT16 Left, UINT16 Top, UINT16 Width, UINT16 Height) {
  if (Action == nullptr || Action->ActionType != kActionPointer) return FALSE;
  const UINT32 column = Action->Data.Pointer.Column;
  const UINT32 row = Action->Data.Pointer.Row;
  return column >= Left && column < static_cast<UINT32>(Left) + Width && row >= Top &&
         row < static_cast<UINT32>(Top) + Height;
}

BOOLEAN ActionKeyMatches(const ACTION_OBJECT *Action, UINT16 ScanCode, CHAR16 Character, UINT32 ShiftState) {
  if (Action == nullptr || Action->ActionType != kActionKey) return FALSE;
  const KEY_RECORD &key = Action->Data.Key;
  return key.ScanCode == ScanCode && key.UnicodeChar == Character && MatchKeyShiftState(key.KeyShiftState, ShiftState);
}

// --- The key read ----------------------------------------------------------------------------
// Only a change of the shift or toggle keys: no key.
static bool IsPartialKey(const KEYCODE_KEY_DATA &data) {
  return (data.KeyState.KeyToggleState & EFI_KEY_STATE_EXPOSED) != 0 && data.Key.ScanCode == 0 &&
         data.Key.UnicodeChar == 0;
}

// Polls rather than waits: the dialogs also run inside notify functions, where WaitForEvent fails.
static EFI_STATUS WaitForKeyOrTimeout(KEYCODE_INPUT_PROTOCOL *input) {
  EFI_EVENT timer = nullptr;
  EFI_STATUS status = CreateTimer(&timer, nullptr, nullptr, kTimerRelative, kKeyReadTimeout, TPL_CALLBACK);
  if (EFI_ERROR(status)) return status;
  status = EFI_NOT_READY;
  for (;;) {
    if (gBS->CheckEvent(input->WaitForKey) == EFI_SUCCESS) {
      status = EFI_SUCCESS;
      break;
    }
    if (gBS->CheckEvent(timer) == EFI_SUCCESS) break;
  }
  CloseTimer(&timer);
  return status;
}

EFI_STATUS ReadKeyWithTimeout(KEY_RECORD *Key) {
  if (Key == nullptr || gST == nullptr) return EFI_INVALID_PARAMETER;
  KEYCODE_INPUT_PROTOCOL *input = nullptr;
  EFI_STATUS status =
      gBS->HandleProtocol(gST->ConsoleInHandle, &gKeycodeInputProtocolGuid, reinterpret_cast<VOID **>(&input));
  if (EFI_ERROR(status)) return status;
  status = WaitForKeyOrTimeout(input);
  if (EFI_ERROR(status)) return status;
  KEYCODE_KEY_DATA data = {};
  status = input->ReadKey(input, &data);
  if (EFI_ERROR(status)) return status;
  if (IsPartialKey(data)) return EFI_NOT_READY;
  static_assert(sizeof(data) == sizeof(*Key));
  __builtin_memcpy(Key, &data, sizeof(*Key));
  // Keys that piled up while the screen was drawn would otherwise act on a screen the user has
  // not seen yet.
  KEYCODE_KEY_DATA dropped = {};
  while (!EFI_ERROR(input->ReadKey(input, &dropped)) && !IsPartialKey(dropped)) {
  }
  return EFI_SUCCESS;
}
