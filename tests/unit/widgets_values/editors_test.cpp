// The date and time editors and the clock: stepping with wrap-around, what the panel reports as it
// opens and closes, and the clock's texts from the real-time clock.
#include <string>

#include "gfx/typeface.h"
#include "gui/toolkit/text_layout.h"
#include "gui/toolkit/timer_service.h"
#include "gui/toolkit/widgets/button.h"
#include "gui/toolkit/widgets/clock_texts.h"
#include "gui/toolkit/widgets/clock_widget.h"
#include "gui/toolkit/widgets/date_time_editor.h"
#include "gui/toolkit/widgets/date_time_texts.h"
#include "gui/toolkit/widgets/static_text.h"
#include "runtime/services.h"
#include "tests/unit/gui_toolkit/font_support.h"
#include "tests/unit/widgets_values/fixture.h"

// The front-end's button words as these tests set them: a language's Set and Cancel, or none (English).
const char16_t *const *gButtonWords = nullptr;

CHAR16 *DateTimeButtonText(bool set) {
  if (gButtonWords == nullptr) return nullptr;
  const std::u16string_view word = gButtonWords[set ? 0 : 1];
  auto *copy = static_cast<CHAR16 *>(AllocateZeroed<CHAR16>((word.size() + 1) * sizeof(CHAR16)).release());
  if (copy != nullptr) std::copy(word.begin(), word.end(), copy);
  return copy;
}

// The front-end's weekday lookup as the clock tests set it: a language's names, or none (the clock's English).
const char16_t *const *gWeekdayNames = nullptr;

CHAR16 *ClockWeekdayText(UINT8 day) {
  if (gWeekdayNames == nullptr || day >= 7) return nullptr;
  const std::u16string_view name = gWeekdayNames[day];
  auto *copy = static_cast<CHAR16 *>(AllocateZeroed<CHAR16>((name.size() + 1) * sizeof(CHAR16)).release());
  if (copy != nullptr) std::copy(name.begin(), name.end(), copy);
  return copy;
}

namespace widget_test {
namespace {

using Editors = WidgetTest;

EFI_TIME Date(UINT16 year, UINT8 month, UINT8 day, UINT8 hour = 12, UINT8 minute = 0, UINT8 second = 0) {
  EFI_TIME time = {};
  time.Year = year;
  time.Month = month;
  time.Day = day;
  time.Hour = hour;
  time.Minute = minute;
  time.Second = second;
  return time;
}

template <typename Editor>
Editor *MakeEditor(CElement *parent, const EFI_TIME &time, UINT32 style) {
  auto *editor = new Editor(parent);
  editor->Release();
  editor->GetElement()->SetWidth(300);
  editor->SetDisplayStyle(style);
  WidgetTest::GiveValue(*editor, time);
  WidgetTest::Bind(*editor);
  return editor;
}

std::u16string LabelText(CTextLabel *label) {
  return std::u16string(label->Text(), static_cast<size_t>(label->TextLength()));
}

// Steps from a date: the day wraps within its month by the Gregorian rule; month and year wrap.
TEST_F(Editors, DateFieldsStepWithinTheirRanges) {
  struct Case {
    EFI_TIME date;
    INT32 field, direction;
    std::vector<UINT32> values;
  };
  const Case cases[] = {
      {Date(2024, 1, 31), 0, 1, {1}},    {Date(2024, 3, 1), 0, -1, {31}}, {Date(2024, 2, 28), 0, 1, {29, 1}},
      {Date(2023, 2, 28), 0, 1, {1}},    {Date(2000, 2, 28), 0, 1, {29}}, {Date(2100, 2, 28), 0, 1, {1}},
      {Date(2024, 12, 5), 1, 1, {1}},    {Date(2024, 1, 5), 1, -1, {12}}, {Date(2100, 6, 5), 2, 1, {1990}},
      {Date(1990, 6, 5), 2, -1, {2100}},
  };
  for (const Case &c : cases) {
    CDateEditor *editor = MakeEditor<CDateEditor>(page, c.date, DISPLAY_STYLE_DATE);
    editor->OnKey(ACTION_SELECT);
    for (UINT32 expected : c.values) {
      editor->StepField(c.field, c.direction);
      EXPECT_EQ(editor->FieldValue(c.field), expected)
          << c.date.Year << "-" << int(c.date.Month) << "-" << int(c.date.Day) << " field " << c.field;
    }
    editor->OnKey(ACTION_ABORT);
  }
}

TEST_F(Editors, StepTheMonthAndTheDayStaysThenStepsToTheFirst) {
  CDateEditor *editor = MakeEditor<CDateEditor>(page, Date(2024, 3, 31), DISPLAY_STYLE_DATE);
  editor->OnKey(ACTION_SELECT);
  editor->StepField(1, 1);
  EXPECT_EQ(editor->FieldValue(1), 4u);
  EXPECT_EQ(editor->FieldValue(0), 31u);
  editor->StepField(0, 1);
  EXPECT_EQ(editor->FieldValue(0), 1u);
  EXPECT_EQ(std::u16string(editor->FieldText(0)), u" 01 ");
  EXPECT_EQ(std::u16string(editor->FieldText(2)), u"2024");
}

TEST_F(Editors, TimeFieldsWrapWithoutCarrying) {
  CTimeEditor *editor = MakeEditor<CTimeEditor>(page, Date(2024, 1, 1, 23, 59, 59), DISPLAY_STYLE_TIME);
  EXPECT_EQ(LabelText(editor->Label()), u"23:59:59");
  EXPECT_TRUE(editor->OnKey(ACTION_SELECT));
  // Up steps the focused field; Right moves on, wrapping from the last field to the first.
  for (int field = 0; field < 3; ++field) {
    EXPECT_EQ(editor->FocusedField(), field);
    editor->OnKey(ACTION_UP);
    EXPECT_EQ(editor->FieldValue(field), 0u);
    editor->OnKey(ACTION_RIGHT);
  }
  EXPECT_EQ(editor->FocusedField(), 0);
  editor->OnKey(ACTION_LEFT);
  EXPECT_EQ(editor->FocusedField(), 2);
  editor->OnKey(ACTION_DOWN);
  EXPECT_EQ(editor->FieldValue(2), 59u);
}

// The panel's buttons speak the display language when the front-end names their words, else English.
TEST_F(Editors, ThePanelsButtonsTakeTheDisplayLanguagesWords) {
  const char16_t *const german[] = {u"Setzen", u"Abbrechen"};
  for (const char16_t *const *words : {static_cast<const char16_t *const *>(nullptr), german}) {
    gButtonWords = words;
    CDateEditor *editor = MakeEditor<CDateEditor>(page, Date(2024, 3, 7), DISPLAY_STYLE_DATE);
    editor->OnKey(ACTION_SELECT);
    EXPECT_EQ(LabelText(editor->ButtonAt(CDateTimeEditor::kSet)->Label()), words ? u"Setzen" : u"Set");
    EXPECT_EQ(LabelText(editor->ButtonAt(CDateTimeEditor::kCancel)->Label()), words ? u"Abbrechen" : u"Cancel");
    editor->OnKey(ACTION_ABORT);
  }
  gButtonWords = nullptr;
}

TEST_F(Editors, EnterInAFieldSetsTheValueThenClosesThePanel) {
  CDateEditor *editor = MakeEditor<CDateEditor>(page, Date(2024, 3, 7), DISPLAY_STYLE_DATE);
  EXPECT_EQ(LabelText(editor->Label()), u"03/07/2024");
  const INT32 restingHeight = editor->GetElement()->GetHeight();
  editor->OnKey(ACTION_SELECT);
  EXPECT_TRUE(editor->IsOpen());
  EXPECT_GT(editor->GetElement()->GetHeight(), restingHeight);
  EXPECT_FALSE(editor->Label()->GetElement()->GetVisible());
  EXPECT_EQ(editor->ButtonAt(CDateTimeEditor::kSet)->Label()->GetElement()->GetX(), 30);
  EXPECT_EQ(editor->ButtonAt(CDateTimeEditor::kCancel)->Label()->GetElement()->GetX(), 15);
  editor->OnKey(ACTION_UP);
  editor->OnKey(ACTION_SELECT);
  EXPECT_FALSE(editor->IsOpen());
  ASSERT_EQ(Reports::Codes(),
            (std::vector<UINT32>{widgets::kEventEditPanel, widgets::kEventActivate, widgets::kEventEditPanel}));
  EXPECT_EQ(Reports::log[0].Word(), kEditPanelOpened);
  EXPECT_TRUE(Reports::log[1].hasValue);
  EXPECT_EQ(Reports::log[2].Word(), kEditPanelClosed);
  const auto *time = static_cast<const EFI_TIME *>(editor->Value());
  EXPECT_EQ(time->Day, 8);
  EXPECT_EQ(time->Year, 2024);
  EXPECT_EQ(editor->GetElement()->GetHeight(), restingHeight);
}

TEST_F(Editors, EscAtRestIsThePagesAndWhileOpenItClosesWithoutAChange) {
  CDateEditor *editor = MakeEditor<CDateEditor>(page, Date(2024, 3, 7), DISPLAY_STYLE_DATE);
  EXPECT_FALSE(editor->OnKey(ACTION_ABORT));
  editor->OnKey(ACTION_SELECT);
  editor->OnKey(ACTION_UP);
  EXPECT_TRUE(editor->OnKey(ACTION_ABORT));
  EXPECT_EQ(Reports::Codes(), (std::vector<UINT32>{widgets::kEventEditPanel, widgets::kEventEditPanel}));
  EXPECT_EQ(static_cast<const EFI_TIME *>(editor->Value())->Day, 7);
}

TEST_F(Editors, TheButtonsStepSetAndCancel) {
  CDateEditor *editor = MakeEditor<CDateEditor>(page, Date(2024, 3, 7), DISPLAY_STYLE_DATE);
  editor->OnKey(ACTION_SELECT);
  editor->ButtonAt(CDateTimeEditor::kUp2)->Activate();
  EXPECT_EQ(editor->FieldValue(1), 4u);
  editor->ButtonAt(CDateTimeEditor::kDown3)->Activate();
  EXPECT_EQ(editor->FieldValue(2), 2023u);
  Reports::Clear();
  editor->ButtonAt(CDateTimeEditor::kCancel)->Activate();
  ASSERT_EQ(Reports::Codes(), (std::vector<UINT32>{widgets::kEventActivate, widgets::kEventEditPanel}));
  EXPECT_FALSE(Reports::log[0].hasValue);
  EXPECT_FALSE(editor->IsOpen());
  EXPECT_EQ(static_cast<const EFI_TIME *>(editor->Value())->Month, 3);
  // A release outside the editor closes an open panel; one inside does not.
  editor->OnKey(ACTION_SELECT);
  editor->OnPointerUpOutside(0, 0, 0, editor->ButtonAt(CDateTimeEditor::kSet)->GetElement());
  EXPECT_TRUE(editor->IsOpen());
  editor->OnPointerUpOutside(0, 0, 0, page);
  EXPECT_FALSE(editor->IsOpen());
}

// A label set in from the box's edge ends with the box: its fill never reaches past it (under the
// scroll bar of the page that holds the row).
TEST_F(Editors, ALabelSetInFromTheEdgeEndsWithTheBox) {
  auto *editor = MakeEditor<CDateEditor>(page, Date(2024, 3, 7), DISPLAY_STYLE_DATE);
  Attributes attributes;
  attributes.Number(ATTR_WIDTH, 312).Number(ATTR_HEIGHT, 26).Number(ATTR_EDITOR_LABEL_X, 8);
  editor->ApplyAttributes(attributes.List());
  CElement *label = editor->Label()->GetElement();
  EXPECT_EQ(label->GetX(), 8);
  EXPECT_EQ(label->GetX() + label->GetWidth(), 312);
  editor->GetElement()->SetWidth(200);
  EXPECT_EQ(label->GetX() + label->GetWidth(), 200);
}

TEST_F(Editors, ADisabledOrHiddenEditorDoesNotOpen) {
  CDateEditor *editor = MakeEditor<CDateEditor>(page, Date(2024, 3, 7), DISPLAY_STYLE_DATE);
  for (UINT32 state : {kControlDisabled, kControlHidden}) {
    editor->SetState(state);
    editor->OnKey(ACTION_SELECT);
    EXPECT_FALSE(editor->IsOpen());
  }
  EXPECT_TRUE(Reports::log.empty());
}

// --- Clock ------------------------------------------------------------------------------------

CClock *MakeClock(CElement *parent) {
  auto *clock = new CClock(parent);
  clock->Release();
  clock->GetElement()->SetWidth(170);
  clock->GetElement()->SetHeight(60);
  clock->ApplyAttributes(nullptr);
  WidgetTest::Bind(*clock);
  return clock;
}

TEST_F(Editors, TheClockShowsDateWeekdayAndTimeAndFollowsMidnight) {
  session.uefi.SetTime(Date(2024, 3, 9, 23, 59, 30));
  CClock *clock = MakeClock(page);
  EXPECT_NE(clock->TimerId(), kNoTimer);
  EXPECT_EQ(LabelText(clock->DateLabel()), u"20130101") << "the template until the first tick";
  EXPECT_EQ(LabelText(clock->WeekdayLabel()), u"Saturday");
  clock->Tick();
  EXPECT_EQ(LabelText(clock->DateLabel()), u"03/09/2024");
  EXPECT_EQ(LabelText(clock->TimeLabel()), u"23:59");
  session.uefi.SetTime(Date(2024, 3, 10, 0, 0, 5));
  session.clockMs += 100;
  session.manager.RunModalPass();
  EXPECT_EQ(LabelText(clock->DateLabel()), u"03/10/2024");
  EXPECT_EQ(LabelText(clock->WeekdayLabel()), u"Sunday");
  EXPECT_EQ(LabelText(clock->TimeLabel()), u"00:00");
}

// The timer ticks ten times a second; only a changed minute may reach the screen, so that an idle
// page settles (the idle report and a key typed meanwhile depend on it).
TEST_F(Editors, TheClockRepaintsOnlyWhenItsTextsChange) {
  session.uefi.SetTime(Date(2024, 3, 9, 9, 5, 0));
  CClock *clock = MakeClock(page);
  clock->Tick();
  session.Settle();
  const UINT64 transfers = session.compositor.TransferCount();
  session.uefi.SetTime(Date(2024, 3, 9, 9, 5, 40));
  clock->Tick();
  EXPECT_FALSE(session.manager.phaseRequest[kPhaseUpdate - 1] || session.manager.phaseRequest[kPhaseRepaint - 1]);
  session.Settle();
  EXPECT_EQ(session.compositor.TransferCount(), transfers) << "the same minute again";
  session.uefi.SetTime(Date(2024, 3, 9, 9, 6, 0));
  clock->Tick();
  session.Settle();
  EXPECT_GT(session.compositor.TransferCount(), transfers);
  EXPECT_EQ(LabelText(clock->TimeLabel()), u"09:06");
}

// The product's narrow face, so that names have widths.
gfx::Ref<gfx::Typeface> MeasuringTypeface() {
  return gui_test::FileTypeface(VORN_SHEET_FONT);
}

// A translated name comes from the front-end and, in a script the clock's face lacks, takes the text font; one
// too long for its row is made smaller rather than clipped.
TEST_F(Editors, TheClockNamesTheDayInTheDisplayLanguageWithinItsRow) {
  // Monday's name is made longer than any real one, so that it cannot fit the row at the date's size.
  static const char16_t *const kRussian[7] = {u"Воскресенье", u"Понедельник (пн)", u"Вторник", u"Среда",
                                              u"Четверг",     u"Пятница",          u"Суббота"};
  const gfx::Ref<gfx::Typeface> face = MeasuringTypeface();
  ASSERT_TRUE(face);
  const gfx::Ref<gfx::Typeface> previous = gfx::Ref<gfx::Typeface>::Share(gfx::DefaultTypeface());
  gfx::SetDefaultTypeface(face);
  gWeekdayNames = kRussian;
  session.uefi.SetTime(Date(2024, 3, 11, 9, 0, 0));  // a Monday
  CClock *clock = MakeClock(page);
  clock->Tick();
  CTextLabel *day = clock->WeekdayLabel();
  EXPECT_EQ(LabelText(day), u"Понедельник (пн)");
  EXPECT_EQ(day->fontGuid, nullptr);
  EXPECT_LT(day->fontSize, clock->DateLabel()->fontSize) << "the long name keeps the date's size";
  EXPECT_LE(MeasureTextWidth(day->Text(), day->Text() + day->TextLength(), day->TextPaint()),
            day->GetElement()->GetWidth());
  const INT32 fitted = day->fontSize;
  session.Settle();
  clock->Tick();  // the same long name again: it keeps its size and asks for no repaint
  EXPECT_EQ(day->fontSize, fitted);
  EXPECT_FALSE(session.manager.phaseRequest[kPhaseUpdate - 1] || session.manager.phaseRequest[kPhaseRepaint - 1]);
  session.uefi.SetTime(Date(2024, 3, 12, 9, 0, 0));
  clock->Tick();
  EXPECT_EQ(LabelText(day), u"Вторник");
  EXPECT_EQ(day->fontSize, clock->DateLabel()->fontSize) << "a name that fits is shown at the date's size";
  gWeekdayNames = nullptr;
  gfx::SetDefaultTypeface(previous);
}

EFI_STATUS EFIAPI FailingGetTime(EFI_TIME *, EFI_TIME_CAPABILITIES *) {
  return EFI_DEVICE_ERROR;
}

TEST_F(Editors, AFailedClockReadKeepsTheTextsShown) {
  session.uefi.SetTime(Date(2024, 3, 9, 9, 5, 0));
  CClock *clock = MakeClock(page);
  clock->Tick();
  EXPECT_EQ(LabelText(clock->TimeLabel()), u"09:05");
  auto *saved = gRT->GetTime;
  gRT->GetTime = FailingGetTime;
  clock->Tick();
  gRT->GetTime = saved;
  EXPECT_EQ(LabelText(clock->TimeLabel()), u"09:05");
  EXPECT_EQ(LabelText(clock->WeekdayLabel()), u"Saturday");
}

TEST_F(Editors, TheClockReportsActivationUnlessDisabledOrHidden) {
  CClock *clock = MakeClock(page);
  EXPECT_TRUE(clock->OnKey(ACTION_SELECT));
  ClickAt(clock->GetElement(), 10, 10);
  clock->Button()->Activate();
  EXPECT_EQ(Reports::Codes(),
            (std::vector<UINT32>{widgets::kEventActivate, widgets::kEventActivate, widgets::kEventActivate}));
  Reports::Clear();
  clock->SetState(kControlDisabled);
  ClickAt(clock->GetElement(), 10, 10);
  clock->OnPointerHover(1, 1, 0, clock->GetElement());
  EXPECT_FALSE(clock->IsHovered());
  EXPECT_TRUE(Reports::log.empty());
}

TEST_F(Editors, DayOfWeekAndDaysInMonth) {
  EXPECT_EQ(DayOfWeek(2024, 3, 9), 6);
  EXPECT_EQ(DayOfWeek(2024, 3, 10), 0);
  EXPECT_EQ(DayOfWeek(2000, 1, 1), 6);
  EXPECT_EQ(DaysInMonth(2100, 2), 28);
  EXPECT_EQ(DaysInMonth(2000, 2), 29);
  EXPECT_EQ(DaysInMonth(2023, 11), 30);
}

}  // namespace
}  // namespace widget_test
