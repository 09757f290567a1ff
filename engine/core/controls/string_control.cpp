// The string control.
#include "engine/core/controls/string_control.h"

#include "engine/core/base/pool.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/controls/action.h"
#include "engine/core/controls/question_control.h"
#include "engine/core/frames/frame.h"
#include "engine/core/pages/page.h"
#include "engine/forms/cache/variable_cache.h"
#include "engine/forms/ifr/ifr_accessors.h"

namespace {

STRING_CONTROL_OBJECT *AsString(CONTROL_OBJECT *object) {
  return static_cast<STRING_CONTROL_OBJECT *>(object);
}

CHAR16 *AllocateText(UINT16 chars) {
  return static_cast<CHAR16 *>(EfiLibAllocateZeroPool((static_cast<UINTN>(chars) + 1) * sizeof(CHAR16)));
}

EFI_STATUS StringCreate(CONTROL_OBJECT **Object) {
  return CreateDerived(Object, sizeof(STRING_CONTROL_OBJECT), ControlCreate, &gStringControlMethods);
}

EFI_STATUS StringDestroy(CONTROL_OBJECT *Object, BOOLEAN FreeObject) {
  if (Object == nullptr) return EFI_SUCCESS;
  FreePoolAndNull(&AsString(Object)->Text);
  FreePoolAndNull(&AsString(Object)->Backup);
  return ControlDestroy(Object, FreeObject);
}

EFI_STATUS StringInitialize(CONTROL_OBJECT *Object, VOID *Data) {
  EFI_STATUS status = ControlInitialize(Object, Data);
  if (EFI_ERROR(status)) return status;
  STRING_CONTROL_OBJECT *control = AsString(Object);
  const COLOR_SCHEME scheme = ReadColorScheme();
  control->EmptyBackground = scheme.At(kSchemeHighlightBackground);
  control->EmptyForeground = scheme.At(kSchemeHighlightForeground);
  control->Background = scheme.At(kSchemeRowBackground);
  control->Foreground = scheme.At(kSchemeRowForeground);
  control->FocusForeground = scheme.At(kSchemeFocusedPrompt);
  control->NormalForeground = scheme.At(kSchemePrompt);
  ResolveHelpToken(Object);
  control->LabelWidth = static_cast<UINT8>(gPromptColumns);
  control->RefreshCountdown = QuestionRefreshInterval(Object);
  if (control->MaxChars == 0) control->MaxChars = static_cast<UINT16>(QuestionStorageWidth(Object) / sizeof(CHAR16));
  const INTN room = static_cast<INTN>(control->Width) - control->LabelWidth - 2;
  control->VisibleChars = room > 0 && room < control->MaxChars ? static_cast<UINT16>(room) : control->MaxChars;
  control->Text = AllocateText(control->MaxChars);
  control->Backup = AllocateText(control->MaxChars);
  return control->Text == nullptr || control->Backup == nullptr ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
}

void ReadText(STRING_CONTROL_OBJECT *control) {
  GetCachedValue(control->ControlInfo.VarIndex, QuestionStorageOffset(control),
                 static_cast<UINTN>(control->MaxChars) * sizeof(CHAR16), control->Text, FALSE);
  control->Text[control->MaxChars] = 0;
}

EFI_STATUS StringDraw(CONTROL_OBJECT *Object) {
  STRING_CONTROL_OBJECT *control = AsString(Object);
  UINT8 foreground = control->HasFocus ? control->FocusForeground : control->NormalForeground;
  const EFI_STATUS state = QuestionDrawState(Object, &foreground);
  if (state == EFI_UNSUPPORTED) return state;
  const UINT8 attribute = foreground | control->Background;
  const UINT16 promptCells = control->LabelWidth > control->Left ? control->LabelWidth - control->Left : 1;
  CHAR16 *prompt = QuestionPrompt(Object);
  DrawQuestionText(control->Left, control->Top, promptCells, control->Height, prompt, attribute, FALSE);
  FreePoolAndNull(&prompt);
  ReadText(control);
  const UINT16 column = control->Left + control->LabelWidth;
  const UINT16 valueCells = control->Width > control->LabelWidth ? control->Width - control->LabelWidth : 1;
  if (control->Text[0] == 0 && control->HasFocus) {
    CHAR16 blanks[2] = {u' ', 0};
    for (UINT16 i = 0; i < control->VisibleChars; ++i) {
      DrawQuestionText(column + i, control->Top, 1, 1, blanks, control->EmptyForeground | control->EmptyBackground,
                       FALSE);
    }
  } else {
    DrawQuestionText(column, control->Top, valueCells, control->Height, control->Text, attribute, TRUE);
  }
  return state == kConditionGrayed ? kConditionGrayed : EFI_SUCCESS;
}

EFI_STATUS StringHandleAction(CONTROL_OBJECT *Object, ACTION_OBJECT *Action) {
  STRING_CONTROL_OBJECT *control = AsString(Object);
  if (Action == nullptr) return EFI_UNSUPPORTED;
  if (Action->ActionType == kActionTimer) return RefreshOnTimer(Object, &control->RefreshCountdown);
  if (IsReadOnlyQuestion(Object) || !IsSelectAction(Object, Action)) return EFI_UNSUPPORTED;
  ReadText(control);
  StrCpy(control->Backup, control->Text);
  CHAR16 *typed = nullptr;
  const EFI_STATUS edited = RunQuestionEditPopup(Object, 0, FALSE, control->Text, &typed);
  if (EFI_ERROR(edited)) return EFI_SUCCESS;  // cancelled, or the popup could not open
  const UINTN length = StrLen(typed);
  const UINT8 *opcode = Object->ControlInfo.QuestionOpcode;
  if (length < GetIfrMinimum(opcode) || length > GetIfrMaximum(opcode) || length > control->MaxChars) {
    FreePoolAndNull(&typed);
    StrCpy(control->Text, control->Backup);
    ShowInvalidInputRange();
    return EFI_ABORTED;
  }
  // The whole field is written, so that a shorter text leaves no tail of the old one.
  for (UINT16 i = 0; i <= control->MaxChars; ++i) control->Text[i] = 0;
  StrCpy(control->Text, typed);
  FreePoolAndNull(&typed);
  const CONTROL_INFO info = Object->ControlInfo;
  const EFI_STATUS status = CommitControlValue(Object, &gValueChangedData, QuestionStorageOffset(Object),
                                               static_cast<UINT32>(control->MaxChars) * sizeof(CHAR16), control->Text);
  if (EFI_ERROR(status)) {
    CONTROL_OBJECT *still = FindControlInCurrentPage(Object, kControlTypeString, info.HiiHandle, info.QuestionId);
    if (still != nullptr) StrCpy(AsString(still)->Text, AsString(still)->Backup);
    return EFI_ABORTED;
  }
  return EFI_SUCCESS;
}

EFI_STATUS StringHeight(CONTROL_OBJECT *Object, VOID *Frame, UINT16 *Height) {
  if (Height == nullptr) return EFI_INVALID_PARAMETER;
  STRING_CONTROL_OBJECT *control = AsString(Object);
  const auto *frame = static_cast<const FRAME_OBJECT *>(Frame);
  const INTN frameWidth = frame != nullptr ? frame->Layout.Width : control->Width;
  const INTN frameLeft = frame != nullptr ? frame->Layout.Left : 0;
  ReadText(control);
  const UINT16 value = WrappedLineCount(control->Text, frameWidth - control->LabelWidth - gScrollGutter - 2);
  CHAR16 *prompt = QuestionPrompt(Object);
  const UINT16 lines = WrappedLineCount(prompt, control->LabelWidth - frameLeft - gPromptMargin);
  FreePoolAndNull(&prompt);
  *Height = value > lines ? value : lines;
  return EFI_SUCCESS;
}

}  // namespace

CONTROL_METHODS gStringControlMethods = {
    .Create = StringCreate,
    .Destroy = StringDestroy,
    .Initialize = StringInitialize,
    .Draw = StringDraw,
    .HandleAction = StringHandleAction,
    .SetCallback = QuestionSetCallback,
    .SetFocus = QuestionSetFocus,
    .SetPosition = ControlSetPosition,
    .SetDimensions = ControlSetDimensions,
    .SetAttributes = ControlSetAttributes,
    .GetControlHeight = StringHeight,
};
