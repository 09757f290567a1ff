// The label, the submenu entry and the text line.
#include "engine/core/base/pool.h"
#include "engine/core/base/print.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/boot/text_control_calls.h"
#include "engine/core/controls/action.h"
#include "engine/core/controls/question_control.h"
#include "engine/core/frames/frame.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/pages/page.h"
#include "engine/core/screen/text_utils.h"
#include "engine/forms/callbacks/callbacks.h"
#include "engine/forms/controls/question_controls.h"
#include "engine/forms/ifr/ifr_accessors.h"
#include "uefi/ifr.h"

namespace {

// Implements three kinds of row on a setup page: a selectable label, an entry that leads to
// another page, and a two-column text line that cannot take focus. The method tables at the end
// connect these functions to the control framework. A control is created with its table, then
// initialised from its question record and the colour scheme, and after that drawn and sent
// actions. Strings are fetched from the HII database or duplicated into pool buffers, and each
// function frees the temporary ones it obtained. The entry passes its target through the shared
// gGoToPageData, which its callback receives.
constexpr CHAR16 kSubmenuArrow = 0x25BA;
constexpr UINT8 kSubmenuNormalForeground = 0x01;
constexpr UINT16 kArrowCells = 2;
constexpr UINTN kLabelHelpOffset = 4;  // {UINT8, UINT8, UINT16 prompt, UINT16 help}
constexpr UINTN kTextTwoOffset = 6;    // TEXT: statement header, then TextTwo
constexpr UINTN kOpcodeLengthMask = 0x7F;

// Reads a little-endian 16-bit field, and returns 0 when the opcode is null or too short to hold
// it; callers treat 0 as "no token". The low seven bits of byte 1 are the opcode's length, so
// offset 6 needs a length of at least 8. Bytes 34 12 (hex) give 0x1234.
UINT16 ReadWord(const UINT8 *opcode, UINTN offset) {
  if (opcode == nullptr || (opcode[1] & kOpcodeLengthMask) < offset + 2) return 0;
  return static_cast<UINT16>(opcode[offset] | opcode[offset + 1] << 8);
}

// --- Label -------------------------------------------------------------------------------------
EFI_STATUS LabelCreate(CONTROL_OBJECT **Object) {
  return CreateDerived(Object, sizeof(LABEL_OBJECT), ControlCreate, &gLabelMethods);
}

// The colour buffer goes first, because ControlDestroy may free the object that holds the pointer
// to it.
EFI_STATUS LabelDestroy(CONTROL_OBJECT *Object, BOOLEAN FreeObject) {
  if (Object == nullptr) return EFI_SUCCESS;
  FreePoolAndNull(&static_cast<LABEL_OBJECT *>(Object)->Reserved);
  return ControlDestroy(Object, FreeObject);
}

// The scheme's highlight pair for the focus, its row pair at rest.
void TakeRowColours(CONTROL_OBJECT *object, UINT8 *focusBackground, UINT8 *focusForeground) {
  const COLOR_SCHEME scheme = ReadColorScheme();
  *focusBackground = scheme.At(kSchemeHighlightBackground);
  *focusForeground = scheme.At(kSchemeHighlightForeground);
  object->Background = scheme.At(kSchemeRowBackground);
  object->Foreground = scheme.At(kSchemeRowForeground);
}

// The label keeps its focused pair in the unused second word of its object.
struct LABEL_COLOURS {
  UINT8 FocusBackground;
  UINT8 FocusForeground;
};

EFI_STATUS LabelInitialize(CONTROL_OBJECT *Object, VOID *Data) {
  const EFI_STATUS status = ControlInitialize(Object, Data);
  if (EFI_ERROR(status)) return status;
  const UINT16 help = ReadWord(Object->ControlInfo.QuestionOpcode, kLabelHelpOffset);
  // A zero word keeps whatever help token ControlInitialize left in place.
  if (help != 0) Object->ControlInfo.HelpToken = help;
  auto *label = static_cast<LABEL_OBJECT *>(Object);
  auto *colours = static_cast<LABEL_COLOURS *>(EfiLibAllocateZeroPool(sizeof(LABEL_COLOURS)));
  if (colours == nullptr) return EFI_OUT_OF_RESOURCES;
  TakeRowColours(Object, &colours->FocusBackground, &colours->FocusForeground);
  // Stored only once both colours are filled in. The label owns this buffer from here on, and
  // LabelDestroy releases it.
  label->Reserved = colours;
  return EFI_SUCCESS;
}

// Without a colour buffer the focused pair falls back to the resting pair, so the row can still be
// drawn but looks the same with and without focus.
EFI_STATUS LabelDraw(CONTROL_OBJECT *Object) {
  const auto *colours = static_cast<const LABEL_COLOURS *>(static_cast<LABEL_OBJECT *>(Object)->Reserved);
  return DrawPromptRow(Object, colours != nullptr ? colours->FocusForeground : Object->Foreground,
                       colours != nullptr ? colours->FocusBackground : Object->Background);
}

// Accepts only the select key. Unlike the submenu entry, it does not test the focus itself, and it
// hands the callback the registered cookie.
EFI_STATUS LabelHandleAction(CONTROL_OBJECT *Object, ACTION_OBJECT *Action) {
  if (Action == nullptr || Action->ActionType != kActionKey || ActionKeyCode(Action) != ACTION_SELECT) {
    return EFI_UNSUPPORTED;
  }
  if (Object->Callback != nullptr) Object->Callback(Object->Container, Object, Object->Cookie);
  return EFI_SUCCESS;
}

// --- Submenu -----------------------------------------------------------------------------------
SUBMENU_OBJECT *AsSubmenu(CONTROL_OBJECT *object) {
  return static_cast<SUBMENU_OBJECT *>(object);
}

EFI_STATUS SubmenuCreate(CONTROL_OBJECT **Object) {
  return CreateDerived(Object, sizeof(SUBMENU_OBJECT), ControlCreate, &gSubmenuMethods);
}

EFI_STATUS SubmenuInitialize(CONTROL_OBJECT *Object, VOID *Data) {
  const EFI_STATUS status = ControlInitialize(Object, Data);
  if (EFI_ERROR(status)) return status;
  SUBMENU_OBJECT *submenu = AsSubmenu(Object);
  ResolveHelpToken(Object);
  submenu->RefreshCountdown = QuestionRefreshInterval(Object);
  submenu->LabelWidth = static_cast<UINT8>(gPromptColumns);
  submenu->HasFocus = 0;
  const COLOR_SCHEME scheme = ReadColorScheme();
  submenu->Background = scheme.At(kSchemeRowBackground);
  submenu->Foreground = scheme.At(kSchemeRowForeground);
  submenu->FocusBackground = scheme.At(kSchemeHighlightBackground);
  submenu->FocusForeground = scheme.At(kSchemeFocusedPrompt);
  return EFI_SUCCESS;
}

// Builds the one-line form: arrow, space, prompt. The caller must free the result, which is null
// when the prompt or the buffer cannot be obtained. For a prompt of 5 characters, length is 8 and
// the buffer holds 9; the text needs 7 plus its terminator.
CHAR16 *SubmenuText(CONTROL_OBJECT *Object) {
  CHAR16 *prompt = QuestionPrompt(Object);
  if (prompt == nullptr) return nullptr;
  const UINTN length = StrLen(prompt) + 3;
  auto *text = static_cast<CHAR16 *>(EfiLibAllocateZeroPool((length + 1) * sizeof(CHAR16)));
  if (text != nullptr) SPrint(text, length + 1, u"%c %s", kSubmenuArrow, prompt);
  FreePoolAndNull(&prompt);
  return text;
}

EFI_STATUS SubmenuDraw(CONTROL_OBJECT *Object) {
  SUBMENU_OBJECT *submenu = AsSubmenu(Object);
  // At rest the entry uses the fixed colour rather than the object's Foreground. The value is
  // passed by address to the state check below, so it must be chosen before that call and combined
  // into the attribute only afterwards.
  UINT8 foreground = submenu->HasFocus ? submenu->FocusForeground : kSubmenuNormalForeground;
  const EFI_STATUS state = QuestionDrawState(Object, &foreground);
  if (state == EFI_UNSUPPORTED) return state;
  const UINT8 background = submenu->HasFocus ? submenu->FocusBackground : submenu->Background;
  // The two halves are ORed without a shift, so the background fields must already hold their bits
  // in the attribute's background position.
  const UINT8 attribute = foreground | background;
  // The arrow and its space sit to the left of the control's own column. With Left 10 the arrow is
  // at column 8 and the prompt starts at 10. With Left below 2 the subtraction would wrap, so the
  // arrow goes to column 0.
  const UINT16 arrowColumn = submenu->Left >= kArrowCells ? submenu->Left - kArrowCells : 0;
  if (submenu->Height < 2) {
    CHAR16 *text = SubmenuText(Object);
    if (text == nullptr) return EFI_OUT_OF_RESOURCES;
    DrawQuestionText(arrowColumn, submenu->Top, submenu->Width, 1, text, attribute, TRUE);
    FreePoolAndNull(&text);
  } else {
    // On a taller row the prompt is drawn in its own box, so wrapped lines start under the prompt
    // and not under the arrow, which is added separately on the first line.
    CHAR16 *prompt = QuestionPrompt(Object);
    if (prompt == nullptr) return EFI_OUT_OF_RESOURCES;
    DrawQuestionText(submenu->Left, submenu->Top, submenu->Width, submenu->Height, prompt, attribute, FALSE);
    FreePoolAndNull(&prompt);
    const CHAR16 arrow[] = {kSubmenuArrow, 0};
    DrawQuestionText(arrowColumn, submenu->Top, 1, 1, arrow, attribute, FALSE);
  }
  // The grayed state is passed on to the caller even though the row has been drawn.
  return state == kConditionGrayed ? kConditionGrayed : EFI_SUCCESS;
}

EFI_STATUS SubmenuHandleAction(CONTROL_OBJECT *Object, ACTION_OBJECT *Action) {
  SUBMENU_OBJECT *submenu = AsSubmenu(Object);
  if (Action == nullptr) return EFI_UNSUPPORTED;
  // Timer ticks are handled before the focus test, so an entry without focus keeps counting
  // towards its refresh.
  if (Action->ActionType == kActionTimer) {
    return CountRefresh(Object, &submenu->RefreshCountdown) ? EFI_SUCCESS : EFI_UNSUPPORTED;
  }
  if (!submenu->HasFocus || !IsSelectAction(Object, Action)) return EFI_UNSUPPORTED;
  // A copy, because the callbacks below may change the page and the control. The question id,
  // handle and both page indexes are still needed afterwards.
  const CONTROL_INFO info = Object->ControlInfo;
  gGoToPageData.PageIndex = info.DestPage;
  // The target page is announced before the driver is asked. If the driver then refuses, the
  // callback runs a second time with the current page index to undo the move. EFI_UNSUPPORTED does
  // not count as a refusal.
  if (Object->Callback != nullptr) Object->Callback(Object->Container, Object, &gGoToPageData);
  if (IsInteractiveQuestion(Object)) {
    const EFI_STATUS status = InvokeControlCallback(&Object->ControlInfo, info.QuestionId, 0, kCallbackChanging);
    if (EFI_ERROR(status) && status != EFI_UNSUPPORTED) {
      // The driver refused: the user stays where he is.
      gGoToPageData.PageIndex = info.PageIndex;
      if (Object->Callback != nullptr) Object->Callback(Object->Container, Object, &gGoToPageData);
      return EFI_SUCCESS;
    }
    // The driver's callback may have caused the page to be rebuilt, so the old pointer is not used
    // again: the control is looked up by type, handle and question id. If it is gone, the action
    // still counts as handled.
    Object = FindControlInCurrentPage(Object, kControlTypeRef, info.HiiHandle, info.QuestionId);
    if (Object == nullptr) return EFI_SUCCESS;
  }
  auto special = &ProcessSpecialAction;
  if (special != nullptr) special(&Object->ControlInfo);
  return EFI_SUCCESS;
}

// Measures the text with its arrow, so the two extra cells count towards the wrapping. The width
// is the frame's when one is given, otherwise the control's, less the scroll gutter in both cases.
EFI_STATUS SubmenuHeight(CONTROL_OBJECT *Object, VOID *Frame, UINT16 *Height) {
  if (Height == nullptr) return EFI_INVALID_PARAMETER;
  const auto *frame = static_cast<const FRAME_OBJECT *>(Frame);
  CHAR16 *text = SubmenuText(Object);
  *Height = WrappedLineCount(text, (frame != nullptr ? frame->Layout.Width : Object->Width) - gScrollGutter);
  FreePoolAndNull(&text);
  return EFI_SUCCESS;
}

// --- Text line ---------------------------------------------------------------------------------
TEXT_CONTROL_OBJECT *AsText(CONTROL_OBJECT *object) {
  return static_cast<TEXT_CONTROL_OBJECT *>(object);
}

EFI_STATUS TextCreate(CONTROL_OBJECT **Object) {
  return CreateDerived(Object, sizeof(TEXT_CONTROL_OBJECT), ControlCreate, &gTextControlMethods);
}

EFI_STATUS TextDestroy(CONTROL_OBJECT *Object, BOOLEAN FreeObject) {
  if (Object == nullptr) return EFI_SUCCESS;
  FreePoolAndNull(&AsText(Object)->First);
  FreePoolAndNull(&AsText(Object)->Second);
  return ControlDestroy(Object, FreeObject);
}

// Replaces either string with a private copy; a null argument leaves that string as it was. The
// old copy is freed before the new one is made, so the arguments must not point at the control's
// own strings. If duplication fails, that field stays null.
EFI_STATUS TextSetStrings(CONTROL_OBJECT *Object, const CHAR16 *first, const CHAR16 *second) {
  TEXT_CONTROL_OBJECT *text = AsText(Object);
  if (first != nullptr) {
    FreePoolAndNull(&text->First);
    text->First = StrDuplicate(first);
    if (text->First == nullptr) return EFI_OUT_OF_RESOURCES;
  }
  if (second != nullptr) {
    FreePoolAndNull(&text->Second);
    text->Second = StrDuplicate(second);
    if (text->Second == nullptr) return EFI_OUT_OF_RESOURCES;
  }
  return EFI_SUCCESS;
}

// Slot 11 takes the pair as a pointer to two string pointers.
EFI_STATUS TextSetStringsSlot(CONTROL_OBJECT *Object, UINTN Pair) {
  const auto *strings = reinterpret_cast<const CHAR16 *const *>(Pair);
  if (strings == nullptr) return EFI_INVALID_PARAMETER;
  return TextSetStrings(Object, strings[0], strings[1]);
}

// Reloads both columns from the HII database. It runs at initialisation and again on each draw, so
// a string changed there shows at the next draw. For any opcode other than TEXT it does nothing,
// which preserves strings set through TextSetStringsSlot.
EFI_STATUS TextLoadStrings(CONTROL_OBJECT *Object) {
  if (QuestionOpcodeCode(Object) != EFI_IFR_TEXT_OP) return EFI_SUCCESS;
  CHAR16 *first = QuestionPrompt(Object);
  const UINT16 secondToken = ReadWord(Object->ControlInfo.QuestionOpcode, kTextTwoOffset);
  CHAR16 *second = secondToken != 0 ? HiiGetString(Object->ControlInfo.HiiHandle, secondToken, nullptr) : nullptr;
  EFI_STATUS status = first == nullptr || (secondToken != 0 && second == nullptr) ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
  // TextSetStrings skips a null, which would leave an earlier second text on screen, so a line
  // without a second token passes a non-null string instead.
  if (!EFI_ERROR(status)) status = TextSetStrings(Object, first, second != nullptr ? second : u"");
  FreePoolAndNull(&first);
  FreePoolAndNull(&second);
  return status;
}

EFI_STATUS TextInitialize(CONTROL_OBJECT *Object, VOID *Data) {
  EFI_STATUS status = ControlInitialize(Object, Data);
  if (EFI_ERROR(status)) return status;
  TEXT_CONTROL_OBJECT *text = AsText(Object);
  const COLOR_SCHEME scheme = ReadColorScheme();
  text->Background = scheme.At(kSchemePageBackground);
  text->Foreground = kGrayedForeground;
  ResolveHelpToken(Object);
  text->LabelWidth = static_cast<UINT8>(gPromptColumns);
  text->RefreshCountdown = QuestionRefreshInterval(Object);
  return TextLoadStrings(Object);
}

EFI_STATUS TextDraw(CONTROL_OBJECT *Object) {
  TEXT_CONTROL_OBJECT *text = AsText(Object);
  // Null is passed because there is no foreground to adjust: the line is always drawn in the
  // grayed colour.
  if (QuestionDrawState(Object, nullptr) == EFI_UNSUPPORTED) return EFI_UNSUPPORTED;
  if (EFI_ERROR(TextLoadStrings(Object))) return EFI_OUT_OF_RESOURCES;
  const UINT8 attribute = kGrayedForeground | text->Background;
  // Computed as signed numbers so that a narrow layout gives a negative result instead of a huge
  // unsigned width. LabelWidth 30 and Left 2 give 28 cells; with Left at 30 or more the width
  // becomes 1.
  const INTN firstCells = static_cast<INTN>(text->LabelWidth) - text->Left;
  const INTN secondCells = static_cast<INTN>(text->Width) + text->Left - text->LabelWidth - 2;
  DrawQuestionText(text->Left, text->Top, firstCells > 0 ? static_cast<UINT16>(firstCells) : 1, text->Height,
                   text->First, attribute, TRUE);
  DrawQuestionText(text->Left + text->LabelWidth, text->Top, secondCells > 0 ? static_cast<UINT16>(secondCells) : 1,
                   text->Height, text->Second, attribute, TRUE);
  return EFI_SUCCESS;
}

EFI_STATUS TextHandleAction(CONTROL_OBJECT *Object, ACTION_OBJECT *Action) {
  if (Action == nullptr || Action->ActionType != kActionTimer) return EFI_UNSUPPORTED;
  return CountRefresh(Object, &AsText(Object)->RefreshCountdown) ? EFI_SUCCESS : EFI_UNSUPPORTED;
}

// Refuses the focus whichever value is passed and leaves the control unchanged. This matches
// TextHandleAction, which accepts nothing but timer ticks.
EFI_STATUS TextRefuseFocus(CONTROL_OBJECT *, BOOLEAN) {
  return EFI_UNSUPPORTED;
}

// The columns wrap independently and the taller one sets the height: one line of prompt beside
// three lines of second text gives 3. Without a frame, the control's own width is used with a left
// edge of 0.
EFI_STATUS TextHeight(CONTROL_OBJECT *Object, VOID *Frame, UINT16 *Height) {
  if (Height == nullptr) return EFI_INVALID_PARAMETER;
  TEXT_CONTROL_OBJECT *text = AsText(Object);
  const auto *frame = static_cast<const FRAME_OBJECT *>(Frame);
  const INTN width = frame != nullptr ? frame->Layout.Width : text->Width;
  const INTN left = frame != nullptr ? frame->Layout.Left : 0;
  const UINT16 second = WrappedLineCount(text->Second, width - text->LabelWidth - 2);
  const UINT16 first = WrappedLineCount(text->First, text->LabelWidth - left - gScrollGutter);
  *Height = second > first ? second : first;
  return EFI_SUCCESS;
}

}  // namespace

// Destroy must stay LabelDestroy, since the shared ControlDestroy is not given the colour buffer.
// Extra is not named, so it is null in this table.
CONTROL_METHODS gLabelMethods = {
    .Create = LabelCreate,
    .Destroy = LabelDestroy,
    .Initialize = LabelInitialize,
    .Draw = LabelDraw,
    .HandleAction = LabelHandleAction,
    .SetCallback = QuestionSetCallback,
    .SetFocus = QuestionSetFocus,
    .SetPosition = ControlSetPosition,
    .SetDimensions = ControlSetDimensions,
    .SetAttributes = ControlSetAttributes,
    .GetControlHeight = LabelHeight,
};

// The entry allocates nothing that outlives a call, so the shared ControlDestroy is enough here.
CONTROL_METHODS gSubmenuMethods = {
    .Create = SubmenuCreate,
    .Destroy = ControlDestroy,
    .Initialize = SubmenuInitialize,
    .Draw = SubmenuDraw,
    .HandleAction = SubmenuHandleAction,
    .SetCallback = QuestionSetCallback,
    .SetFocus = QuestionSetFocus,
    .SetPosition = ControlSetPosition,
    .SetDimensions = ControlSetDimensions,
    .SetAttributes = ControlSetAttributes,
    .GetControlHeight = SubmenuHeight,
};

// Of the three tables, only this one fills Extra, which takes the two strings.
CONTROL_METHODS gTextControlMethods = {
    .Create = TextCreate,
    .Destroy = TextDestroy,
    .Initialize = TextInitialize,
    .Draw = TextDraw,
    .HandleAction = TextHandleAction,
    .SetCallback = QuestionSetCallback,
    .SetFocus = TextRefuseFocus,
    .SetPosition = ControlSetPosition,
    .SetDimensions = ControlSetDimensions,
    .SetAttributes = ControlSetAttributes,
    .GetControlHeight = TextHeight,
    .Extra = TextSetStringsSlot,
};
