// The date/time editing override of the engine's text-mode controls.
#include "gui/frontend/date_time_editing.h"

#include "engine/core/base/print.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/controls/action.h"
#include "engine/core/controls/control.h"
#include "engine/core/controls/question_control.h"
#include "engine/core/pages/page.h"
#include "engine/core/screen/text_utils.h"
#include "engine/forms/callbacks/callbacks.h"
#include "engine/forms/controls/question_controls.h"
#include "engine/forms/storage/question.h"
#include "frontend.h"
#include "hooks.h"
#include "runtime/services.h"

// The text-mode controls are the engine's and a build may leave them out; the front-end then has
// nothing to override. Every part of them used here is referred to weakly and looked for first.
#pragma weak gDateMethods
#pragma weak gTimeMethods
#pragma weak gNumericMethods
#pragma weak gTimeEditBuffer
#pragma weak gDateEditBuffer
__attribute__((weak)) void TimeControlIncrement(CONTROL_OBJECT *Time);
__attribute__((weak)) void TimeControlDecrement(CONTROL_OBJECT *Time);
__attribute__((weak)) void DateControlIncrement(CONTROL_OBJECT *Date);
__attribute__((weak)) void DateControlDecrement(CONTROL_OBJECT *Date);
__attribute__((weak)) BOOLEAN IsInteractiveQuestion(const CONTROL_OBJECT *Object);
__attribute__((weak)) BOOLEAN IsReadOnlyQuestion(const CONTROL_OBJECT *Object);
__attribute__((weak)) UINT8 QuestionRefreshInterval(const CONTROL_OBJECT *Object);
__attribute__((weak)) BOOLEAN CountRefresh(const CONTROL_OBJECT *Object, UINT8 *Countdown);
__attribute__((weak)) BOOLEAN IsSelectAction(const CONTROL_OBJECT *Object, const ACTION_OBJECT *Action);
__attribute__((weak)) PAGE_OBJECT *CurrentPageObject();
__attribute__((weak)) BOOLEAN IsPageEditing(const PAGE_OBJECT *Page);

namespace {

// The answer is all or nothing: one missing table, buffer or function leaves the engine's own
// methods in place. The installed handlers rely on this and call the weak functions without
// testing them again.
bool TextControlsPresent() {
  // Copies, so that the tests of weak symbols are not folded away.
  const bool tables = &gDateMethods != nullptr && &gTimeMethods != nullptr && &gNumericMethods != nullptr &&
                      &gTimeEditBuffer != nullptr && &gDateEditBuffer != nullptr;
  auto timeUp = &TimeControlIncrement, timeDown = &TimeControlDecrement;
  auto dateUp = &DateControlIncrement, dateDown = &DateControlDecrement;
  auto interactive = &IsInteractiveQuestion, readOnly = &IsReadOnlyQuestion;
  auto interval = &QuestionRefreshInterval;
  auto count = &CountRefresh;
  auto select = &IsSelectAction;
  auto page = &CurrentPageObject;
  auto editing = &IsPageEditing;
  return tables && timeUp != nullptr && timeDown != nullptr && dateUp != nullptr && dateDown != nullptr &&
         interactive != nullptr && readOnly != nullptr && interval != nullptr && count != nullptr &&
         select != nullptr && page != nullptr && editing != nullptr;
}

constexpr UINT8 kFieldFirst = 0;   // hour, month
constexpr UINT8 kFieldSecond = 1;  // minute, day
constexpr UINT8 kFieldThird = 2;   // second, year
constexpr UINT8 kFieldCount = 3;
constexpr UINTN kQuestionFlagsOffset = 13;  // the DATE and TIME opcodes' own flags
constexpr UINT8 kDateTimeStorageMask = 0x30;
constexpr UINTN kTimeDigitsKept = 2;
constexpr UINTN kYearDigitsKept = 4;

// The cast is unchecked, so the object must really be a date or a time control; both are taken to
// share this one object type.
DATE_TIME_OBJECT *AsDateTime(CONTROL_OBJECT *object) {
  return static_cast<DATE_TIME_OBJECT *>(object);
}
// A control without a question opcode works on the system clock instead of a stored value;
// ReadValue and StoreValue both branch on this.
bool HasQuestion(const CONTROL_OBJECT *object) {
  return object->ControlInfo.QuestionOpcode != nullptr;
}

// The result starts zeroed and the status of the read is not passed on, so a caller gets zeros
// when there are no runtime services to ask.
EFI_TIME ReadValue(CONTROL_OBJECT *object) {
  EFI_TIME time = {};
  if (HasQuestion(object)) {
    GetDateTimeValue(&object->ControlInfo, &time);
  } else if (gRT != nullptr) {
    gRT->GetTime(&time, nullptr);
  }
  return time;
}
// The whole time is written, not one field, so callers first read the current value and change
// just the part they mean to.
EFI_STATUS StoreValue(CONTROL_OBJECT *object, const EFI_TIME &time) {
  if (HasQuestion(object)) return SetDateTimeValue(&object->ControlInfo, &time);
  if (gRT == nullptr) return EFI_NOT_READY;
  EFI_TIME copy = time;
  return gRT->SetTime(&copy);
}

// A question stored in a variable (its date/time storage bits clear) is the driver's to hear of.
bool StoresInVariable(const CONTROL_OBJECT *object) {
  // The low seven bits of the second opcode byte are its length; the top bit is the scope flag and
  // is masked off. An opcode of 13 bytes or fewer has no flags byte at offset 13 and counts as
  // stored in a variable. With flags 0x10 the mask leaves 0x10 and the answer is false; with 0x00
  // it is true.
  const UINT8 *opcode = object->ControlInfo.QuestionOpcode;
  if (opcode == nullptr || (opcode[1] & 0x7F) <= kQuestionFlagsOffset) return true;
  return (opcode[kQuestionFlagsOffset] & kDateTimeStorageMask) == 0;
}

// Any index other than the first two reads as the third field, so SelectedField has to stay within
// 0 to 2; MoveField keeps it there.
UINT16 TimeField(const EFI_TIME &time, UINT8 field) {
  return field == kFieldFirst ? time.Hour : field == kFieldSecond ? time.Minute : time.Second;
}
UINT16 DateField(const EFI_TIME &time, UINT8 field) {
  return field == kFieldFirst ? time.Month : field == kFieldSecond ? time.Day : time.Year;
}

// A typed digit: entering typing mode starts from the field's value; then the buffer keeps its last
// `kept - 1` characters and the digit goes after them, so the field shows the last `kept` typed.
void TypeDigit(CONTROL_OBJECT *object, CHAR16 *buffer, UINTN capacity, UINTN kept, UINT16 fieldValue, bool year,
               CHAR16 digit) {
  // With two digits kept and a field value of 12, typing 5 starts from "12", drops the front
  // character and gives "25"; typing 7 next gives "57". A year of 2024 with four digits kept
  // becomes "0245" after a 5.
  if (!object->Editing) {
    for (UINTN i = 0; i < capacity; ++i) buffer[i] = 0;
    SPrint(buffer, capacity, year ? u"%04d" : u"%d", static_cast<UINTN>(fieldValue));
    object->Editing = 1;
  }
  UINTN length = StrLen(buffer);
  // Each pass drops the front character and moves the rest, one place at a time, until there is
  // room for the new digit within the kept count.
  while (length > kept - 1) {
    for (UINTN i = 0; i + 1 < length; ++i) buffer[i] = buffer[i + 1];
    buffer[--length] = 0;
  }
  // Two places are needed, one for the digit and one for the terminator; a buffer too small for
  // both is left as it is.
  if (length + 1 >= capacity) return;
  buffer[length] = digit;
  buffer[length + 1] = 0;
}

// The timed refresh shared by the three replaced methods: a question with a refresh interval is
// read again when its countdown runs out, unless digits are being typed or the page is edited.
EFI_STATUS TimedRefresh(CONTROL_OBJECT *object, UINT8 *countdown) {
  // The countdown lives in the caller's control object, so each control counts by itself. Success
  // means the timer action was taken, even on a tick where the countdown has not yet run out.
  if (object->Editing || QuestionRefreshInterval(object) == 0) return EFI_UNSUPPORTED;
  if (IsPageEditing(CurrentPageObject())) return EFI_UNSUPPORTED;
  if (CountRefresh(object, countdown)) RefreshQuestionValue(&object->ControlInfo);
  return EFI_SUCCESS;
}

// The key or pointer action as an action code; 0 for anything the controls do not take.
UINT32 ActionCode(CONTROL_OBJECT *object, ACTION_OBJECT *action) {
  // A pointer action has no code of its own: it either counts as ACTION_SELECT or is dropped as 0,
  // which the handlers treat like any key they do not know.
  if (action->ActionType == kActionKey) return ActionKeyCode(action);
  if (action->ActionType == kActionPointer) return IsSelectAction(object, action) ? ACTION_SELECT : 0;
  return 0;
}

// Moves round the three fields. Adding the field count before taking one away keeps the step back
// from going below zero: from field 0 it gives (0 + 3 - 1) % 3 = 2.
void MoveField(DATE_TIME_OBJECT *control, bool forward) {
  control->SelectedField =
      forward ? (control->SelectedField + 1) % kFieldCount : (control->SelectedField + kFieldCount - 1) % kFieldCount;
}

EFI_STATUS DrawNothing(CONTROL_OBJECT *) {
  return EFI_UNSUPPORTED;
}

}  // namespace

// Does nothing outside typing mode, so the handlers can call it before any action without asking
// first.
void CommitTimeFieldEdit(CONTROL_OBJECT *Time) {
  if (Time == nullptr || !Time->Editing) return;
  DATE_TIME_OBJECT *control = AsDateTime(Time);
  // The full value is read so that the two fields not being edited are written back unchanged.
  EFI_TIME time = ReadValue(Time);
  const auto value = static_cast<UINT8>(StringToNumber(gTimeEditBuffer, 10));
  UINT8 *slot = control->SelectedField == kFieldFirst    ? &time.Hour
                : control->SelectedField == kFieldSecond ? &time.Minute
                                                         : &time.Second;
  *slot = value;
  // This has to come before the store, while the question still holds its old value.
  if (HasQuestion(Time)) SaveValueForCallback(&Time->ControlInfo);
  StoreValue(Time, time);
  // The control's cached value is read back instead of being copied from the local one, so it
  // shows what the store really kept.
  if (control->Value != nullptr) *control->Value = ReadValue(Time);
  if (HasQuestion(Time) && IsInteractiveQuestion(Time) && StoresInVariable(Time)) {
    InvokeControlCallback(&Time->ControlInfo, Time->ControlInfo.QuestionId, 0, kCallbackChanging);
  }
  // Leaving typing mode last makes a second call do nothing, so the same digits are not stored
  // twice.
  Time->Editing = 0;
}

// Timer actions are taken first, before the focus and read-only tests, so a control without the
// focus is still refreshed. The rest is for a focused, writable control.
EFI_STATUS TimeControlAction(CONTROL_OBJECT *Control, ACTION_OBJECT *Action) {
  if (Control == nullptr || Action == nullptr) return EFI_UNSUPPORTED;
  DATE_TIME_OBJECT *control = AsDateTime(Control);
  if (Action->ActionType == kActionTimer) return TimedRefresh(Control, &control->RefreshCountdown);
  if (Action->ActionType != kActionKey && Action->ActionType != kActionPointer) return EFI_UNSUPPORTED;
  if (!Control->HasFocus || (HasQuestion(Control) && IsReadOnlyQuestion(Control))) return EFI_UNSUPPORTED;
  const EFI_TIME now = ReadValue(Control);
  switch (ActionCode(Control, Action)) {
    case ACTION_PREVIOUS:
      // The typed digits must be stored before the field changes, since the commit writes to
      // whichever field is selected at that moment.
      CommitTimeFieldEdit(Control);
      MoveField(control, false);
      return EFI_SUCCESS;
    case ACTION_SELECT:
    case ACTION_NEXT:
      CommitTimeFieldEdit(Control);
      MoveField(control, true);
      return EFI_SUCCESS;
    case ACTION_PLUS:
    case ACTION_MINUS: {
      const bool up = ActionKeyCode(Action) == ACTION_PLUS;
      // Digits still being typed are stored first, so that the step up or down starts from them
      // and not from the older value.
      CommitTimeFieldEdit(Control);
      up ? TimeControlIncrement(Control) : TimeControlDecrement(Control);
      Control->Editing = 1;
      return EFI_SUCCESS;
    }
    case ACTION_ABORT:
      // Outside typing mode the key is reported as not handled, which leaves it to whoever handles
      // the abort key next.
      if (!Control->Editing) return EFI_UNSUPPORTED;
      gTimeEditBuffer[0] = 0;
      Control->Editing = 0;
      return EFI_SUCCESS;
    case ACTION_NUMERIC: {
      // The capacity is counted in characters, not bytes, because TypeDigit uses it to index the
      // buffer.
      constexpr UINTN kCapacity = sizeof(gTimeEditBuffer) / sizeof(gTimeEditBuffer[0]);
      TypeDigit(Control, gTimeEditBuffer, kCapacity, kTimeDigitsKept, TimeField(now, control->SelectedField), false,
                Action->Data.Key.UnicodeChar);
      CallDraw(Control);
      return EFI_SUCCESS;
    }
    default:
      // A key the control does not take still ends the typing: the digits are stored, then the key
      // is passed on as not handled.
      CommitTimeFieldEdit(Control);
      return EFI_UNSUPPORTED;
  }
}

// Follows the time handler's order of tests, but stores no typed digits: moving between fields and
// unknown keys make no commit here.
EFI_STATUS DateControlAction(CONTROL_OBJECT *Control, ACTION_OBJECT *Action) {
  if (Control == nullptr || Action == nullptr) return EFI_UNSUPPORTED;
  DATE_TIME_OBJECT *control = AsDateTime(Control);
  if (Action->ActionType == kActionTimer) return TimedRefresh(Control, &control->RefreshCountdown);
  if (Action->ActionType != kActionKey && Action->ActionType != kActionPointer) return EFI_UNSUPPORTED;
  if (!Control->HasFocus || (HasQuestion(Control) && IsReadOnlyQuestion(Control))) return EFI_UNSUPPORTED;
  const EFI_TIME now = ReadValue(Control);
  switch (ActionCode(Control, Action)) {
    case ACTION_NEXT:
    case ACTION_SELECT:
      MoveField(control, true);
      return EFI_SUCCESS;
    case ACTION_PREVIOUS:
      MoveField(control, false);
      return EFI_SUCCESS;
    case ACTION_PLUS:
      DateControlIncrement(Control);
      Control->Editing = 1;
      return EFI_SUCCESS;
    case ACTION_MINUS:
      DateControlDecrement(Control);
      Control->Editing = 1;
      return EFI_SUCCESS;
    case ACTION_ABORT:
      if (!Control->Editing) return EFI_UNSUPPORTED;
      Control->Editing = 0;
      return EFI_SUCCESS;
    case ACTION_NUMERIC: {
      // The date's typed digits are shown only: its value changes through "+", "-" and the
      // front-end's date editor.
      constexpr UINTN kCapacity = sizeof(gDateEditBuffer) / sizeof(gDateEditBuffer[0]);
      // The year keeps four typed digits and is padded to four; month and day keep two.
      const bool year = control->SelectedField == kFieldThird;
      TypeDigit(Control, gDateEditBuffer, kCapacity, year ? kYearDigitsKept : kTimeDigitsKept,
                DateField(now, control->SelectedField), year, Action->Data.Key.UnicodeChar);
      return CallDraw(Control);
    }
    default:
      return EFI_UNSUPPORTED;
  }
}

// Takes timer actions alone, so keys and pointer actions on a numeric control are reported as not
// handled.
EFI_STATUS EditControlTimedRefresh(CONTROL_OBJECT *Control, ACTION_OBJECT *Action) {
  if (Control == nullptr || Action == nullptr || Action->ActionType != kActionTimer) return EFI_UNSUPPORTED;
  return TimedRefresh(Control, &static_cast<NUMERIC_OBJECT *>(Control)->RefreshCountdown);
}

// The slots are written in the engine's shared method tables, so the change holds for all controls
// that use them. The time class keeps its own Draw; the date and numeric classes lose theirs.
void InstallDateTimeEditing() {
  if (!TextControlsPresent()) return;
  gDateMethods.Draw = DrawNothing;
  gDateMethods.HandleAction = DateControlAction;
  gTimeMethods.HandleAction = TimeControlAction;
  gNumericMethods.Draw = DrawNothing;
  gNumericMethods.HandleAction = EditControlTimedRefresh;
}
