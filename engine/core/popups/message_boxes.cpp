// Message boxes and info boxes.
#include "engine/core/popups/message_boxes.h"

#include "engine/core/base/pool.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/boot/language_list.h"
#include "engine/core/controls/action.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/pages/application_calls.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/popups/popup.h"
#include "engine/core/screen/screen_buffer.h"
#include "engine/core/screen/text_utils.h"
#include "engine/forms/dialog_calls.h"
#include "runtime/services.h"

namespace {

constexpr UINT64 kTimerUnitsPerSecond = 10000000;

MSGBOX_TEMPLATE Template(UINT16 title, UINT16 message) {
  return MSGBOX_TEMPLATE{0, title, kEngineHiiHandleValue, message};
}

CONTROL_OBJECT *gInfoBox = nullptr;
// The timer armed for the box now in the slot; a timer of a box that was replaced since finds
// another event here and leaves the newer box alone.
EFI_EVENT gInfoBoxTimer = nullptr;

// The message-box result record; the result callbacks copy it into the byte that their
// container points at.
CALLBACK_RESULT_DATA gResultData = {{kCallbackMessageBoxResult, kCallbackResultSize}, 0, {}};

void ResultCallback(VOID *Container, VOID *, VOID *Cookie) {
  const auto *record = static_cast<const CALLBACK_RESULT_DATA *>(Cookie);
  auto *result = static_cast<UINT8 *>(Container);
  if (record == nullptr || result == nullptr || record->Kind != kCallbackMessageBoxResult) return;
  *result = record->Value;
}

// A 64-byte control record whose opcode pointer carries the template.
CONTROL_INFO TemplateControlData(const MSGBOX_TEMPLATE *msgTemplate) {
  CONTROL_INFO info = {};
  info.HiiHandle = kEngineHiiHandleValue;
  info.Flags = kControlFlagCreatable;
  info.QuestionOpcode = reinterpret_cast<UINT8 *>(const_cast<MSGBOX_TEMPLATE *>(msgTemplate));
  return info;
}

// The shared action object for a dialog opened without a running page, made for its run and
// destroyed again by the guard.
class DialogAction {
 public:
  DialogAction() {
    auto running = &IsTextPageRunning;
    if ((running != nullptr && running()) || gSharedAction != nullptr) return;
    status_ = CreateActionObject(&gSharedAction);
    made_ = !EFI_ERROR(status_);
  }
  ~DialogAction() {
    if (!made_) return;
    DestroyActionObject(gSharedAction, TRUE);
    gSharedAction = nullptr;
  }
  DialogAction(const DialogAction &) = delete;
  DialogAction &operator=(const DialogAction &) = delete;
  EFI_STATUS Status() const { return status_; }
  ACTION_OBJECT *Action() const { return gSharedAction; }

 private:
  EFI_STATUS status_ = EFI_SUCCESS;
  bool made_ = false;
};

EFI_STATUS StoreTemplateTexts(MSGBOX_TEMPLATE *msgTemplate, const CHAR16 *title, const CHAR16 *message) {
  EFI_STATUS status = StoreDialogString(&msgTemplate->TitleToken, title);
  if (EFI_ERROR(status)) return status;
  return StoreDialogString(&msgTemplate->MessageToken, message);
}

bool KeyMatches(const KEY_RECORD &key, const POPUP_KEY &wanted) {
  return key.ScanCode == wanted.ScanCode && key.UnicodeChar == wanted.UnicodeChar &&
         MatchKeyShiftState(key.KeyShiftState, wanted.ShiftState);
}

}  // namespace

MSGBOX_TEMPLATE gMsgBoxTemplates[kMsgBoxTemplateCount] = {
    Template(32, 33), Template(34, 36),  Template(37, 39),  Template(46, 47),  Template(40, 42),
    Template(48, 49), Template(43, 45),  Template(50, 51),  Template(26, 27),  Template(52, 47),
    Template(53, 54), Template(71, 20),  Template(72, 70),  Template(72, 143), Template(72, 73),
    Template(71, 74), Template(72, 117), Template(72, 114), Template(72, 115), Template(72, 116),
};

MSGBOX_TEMPLATE gShowMessageBoxTemplate = Template(0, 0);
MSGBOX_TEMPLATE gMessageBoxExTemplate = Template(0, 0);
MSGBOX_TEMPLATE gInfoBoxTemplate = Template(0, 0);
MSGBOX_TEMPLATE gProgressBoxTemplate = Template(0, 0);

void ResetMessageBoxes() {
  DestroyControl(&gInfoBox);
  gInfoBoxTimer = nullptr;
  for (MSGBOX_TEMPLATE *t :
       {&gShowMessageBoxTemplate, &gMessageBoxExTemplate, &gInfoBoxTemplate, &gProgressBoxTemplate}) {
    *t = Template(0, 0);
  }
}

// Without the forms layer's setter the string goes into every language of the engine's list.
static UINT16 SetInEngineLanguages(UINT16 token, const CHAR16 *text) {
  if (token == 0) return AddStringAllLanguages(kEngineHiiHandleValue, text);
  UINTN count = 0;
  const LANGUAGE_INFO *languages = EngineLanguages != nullptr ? EngineLanguages(&count) : nullptr;
  bool stored = false;
  for (UINTN i = 0; languages != nullptr && i < count; ++i) {
    stored |= HiiSetStringForLanguage(kEngineHiiHandleValue, token, languages[i].UnicodeCode, text) == token;
  }
  return stored ? token : kHiiStringFailed;
}

EFI_STATUS StoreDialogString(UINT16 *Token, const CHAR16 *Text) {
  if (Token == nullptr) return EFI_INVALID_PARAMETER;
  if (Text == nullptr) {
    *Token = 0;
    return EFI_SUCCESS;
  }
  auto setAll = &SetStringInAllLanguages;
  const UINT16 token =
      setAll != nullptr ? setAll(kEngineHiiHandleValue, *Token, Text) : SetInEngineLanguages(*Token, Text);
  if (token == kHiiStringFailed || token == 0) return EFI_OUT_OF_RESOURCES;
  *Token = token;
  return EFI_SUCCESS;
}

UINT8 RunMessageBoxModal(CONTROL_OBJECT *Box) {
  UINT8 result = kMsgBoxResultNone;
  CallSetCallback(Box, &result, ResultCallback, &gResultData);
  DialogAction owner;
  ACTION_OBJECT *action = owner.Action();
  if (action == nullptr) return kMsgBoxResultNone;
  while (result == kMsgBoxResultNone) {
    ClearAction(action);
    CallDraw(Box);
    if (EFI_ERROR(GetAction(action))) continue;
    if (EFI_ERROR(CallHandleAction(Box, action))) result = kMsgBoxResultNone;
    FlushScreenBuffer();
  }
  return result;
}

UINT64 ShowTemplateMessageBox(const MSGBOX_TEMPLATE *Template, UINT8 Type) {
  constexpr UINT64 kNotShown = kMsgBoxResultNone;
  if (Template == nullptr) return EFI_INVALID_PARAMETER | kNotShown;
  CONTROL_OBJECT *box = nullptr;
  EFI_STATUS status = gMessageBoxMethods.Create(&box);
  if (EFI_ERROR(status)) {
    DestroyControl(&box);
    return status | kNotShown;
  }
  CONTROL_INFO info = TemplateControlData(Template);
  UINT8 result = kMsgBoxResultNone;
  status = CallInitialize(box, &info);
  if (!EFI_ERROR(status)) {
    MessageBoxSetType(box, Type);
    result = RunMessageBoxModal(box);
  }
  DestroyControl(&box);
  return result;
}

EFI_STATUS TextMessageBox(CHAR16 *Title, CHAR16 *Message, UINT8 Type, UINT8 *Result) {
  EFI_STATUS status = StoreTemplateTexts(&gShowMessageBoxTemplate, Title, Message);
  if (EFI_ERROR(status)) return status;
  DialogAction owner;
  if (EFI_ERROR(owner.Status())) return owner.Status();
  const UINT8 result = static_cast<UINT8>(ShowTemplateMessageBox(&gShowMessageBoxTemplate, Type));
  if (Result != nullptr) *Result = result;
  return EFI_SUCCESS;
}

static EFI_STATUS CheckMessageBoxExArguments(CHAR16 *Title, CHAR16 *Message, UINT8 Type, UINT16 *ButtonTokens,
                                             UINT16 ButtonCount, POPUP_KEY *ClosingKeys, UINT16 KeyCount) {
  if (gST == nullptr || gST->ConOut == nullptr) return EFI_NOT_READY;
  if (Title == nullptr || Message == nullptr) return EFI_INVALID_PARAMETER;
  const bool custom = (Type & kMsgBoxButtonMask) == MSGBOX_TYPE_CUSTOM;
  // The button row divides the width by the count: a box with the caller's buttons needs one.
  if (custom && (ButtonTokens == nullptr || ButtonCount == 0)) return EFI_INVALID_PARAMETER;
  if (ButtonCount != 0 && ButtonTokens == nullptr) return EFI_INVALID_PARAMETER;
  if (KeyCount != 0 && ClosingKeys == nullptr) return EFI_INVALID_PARAMETER;
  if (custom && ButtonCount > kMaxCustomButtons) return EFI_UNSUPPORTED;
  return EFI_SUCCESS;
}

EFI_STATUS TextMessageBoxEx(CHAR16 *Title, CHAR16 *Message, CHAR16 *Legend, UINT32 ColorStyle, UINT8 Type,
                            UINT16 *ButtonTokens, UINT16 ButtonCount, POPUP_KEY *ClosingKeys, UINT16 KeyCount,
                            UINT8 *Result, POPUP_KEY *KeyOut) {
  EFI_STATUS status =
      CheckMessageBoxExArguments(Title, Message, Type, ButtonTokens, ButtonCount, ClosingKeys, KeyCount);
  if (EFI_ERROR(status)) return status;
  status = StoreTemplateTexts(&gMessageBoxExTemplate, Title, Message);
  if (EFI_ERROR(status)) return status;
  DialogAction owner;
  if (EFI_ERROR(owner.Status())) return owner.Status();
  ACTION_OBJECT *action = owner.Action();

  CONTROL_OBJECT *object = nullptr;
  status = gMessageBoxMethods.Create(&object);
  if (EFI_ERROR(status)) {
    DestroyControl(&object);
    return status;
  }
  auto *box = static_cast<MSGBOX_OBJECT *>(object);
  box->ColorStyle = ColorStyle & ~kMsgBoxStyleClearScreen;
  if (Legend != nullptr) box->MessageLegend = StrDuplicate(Legend);
  if (ButtonCount != 0) {
    box->ButtonTokens = static_cast<UINT16 *>(EfiLibAllocateZeroPool(ButtonCount * sizeof(UINT16)));
    if (box->ButtonTokens == nullptr) {
      DestroyControl(&object);
      return EFI_OUT_OF_RESOURCES;
    }
    __builtin_memcpy(box->ButtonTokens, ButtonTokens, ButtonCount * sizeof(UINT16));
    box->ButtonCount = ButtonCount;
  }
  CONTROL_INFO info = TemplateControlData(&gMessageBoxExTemplate);
  status = CallInitialize(object, &info);
  if (!EFI_ERROR(status)) {
    MessageBoxSetType(object, Type);
    UINT8 result = kMsgBoxResultNone;
    CallSetCallback(object, &result, ResultCallback, &gResultData);
    if ((ColorStyle & kMsgBoxStyleClearScreen) != 0) ClearScreen();
    for (;;) {
      if (result != kMsgBoxResultNone) {
        if (Result != nullptr) *Result = result;
        break;
      }
      ClearAction(action);
      CallDraw(object);
      if (EFI_ERROR(GetAction(action))) continue;
      // Only a key can close the box; the handler may clear the action, so its key is kept.
      const bool isKey = action->ActionType == kActionKey;
      const KEY_RECORD key = action->Data.Key;
      CallHandleAction(object, action);
      FlushScreenBuffer();
      if (!isKey) continue;
      if (KeyCount == 0) {
        if (Type == MSGBOX_TYPE_NONE) break;
        continue;
      }
      bool closed = false;
      for (UINT16 i = 0; i < KeyCount && !closed; ++i) {
        if (!KeyMatches(key, ClosingKeys[i])) continue;
        if (KeyOut != nullptr) *KeyOut = POPUP_KEY{key.ScanCode, key.UnicodeChar, key.KeyShiftState};
        closed = true;
      }
      if (closed) break;
    }
  }
  DestroyControl(&object);
  return status;
}

CONTROL_OBJECT *CurrentInfoBox() {
  return gInfoBox;
}

void EFIAPI InfoBoxTimeout(EFI_EVENT Event, VOID *) {
  if (Event != nullptr && Event == gInfoBoxTimer) {
    DestroyControl(&gInfoBox);
    gInfoBoxTimer = nullptr;
  }
  gBS->CloseEvent(Event);
}

EFI_STATUS TextInfoBox(CHAR16 *Title, CHAR16 *Message, UINTN Seconds, EFI_EVENT *TimerEvent) {
  EFI_STATUS status = StoreTemplateTexts(&gInfoBoxTemplate, Title, Message);
  if (EFI_ERROR(status)) return status;
  // One info box at a time: the new one takes the place (and restores the screen) of the old,
  // and the old one's timer, still armed, no longer owns the slot.
  DestroyControl(&gInfoBox);
  gInfoBoxTimer = nullptr;
  status = gMessageBoxMethods.Create(&gInfoBox);
  if (EFI_ERROR(status)) {
    DestroyControl(&gInfoBox);
    return status;
  }
  auto *box = static_cast<MSGBOX_OBJECT *>(gInfoBox);
  CONTROL_INFO info = TemplateControlData(&gInfoBoxTemplate);
  status = CallInitialize(gInfoBox, &info);
  if (EFI_ERROR(status)) {
    DestroyControl(&gInfoBox);
    return status;
  }
  // The box vanishes when it is removed, so the text under it is kept at any POST status.
  if (box->SavedScreen == nullptr) box->SavedScreen = SaveScreen();
  MessageBoxSetType(gInfoBox, MSGBOX_TYPE_NONE);
  CallDraw(gInfoBox);
  if (Seconds == 0) return EFI_SUCCESS;
  EFI_EVENT event = nullptr;
  status = CreateTimer(&event, InfoBoxTimeout, nullptr, kTimerRelative, Seconds * kTimerUnitsPerSecond, TPL_CALLBACK);
  if (EFI_ERROR(status)) return status;
  gInfoBoxTimer = event;
  if (TimerEvent != nullptr) *TimerEvent = event;
  return EFI_SUCCESS;
}
