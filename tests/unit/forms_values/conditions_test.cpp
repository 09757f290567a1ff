// Control conditions over a parsed formset: nested condition scopes, checks, access levels under a user login,
// the checks' message boxes, reset-button defaults and REFRESH_ID events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine_globals.h"
#include "engine/core/start/engine_start.h"
#include "engine/forms/conditions/conditions.h"
#include "engine/forms/setup_data_lists.h"
#include "protocols/post_manager.h"
#include "runtime/services.h"
#include "tests/unit/forms_values/values_fixture.h"

namespace values_test {
namespace {

constexpr UINT16 kCheckError = 0x30;
constexpr EFI_GUID kRefreshGroup = EfiGuid("5C0E9B27-3A41-4D86-B7F2-18E6A4C9D053");

VOID EFIAPI Ignore(EFI_EVENT, VOID *) {}

// The post manager's message box, recording what it shows.
struct MessageBoxes {
  static std::vector<std::pair<std::u16string, std::u16string>> shown;
  static EFI_STATUS EFIAPI Show(CHAR16 *title, CHAR16 *message, UINT8, UINT8 *result) {
    shown.emplace_back(title, message);
    if (result != nullptr) *result = 0;
    return EFI_SUCCESS;
  }
};
std::vector<std::pair<std::u16string, std::u16string>> MessageBoxes::shown;

class ConditionsTest : public ValuesTest {
 protected:
  void SetUp() override {
    ValuesTest::SetUp();
    MessageBoxes::shown.clear();
    postManager_.ShowMessageBox = MessageBoxes::Show;
    postManagerHandle_ = uefi_.Install(gPostManagerProtocolGuid, &postManager_);
    Publish(FormSet([](IfrBuilder &ifr) {
              ifr.Checkbox(SetupQuestion(1, 0)).End();  // A
              ifr.SuppressIf().EqIdVal(1, 1).Checkbox(SetupQuestion(2, 1)).End().End();
              ifr.GrayOutIf().EqIdVal(1, 1).Checkbox(SetupQuestion(3, 2)).End().End();
              ifr.SuppressIf().True().GrayOutIf().True().Checkbox(SetupQuestion(4, 3)).End().End().End();
              ifr.GrayOutIf().True().SuppressIf().False().Checkbox(SetupQuestion(5, 4)).End().End().End();
              ifr.GrayOutIf().False().SuppressIf().True().Checkbox(SetupQuestion(6, 5)).End().End().End();
              ifr.Checkbox(SetupQuestion(7, 6)).End();
              ifr.InconsistentIf(kCheckError).EqIdVal(1, 1).End();
              ifr.SuppressIf().False().InconsistentIf(kCheckError).True().End().End();
              ifr.Numeric(SetupQuestion(8, 7), EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1)
                  .Default(EFI_HII_DEFAULT_CLASS_STANDARD, EFI_IFR_TYPE_NUM_SIZE_8, 4)
                  .RefreshId(kRefreshGroup)
                  .End();
              ifr.Numeric(SetupQuestion(9, 8), EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1).End();
              ifr.ResetButton(0x100, 0x100, EFI_HII_DEFAULT_CLASS_STANDARD);
            }),
            {{kCheckError, u"A is on"}});
    uefi_.SetVariable(u"Setup", kSetupGuid, std::vector<UINT8>(kSetupSize, 0));
    OpenSetup();
  }
  void TearDown() override {
    uefi_.Uninstall(postManagerHandle_, gPostManagerProtocolGuid, &postManager_);
    gLoginLevel = kLoginNone;
    ValuesTest::TearDown();
  }

  UINT8 Condition(UINT16 questionId) { return EvaluateControlCondition(ControlOf(questionId)); }
  void SetA(UINT8 value) { ASSERT_EQ(SetCachedValue(kSetupIndex, 0, 1, &value), EFI_SUCCESS); }
  // The check controls of the page, in order.
  std::vector<CONTROL_INFO *> Checks() {
    std::vector<CONTROL_INFO *> checks;
    const UINT32 page = ControlOf(1)->PageIndex;
    UINT32 count = 0;
    GetPageControlCount(page, &count);
    for (UINT32 i = 0; i < count; ++i) {
      CONTROL_INFO *control = nullptr;
      if (!EFI_ERROR(GetPageControl(page, i, &control)) && control->ControlType == kControlTypeInconsistentIf) {
        checks.push_back(control);
      }
    }
    return checks;
  }

  POST_MANAGER_PROTOCOL postManager_{};
  EFI_HANDLE postManagerHandle_ = nullptr;
};

TEST_F(ConditionsTest, OneCheckboxHidesOneQuestionAndGraysAnother) {
  EXPECT_EQ(Condition(2), COND_NONE);
  EXPECT_EQ(Condition(3), COND_NONE);
  SetA(1);
  EXPECT_EQ(Condition(2), COND_SUPPRESS);
  EXPECT_EQ(Condition(3), COND_GRAYOUT);
}

TEST_F(ConditionsTest, NestedScopesFoldFromTheInnermostOutwards) {
  EXPECT_EQ(Condition(4), COND_SUPPRESS);  // SUPPRESS_IF TRUE around GRAY_OUT_IF TRUE
  EXPECT_EQ(Condition(5), COND_GRAYOUT);   // GRAY_OUT_IF TRUE around SUPPRESS_IF FALSE
  EXPECT_EQ(Condition(6), COND_SUPPRESS);  // GRAY_OUT_IF FALSE around SUPPRESS_IF TRUE
  EXPECT_EQ(Condition(7), COND_NONE);      // no condition
}

TEST_F(ConditionsTest, ChecksHoldAtFormLevelAndNotInsideAFalseCondition) {
  const std::vector<CONTROL_INFO *> checks = Checks();
  ASSERT_EQ(checks.size(), 2u);
  EXPECT_EQ(EvaluateControlCondition(checks[0]), COND_NONE);
  EXPECT_EQ(EvaluateControlCondition(checks[1]), COND_NONE);
  SetA(1);
  EXPECT_EQ(EvaluateControlCondition(checks[0]), COND_INCONSISTENT);

  EXPECT_TRUE(CheckPageInconsistency(ControlOf(1)->PageIndex));
  ASSERT_EQ(MessageBoxes::shown.size(), 1u);
  EXPECT_EQ(MessageBoxes::shown[0].second, u"A is on");
}

TEST_F(ConditionsTest, AccessLevelsDecideUnderAUserLogin) {
  CONTROL_INFO *hidden = ControlOf(2);
  hidden->Flags |= kAccessLevelGrayed << kControlAccessLevelShift;
  SetA(1);  // its SUPPRESS_IF holds
  EXPECT_EQ(EvaluateControlCondition(hidden), COND_NONE);
  gLoginLevel = kLoginUser;
  EXPECT_EQ(EvaluateControlCondition(hidden), COND_GRAYOUT);
  hidden->Flags = (hidden->Flags & ~kControlAccessLevelMask) | (1u << kControlAccessLevelShift);
  EXPECT_EQ(EvaluateControlCondition(hidden), COND_NONE);
}

TEST_F(ConditionsTest, AResetButtonWritesTheDefaultsOfItsPage) {
  UINT8 values[] = {9, 9};
  ASSERT_EQ(SetCachedValue(kSetupIndex, 7, 2, values), EFI_SUCCESS);
  CONTROL_INFO reset{};
  reset.PageIndex = ControlOf(1)->PageIndex;
  EXPECT_EQ(ApplyResetButtonDefaults(&reset, EFI_HII_DEFAULT_CLASS_STANDARD), EFI_SUCCESS);
  EXPECT_EQ(Cached(kSetupIndex)[7], 4);  // its standard default
  EXPECT_EQ(Cached(kSetupIndex)[8], 9);  // no default: left alone
}

TEST_F(ConditionsTest, ARefreshEventReadsTheQuestionAgain) {
  std::vector<UINT8> stored(kSetupSize, 0);
  stored[7] = 6;
  uefi_.SetVariable(u"Setup", kSetupGuid, stored);
  EFI_EVENT signal = nullptr;
  ASSERT_EQ(gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, Ignore, nullptr, &kRefreshGroup, &signal), EFI_SUCCESS);
  gSetupModified = FALSE;
  gBS->SignalEvent(signal);
  gBS->CloseEvent(signal);
  EXPECT_EQ(Cached(kSetupIndex)[7], 6);
  EXPECT_FALSE(gSetupModified);  // a refresh is no change of the user's
}

// Setup's end closes the refresh events with the pages they watch, and entering setup again opens one
// event per refreshed question, not one more each time.
TEST_F(ConditionsTest, SetupsEndClosesTheRefreshEventsAndTheNextEntryOpensThemAfresh) {
  const size_t open = uefi_.OpenEvents();
  EFI_EVENT signal = nullptr;
  ASSERT_EQ(gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, Ignore, nullptr, &kRefreshGroup, &signal), EFI_SUCCESS);
  for (int entry = 0; entry < 2; ++entry) {
    EXPECT_EQ(ReleaseEngineResources(EFI_SUCCESS), EFI_SUCCESS);
    EXPECT_EQ(uefi_.OpenEvents(), open) << "the refresh event outlived setup";
    gBS->SignalEvent(signal);  // nothing left to refresh
    OpenSetup();
    ASSERT_NE(ControlOf(8), nullptr);
    EXPECT_EQ(uefi_.OpenEvents(), open + 1) << "entry " << entry + 2;
  }
  std::vector<UINT8> stored(kSetupSize, 0);
  stored[7] = 5;
  uefi_.SetVariable(u"Setup", kSetupGuid, stored);
  gBS->SignalEvent(signal);
  EXPECT_EQ(Cached(kSetupIndex)[7], 5) << "the refresh of the new entry";
  gBS->CloseEvent(signal);
}

}  // namespace
}  // namespace values_test
