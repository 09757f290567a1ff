// The date and time controls.
#include "engine/core/base/pool.h"
#include "engine/core/base/print.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/controls/action.h"
#include "engine/core/controls/question_control.h"
#include "engine/core/frames/frame.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/pages/page.h"
#include "engine/core/screen/screen_buffer.h"
#include "engine/core/screen/screen_draw.h"
#include "engine/core/screen/text_utils.h"
#include "engine/forms/callbacks/callbacks.h"
#include "engine/forms/controls/question_controls.h"
#include "engine/forms/storage/question.h"
#include "engine/forms/controls/date_time_editing_calls.h"
#include "protocols/post_manager.h"

// Draws and edits the date and time questions, which share one object type and one set of
// handlers. DateTimeHandleAction takes a key or click and types a digit into the edit buffer,
// steps the selected field in the store, or moves to another field. While Editing is set, the
// buffer holds the selected field's text and drawing shows it in place of the stored number;
// CommitTyped parses it back, stores it and clears the flag. The buffers are globals, one for time
// controls and one for date controls, so two controls of the same kind cannot hold separate edits
// at once.
CHAR16 gTimeEditBuffer[6] = {};
// Four year digits and the terminator fill this buffer exactly, so a longer field text needs a
// larger array.
CHAR16 gDateEditBuffer[5] = {};

namespace {

constexpr UINT8 kFieldFirst = 0;   // hour, month
constexpr UINT8 kFieldSecond = 1;  // minute, day
constexpr UINT8 kFieldThird = 2;   // second, year
constexpr UINT8 kFieldCount = 3;
constexpr UINTN kQuestionFlagsOffset = 13;  // the DATE and TIME opcodes' own flags
constexpr UINT8 kDateTimeStorageMask = 0x30;
constexpr UINT16 kLastYear = 9999;
// No month is shorter than this, so DateControlDecrement stops lowering a refused day here.
constexpr UINT8 kShortestMonthEnd = 28;
// A day step wraps at 31 whatever the month is; a day the month lacks is found when the store
// refuses it.
constexpr UINT8 kLongestMonthEnd = 31;
constexpr UINT8 kDayCount = 7;

// The cast is unchecked. It holds because DateTimeCreate sizes the object as a DATE_TIME_OBJECT
// before these methods are attached to it.
DATE_TIME_OBJECT *AsDateTime(CONTROL_OBJECT *object) {
  return static_cast<DATE_TIME_OBJECT *>(object);
}

bool IsTime(const CONTROL_OBJECT *object) {
  return object->ControlInfo.ControlType == kControlTypeTime;
}

CHAR16 *EditBuffer(const CONTROL_OBJECT *object) {
  return IsTime(object) ? gTimeEditBuffer : gDateEditBuffer;
}
// Counted in characters, not bytes, because SPrint takes its limit that way.
UINTN EditBufferChars(const CONTROL_OBJECT *object) {
  return IsTime(object) ? sizeof(gTimeEditBuffer) / sizeof(CHAR16) : sizeof(gDateEditBuffer) / sizeof(CHAR16);
}

EFI_TIME ReadValue(CONTROL_OBJECT *object) {
  EFI_TIME time = {};
  GetDateTimeValue(&object->ControlInfo, &time);
  return time;
}

// Tells whether the value lives in the question's own storage. In the IFR format the low seven
// bits of byte 1 are the opcode's length, so an opcode of 13 bytes or fewer has no flags byte to
// read and counts as ordinary storage. Nonzero storage bits select the system clock or its wakeup
// time, and CommitTyped then leaves out the changing callback.
bool StoresInVariable(const CONTROL_OBJECT *object) {
  const UINT8 *opcode = object->ControlInfo.QuestionOpcode;
  if (opcode == nullptr || (opcode[1] & 0x7F) <= kQuestionFlagsOffset) return true;
  return (opcode[kQuestionFlagsOffset] & kDateTimeStorageMask) == 0;
}

// The value of the selected field, and setting it.
UINT16 FieldValue(const CONTROL_OBJECT *object, const EFI_TIME &time, UINT8 field) {
  if (IsTime(object)) return field == kFieldFirst ? time.Hour : field == kFieldSecond ? time.Minute : time.Second;
  return field == kFieldFirst ? time.Month : field == kFieldSecond ? time.Day : time.Year;
}
// Year is the one 16-bit field; the others are narrowed to a byte.
void SetField(const CONTROL_OBJECT *object, EFI_TIME *time, UINT8 field, UINT16 value) {
  if (IsTime(object)) {
    UINT8 *slot = field == kFieldFirst ? &time->Hour : field == kFieldSecond ? &time->Minute : &time->Second;
    *slot = static_cast<UINT8>(value);
  } else if (field == kFieldThird) {
    time->Year = value;
  } else {
    UINT8 *slot = field == kFieldFirst ? &time->Month : &time->Day;
    *slot = static_cast<UINT8>(value);
  }
}

// The buffer must have room for three characters. The number is formatted in a larger scratch
// array first, and two characters of it are copied.
void WriteTwoDigits(CHAR16 *buffer, UINTN value) {
  CHAR16 digits[10] = {};
  FormatTwoDigits(value, digits);
  StrnCpy(buffer, digits, 2);
  buffer[2] = 0;
}

// Typing starts from the plain number; stepping leaves the field as it is shown (two digits, or
// four for a year).
void WriteField(CONTROL_OBJECT *object, UINT16 value, bool year) {
  SPrint(EditBuffer(object), EditBufferChars(object), year ? u"%04d" : u"%d", static_cast<UINTN>(value));
}
void WriteShownField(CONTROL_OBJECT *object, UINT16 value, bool year) {
  if (year) {
    WriteField(object, value, true);
    return;
  }
  WriteTwoDigits(EditBuffer(object), value);
}

// The typed digits into the field and the store; for the time control the front-end's commit
// when it is there.
void CommitTyped(CONTROL_OBJECT *object) {
  // Callers commit before every move or step without checking, so with no edit open this has to do
  // nothing; otherwise stale buffer text would overwrite the stored value.
  if (!object->Editing) return;
  if (IsTime(object)) {
    // The function is declared weak, so its address is null when no definition is linked in. When
    // it is present it takes over the whole commit, and nothing below runs for a time control.
    auto frontEnd = &CommitTimeFieldEdit;
    if (frontEnd != nullptr) {
      frontEnd(object);
      return;
    }
  }
  // The whole value is read again and one field replaced, so the other two fields keep what the
  // store holds now.
  EFI_TIME time = ReadValue(object);
  SetField(object, &time, AsDateTime(object)->SelectedField,
           static_cast<UINT16>(StringToNumber(EditBuffer(object), 10)));
  // Has to come before SetDateTimeValue, while the store still holds the value from before this
  // commit.
  SaveValueForCallback(&object->ControlInfo);
  SetDateTimeValue(&object->ControlInfo, &time);
  if (IsInteractiveQuestion(object) && StoresInVariable(object)) {
    InvokeControlCallback(&object->ControlInfo, object->ControlInfo.QuestionId, 0, kCallbackChanging);
  }
  object->Editing = 0;
}

// Works like a sliding window: the oldest digit drops out on the left and the new one enters on
// the right. With minute 12 stored, typing 5 gives "25" and then 7 gives "57". A year of 2024
// followed by 5 becomes "0245". A one-digit value such as 3 has nothing to drop, so 5 gives "35".
void TypeDigit(CONTROL_OBJECT *object, CHAR16 digit) {
  DATE_TIME_OBJECT *control = AsDateTime(object);
  const bool year = !IsTime(object) && control->SelectedField == kFieldThird;
  CHAR16 *buffer = EditBuffer(object);
  // The first digit seeds the buffer from the store. After a step Editing is already set, so
  // typing goes on from the stepped text.
  if (!object->Editing) {
    for (UINTN i = 0; i < EditBufferChars(object); ++i) buffer[i] = 0;
    object->Editing = 1;
    WriteField(object, FieldValue(object, ReadValue(object), control->SelectedField), year);
  }
  const UINTN keep = year ? 4 : 2;
  UINTN length = StrLen(buffer);
  if (length > 1) {
    for (UINTN i = 0; i + 1 < length; ++i) buffer[i] = buffer[i + 1];
    buffer[--length] = 0;
  }
  // Leaves room for the new digit within two characters, or four for a year. This also bounds the
  // terminator written below, which for a year lands on the last element of the date buffer.
  if (length > keep - 1) length = keep - 1;
  buffer[length] = digit;
  buffer[length + 1] = 0;
}

EFI_STATUS DateTimeCreate(CONTROL_OBJECT **Object, CONTROL_METHODS *methods) {
  return CreateDerived(Object, sizeof(DATE_TIME_OBJECT), ControlCreate, methods);
}
EFI_STATUS DateCreate(CONTROL_OBJECT **Object) {
  return DateTimeCreate(Object, &gDateMethods);
}
EFI_STATUS TimeCreate(CONTROL_OBJECT **Object) {
  return DateTimeCreate(Object, &gTimeMethods);
}

EFI_STATUS DateTimeDestroy(CONTROL_OBJECT *Object, BOOLEAN FreeObject) {
  if (Object == nullptr) return EFI_SUCCESS;
  // Must come before ControlDestroy, which may release the object that holds the pointer.
  FreePoolAndNull(&AsDateTime(Object)->Value);
  return ControlDestroy(Object, FreeObject);
}

// The base initialisation runs first, and the control's own fields are set after it. Value is
// allocated for time controls alone; a date control reads the store afresh on every draw and has
// no use for the copy.
EFI_STATUS DateTimeInitialize(CONTROL_OBJECT *Object, VOID *Data) {
  const EFI_STATUS status = ControlInitialize(Object, Data);
  if (EFI_ERROR(status)) return status;
  DATE_TIME_OBJECT *control = AsDateTime(Object);
  ResolveHelpToken(Object);
  control->SelectedField = kFieldFirst;
  control->HasFocus = 0;
  control->Editing = 0;
  control->LabelWidth = static_cast<UINT8>(gPromptColumns);
  control->RefreshCountdown = QuestionRefreshInterval(Object);
  const COLOR_SCHEME scheme = ReadColorScheme();
  control->PromptFocusColour = scheme.At(kSchemeFocusedPrompt);
  control->PromptColour = scheme.At(kSchemePrompt);
  control->SelectedForeground = scheme.At(kSchemeHighlightForeground);
  control->SelectedBackground = scheme.At(kSchemeHighlightBackground);
  control->ValueForeground = scheme.At(kSchemeRowForeground);
  control->Foreground = scheme.At(kSchemeTabForeground);
  control->Background = scheme.At(kSchemeRowBackground);
  if (IsTime(Object)) {
    control->Value = static_cast<EFI_TIME *>(EfiLibAllocateZeroPool(sizeof(EFI_TIME)));
    if (control->Value == nullptr) return EFI_OUT_OF_RESOURCES;
  }
  return EFI_SUCCESS;
}

// Focus is refused when the question's condition result is nonzero. Giving focus to a control that
// already has it returns early, so the selected field survives; a real change of focus starts
// again at the first field.
EFI_STATUS DateTimeSetFocus(CONTROL_OBJECT *Object, BOOLEAN Focus) {
  if (Focus && ControlConditionResult(Object) != 0) return EFI_UNSUPPORTED;
  if (Focus && Object->HasFocus) return EFI_SUCCESS;
  Object->HasFocus = Focus ? 1 : 0;
  AsDateTime(Object)->SelectedField = kFieldFirst;
  return EFI_SUCCESS;
}

// Callers cannot attach a callback of their own to these controls; CommitTyped reports a change
// through InvokeControlCallback instead.
EFI_STATUS DateTimeNoCallback(CONTROL_OBJECT *, VOID *, CONTROL_CALLBACK, VOID *) {
  return EFI_UNSUPPORTED;
}

// Prompt, then the bracketed fields at the given columns.
EFI_STATUS DrawFields(CONTROL_OBJECT *Object, const EFI_TIME &time, const CHAR16 *frame, const UINT16 *columns,
                      UINT8 grayed) {
  DATE_TIME_OBJECT *control = AsDateTime(Object);
  UINT8 prompt = control->HasFocus ? control->PromptFocusColour : control->PromptColour;
  UINT8 value = control->ValueForeground;
  UINT8 selected = control->SelectedForeground | control->SelectedBackground;
  if (grayed) prompt = value = kGrayedForeground;
  if (grayed) selected = kGrayedForeground | control->Background;
  // Can be zero or negative when the control starts at or beyond the label width; the draw call
  // below then gets a width of one cell.
  const INTN promptCells = static_cast<INTN>(control->LabelWidth) - control->Left;
  CHAR16 *text = QuestionPrompt(Object);
  DrawQuestionText(control->Left, control->Top, promptCells > 0 ? static_cast<UINT16>(promptCells) : 1, control->Height,
                   text, prompt | control->Background, FALSE);
  FreePoolAndNull(&text);
  const UINT16 start = control->Left + control->LabelWidth;
  // A shorter day name leaves no tail of a longer one, also when only this row is redrawn.
  for (UINT16 at = start; at + 1 < control->Left + control->Width; ++at) {
    DrawString(at, control->Top, u" ", control->ValueForeground | control->Background);
  }
  // The frame goes down first with placeholders, and the three numbers are then drawn over it.
  // Drawing in the other order would wipe the numbers out.
  DrawString(start, control->Top, frame, value | control->Background);
  for (UINT8 field = 0; field < kFieldCount; ++field) {
    CHAR16 digits[10] = {};
    const bool year = !IsTime(Object) && field == kFieldThird;
    const UINT16 number = FieldValue(Object, time, field);
    // The field under edit comes from the buffer, so half-typed text shows although the store
    // still has the old number. The zeroed array supplies the terminator after the copy.
    if (control->Editing && field == control->SelectedField) {
      StrnCpy(digits, EditBuffer(Object), year ? 4 : 2);
    } else if (year) {
      SPrint(digits, 10, number < 1000 ? u"%04d" : u"%d", static_cast<UINTN>(number));
    } else {
      WriteTwoDigits(digits, number);
    }
    const bool highlight = control->HasFocus && field == control->SelectedField;
    DrawString(columns[field], control->Top, digits, highlight ? selected : (value | control->Background));
  }
  MarkScreenRowsDirty(control->Top, control->Top + (control->Height > 0 ? control->Height - 1 : 0));
  // The grayed state is handed back as the result, so callers must not take every value other than
  // EFI_SUCCESS for a failed draw.
  return grayed ? kConditionGrayed : EFI_SUCCESS;
}

EFI_STATUS TimeDraw(CONTROL_OBJECT *Object) {
  DATE_TIME_OBJECT *control = AsDateTime(Object);
  // The copy is refreshed from the store except during an edit, when the two unselected fields
  // stay as they were at the last draw or step.
  if (!control->Editing && control->Value != nullptr) *control->Value = ReadValue(Object);
  const EFI_STATUS state = QuestionDrawState(Object, nullptr);
  if (state == EFI_UNSUPPORTED) return state;
  const UINT16 start = control->Left + control->LabelWidth;
  // Offsets into the frame text below: the bracket is at 0, hours at 1, minutes at 4 and seconds
  // at 7, with a colon before each of the last two.
  const UINT16 columns[kFieldCount] = {static_cast<UINT16>(start + 1), static_cast<UINT16>(start + 4),
                                       static_cast<UINT16>(start + 7)};
  const EFI_TIME time = control->Value != nullptr ? *control->Value : EFI_TIME{};
  return DrawFields(Object, time, u"[  :  :  ]", columns, state == kConditionGrayed);
}

EFI_STATUS DateDraw(CONTROL_OBJECT *Object) {
  DATE_TIME_OBJECT *control = AsDateTime(Object);
  const EFI_TIME time = ReadValue(Object);
  const EFI_STATUS state = QuestionDrawState(Object, nullptr);
  if (state == EFI_UNSUPPORTED) return state;
  // The seven day names must have consecutive string ids beginning with Sunday, since GetDayOfWeek
  // returns 0 for Sunday.
  CHAR16 *day = HiiGetString(kEngineHiiHandleValue, kStrFirstDayName + GetDayOfWeek(&time) % kDayCount, nullptr);
  const CHAR16 *name = day != nullptr ? day : u" ";
  // Columns are counted in screen cells and the allocation in characters, as a wide glyph can take
  // more than one cell.
  const UINT16 cells = static_cast<UINT16>(StringCells(name));
  // The frame adds 13 characters to the name: two brackets, a space and ten for the date pattern.
  // Sixteen covers them.
  const UINTN length = StrLen(name) + 16;
  auto *frame = static_cast<CHAR16 *>(EfiLibAllocateZeroPool((length + 1) * sizeof(CHAR16)));
  if (frame != nullptr) SPrint(frame, length + 1, u"[%s XX/XX/XXXX]", name);
  FreePoolAndNull(&day);
  if (frame == nullptr) return EFI_OUT_OF_RESOURCES;
  const UINT16 start = control->Left + control->LabelWidth;
  // With a three-cell name such as "Mon", the bracket is at 0, the name at 1 to 3 and a space at
  // 4, so the month starts at 5, the day at 8 and the year at 11.
  const UINT16 columns[kFieldCount] = {static_cast<UINT16>(start + cells + 2), static_cast<UINT16>(start + cells + 5),
                                       static_cast<UINT16>(start + cells + 8)};
  const EFI_STATUS result = DrawFields(Object, time, frame, columns, state == kConditionGrayed);
  FreePoolAndNull(&frame);
  return result;
}

// Wraps at both ends. Adding kFieldCount - 1 in place of subtracting 1 keeps the sum from going
// negative: from field 0 to the left, (0 + 3 - 1) % 3 is 2.
void MoveField(DATE_TIME_OBJECT *control, bool right) {
  control->SelectedField =
      right ? (control->SelectedField + 1) % kFieldCount : (control->SelectedField + kFieldCount - 1) % kFieldCount;
}

EFI_STATUS DateTimeHandleAction(CONTROL_OBJECT *Object, ACTION_OBJECT *Action) {
  DATE_TIME_OBJECT *control = AsDateTime(Object);
  if (Action == nullptr) return EFI_UNSUPPORTED;
  if (Action->ActionType == kActionTimer) {
    // A refresh is held back during an edit, so it cannot disturb the text being typed.
    if (control->Editing || !control->HasFocus) return EFI_UNSUPPORTED;
    return RefreshOnTimer(Object, &control->RefreshCountdown);
  }
  if (!control->HasFocus || IsReadOnlyQuestion(Object)) return EFI_UNSUPPORTED;
  UINT32 code = ACTION_NONE;
  if (Action->ActionType == kActionPointer) {
    if (!IsSelectAction(Object, Action)) {
      // A click elsewhere ends the edit by storing it, and EFI_UNSUPPORTED leaves the click for
      // others to handle.
      CommitTyped(Object);
      return EFI_UNSUPPORTED;
    }
    code = ACTION_SELECT;
  } else if (Action->ActionType == kActionKey) {
    code = ActionKeyCode(Action);
  } else {
    return EFI_UNSUPPORTED;
  }
  switch (code) {
    case ACTION_PREVIOUS:
      CommitTyped(Object);
      MoveField(control, false);
      return EFI_SUCCESS;
    case ACTION_SELECT:
    case ACTION_NEXT:
      CommitTyped(Object);
      MoveField(control, true);
      return EFI_SUCCESS;
    case ACTION_PLUS:
    case ACTION_MINUS: {
      // Stores typed digits first, because the step functions start from the stored value and then
      // overwrite the buffer.
      CommitTyped(Object);
      const bool up = code == ACTION_PLUS;
      if (IsTime(Object)) {
        up ? TimeControlIncrement(Object) : TimeControlDecrement(Object);
      } else {
        up ? DateControlIncrement(Object) : DateControlDecrement(Object);
      }
      // Set after the step, since StepTime clears it. The buffer holds the stepped number, so the
      // next move or step goes through CommitTyped, which is where the changing callback is
      // raised; the step itself does not raise it.
      control->Editing = 1;
      return EFI_SUCCESS;
    }
    case ACTION_ABORT:
      if (!control->Editing) return EFI_UNSUPPORTED;
      // Drops the buffer without storing it. A stepped value is already in the store and stays
      // there.
      control->Editing = 0;
      EditBuffer(Object)[0] = 0;
      return EFI_SUCCESS;
    case ACTION_NUMERIC:
      // Reading the key data is valid here because a pointer action can reach this switch only as
      // ACTION_SELECT.
      TypeDigit(Object, Action->Data.Key.UnicodeChar);
      return CallDraw(Object);
    default:
      // Any other key closes the edit first and is then reported as unhandled, so its usual
      // meaning still applies.
      CommitTyped(Object);
      return EFI_UNSUPPORTED;
  }
}

// The height is the number of lines the prompt wraps to in the label column, less the frame's left
// edge and the prompt margin. A null frame counts as a left edge of 0.
EFI_STATUS DateTimeHeight(CONTROL_OBJECT *Object, VOID *Frame, UINT16 *Height) {
  if (Height == nullptr) return EFI_INVALID_PARAMETER;
  const auto *frame = static_cast<const FRAME_OBJECT *>(Frame);
  const INTN left = frame != nullptr ? frame->Layout.Left : 0;
  CHAR16 *prompt = QuestionPrompt(Object);
  *Height = WrappedLineCount(prompt, AsDateTime(Object)->LabelWidth - left - gPromptMargin);
  FreePoolAndNull(&prompt);
  return EFI_SUCCESS;
}

// Date stepping stores at once; a refused day is brought into the month, then the year repaired.
bool StoreDate(CONTROL_OBJECT *object, const EFI_TIME &time) {
  return !EFI_ERROR(SetDateTimeValue(&object->ControlInfo, &time));
}

// The buffer holds the selected field, so a corrected day is written there only if the day is
// selected. Otherwise it would replace the month or year text.
void NoteDay(CONTROL_OBJECT *object, const EFI_TIME &time) {
  if (AsDateTime(object)->SelectedField == kFieldSecond) WriteShownField(object, time.Day, false);
}

// Fields wrap without carrying: 59 minutes stepped up gives 0 and leaves the hour alone. The
// result goes to the buffer, the store and the drawing copy together, because TimeDraw does not
// refresh that copy while Editing is set.
void StepTime(CONTROL_OBJECT *object, bool up) {
  DATE_TIME_OBJECT *control = AsDateTime(object);
  object->Editing = 1;
  EFI_TIME time = ReadValue(object);
  const UINT8 field = control->SelectedField;
  const UINT16 limit = field == kFieldFirst ? 23 : 59;
  UINT16 value = FieldValue(object, time, field);
  value = up ? (value >= limit ? 0 : value + 1) : (value == 0 ? limit : value - 1);
  SetField(object, &time, field, value);
  WriteTwoDigits(gTimeEditBuffer, value);
  SetDateTimeValue(&object->ControlInfo, &time);
  if (control->Value != nullptr) *control->Value = time;
  object->Editing = 0;
}

}  // namespace

// Returns 0 for Sunday to 6 for Saturday, and 0 for a null pointer. January and February count as
// months 11 and 12 of the previous year, which puts the leap day at the end. For 29 February 2024
// the month is 12 and the year 2023: 29 + 31 + 23 + 5 + 5 + 100 is 193, and 193 % 7 is 4, a
// Thursday.
UINT8 GetDayOfWeek(const EFI_TIME *Time) {
  if (Time == nullptr) return 0;
  INTN month = Time->Month;
  INTN year = Time->Year;
  if (month > 2) {
    month -= 2;
  } else {
    month += 10;
    year -= 1;
  }
  const INTN y = year % 100;
  const INTN century = year / 100;
  INTN day = (Time->Day + (13 * month - 1) / 5 + y + y / 4 + century / 4 + 5 * century) % 7;
  if (day < 0) day += 7;
  return static_cast<UINT8>(day);
}

void TimeControlDecrement(CONTROL_OBJECT *Time) {
  StepTime(Time, false);
}

void TimeControlIncrement(CONTROL_OBJECT *Time) {
  StepTime(Time, true);
}

void DateControlDecrement(CONTROL_OBJECT *Date) {
  EFI_TIME time = ReadValue(Date);
  const UINT8 field = AsDateTime(Date)->SelectedField;
  if (field == kFieldFirst) {
    time.Month = time.Month <= 1 ? 12 : time.Month - 1;
    WriteShownField(Date, time.Month, false);
  } else if (field == kFieldSecond) {
    time.Day = time.Day <= 1 ? kLongestMonthEnd : time.Day - 1;
    WriteShownField(Date, time.Day, false);
  } else {
    time.Year = time.Year == 0 ? kLastYear : time.Year - 1;
    WriteShownField(Date, time.Year, true);
  }
  bool stored = StoreDate(Date, time);
  // Walks a refused day down to the end of the month. Stepping down from 31 March 2023 tries 31,
  // 30 and 29 February and stores the 28th; stepping down from 1 April tries 31 and stores 30.
  while (!stored && time.Day > kShortestMonthEnd) {
    --time.Day;
    NoteDay(Date, time);
    stored = StoreDate(Date, time);
  }
  if (!stored) {
    time.Year = time.Year >= kLastYear ? 0 : time.Year + 1;
    StoreDate(Date, time);
  }
}

void DateControlIncrement(CONTROL_OBJECT *Date) {
  EFI_TIME time = ReadValue(Date);
  const UINT8 field = AsDateTime(Date)->SelectedField;
  if (field == kFieldFirst) {
    time.Month = time.Month >= 12 ? 1 : time.Month + 1;
    WriteShownField(Date, time.Month, false);
  } else if (field == kFieldSecond) {
    time.Day = time.Day >= kLongestMonthEnd ? 1 : time.Day + 1;
    WriteShownField(Date, time.Day, false);
  } else {
    time.Year = time.Year >= kLastYear ? 0 : time.Year + 1;
    WriteShownField(Date, time.Year, true);
  }
  if (StoreDate(Date, time)) return;
  // Upward, a refused date falls to the first of the month, not to its end: 30 April steps to 31,
  // is refused and becomes 1 April, and 31 January with the month stepped becomes 1 February.
  time.Day = 1;
  NoteDay(Date, time);
  if (StoreDate(Date, time)) return;
  time.Year = time.Year == 0 ? kLastYear : time.Year - 1;
  StoreDate(Date, time);
}

// Gives code outside this unit the commit for a date control. It does nothing when no edit is
// open, and the weak time hook is not consulted for a date.
void CommitDateFieldEdit(CONTROL_OBJECT *Date) {
  CommitTyped(Date);
}

CONTROL_METHODS gDateMethods = {
    .Create = DateCreate,
    .Destroy = DateTimeDestroy,
    .Initialize = DateTimeInitialize,
    .Draw = DateDraw,
    .HandleAction = DateTimeHandleAction,
    .SetCallback = DateTimeNoCallback,
    .SetFocus = DateTimeSetFocus,
    .SetPosition = ControlSetPosition,
    .SetDimensions = ControlSetDimensions,
    .SetAttributes = ControlSetAttributes,
    .GetControlHeight = DateTimeHeight,
};

// Differs from the date table in Create and Draw alone; the shared handlers tell the two kinds
// apart through IsTime.
CONTROL_METHODS gTimeMethods = {
    .Create = TimeCreate,
    .Destroy = DateTimeDestroy,
    .Initialize = DateTimeInitialize,
    .Draw = TimeDraw,
    .HandleAction = DateTimeHandleAction,
    .SetCallback = DateTimeNoCallback,
    .SetFocus = DateTimeSetFocus,
    .SetPosition = ControlSetPosition,
    .SetDimensions = ControlSetDimensions,
    .SetAttributes = ControlSetAttributes,
    .GetControlHeight = DateTimeHeight,
};
