// The shared pieces of the text-mode question controls.
#include "engine/core/controls/question_control.h"

#include "engine/core/base/pool.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/controls/action.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/pages/page.h"
#include "engine/core/popups/message_boxes.h"
#include "engine/core/popups/popup.h"
#include "runtime/services.h"
#include "uefi/console.h"
#include "engine/core/screen/screen_buffer.h"
#include "engine/core/screen/screen_draw.h"
#include "engine/core/screen/text_utils.h"
#include "engine/forms/ifr/ifr_accessors.h"
#include "engine/forms/storage/question.h"
#include "hooks.h"

namespace {

constexpr CHAR16 kEllipsis[] = u"...";
constexpr UINT16 kEllipsisCells = 3;
constexpr UINT16 kLabelMargin = 2;

}  // namespace

COLOR_SCHEME ReadColorScheme() {
  COLOR_SCHEME s = {};
  UINT8 *b = s.Byte;
  HookGetColorScheme(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[7], &b[8], &b[9], &b[10], &b[11], &b[12],
                     &b[13], &b[14]);
  return s;
}

EFI_STATUS QuestionDrawState(CONTROL_OBJECT *Object, UINT8 *Foreground) {
  const UINTN condition = ControlConditionResult(Object);
  if (condition == 0) return EFI_SUCCESS;
  if (condition != kConditionGrayed) return EFI_UNSUPPORTED;
  if (Foreground != nullptr) *Foreground = kGrayedForeground;
  return kConditionGrayed;
}

UINT16 QuestionPromptToken(const CONTROL_OBJECT *Object) {
  return GetIfrPromptToken(Object->ControlInfo.QuestionOpcode);
}

CHAR16 *QuestionPrompt(const CONTROL_OBJECT *Object) {
  const UINT16 token = QuestionPromptToken(Object);
  if (token == 0) return nullptr;
  return HiiGetString(Object->ControlInfo.HiiHandle, token, nullptr);
}

void ResolveHelpToken(CONTROL_OBJECT *Object) {
  const UINT16 help = GetIfrHelpToken(Object->ControlInfo.QuestionOpcode);
  if (help != 0) Object->ControlInfo.HelpToken = help;
}

void DrawQuestionText(UINT16 Column, UINT16 Row, UINT16 Cells, UINT16 Height, const CHAR16 *Text, UINT8 Attribute,
                      BOOLEAN Ellipsis) {
  const CHAR16 *text = Text != nullptr && Text[0] != 0 ? Text : u" ";
  if (Cells == 0) return;
  if (Height >= 2) {
    DrawWrappedString(Column, Row, Cells, Height, text, Attribute);
    MarkScreenRowsDirty(Row, Row + Height - 1);
    return;
  }
  const bool cut = StringCells(text) > Cells;
  const UINT16 room = cut && Ellipsis && Cells > kEllipsisCells ? Cells - kEllipsisCells : Cells;
  const UINT16 count = cut ? GetFittingCharCount(text, room) : static_cast<UINT16>(StrLen(text));
  auto *line = static_cast<CHAR16 *>(EfiLibAllocateZeroPool((static_cast<UINTN>(count) + 4) * sizeof(CHAR16)));
  if (line == nullptr) return;
  StrnCpy(line, text, count);
  line[count] = 0;
  if (cut && Ellipsis && Cells > kEllipsisCells) StrCat(line, kEllipsis);
  DrawString(Column, Row, line, Attribute);
  FreePoolAndNull(&line);
  MarkScreenRowsDirty(Row, Row);
}

UINT16 WrappedLineCount(const CHAR16 *Text, INTN Width) {
  if (Text == nullptr || Text[0] == 0) return 1;
  UINT16 lines = 0;
  CHAR16 *wrapped = WordWrapString(Text, Width < 2 ? 2 : static_cast<UINT64>(Width), &lines);
  FreePoolAndNull(&wrapped);
  return lines == 0 ? 1 : lines;
}

UINT8 QuestionRefreshInterval(const CONTROL_OBJECT *Object) {
  return static_cast<UINT8>(ControlRefreshInterval(Object->ControlInfo.Flags));
}

BOOLEAN CountRefresh(const CONTROL_OBJECT *Object, UINT8 *Countdown) {
  const UINT8 interval = QuestionRefreshInterval(Object);
  if (interval == 0 || Countdown == nullptr) return FALSE;
  if (*Countdown > 1) {
    --*Countdown;
    return FALSE;
  }
  *Countdown = interval;
  return TRUE;
}

EFI_STATUS RefreshOnTimer(CONTROL_OBJECT *Object, UINT8 *Countdown) {
  if (IsPageEditing(CurrentPageObject())) return EFI_UNSUPPORTED;
  if (!CountRefresh(Object, Countdown)) return EFI_UNSUPPORTED;
  RefreshQuestionValue(&Object->ControlInfo);
  return EFI_SUCCESS;
}

UINT32 QuestionStorageOffset(const CONTROL_OBJECT *Object) {
  return GetIfrStorageOffset(Object->ControlInfo.QuestionOpcode, &Object->ControlInfo);
}

UINT32 QuestionStorageWidth(const CONTROL_OBJECT *Object) {
  return GetControlStorageWidth(const_cast<CONTROL_INFO *>(&Object->ControlInfo));
}

UINT8 QuestionOpcodeCode(const CONTROL_OBJECT *Object) {
  const UINT8 *opcode = Object->ControlInfo.QuestionOpcode;
  return opcode != nullptr ? opcode[0] : 0;
}

BOOLEAN IsReadOnlyQuestion(const CONTROL_OBJECT *Object) {
  return (Object->ControlInfo.Flags & kControlFlagReadOnly) != 0;
}

BOOLEAN IsInteractiveQuestion(const CONTROL_OBJECT *Object) {
  return (Object->ControlInfo.Flags & kControlFlagInteractive) != 0;
}

BOOLEAN IsSelectAction(const CONTROL_OBJECT *Object, const ACTION_OBJECT *Action) {
  if (Action == nullptr) return FALSE;
  if (Action->ActionType == kActionKey) return ActionKeyCode(Action) == ACTION_SELECT;
  if (Action->ActionType != kActionPointer) return FALSE;
  return ActionPointerCode(Action) == ACTION_SELECT &&
         ActionPointerInside(Action, Object->Left, Object->Top, Object->Width, Object->Height);
}

EFI_STATUS DrawPromptRow(CONTROL_OBJECT *Object, UINT8 focusForeground, UINT8 focusBackground) {
  UINT8 foreground = Object->HasFocus ? focusForeground : Object->Foreground;
  const EFI_STATUS state = QuestionDrawState(Object, &foreground);
  if (state == EFI_UNSUPPORTED) return state;
  const UINT8 background = Object->HasFocus ? focusBackground : Object->Background;
  CHAR16 *prompt = QuestionPrompt(Object);
  DrawQuestionText(Object->Left, Object->Top, Object->Width, 1, prompt, foreground | background, FALSE);
  FreePoolAndNull(&prompt);
  return state == kConditionGrayed ? kConditionGrayed : EFI_SUCCESS;
}

void WipeBytes(VOID *Buffer, UINTN Size) {
  volatile UINT8 *bytes = static_cast<volatile UINT8 *>(Buffer);
  for (UINTN i = 0; bytes != nullptr && i < Size; ++i) bytes[i] = 0;
}

void ShowInvalidInputRange() {
  ShowTemplateMessageBox(&gMsgBoxTemplates[kMsgBoxInvalidInputRange], MSGBOX_TYPE_OK);
}

void ShowInvalidPassword() {
  ShowTemplateMessageBox(&gMsgBoxTemplates[kMsgBoxInvalidPassword], MSGBOX_TYPE_OK);
}

EFI_STATUS QuestionSetFocus(CONTROL_OBJECT *Object, BOOLEAN Focus) {
  return ControlSetFocus(Object, Focus);
}

EFI_STATUS QuestionSetCallback(CONTROL_OBJECT *Object, VOID *Container, CONTROL_CALLBACK Callback, VOID *Cookie) {
  return RootSetCallback(Object, Container, Callback, Cookie);
}

EFI_STATUS LabelHeight(CONTROL_OBJECT *Object, VOID *Frame, UINT16 *Height) {
  if (Height == nullptr) return EFI_INVALID_PARAMETER;
  const auto *frame = static_cast<const FRAME_OBJECT *>(Frame);
  const INTN width = frame != nullptr ? static_cast<INTN>(frame->Layout.Width) - kLabelMargin : Object->Width;
  CHAR16 *prompt = QuestionPrompt(Object);
  *Height = WrappedLineCount(prompt, width);
  FreePoolAndNull(&prompt);
  return EFI_SUCCESS;
}

namespace {

constexpr UINT8 kEditOutcomeNone = 0xFF;
constexpr UINT8 kEditAccepted = 0;
constexpr UINT8 kEditCancelled = 1;

struct EDIT_OUTCOME {
  UINT8 Result;
};

void EditOutcomeCallback(VOID *Container, VOID *, VOID *Record) {
  static_cast<EDIT_OUTCOME *>(Container)->Result = Record != nullptr ? kEditAccepted : kEditCancelled;
}

}  // namespace

EFI_STATUS RunQuestionEditPopup(CONTROL_OBJECT *Question, UINT16 TitleToken, BOOLEAN Hidden, const CHAR16 *Initial,
                                CHAR16 **Text) {
  if (Question == nullptr || Text == nullptr || Question->ControlInfo.QuestionOpcode == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  const UINT8 *opcode = Question->ControlInfo.QuestionOpcode;
  const UINTN length = opcode[1] & 0x7F;
  auto *copy = static_cast<UINT8 *>(EfiLibAllocateZeroPool(length + 2));
  if (copy == nullptr) return EFI_OUT_OF_RESOURCES;
  for (UINTN i = 0; i < length; ++i) copy[i] = opcode[i];
  CONTROL_INFO header = {};
  header.HiiHandle = Question->ControlInfo.HiiHandle;
  header.VarIndex = Question->ControlInfo.VarIndex;
  header.Flags = kControlFlagCreatable;
  header.QuestionOpcode = copy;
  if (TitleToken != 0 && length >= 4) {
    copy[2] = static_cast<UINT8>(TitleToken);
    copy[3] = static_cast<UINT8>(TitleToken >> 8);
    header.HiiHandle = kEngineHiiHandleValue;
  }
  CONTROL_OBJECT *popup = nullptr;
  EFI_STATUS status = gEditPopupMethods.Create(&popup);
  if (EFI_ERROR(status)) {
    FreePoolAndNull(&copy);
    return status;
  }
  auto *edit = static_cast<EDIT_POPUP_OBJECT *>(popup);
  // The limit of the question's opcode, whatever its layout.
  edit->MaxLength = static_cast<UINT16>(GetIfrMaximum(opcode));
  EditPopupSetText(popup, reinterpret_cast<UINTN>(Initial != nullptr ? Initial : u""));
  EditPopupSetHidden(popup, Hidden ? 1 : 0);
  status = CallInitialize(popup, &header);
  EDIT_OUTCOME outcome = {kEditOutcomeNone};
  ACTION_OBJECT *own = nullptr;
  ACTION_OBJECT *action = IsTextPageRunning() ? gSharedAction : nullptr;
  if (!EFI_ERROR(status) && action == nullptr) {
    status = CreateActionObject(&own);
    action = own;
  }
  if (!EFI_ERROR(status)) {
    CallSetCallback(popup, &outcome, EditOutcomeCallback, &gValueChangedData);
    CallSetDimensions(popup, popup->Width, popup->Height);
    popup->Editing = 1;
    while (outcome.Result == kEditOutcomeNone) {
      ClearAction(action);
      CallDraw(popup);
      FlushScreenBuffer();
      if (EFI_ERROR(GetAction(action)) || action->ActionType == kActionTimer) continue;
      CallHandleAction(popup, action);
    }
    if (outcome.Result == kEditAccepted) {
      *Text = StrDuplicate(edit->Text);
      status = *Text != nullptr ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
    } else {
      status = EFI_ABORTED;
    }
    ClearAction(action);
  }
  if (own != nullptr) DestroyActionObject(own, TRUE);
  DestroyControl(&popup);
  WipeBytes(copy, length);
  FreePoolAndNull(&copy);
  if (gST != nullptr && gST->ConOut != nullptr) gST->ConOut->SetAttribute(gST->ConOut, kAttributePlain);
  RequestPageRedraw();
  return status;
}
