// The date/time editing override on the engine's own text-mode date and time classes: typed
// digits, field moves, Esc, the commit into the clock, and the slots it replaces.
#include "gui/frontend/date_time_editing.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/controls/action.h"
#include "engine/core/controls/control.h"
#include "engine/forms/controls/question_controls.h"
#include "hooks.h"
#include "setup_data.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "uefi/console.h"

namespace {

constexpr UINT8 kHour = 0, kSecond = 2, kYear = 2;

class DateTimeEditingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_[0] = gDateMethods;
    saved_[1] = gTimeMethods;
    saved_[2] = gNumericMethods;
    InstallDateTimeEditing();
    uefi_.SetTime(EFI_TIME{2024, 1, 31, 10, 20, 30, 0, 0, EFI_UNSPECIFIED_TIMEZONE, 0, 0});
    // Controls without a question: they show and set the clock. No Draw: the tests read the buffers.
    for (auto *control : {&time_, &date_}) {
      control->Methods = &noDraw_;
      control->HasFocus = 1;
    }
    time_.ControlInfo.ControlType = kControlTypeTime;
    date_.ControlInfo.ControlType = kControlTypeDate;
  }
  void TearDown() override {
    gDateMethods = saved_[0];
    gTimeMethods = saved_[1];
    gNumericMethods = saved_[2];
  }

  static ACTION_OBJECT Key(CHAR16 c, UINT16 scan = 0, UINT32 shift = 0) {
    ACTION_OBJECT action = {};
    action.ActionType = kActionKey;
    action.Data.Key.UnicodeChar = c;
    action.Data.Key.ScanCode = scan;
    action.Data.Key.KeyShiftState = shift;
    return action;
  }
  static EFI_STATUS Press(DATE_TIME_OBJECT *control, ACTION_OBJECT action) {
    CONTROL_METHODS *methods = control->ControlInfo.ControlType == kControlTypeTime ? &gTimeMethods : &gDateMethods;
    return methods->HandleAction(control, &action);
  }

  fake_uefi::FakeUefi uefi_;
  CONTROL_METHODS saved_[3];
  CONTROL_METHODS noDraw_ = {};
  DATE_TIME_OBJECT time_ = {};
  DATE_TIME_OBJECT date_ = {};
};

TEST_F(DateTimeEditingTest, TheOverrideTakesTheSlots) {
  EXPECT_EQ(gTimeMethods.HandleAction, TimeControlAction);
  EXPECT_EQ(gDateMethods.HandleAction, DateControlAction);
  EXPECT_EQ(gNumericMethods.HandleAction, EditControlTimedRefresh);
  EXPECT_EQ(gDateMethods.Draw(&date_), EFI_UNSUPPORTED);
  EXPECT_EQ(gNumericMethods.Draw(&date_), EFI_UNSUPPORTED);
  EXPECT_EQ(gTimeMethods.Draw, saved_[1].Draw) << "the time control keeps its own Draw";
  ACTION_OBJECT key = Key(u'5');
  EXPECT_EQ(gNumericMethods.HandleAction(&date_, &key), EFI_UNSUPPORTED) << "only timed refreshes";
}

TEST_F(DateTimeEditingTest, TypedTimeDigitsKeepTheLastTwoAndEscDropsThem) {
  time_.SelectedField = kHour;
  for (CHAR16 c : {u'1', u'2', u'3'}) EXPECT_EQ(Press(&time_, Key(c)), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(gTimeEditBuffer), u"23");
  EXPECT_EQ(Press(&time_, Key(0, SCAN_ESC)), EFI_SUCCESS);
  EXPECT_EQ(time_.Editing, 0);
  EXPECT_EQ(uefi_.Time().Hour, 10) << "the stored time stays";
  EXPECT_EQ(Press(&time_, Key(0, SCAN_ESC)), EFI_UNSUPPORTED) << "Esc outside typing is the page's";
  // Typed digits are committed by Tab and the field moves on.
  Press(&time_, Key(u'0'));
  Press(&time_, Key(u'7'));
  EXPECT_EQ(Press(&time_, Key(u'\t')), EFI_SUCCESS);
  EXPECT_EQ(uefi_.Time().Hour, 7);
  EXPECT_EQ(time_.SelectedField, 1);
}

TEST_F(DateTimeEditingTest, FieldsWrapBothWays) {
  time_.SelectedField = kSecond;
  Press(&time_, Key(u'\t'));
  EXPECT_EQ(time_.SelectedField, kHour);
  Press(&time_, Key(u'\t', 0, EFI_SHIFT_STATE_VALID | EFI_LEFT_SHIFT_PRESSED));
  EXPECT_EQ(time_.SelectedField, kSecond);
  date_.SelectedField = kYear;
  Press(&date_, Key(u'\r'));
  EXPECT_EQ(date_.SelectedField, 0);
}

TEST_F(DateTimeEditingTest, TheYearKeepsFourDigitsAndTypingStoresNothing) {
  date_.SelectedField = kYear;
  for (CHAR16 c : {u'2', u'0', u'2', u'5'}) Press(&date_, Key(c));
  EXPECT_EQ(std::u16string(gDateEditBuffer), u"2025");
  Press(&date_, Key(u'\t'));
  EXPECT_EQ(uefi_.Time().Year, 2024) << "a date changes only by + and -";
  // Outside focus no key is taken.
  time_.HasFocus = 0;
  EXPECT_EQ(Press(&time_, Key(u'1')), EFI_UNSUPPORTED);
}

}  // namespace
