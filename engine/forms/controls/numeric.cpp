// The in-place edit field and the numeric control built on it.
#include "engine/core/base/pool.h"
#include "engine/core/base/print.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/controls/action.h"
#include "engine/core/controls/question_control.h"
#include "engine/core/frames/frame.h"
#include "engine/core/pages/page.h"
#include "engine/core/screen/screen_buffer.h"
#include "engine/core/screen/screen_draw.h"
#include "engine/core/screen/text_utils.h"
#include "engine/forms/cache/variable_cache.h"
#include "engine/forms/controls/question_controls.h"
#include "engine/forms/ifr/ifr_accessors.h"
#include "uefi/console.h"
#include "uefi/ifr.h"

namespace {

// Two bytes of opcode header and eleven of question header come before this byte, so an opcode
// must be at least 14 bytes long to have it.
constexpr UINTN kNumericFlagsOffset = 13;  // the NUMERIC opcode's own flags
constexpr UINT8 kDisplayMask = 0x30;
constexpr UINT8 kDisplayHex = 0x20;
constexpr UINT8 kDisplayUnsigned = 0x10;
constexpr UINT16 kNarrowFieldChars = 4;
constexpr UINT16 kCharsPerByte = 3;
constexpr UINTN kNumberChars = 24;  // a sign and 20 digits, with room to spare

// Valid for numeric controls too, since their object extends the edit field; the numeric code
// below hands its objects to the field functions on that basis.
EDIT_FIELD_OBJECT *AsField(CONTROL_OBJECT *object) {
  return static_cast<EDIT_FIELD_OBJECT *>(object);
}
NUMERIC_OBJECT *AsNumeric(CONTROL_OBJECT *object) {
  return static_cast<NUMERIC_OBJECT *>(object);
}

// Gives room for the longest text of a width. One byte needs four characters for "-128", two bytes
// get six for "-32768", four get twelve and eight get twenty-four. A width of 0 is treated like
// one byte.
UINT16 FieldCharsFor(UINT32 width) {
  return width < 2 ? kNarrowFieldChars : static_cast<UINT16>(kCharsPerByte * width);
}

// --- Edit field ----------------------------------------------------------------------------------
EFI_STATUS EditFieldCreate(CONTROL_OBJECT **Object) {
  return CreateDerived(Object, sizeof(EDIT_FIELD_OBJECT), ControlCreate, &gEditFieldMethods);
}

EFI_STATUS EditFieldDestroy(CONTROL_OBJECT *Object, BOOLEAN FreeObject) {
  if (Object == nullptr) return EFI_SUCCESS;
  FreePoolAndNull(&AsField(Object)->Text);
  FreePoolAndNull(&AsField(Object)->Backup);
  return ControlDestroy(Object, FreeObject);
}

// A MaxChars set beforehand is kept, which is how NumericInitialize imposes its own size. On
// success Text and Backup both hold MaxChars characters and a terminator, and the copies between
// them depend on that equal size.
EFI_STATUS EditFieldInitialize(CONTROL_OBJECT *Object, VOID *Data) {
  const EFI_STATUS status = ControlInitialize(Object, Data);
  if (EFI_ERROR(status)) return status;
  EDIT_FIELD_OBJECT *field = AsField(Object);
  const COLOR_SCHEME scheme = ReadColorScheme();
  field->PromptFocusColour = scheme.At(kSchemeFocusedPrompt);
  field->PromptColour = scheme.At(kSchemePrompt);
  field->FieldIdleForeground = scheme.At(kSchemeHighlightForeground);
  field->FieldBackground = scheme.At(kSchemeFieldBackground);
  field->FieldEditForeground = scheme.At(kSchemeFieldEditForeground);
  field->Foreground = scheme.At(kSchemeRowForeground);
  field->Background = scheme.At(kSchemeRowBackground);
  field->LabelWidth = static_cast<UINT8>(gPromptColumns);
  const UINT32 width = QuestionStorageWidth(Object);
  if (field->MaxChars == 0) field->MaxChars = FieldCharsFor(width);
  // When the label leaves no room at all, the field falls back to its full length and not to zero
  // cells.
  const INTN room = static_cast<INTN>(field->Width) - field->LabelWidth - 2;
  field->VisibleChars = room > 0 && room < field->MaxChars ? static_cast<UINT16>(room) : field->MaxChars;
  const UINTN bytes = (static_cast<UINTN>(field->MaxChars) + 1) * sizeof(CHAR16);
  field->Text = static_cast<CHAR16 *>(EfiLibAllocateZeroPool(bytes));
  field->Backup = static_cast<CHAR16 *>(EfiLibAllocateZeroPool(bytes));
  // If one allocation fails, the other stays in the object and is released by EditFieldDestroy.
  if (field->Text == nullptr || field->Backup == nullptr) return EFI_OUT_OF_RESOURCES;
  // Limits the read to the text's own bytes, leaving the last character free for the terminator
  // set below. For a numeric control these raw bytes are not text; LoadValue replaces them with
  // the formatted number.
  const UINTN stored = width < field->MaxChars * sizeof(CHAR16) ? width : field->MaxChars * sizeof(CHAR16);
  GetCachedValue(Object->ControlInfo.VarIndex, QuestionStorageOffset(Object), stored, field->Text, FALSE);
  field->Text[field->MaxChars] = 0;
  return EFI_SUCCESS;
}

EFI_STATUS EditFieldDraw(CONTROL_OBJECT *Object) {
  EDIT_FIELD_OBJECT *field = AsField(Object);
  UINT8 prompt = field->HasFocus ? field->PromptFocusColour : field->PromptColour;
  UINT8 value = field->HasFocus ? field->FieldBackground |
                                      (field->Editing ? field->FieldEditForeground : field->FieldIdleForeground)
                                : field->Background | field->Foreground;
  const EFI_STATUS state = QuestionDrawState(Object, nullptr);
  if (state == EFI_UNSUPPORTED) return state;
  if (state == kConditionGrayed) {
    prompt = kGrayedForeground;
    value = kGrayedForeground | field->Background;
  }
  const INTN promptCells = static_cast<INTN>(field->LabelWidth) - field->Left;
  CHAR16 *text = QuestionPrompt(Object);
  DrawQuestionText(field->Left, field->Top, promptCells > 0 ? static_cast<UINT16>(promptCells) : 1, field->Height, text,
                   prompt | field->Background, FALSE);
  FreePoolAndNull(&text);
  const UINT16 column = field->Left + field->LabelWidth;
  // Blanks the visible cells first, so a shorter text leaves nothing behind from a longer one.
  for (UINT16 i = 0; i < field->VisibleChars; ++i) DrawString(column + i, field->Top, u" ", value);
  DrawString(column, field->Top, field->Text, value);
  MarkScreenRowsDirty(field->Top, field->Top);
  FlushScreenBuffer();
  return state == kConditionGrayed ? kConditionGrayed : EFI_SUCCESS;
}

// The early return keeps Backup at the text from before the first keystroke, so Esc undoes the
// whole edit. Typing passes clear: "120" followed by 7 becomes "7" and Esc brings back "120".
// Backspace does not, and turns "120" into "12".
void BeginEdit(EDIT_FIELD_OBJECT *field, bool clear) {
  if (field->Editing) return;
  StrCpy(field->Backup, field->Text);
  if (clear) field->Text[0] = 0;
  field->Editing = 1;
}

void RestoreText(EDIT_FIELD_OBJECT *field) {
  StrCpy(field->Text, field->Backup);
  field->Editing = 0;
}

EFI_STATUS EditFieldHandleAction(CONTROL_OBJECT *Object, ACTION_OBJECT *Action) {
  EDIT_FIELD_OBJECT *field = AsField(Object);
  if (Action == nullptr || Action->ActionType != kActionKey) return EFI_UNSUPPORTED;
  switch (ActionKeyCode(Action)) {
    case ACTION_LEFT:
    case ACTION_RIGHT:
      // Swallowed during an edit, so that the arrow does not move away from an open field.
      return field->Editing ? EFI_SUCCESS : EFI_UNSUPPORTED;
    case ACTION_UP:
    case ACTION_DOWN:
    case ACTION_ABORT:
      if (!field->Editing) return EFI_UNSUPPORTED;
      RestoreText(field);
      // The comma operator drops the draw's status, which may be kConditionGrayed, and reports the
      // key as handled.
      return EditFieldDraw(Object), EFI_SUCCESS;
    case ACTION_SELECT:
      if (Object->Callback != nullptr) {
        CommitControlValue(Object, &gValueChangedData, QuestionStorageOffset(Object), QuestionStorageWidth(Object),
                           field->Text);
      }
      field->Editing = 0;
      return EditFieldDraw(Object), EFI_SUCCESS;
    case ACTION_BACKSPACE: {
      const UINTN length = StrLen(field->Text);
      if (length == 0) return EFI_UNSUPPORTED;
      BeginEdit(field, false);
      field->Text[length - 1] = 0;
      return EditFieldDraw(Object), EFI_SUCCESS;
    }
    default:
      break;
  }
  const KEY_RECORD &key = Action->Data.Key;
  if (key.ScanCode != 0 || key.UnicodeChar == 0) return EFI_UNSUPPORTED;
  if (Object->ControlInfo.ControlType != kControlTypeNumeric) return EFI_UNSUPPORTED;
  // A full field takes the key and ignores it. The length is checked only during an edit, because
  // the first key clears the old text anyway. This keeps the new character and its terminator
  // inside the MaxChars + 1 allocation.
  if (field->Editing && StrLen(field->Text) >= field->MaxChars) return EFI_SUCCESS;
  BeginEdit(field, true);
  const UINTN length = StrLen(field->Text);
  field->Text[length] = key.UnicodeChar;
  field->Text[length + 1] = 0;
  return EditFieldDraw(Object), EFI_SUCCESS;
}

// Losing focus ends the edit without committing it or restoring Backup. The numeric control uses
// QuestionSetFocus in place of this.
EFI_STATUS EditFieldSetFocus(CONTROL_OBJECT *Object, BOOLEAN Focus) {
  if (Focus && ControlConditionResult(Object) != 0) return EFI_UNSUPPORTED;
  if (Focus && Object->HasFocus) return EFI_SUCCESS;
  Object->HasFocus = Focus ? 1 : 0;
  if (!Focus) Object->Editing = 0;
  return EFI_SUCCESS;
}

// --- Numeric -------------------------------------------------------------------------------------
INT64 SignExtend(UINT64 value, UINT16 width) {
  if (width >= 8 || width == 0) return static_cast<INT64>(value);
  const UINT32 bits = width * 8U;
  const UINT64 mask = (1ULL << bits) - 1;
  value &= mask;
  if ((value & (1ULL << (bits - 1))) != 0) value |= ~mask;
  return static_cast<INT64>(value);
}

// Brings a value to its stored form, with the bits above the width cleared, so that values of one
// width can be compared directly.
UINT64 Truncate(UINT64 value, UINT16 width) {
  return width >= 8 || width == 0 ? value : value & ((1ULL << (width * 8U)) - 1);
}

UINT16 NumericWidth(const CONTROL_OBJECT *object) {
  return object->ControlInfo.DataWidth;
}

// The read fills the low bytes of a zeroed 64-bit variable, so the data width must not exceed
// eight bytes. The flag selects the default value in place of the current one.
UINT64 ReadStored(NUMERIC_OBJECT *numeric, bool defaults) {
  UINT64 value = 0;
  GetCachedValue(numeric->ControlInfo.VarIndex, QuestionStorageOffset(numeric), NumericWidth(numeric), &value,
                 defaults ? TRUE : FALSE);
  return Truncate(value, NumericWidth(numeric));
}

// The limits are sign-extended as well in signed display: at width 1 a minimum of 0xF6 means -10,
// so a value of 0x80, or -128, becomes -10. The result is a full 64-bit number, and the caller has
// to cut it back to the width.
INT64 Clamp(NUMERIC_OBJECT *numeric, UINT64 value) {
  const UINT16 width = NumericWidth(numeric);
  if (numeric->DisplayBase == kBaseSigned) {
    const INT64 v = SignExtend(value, width);
    const INT64 low = SignExtend(static_cast<UINT64>(numeric->Minimum), width);
    const INT64 high = SignExtend(static_cast<UINT64>(numeric->Maximum), width);
    return static_cast<INT64>(v < low ? low : v > high ? high : v);
  }
  const UINT64 low = static_cast<UINT64>(numeric->Minimum);
  const UINT64 high = static_cast<UINT64>(numeric->Maximum);
  return static_cast<INT64>(value < low ? low : value > high ? high : value);
}

// The stored value, the default when it lies outside the range, brought into the range.
void LoadValue(NUMERIC_OBJECT *numeric) {
  UINT64 value = ReadStored(numeric, false);
  const UINT16 width = NumericWidth(numeric);
  if (!NumericInRange(value, numeric->Minimum, numeric->Maximum, numeric->DisplayBase, width)) {
    value = ReadStored(numeric, true);
  }
  numeric->Value = Truncate(static_cast<UINT64>(Clamp(numeric, value)), width);
  FormatNumericValue(numeric->Value, numeric->DisplayBase, width, numeric->Text, numeric->MaxChars + 1);
}

// Cuts the number to the storage width, the form that SignExtend and the unsigned comparison in
// NumericInRange work on.
UINT64 ParseText(const NUMERIC_OBJECT *numeric) {
  const UINT8 base = numeric->DisplayBase == kBaseHex ? 16 : numeric->DisplayBase == kBaseSigned ? 32 : 10;
  return Truncate(StringToNumber(numeric->Text, base), NumericWidth(numeric));
}

EFI_STATUS NumericCreate(CONTROL_OBJECT **Object) {
  return CreateDerived(Object, sizeof(NUMERIC_OBJECT), EditFieldCreate, &gNumericMethods);
}

EFI_STATUS NumericInitialize(CONTROL_OBJECT *Object, VOID *Data) {
  NUMERIC_OBJECT *numeric = AsNumeric(Object);
  const auto *info = static_cast<const CONTROL_INFO *>(Data);
  if (info == nullptr) return EFI_UNSUPPORTED;
  // Taken from Data because the object's own ControlInfo is not filled in until the base
  // initialisation runs.
  const UINT16 width = GetIfrStorageWidth(info->QuestionOpcode);
  // Must be set before EditFieldInitialize, which sizes Text and Backup from it.
  numeric->MaxChars = FieldCharsFor(width);
  EFI_STATUS status = EditFieldInitialize(Object, Data);
  if (EFI_ERROR(status)) return status;
  // Has to be in place before LoadValue, as the reading, clamping and formatting helpers take
  // their width from it.
  numeric->ControlInfo.DataWidth = width;
  const UINT8 *opcode = numeric->ControlInfo.QuestionOpcode;
  numeric->Minimum = static_cast<INT64>(GetIfrMinimum(opcode));
  numeric->Maximum = static_cast<INT64>(GetIfrMaximum(opcode));
  numeric->Step = GetIfrStep(opcode);
  // Hexadecimal stays in force when the opcode is not a NUMERIC one or is too short to have the
  // flags byte.
  numeric->DisplayBase = kBaseHex;
  if (opcode != nullptr && opcode[0] == EFI_IFR_NUMERIC_OP && (opcode[1] & 0x7F) > kNumericFlagsOffset) {
    const UINT8 display = opcode[kNumericFlagsOffset] & kDisplayMask;
    // Within the mask, 0x20 is hexadecimal, 0x10 unsigned decimal and 0 signed decimal. The
    // remaining pattern, 0x30, first falls to signed here and is then put back to hexadecimal.
    numeric->DisplayBase = display == kDisplayHex        ? kBaseHex
                           : display == kDisplayUnsigned ? kBaseUnsigned
                                                         : kBaseSigned;
    if (display != kDisplayHex && display != kDisplayUnsigned && display != 0) numeric->DisplayBase = kBaseHex;
  }
  numeric->RefreshCountdown = QuestionRefreshInterval(Object);
  LoadValue(numeric);
  return EFI_SUCCESS;
}

EFI_STATUS NumericDraw(CONTROL_OBJECT *Object) {
  NUMERIC_OBJECT *numeric = AsNumeric(Object);
  // During an edit the text must not be reloaded, or each redraw would replace the typed digits
  // with the stored number.
  if (!numeric->Editing) {
    if (QuestionDrawState(Object, nullptr) == EFI_UNSUPPORTED) return EFI_UNSUPPORTED;
    LoadValue(numeric);
  }
  return EditFieldDraw(Object);
}

// Hands the control a key action of its own, as a typed Enter or Esc would be.
EFI_STATUS SendKey(CONTROL_OBJECT *Object, CHAR16 character, UINT16 scanCode, bool toField);

// Parses the text, checks the range and stores the value. An empty text, or a lone minus sign in
// signed display, stands for the minimum.
EFI_STATUS NumericCommit(CONTROL_OBJECT *Object) {
  NUMERIC_OBJECT *numeric = AsNumeric(Object);
  const bool signedDisplay = numeric->DisplayBase == kBaseSigned;
  UINT64 value = 0;
  if (numeric->Text[0] == 0 || (signedDisplay && StrCmp(numeric->Text, u"-") == 0)) {
    value = static_cast<UINT64>(numeric->Minimum);
  } else {
    value = ParseText(numeric);
  }
  const UINT16 width = NumericWidth(numeric);
  if (!NumericInRange(value, numeric->Minimum, numeric->Maximum, numeric->DisplayBase, width)) {
    ShowInvalidInputRange();
    // Goes straight to the edit field, which restores the text from before the edit.
    // NumericHandleAction would not do: its default branch commits an open edit and would come
    // back here with the same refused text.
    return SendKey(Object, 0, SCAN_ESC, true);
  }
  numeric->Value = Truncate(value, width);
  // Copied before the commit because the control is looked up again by these ids afterwards.
  const CONTROL_INFO info = numeric->ControlInfo;
  CommitControlValue(Object, &gValueChangedData, QuestionStorageOffset(Object), width, &numeric->Value);
  if (IsInteractiveQuestion(Object)) {
    // An interactive question's callback may change the page, so the control is found anew before
    // Editing is cleared. If it is gone, nothing is left to update and the commit still counts as
    // done.
    Object = FindControlInCurrentPage(Object, kControlTypeNumeric, info.HiiHandle, info.QuestionId);
    if (Object == nullptr) return EFI_SUCCESS;
  }
  Object->Editing = 0;
  return EFI_SUCCESS;
}

// A step that would pass a limit is not taken, neither clamped nor wrapped. With a maximum of 255
// and a step of 10, 250 stays 250, since only 5 are left. The text is then formatted and drawn
// again unchanged, and nothing is committed.
EFI_STATUS NumericStep(CONTROL_OBJECT *Object, bool up) {
  NUMERIC_OBJECT *numeric = AsNumeric(Object);
  const UINT16 width = NumericWidth(numeric);
  const UINT64 current = ParseText(numeric);
  const bool signedDisplay = numeric->DisplayBase == kBaseSigned;
  UINT64 next = current;
  if (signedDisplay) {
    const INT64 value = SignExtend(current, width);
    const INT64 low = SignExtend(static_cast<UINT64>(numeric->Minimum), width);
    const INT64 high = SignExtend(static_cast<UINT64>(numeric->Maximum), width);
    const INT64 step = static_cast<INT64>(numeric->Step);
    if (up && value < high && value <= high - step) next = static_cast<UINT64>(value + step);
    if (!up && value > low && value >= low + step) next = static_cast<UINT64>(value - step);
  } else {
    const UINT64 low = static_cast<UINT64>(numeric->Minimum);
    const UINT64 high = static_cast<UINT64>(numeric->Maximum);
    // Comparing the distance to the limit with the step, rather than adding first, avoids unsigned
    // overflow near the top of the range.
    if (up && current < high && high - current >= numeric->Step) next = current + numeric->Step;
    if (!up && current > low && current - low >= numeric->Step) next = current - numeric->Step;
  }
  next = Truncate(next, width);
  // Written before the commit, because NumericCommit takes its value from Text and not from an
  // argument.
  FormatNumericValue(next, numeric->DisplayBase, width, numeric->Text, numeric->MaxChars + 1);
  if (next != current && NumericInRange(next, numeric->Minimum, numeric->Maximum, numeric->DisplayBase, width)) {
    NumericCommit(Object);
  }
  CallDraw(Object);
  return EFI_SUCCESS;
}

// Minus is not a digit here; it arrives as ACTION_MINUS and has its own case in
// NumericHandleAction.
bool DigitOfBase(CHAR16 c, UINT8 base) {
  if (c >= u'0' && c <= u'9') return true;
  return base == kBaseHex && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'));
}

EFI_STATUS NumericHandleAction(CONTROL_OBJECT *Object, ACTION_OBJECT *Action) {
  NUMERIC_OBJECT *numeric = AsNumeric(Object);
  if (Action == nullptr) return EFI_UNSUPPORTED;
  if (Action->ActionType == kActionTimer) {
    if (numeric->Editing) return EFI_UNSUPPORTED;
    return RefreshOnTimer(Object, &numeric->RefreshCountdown);
  }
  if (IsReadOnlyQuestion(Object)) return EFI_UNSUPPORTED;
  UINT32 code = ACTION_NONE;
  if (Action->ActionType == kActionPointer) {
    if (IsSelectAction(Object, Action)) {
      code = ACTION_SELECT;
    } else if (numeric->Editing &&
               ActionPointerInside(Action, Object->Left, Object->Top, Object->Width, Object->Height)) {
      // A click inside the open field is left alone, so it does not end the edit. One outside gets
      // its own code and goes through the switch, where an open edit is committed.
      return EFI_UNSUPPORTED;
    } else {
      code = ActionPointerCode(Action);
    }
  } else if (Action->ActionType == kActionKey) {
    code = ActionKeyCode(Action);
  } else {
    return EFI_UNSUPPORTED;
  }
  switch (code) {
    case ACTION_LEFT:
    case ACTION_RIGHT:
    case ACTION_UP:
    case ACTION_DOWN:
      // Leaving the field commits it as Enter would, with the same range check. The arrow is still
      // reported as unhandled, so that focus can move on.
      if (numeric->Editing) SendKey(Object, CHAR_CARRIAGE_RETURN, 0, false);
      return EFI_UNSUPPORTED;
    case ACTION_SELECT:
      return NumericCommit(Object);
    case ACTION_PLUS:
    case ACTION_MINUS:
      // Outside an edit plus and minus step the value, and a step of 0 turns that off. During a
      // signed edit the key goes to the field as a typed character.
      if (!numeric->Editing) {
        if (numeric->Step == 0) return EFI_UNSUPPORTED;
        return NumericStep(Object, code == ACTION_PLUS);
      }
      if (numeric->DisplayBase == kBaseSigned) return EditFieldHandleAction(Object, Action);
      return EFI_UNSUPPORTED;
    case ACTION_BACKSPACE:
      return EditFieldHandleAction(Object, Action);
    case ACTION_ALPHA:
    case ACTION_NUMERIC:
      // A pointer action has no key data to read, so the action type is tested before the
      // character.
      if (Action->ActionType != kActionKey || !DigitOfBase(Action->Data.Key.UnicodeChar, numeric->DisplayBase)) {
        return EFI_UNSUPPORTED;
      }
      return EditFieldHandleAction(Object, Action);
    default:
      if (numeric->Editing) SendKey(Object, CHAR_CARRIAGE_RETURN, 0, false);
      if (Action->ActionType == kActionKey && Action->Data.Key.ScanCode != 0)
        return EditFieldHandleAction(Object, Action);
      return EFI_UNSUPPORTED;
  }
}

// Builds a temporary key action on the stack, valid for the length of the call. With toField false
// it re-enters NumericHandleAction; a carriage return sent that way is meant to reach
// NumericCommit, which ends the recursion.
EFI_STATUS SendKey(CONTROL_OBJECT *Object, CHAR16 character, UINT16 scanCode, bool toField) {
  ACTION_OBJECT action = {};
  action.ActionType = kActionKey;
  action.Data.Key.UnicodeChar = character;
  action.Data.Key.ScanCode = scanCode;
  return toField ? EditFieldHandleAction(Object, &action) : NumericHandleAction(Object, &action);
}

// The prompt alone sets the height; the number takes one row beside it.
EFI_STATUS NumericHeight(CONTROL_OBJECT *Object, VOID *Frame, UINT16 *Height) {
  if (Height == nullptr) return EFI_INVALID_PARAMETER;
  const auto *frame = static_cast<const FRAME_OBJECT *>(Frame);
  const INTN left = frame != nullptr ? frame->Layout.Left : 0;
  CHAR16 *prompt = QuestionPrompt(Object);
  *Height = WrappedLineCount(prompt, AsField(Object)->LabelWidth - left - gPromptMargin);
  FreePoolAndNull(&prompt);
  return EFI_SUCCESS;
}

EFI_STATUS FieldHeightUnsupported(CONTROL_OBJECT *, VOID *, UINT16 *) {
  return EFI_UNSUPPORTED;
}

}  // namespace

// The same bits read differently by base: 0xFE at width 1 gives "fe" in hexadecimal, "254"
// unsigned and "-2" signed. A buffer too small for a decimal number keeps the leading characters
// and is still terminated.
void FormatNumericValue(UINT64 Value, UINT8 Base, UINT16 Width, CHAR16 *Buffer, UINTN BufferChars) {
  if (Buffer == nullptr || BufferChars == 0) return;
  if (Base == kBaseHex) {
    SPrint(Buffer, BufferChars, u"%lx", Truncate(Value, Width));
    return;
  }
  // Decimal at the full width: the sign from the storage width in signed display, every bit
  // counted in unsigned display.
  bool negative = false;
  UINT64 magnitude = Truncate(Value, Width);
  if (Base == kBaseSigned) {
    const INT64 value = SignExtend(Value, Width);
    negative = value < 0;
    // Negating in unsigned arithmetic also covers the most negative 64-bit number, whose magnitude
    // does not fit in an INT64.
    magnitude = negative ? 0 - static_cast<UINT64>(value) : static_cast<UINT64>(value);
  }
  CHAR16 digits[kNumberChars] = {};
  UINTN count = 0;
  // Digits come out lowest first and are copied in reverse below. The loop runs at least once, so
  // zero prints as "0".
  do {
    digits[count++] = static_cast<CHAR16>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0 && count < kNumberChars);
  UINTN at = 0;
  if (negative && at + 1 < BufferChars) Buffer[at++] = u'-';
  while (count > 0 && at + 1 < BufferChars) Buffer[at++] = digits[--count];
  Buffer[at] = 0;
}

// Both limits are inclusive. In signed display the value and limits are sign-extended from the
// width; otherwise they are compared as they stand, so the caller must have cut Value to the width
// already.
BOOLEAN NumericInRange(UINT64 Value, INT64 Minimum, INT64 Maximum, UINT8 Base, UINT16 Width) {
  if (Base == kBaseSigned) {
    const INT64 value = SignExtend(Value, Width);
    return value >= SignExtend(static_cast<UINT64>(Minimum), Width) &&
           value <= SignExtend(static_cast<UINT64>(Maximum), Width);
  }
  return Value >= static_cast<UINT64>(Minimum) && Value <= static_cast<UINT64>(Maximum);
}

CONTROL_METHODS gEditFieldMethods = {
    .Create = EditFieldCreate,
    .Destroy = EditFieldDestroy,
    .Initialize = EditFieldInitialize,
    .Draw = EditFieldDraw,
    .HandleAction = EditFieldHandleAction,
    .SetCallback = QuestionSetCallback,
    .SetFocus = EditFieldSetFocus,
    .SetPosition = ControlSetPosition,
    .SetDimensions = ControlSetDimensions,
    .SetAttributes = ControlSetAttributes,
    .GetControlHeight = FieldHeightUnsupported,
};

// Destroy is the edit field's own, as the numeric control allocates nothing beyond Text and
// Backup.
CONTROL_METHODS gNumericMethods = {
    .Create = NumericCreate,
    .Destroy = EditFieldDestroy,
    .Initialize = NumericInitialize,
    .Draw = NumericDraw,
    .HandleAction = NumericHandleAction,
    .SetCallback = QuestionSetCallback,
    .SetFocus = QuestionSetFocus,
    .SetPosition = ControlSetPosition,
    .SetDimensions = ControlSetDimensions,
    .SetAttributes = ControlSetAttributes,
    .GetControlHeight = NumericHeight,
};
