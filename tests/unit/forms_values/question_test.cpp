// The question-level operations: option lists, dates and times in a variable store, the refresh of one question
// from storage, special conditions, modal pages, and the notifications that reach a question's driver.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/base/pool.h"
#include "engine/core/engine_globals.h"
#include "engine/forms/storage/question.h"
#include "tests/unit/forms_values/values_fixture.h"

namespace values_test {
namespace {

// The same GUID names the selector's variable store in the formset and the special-control record
// handed to Attach(). That match is what makes a condition on this store a special one, so the two
// must stay equal.
constexpr EFI_GUID kSelectorGuid = EfiGuid("7E3C1A90-4B2D-4F65-9A18-3D5C7B0E2F46");
constexpr UINT16 kSelectorStore = 4;
constexpr UINT16 kConfigString = 0x40;
constexpr UINT16 kSelector = 20;

// Every test starts from one published and opened formset. Its questions share the "Setup" bytes
// without overlap: checkbox at 0, one-of at 1, date at 2 to 5, time at 6 to 8, numeric at 10. A
// new question needs an offset outside these.
class QuestionTest : public ValuesTest {
 protected:
  void SetUp() override {
    ValuesTest::SetUp();
    SPECIAL_CONTROL_INFO special{};
    special.Guid = kSelectorGuid;
    special.SpecialFlags = kSpecialFlagRunsAction;
    special.SpecialKind = kSpecialKindAction;
    Attach(StaticVariables(), {special});
    driver_.Stores[u"Drv"] = {0, 0, 0, 0};
    std::vector<UINT8> setup(kSetupSize, 0);
    // Nonzero values let a test tell a field that was kept from one that was cleared. The date
    // starts at byte 2 with a two-byte year, which puts the month at byte 4.
    setup[4] = 7;   // a stored month
    setup[6] = 9;   // a stored hour
    setup[8] = 11;  // a stored second
    uefi_.SetVariable(u"Setup", kSetupGuid, setup);
    Publish(FormSet([](IfrBuilder &ifr) {
              ifr.VarStore(kSelectorGuid, kSelectorStore, 2, "Selector");
              ifr.Checkbox(SetupQuestion(1, 0)).End();
              ifr.OneOf(SetupQuestion(2, 1))
                  .Option(0x10, 0, EFI_IFR_TYPE_NUM_SIZE_8, 1)
                  .SuppressIf()
                  .True()
                  .Option(0x11, 0, EFI_IFR_TYPE_NUM_SIZE_8, 2)
                  .End()
                  .Option(0x12, 0, EFI_IFR_TYPE_NUM_SIZE_8, 3)
                  .End();
              ifr.Date(SetupQuestion(3, 2), QF_DATE_STORAGE_NORMAL);
              ifr.Time(SetupQuestion(4, 6), QF_TIME_STORAGE_NORMAL);
              ifr.Numeric(SetupQuestion(5, 10, EFI_IFR_FLAG_CALLBACK), EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1).End();
              forms_test::Question selector;
              selector.QuestionId = kSelector;
              selector.VarStoreId = kSelectorStore;
              // Always suppressed, yet still a control with a variable index, which the condition
              // test looks up. The first End closes the numeric, the second the suppression.
              ifr.SuppressIf().True().Numeric(selector, EFI_IFR_NUMERIC_SIZE_2, 0, 9, 1).End().End();
              forms_test::Question command;
              command.QuestionId = 6;
              // The 3 compared here is the value GetSpecialControlValue() is expected to return
              // for question 6.
              ifr.SuppressIf().EqIdVal(kSelector, 3).Ref(command, 1).End();
              forms_test::Question action;
              action.QuestionId = 7;
              ifr.Action(action, kConfigString);
            }),
            {{kConfigString, u"GUID=00&NAME=00&PATH=00&OFFSET=0&WIDTH=1&VALUE=01"}});
    OpenSetup();
    // Without this, tests that expect no call or exactly one would also count those made by
    // OpenSetup().
    driver_.Calls.clear();  // the callbacks of opening setup
  }
};

TEST_F(QuestionTest, OptionListsOfCheckboxesAndOneOfs) {
  UINT16 *tokens = nullptr;
  UINT64 *values = nullptr;
  UINT16 count = 0;
  EFI_HII_HANDLE handle = nullptr;
  ASSERT_EQ(GetOptionList(ControlOf(1), &handle, &tokens, &values, &count, nullptr, nullptr), EFI_SUCCESS);
  ASSERT_EQ(count, 2);
  // A checkbox has no options of its own in the form, so its two tokens belong to the engine's
  // strings: token 6 goes with value 0, token 5 with value 1.
  EXPECT_EQ(handle, kEngineHiiHandleValue);
  EXPECT_EQ(std::vector<UINT16>(tokens, tokens + 2), (std::vector<UINT16>{6, 5}));
  EXPECT_EQ(std::vector<UINT64>(values, values + 2), (std::vector<UINT64>{0, 1}));

  ASSERT_EQ(GetOptionList(ControlOf(2), &handle, &tokens, &values, &count, nullptr, nullptr), EFI_SUCCESS);
  EXPECT_EQ(std::vector<UINT16>(tokens, tokens + count), (std::vector<UINT16>{0x10, 0x12}));  // one suppressed
  FreePoolAndNull(&tokens);
  FreePoolAndNull(&values);
}

TEST_F(QuestionTest, OutOfRangeDateAndTimeFieldsKeepWhatIsStored) {
  EFI_TIME time{};
  time.Year = 2030;
  // One past the last month. The call still succeeds: the bad field is skipped and the valid year
  // and day are written.
  time.Month = 13;
  time.Day = 31;
  ASSERT_EQ(SetDateTimeValue(ControlOf(3), &time), EFI_SUCCESS);
  std::vector<UINT8> setup = Cached(kSetupIndex);
  // The year is little-endian: 2030 is 0x07EE, stored as EE 07.
  EXPECT_EQ(std::vector<UINT8>(setup.begin() + 2, setup.begin() + 6),
            (std::vector<UINT8>{0xEE, 0x07, 7, 31}));  // 2030, the stored month, day 31
  time.Hour = 24;
  time.Minute = 5;
  time.Second = 60;
  ASSERT_EQ(SetDateTimeValue(ControlOf(4), &time), EFI_SUCCESS);
  setup = Cached(kSetupIndex);
  EXPECT_EQ(std::vector<UINT8>(setup.begin() + 6, setup.begin() + 9),
            (std::vector<UINT8>{9, 5, 11}));  // the stored hour and second, the new minute
  EFI_TIME read{};
  ASSERT_EQ(GetDateTimeValue(ControlOf(3), &read), EFI_SUCCESS);
  EXPECT_EQ(read.Year, 2030);
  EXPECT_EQ(read.Day, 31);
}

TEST_F(QuestionTest, ARefreshTakesStoredBytesOrAsksTheDriver) {
  std::vector<UINT8> stored(kSetupSize, 0);
  stored[10] = 4;
  // Changed behind the open setup's back: the cache still holds 0 at byte 10 while storage now
  // holds 4, so the first refresh has a difference to pick up.
  uefi_.SetVariable(u"Setup", kSetupGuid, stored);
  // Cleared first, so that the check below shows a refresh does not count as a user's change.
  gSetupModified = FALSE;
  ASSERT_EQ(RefreshQuestionValue(ControlOf(5)), EFI_SUCCESS);
  EXPECT_EQ(Cached(kSetupIndex)[10], 4);
  EXPECT_FALSE(gSetupModified);
  EXPECT_TRUE(driver_.Calls.empty());

  ASSERT_EQ(RefreshQuestionValue(ControlOf(5)), EFI_SUCCESS);  // equal now: the driver is asked instead
  ASSERT_EQ(driver_.Calls.size(), 1u);
  EXPECT_EQ(driver_.Calls[0].Action, EFI_BROWSER_ACTION_RETRIEVE);

  uefi_.DeleteVariable(u"Setup", kSetupGuid);
  ASSERT_EQ(RefreshQuestionValue(ControlOf(5)), EFI_SUCCESS);
  EXPECT_EQ(Cached(kSetupIndex)[10], 4);  // a variable gone keeps its cached value
}

TEST_F(QuestionTest, SpecialConditionsAreFoundByTheirVariablesGuid) {
  EXPECT_EQ(GetSpecialControlValue(ControlOf(1), nullptr), kNotSpecialControl);
  SPECIAL_CONTROL_INFO *record = nullptr;
  // The lookup goes from the command's suppress condition to question 20, then to that question's
  // store, whose GUID finds the record given to Attach().
  EXPECT_EQ(GetSpecialControlValue(ControlOf(6), &record), 3);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->SpecialKind, kSpecialKindAction);
  EXPECT_EQ(GetConditionVarIndex(ControlOf(6)), ControlOf(kSelector)->VarIndex);
}

TEST_F(QuestionTest, NotificationsAndActionStringsReachTheDriver) {
  CONTROL_INFO *numeric = ControlOf(5);
  ASSERT_EQ(NotifyQuestionChanged(numeric->HiiHandle, 5, 0x1234), EFI_SUCCESS);
  ASSERT_EQ(driver_.Calls.size(), 1u);
  EXPECT_EQ(driver_.Calls[0].Action, EFI_BROWSER_ACTION_CHANGED);
  // The value travels as 64 bits even though the question is one byte wide, so 0x1234 arrives
  // whole instead of being cut to 0x34.
  EXPECT_EQ(driver_.Calls[0].Type, EFI_IFR_TYPE_NUM_SIZE_64);
  UINT64 value = 0;
  std::memcpy(&value, &driver_.Calls[0].Value, sizeof(value));
  EXPECT_EQ(value, 0x1234u);

  // The action's configuration string is routed as it stands; no driver holds its store, so routing refuses it.
  EXPECT_NE(RouteActionConfig(ControlOf(7)), EFI_SUCCESS);
  EXPECT_EQ(RouteActionConfig(nullptr), EFI_UNSUPPORTED);
  EXPECT_FALSE(IsPageInputLocked(ControlOf(1)->PageIndex));
}

}  // namespace
}  // namespace values_test
