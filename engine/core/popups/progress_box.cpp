// The progress box: a message box of the progress type whose handle the caller keeps.
#include "engine/core/base/pool.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/controls/action.h"
#include "engine/core/popups/message_boxes.h"
#include "engine/core/popups/popup.h"
#include "engine/core/popups/text_dialogs.h"
#include "engine/core/screen/screen_buffer.h"
#include "engine/core/screen/text_utils.h"

namespace {

EFI_STATUS OpenProgressBox(CHAR16 *Title, CHAR16 *Message, CHAR16 *Legend, VOID **Handle) {
  CONTROL_OBJECT *object = nullptr;
  if (EFI_ERROR(gMessageBoxMethods.Create(&object))) {
    DestroyControl(&object);
    return EFI_UNSUPPORTED;
  }
  UINT16 title = kStrProgressTitle;
  UINT16 message = kStrProgressMessage;
  EFI_STATUS status = StoreDialogString(&title, Title == nullptr ? u"" : Title);
  if (!EFI_ERROR(status)) status = StoreDialogString(&message, Message == nullptr ? u"" : Message);
  if (EFI_ERROR(status)) {
    DestroyControl(&object);
    return status;
  }
  gProgressBoxTemplate.TitleToken = title;
  gProgressBoxTemplate.MessageToken = message;
  CONTROL_INFO info = {};
  info.HiiHandle = kEngineHiiHandleValue;
  info.Flags = kControlFlagCreatable;
  info.QuestionOpcode = reinterpret_cast<UINT8 *>(&gProgressBoxTemplate);
  status = CallInitialize(object, &info);
  if (EFI_ERROR(status)) {
    DestroyControl(&object);
    return status;
  }
  auto *box = static_cast<MSGBOX_OBJECT *>(object);
  if (Legend != nullptr) box->MessageLegend = StrDuplicate(Legend);
  box->Percent = 0;
  MessageBoxSetType(object, MSGBOX_TYPE_PROGRESS);
  *Handle = object;
  CallDraw(object);
  FlushScreenBuffer();
  return EFI_SUCCESS;
}

// A key pressed since the last update, read with an action object of its own.
void TakePendingKey(POPUP_KEY *KeyOut) {
  ACTION_OBJECT *action = nullptr;
  if (EFI_ERROR(CreateActionObject(&action))) return;
  // Only a key is wanted here, not the ticks that count while the box is up.
  action->TickCount = 0;
  if (!EFI_ERROR(GetAction(action)) && action->ActionType == kActionKey && KeyOut != nullptr) {
    const KEY_RECORD &key = action->Data.Key;
    *KeyOut = POPUP_KEY{key.ScanCode, key.UnicodeChar, key.KeyShiftState};
  }
  DestroyActionObject(action, TRUE);
}

EFI_STATUS UpdateProgressBox(CHAR16 *Message, UINTN Percent, VOID *Handle, POPUP_KEY *KeyOut) {
  auto *box = static_cast<MSGBOX_OBJECT *>(Handle);
  box->Percent = Percent;
  if (Message != nullptr) {
    UINT16 token = 0;
    if (!EFI_ERROR(StoreDialogString(&token, Message)) && box->PseudoOpcode != nullptr &&
        box->PseudoOpcode[0] == 0x02) {
      __builtin_memcpy(box->PseudoOpcode + 2, &token, sizeof(token));
    }
  }
  CallDraw(box);
  FlushScreenBuffer();
  TakePendingKey(KeyOut);
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS TextProgressBox(UINT8 Action, CHAR16 *Title, CHAR16 *Message, CHAR16 *Legend, UINTN Percent, VOID **Handle,
                           POPUP_KEY *KeyOut) {
  if (Handle == nullptr) return EFI_INVALID_PARAMETER;
  switch (Action) {
    case PROGRESS_BOX_OPEN:
      return OpenProgressBox(Title, Message, Legend, Handle);
    case PROGRESS_BOX_UPDATE:
      if (*Handle == nullptr) return EFI_UNSUPPORTED;
      return UpdateProgressBox(Message, Percent, *Handle, KeyOut);
    case PROGRESS_BOX_CLOSE: {
      if (*Handle == nullptr) return EFI_UNSUPPORTED;
      auto *object = static_cast<CONTROL_OBJECT *>(*Handle);
      DestroyControl(&object);
      *Handle = nullptr;
      return EFI_SUCCESS;
    }
    default:
      return EFI_SUCCESS;
  }
}
