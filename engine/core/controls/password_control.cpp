// The password control and its dialogue.
#include "engine/core/base/pool.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/controls/action.h"
#include "engine/core/controls/question_control.h"
#include "engine/core/controls/string_control.h"
#include "engine/core/frames/frame.h"
#include "engine/core/pages/page.h"
#include "engine/core/popups/message_boxes.h"
#include "engine/core/screen/text_utils.h"
#include "engine/core/password/drive_security_calls.h"
#include "engine/forms/cache/variable_cache.h"
#include "engine/forms/callbacks/callbacks.h"
#include "engine/forms/ifr/ifr_accessors.h"
#include "engine/forms/storage/question.h"
#include "hooks.h"

namespace {

constexpr UINT8 kYes = 0;

PASSWORD_CONTROL_OBJECT *AsPassword(CONTROL_OBJECT *object) {
  return static_cast<PASSWORD_CONTROL_OBJECT *>(object);
}

bool UpcasedVariable(const CONTROL_OBJECT *control) {
  return control->ControlInfo.VarIndex == kVarPasswords || control->ControlInfo.VarIndex == kVarDriveSecurity;
}

UINTN MaxChars(const CONTROL_OBJECT *control) {
  return static_cast<UINTN>(GetIfrMaximum(control->ControlInfo.QuestionOpcode));
}

// A zeroed buffer of the question's MaxSize characters and a terminator.
CHAR16 *FieldBuffer(const CONTROL_OBJECT *control) {
  return static_cast<CHAR16 *>(EfiLibAllocateZeroPool((MaxChars(control) + 1) * sizeof(CHAR16)));
}

void ReplaceSecret(CHAR16 **slot, CHAR16 *text) {
  ZeroAndFreeString(slot);
  *slot = text;
}

bool PasswordStored(CONTROL_OBJECT *control) {
  CHAR16 *stored = FieldBuffer(control);
  if (stored == nullptr) return false;
  GetCachedValue(control->ControlInfo.VarIndex, QuestionStorageOffset(control), MaxChars(control) * sizeof(CHAR16),
                 stored, FALSE);
  const bool set = stored[0] != 0;
  ZeroAndFreeString(&stored);
  return set;
}

void Upcase(const CONTROL_OBJECT *control, CHAR16 *text) {
  if (text != nullptr && UpcasedVariable(control)) UpcaseAsciiLetters(text, StrLen(text));
}

// Hands the accepted text to the frame and the driver.
void Commit(CONTROL_OBJECT *control, const CHAR16 *text) {
  if (control->Callback == nullptr || control->Cookie == nullptr) return;
  const UINT32 width = static_cast<UINT32>(MaxChars(control) * sizeof(CHAR16));
  // The frame scrambles the whole field, so the text travels in a zeroed field of its size.
  CHAR16 *field = FieldBuffer(control);
  if (field == nullptr) return;
  StrnCpy(field, text, MaxChars(control));
  auto *record = static_cast<CALLBACK_VALUE_DATA *>(control->Cookie);
  record->VarIndex = control->ControlInfo.VarIndex;
  record->Offset = QuestionStorageOffset(control);
  record->Width = width;
  record->Value = field;
  SaveStringForCallback(&control->ControlInfo, field);
  SaveValueForCallback(&control->ControlInfo);
  control->Callback(control->Container, control, record);
  record->Value = nullptr;
  ZeroAndFreeString(&field);
  auto refresh = &RefreshHddSecurityVariable;
  if (refresh != nullptr) refresh();
}

EFI_STATUS PasswordCreate(CONTROL_OBJECT **Object) {
  return CreateDerived(Object, sizeof(PASSWORD_CONTROL_OBJECT), ControlCreate, &gPasswordControlMethods);
}

// The accepted text is a secret: wiped, never only freed.
EFI_STATUS PasswordDestroy(CONTROL_OBJECT *Object, BOOLEAN FreeObject) {
  if (Object == nullptr) return EFI_SUCCESS;
  ZeroAndFreeString(&AsPassword(Object)->PasswordText);
  return ControlDestroy(Object, FreeObject);
}

EFI_STATUS PasswordInitialize(CONTROL_OBJECT *Object, VOID *Data) {
  const EFI_STATUS status = ControlInitialize(Object, Data);
  if (EFI_ERROR(status)) return status;
  PASSWORD_CONTROL_OBJECT *control = AsPassword(Object);
  const COLOR_SCHEME scheme = ReadColorScheme();
  control->SelectedBackground = scheme.At(kSchemeHighlightBackground);
  control->SelectedForeground = scheme.At(kSchemeHighlightForeground);
  control->Background = scheme.At(kSchemeRowBackground);
  control->Foreground = scheme.At(kSchemeRowForeground);
  ResolveHelpToken(Object);
  return EFI_SUCCESS;
}

EFI_STATUS PasswordDraw(CONTROL_OBJECT *Object) {
  PASSWORD_CONTROL_OBJECT *control = AsPassword(Object);
  UINT8 foreground = control->HasFocus ? control->SelectedForeground : control->Foreground;
  const EFI_STATUS state = QuestionDrawState(Object, &foreground);
  if (state == EFI_UNSUPPORTED) return state;
  const UINT8 background = control->HasFocus ? control->SelectedBackground : control->Background;
  CHAR16 *prompt = QuestionPrompt(Object);
  if (prompt == nullptr) return EFI_OUT_OF_RESOURCES;
  DrawQuestionText(control->Left, control->Top, control->Width, control->Height, prompt, foreground | background,
                   FALSE);
  FreePoolAndNull(&prompt);
  return state == kConditionGrayed ? kConditionGrayed : EFI_SUCCESS;
}

EFI_STATUS PasswordHandleAction(CONTROL_OBJECT *Object, ACTION_OBJECT *Action) {
  ControlConditionResult(Object);
  if (Action == nullptr || Action->ActionType == kActionTimer) return EFI_UNSUPPORTED;
  if (!IsSelectAction(Object, Action)) return EFI_UNSUPPORTED;
  EditPassword(Object);
  return EFI_SUCCESS;
}

EFI_STATUS PasswordHeight(CONTROL_OBJECT *Object, VOID *Frame, UINT16 *Height) {
  return LabelHeight(Object, Frame, Height);
}

// Asks for the new text until it is given, refused or cancelled. *Confirm stays NULL when the
// new text needs no confirmation step and has none (an empty one while no password is set).
enum class NewTextResult { Ended, NeedsConfirmation, Confirmed, Unconfirmed };

NewTextResult AskNewText(CONTROL_OBJECT *control, bool passwordSet, CHAR16 **newText, CHAR16 **confirm) {
  const UINT8 *opcode = control->ControlInfo.QuestionOpcode;
  for (;;) {
    if (EFI_ERROR(PromptForPasswordText(control, kStrCreateNewPassword, newText))) return NewTextResult::Ended;
    Upcase(control, *newText);
    const UINTN length = StrLen(*newText);
    if (length != 0) {
      if (length < GetIfrMinimum(opcode) || length > GetIfrMaximum(opcode)) {
        ShowInvalidInputRange();
        return NewTextResult::Ended;
      }
      return NewTextResult::NeedsConfirmation;
    }
    if (control->ControlInfo.VarIndex == kVarDriveSecurity) return NewTextResult::NeedsConfirmation;
    if (!passwordSet) return NewTextResult::Unconfirmed;
    const UINT64 answer = ShowTemplateMessageBox(&gMsgBoxTemplates[kMsgBoxClearOldPassword], MSGBOX_TYPE_YES_NO);
    if ((answer & 0xFF) == kYes) {
      *confirm = StrDuplicate(u"");
      return *confirm != nullptr ? NewTextResult::Confirmed : NewTextResult::Ended;
    }
    ZeroAndFreeString(newText);
  }
}

}  // namespace

EFI_STATUS PromptForPasswordText(CONTROL_OBJECT *Control, UINT16 TitleToken, CHAR16 **Text) {
  if (Text == nullptr) return EFI_INVALID_PARAMETER;
  *Text = nullptr;
  const EFI_STATUS status = RunQuestionEditPopup(Control, TitleToken, TRUE, u"", Text);
  return status == EFI_ABORTED ? EFI_UNSUPPORTED : status;
}

void UpcaseAsciiLetters(CHAR16 *String, UINTN Count) {
  for (UINTN i = 0; String != nullptr && i < Count && String[i] != 0; ++i) {
    if (String[i] >= u'a' && String[i] <= u'z') String[i] = static_cast<CHAR16>(String[i] - u'a' + u'A');
  }
}

BOOLEAN CheckCurrentPassword(CONTROL_OBJECT *Control, const CHAR16 *Typed) {
  const UINTN chars = MaxChars(Control);
  const UINTN bytes = chars * sizeof(CHAR16);
  CHAR16 *stored = FieldBuffer(Control);
  CHAR16 *typed = FieldBuffer(Control);
  BOOLEAN equal = FALSE;
  if (stored != nullptr && typed != nullptr) {
    GetCachedValue(Control->ControlInfo.VarIndex, QuestionStorageOffset(Control), bytes, stored, FALSE);
    StrnCpy(typed, Typed != nullptr ? Typed : u"", chars);
    if (UpcasedVariable(Control)) UpcaseAsciiLetters(typed, chars);
    if (IsEnginePasswordControl(&Control->ControlInfo)) HookEncodePassword(reinterpret_cast<UINTN>(typed), bytes);
    equal = EfiCompareMem(stored, typed, bytes) == 0 ? TRUE : FALSE;
  }
  ZeroAndFreeString(&stored);
  ZeroAndFreeString(&typed);
  return equal;
}

void EditPassword(CONTROL_OBJECT *Control) {
  const CONTROL_INFO info = Control->ControlInfo;
  auto checkDrive = &CheckHddPassword;
  const bool driveChecks = info.VarIndex == kVarDriveSecurity && checkDrive != nullptr &&
                           !EFI_ERROR(checkDrive(info.QuestionOpcode, nullptr, FALSE));
  const bool passwordSet = PasswordStored(Control);
  CHAR16 *current = nullptr;
  CHAR16 *newText = nullptr;
  CHAR16 *confirm = nullptr;
  bool accepted = false;
  do {
    if (!driveChecks && passwordSet) {
      if (EFI_ERROR(PromptForPasswordText(Control, kStrEnterCurrentPassword, &current))) break;
      if (!CheckCurrentPassword(Control, current)) {
        ShowInvalidPassword();
        break;
      }
    }
    const NewTextResult result = AskNewText(Control, passwordSet, &newText, &confirm);
    if (result == NewTextResult::Ended) break;
    if (result == NewTextResult::NeedsConfirmation) {
      if (EFI_ERROR(PromptForPasswordText(Control, kStrConfirmNewPassword, &confirm))) break;
      Upcase(Control, confirm);
    }
    if (confirm == nullptr || StrCmp(confirm, newText) != 0) {
      ShowInvalidPassword();
      break;
    }
    accepted = true;
  } while (false);

  if (accepted) {
    PASSWORD_CONTROL_OBJECT *password = AsPassword(Control);
    ReplaceSecret(&password->PasswordText, StrDuplicate(newText));
    Commit(Control, newText);
    if (IsInteractiveQuestion(Control)) {
      InvokeControlCallback(&Control->ControlInfo, info.QuestionId, 0, kCallbackChanging);
      Control = FindControlInCurrentPage(Control, kControlTypePassword, info.HiiHandle, info.QuestionId);
    }
  }
  ZeroAndFreeString(&current);
  ZeroAndFreeString(&newText);
  ZeroAndFreeString(&confirm);
  if (Control != nullptr) Control->Editing = 0;
}

CONTROL_METHODS gPasswordControlMethods = {
    .Create = PasswordCreate,
    .Destroy = PasswordDestroy,
    .Initialize = PasswordInitialize,
    .Draw = PasswordDraw,
    .HandleAction = PasswordHandleAction,
    .SetCallback = QuestionSetCallback,
    .SetFocus = QuestionSetFocus,
    .SetPosition = ControlSetPosition,
    .SetDimensions = ControlSetDimensions,
    .SetAttributes = ControlSetAttributes,
    .GetControlHeight = PasswordHeight,
};
