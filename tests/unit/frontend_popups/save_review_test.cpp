// The save review: which changes it lists, what its Ok saves and logs, and Last Modified.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/base/pool.h"
#include "engine/core/engine_globals.h"
#include "engine/forms/cache/variable_cache.h"
#include "engine/forms/merge/formset_merge.h"
#include "engine/forms/save/save.h"
#include "engine/forms/setup_data_lists.h"
#include "gui/frontend/change_log.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/popups_actions.h"
#include "gui/frontend/popups_message.h"
#include "gui/frontend/save_review.h"
#include "gui/frontend/screens_calls.h"
#include "gui/toolkit/gui_manager.h"
#include "runtime/services.h"
#include "tests/unit/forms_values/neighbours.h"
#include "tests/unit/frontend_popups/popups_fixture.h"
#include "uefi/ifr.h"

namespace popups_test {
namespace {

using values_test::kSetupGuid;
using values_test::kSetupIndex;
using values_test::SetupQuestion;

constexpr UINT16 kStrDisabled = 0x200;
constexpr UINT16 kStrEnabled = 0x201;
constexpr UINT16 kNoSubmitError = 0x31;
constexpr UINT32 kListKey = 40977;
constexpr UINT32 kOkKey = 40978;
constexpr UINT32 kLogListKey = 40976;
constexpr UINT32 kConfirmTitleKey = 4099;
constexpr UINT32 kConfirmMessageKey = 4100;

EFI_STATUS EFIAPI NoMessageBox(CHAR16 *, CHAR16 *, UINT8, UINT8 *result) {
  if (result != nullptr) *result = 0;
  return EFI_SUCCESS;
}

std::u16string Joined(const std::vector<UINT8> &bytes) {
  std::u16string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    text.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
  return text;
}

class SaveReviewTest : public PopupsTest {
 protected:
  // Offsets of the Setup variable: 0 a one-of, 1 a grayed one-of, 2 a suppressed one-of, 3 a hex
  // numeric, 8 a 64-bit decimal numeric.
  void PublishReviewedForm(bool noSubmit = false) {
    uefi_.SetVariable(u"Setup", kSetupGuid, std::vector<UINT8>(values_test::kSetupSize, 0));
    auto oneOf = [](values_test::IfrBuilder &ifr, UINT16 id, UINT16 offset, UINT16 prompt) {
      ifr.OneOf(SetupQuestion(id, offset, 0, prompt))
          .Option(kStrDisabled, 0, EFI_IFR_TYPE_NUM_SIZE_8, 0)
          .Option(kStrEnabled, 0, EFI_IFR_TYPE_NUM_SIZE_8, 1)
          .End();
    };
    Publish(FormSet([&](values_test::IfrBuilder &ifr) {
              oneOf(ifr, 1, 0, 0x100);
              ifr.GrayOutIf().True();
              oneOf(ifr, 2, 1, 0x101);
              ifr.End();
              ifr.SuppressIf().True();
              oneOf(ifr, 3, 2, 0x102);
              ifr.End();
              ifr.Numeric(SetupQuestion(4, 3, 0, 0x103), EFI_IFR_NUMERIC_SIZE_1 | EFI_IFR_DISPLAY_UINT_HEX, 0, 0xFF, 1)
                  .End();
              ifr.Numeric(SetupQuestion(5, 8, 0, 0x104), EFI_IFR_NUMERIC_SIZE_8 | EFI_IFR_DISPLAY_UINT_DEC, 0, ~0ULL, 1)
                  .End();
              if (noSubmit) ifr.NoSubmitIf(kNoSubmitError).EqIdVal(1, 1).End();
            }),
            {{0x100, u"  Test Option  "},
             {0x101, u"Grayed Option"},
             {0x102, u"Hidden Option"},
             {0x103, u"Ratio"},
             {0x104, u"Limit"},
             {kStrDisabled, u"Disabled"},
             {kStrEnabled, u"Enabled"},
             {kNoSubmitError, u"Not 1"}});
    EnterReviewedSetup();
  }
  // A password question over the whole Setup variable (8 characters).
  void PublishPasswordForm() {
    uefi_.SetVariable(u"Setup", kSetupGuid, std::vector<UINT8>(values_test::kSetupSize, 0));
    Publish(FormSet([&](values_test::IfrBuilder &ifr) { ifr.Password(SetupQuestion(1, 0, 0, 0x100), 0, 8); }),
            {{0x100, u"Tool Password"}});
    EnterReviewedSetup();
  }
  void EnterReviewedSetup() {
    OpenSetup();
    // This blob has no default parent page, so the merge hangs the form under it; on the board the
    // main formset's forms hang under their tabs.
    for (UINT32 index = 0; index < GetPageCount(); ++index) {
      PAGE_INFO *page = nullptr;
      if (!EFI_ERROR(GetPageInfo(index, &page))) page->Flags &= ~kPageFlagDefaultParent;
    }
    gSetupEntryCache = CopyVariableCache(gVariableCache);
    ASSERT_NE(gSetupEntryCache, nullptr);
    postManager_.ShowMessageBox = NoMessageBox;
    postManagerHandle_ = uefi_.Install(gPostManagerProtocolGuid, &postManager_);
  }
  void TearDown() override {
    if (postManagerHandle_ != nullptr) uefi_.Uninstall(postManagerHandle_, gPostManagerProtocolGuid, &postManager_);
    FreeVariableCache(&gSetupEntryCache);
    gResetRequired = FALSE;
    PopupsTest::TearDown();
  }
  static void Set(UINT32 offset, UINT64 value, UINTN width = 1) {
    ASSERT_EQ(SetCachedValue(kSetupIndex, offset, width, &value), EFI_SUCCESS);
  }
  static std::vector<std::u16string> Lines() {
    BuildChangeLog();
    std::vector<std::u16string> lines;
    for (UINTN i = 0; i < ChangeLineCount(); ++i) lines.emplace_back(ChangeLine(i));
    return lines;
  }
  // The review's list as its fill gives it.
  static std::vector<std::u16string> ListOf(ITEM_NODE *root, UINT32 key) {
    ITEM_DESCRIPTOR *list = NodeDescriptor(FindNodeByKey(root, key));
    auto *data = static_cast<LIST_ITEM_DATA *>(list->Data);
    UINT32 fill = 0xFFFFFFFF;
    data->ValueHandler(list, &fill);
    std::vector<std::u16string> lines;
    for (UINTN i = 0; i < data->Count; ++i) lines.emplace_back(data->Strings[i]);
    return lines;
  }

  POST_MANAGER_PROTOCOL postManager_ = {};
  EFI_HANDLE postManagerHandle_ = nullptr;
};

TEST_F(SaveReviewTest, ListsWhatDiffersFromSetupEntry) {
  PublishReviewedForm();
  EXPECT_TRUE(Lines().empty());
  Set(0, 1);
  Set(0, 0);
  EXPECT_TRUE(Lines().empty()) << "changed and changed back is no change";

  Set(0, 1);
  Set(1, 1);
  Set(2, 1);
  Set(3, 0x20);
  Set(8, 0xFFFFFFFFFFFFFFF0ULL, 8);
  EXPECT_EQ(Lines(),
            (std::vector<std::u16string>{u"Test Option [Disabled]->[Enabled]", u"Grayed Option [Disabled]->[Enabled]",
                                         u"Ratio [0]->[20]", u"Limit [0]->[18446744073709551600]"}))
      << "grayed is listed, hidden is not, hex in lower case, 64 bits unsigned";
}

TEST_F(SaveReviewTest, ChangeInTheUpperHalfOfA64BitNumberIsListed) {
  PublishReviewedForm();
  Set(8, 0x1F, 8);
  FreeVariableCache(&gSetupEntryCache);  // setup entered with 0x1F
  gSetupEntryCache = CopyVariableCache(gVariableCache);
  Set(8, 0x100000001FULL, 8);
  EXPECT_EQ(Lines(), (std::vector<std::u16string>{u"Limit [31]->[68719476767]"}));
}

// A password is listed by whether it is set, never by its bytes; an unchanged one is not listed at all.
TEST_F(SaveReviewTest, APasswordChangeIsListedWithoutItsValue) {
  PublishPasswordForm();
  EXPECT_TRUE(Lines().empty());
  const UINT64 typed = 0x0062'0061;  // "ab"
  Set(0, typed, 4);
  EXPECT_EQ(Lines(), (std::vector<std::u16string>{u"Tool Password [Not Installed]->[Installed]"}));

  FreeVariableCache(&gSetupEntryCache);  // setup entered with the password set
  gSetupEntryCache = CopyVariableCache(gVariableCache);
  EXPECT_TRUE(Lines().empty());
  Set(0, 0x0063'0061, 4);
  EXPECT_EQ(Lines(), (std::vector<std::u16string>{u"Tool Password [Installed]->[Changed]"}));
  Set(0, 0, 4);
  EXPECT_EQ(Lines(), (std::vector<std::u16string>{u"Tool Password [Installed]->[Not Installed]"}));
  EXPECT_EQ(ListOf(BuildSaveReviewPopup(), kListKey),
            (std::vector<std::u16string>{u"Tool Password [Installed]->[Not Installed]"}))
      << "the review does not claim that nothing changed";
}

TEST_F(SaveReviewTest, OkLogsTheChangesSavesAndEndsWithAReset) {
  PublishReviewedForm();
  EFI_TIME time = {2024, 3, 5, 7, 8, 9, 0, 0, EFI_UNSPECIFIED_TIMEZONE, 0, 0};
  uefi_.SetTime(time);
  Set(0, 1);
  ITEM_NODE *review = BuildSaveReviewPopup();
  ASSERT_NE(review, nullptr);
  EXPECT_EQ(ListOf(review, kListKey), (std::vector<std::u16string>{u"Test Option [Disabled]->[Enabled]"}));
  ListOf(review, kListKey);  // the list may ask again: the change is logged once
  Activate(review, kOkKey);

  const std::vector<UINT8> log = uefi_.Variable(kBiosEventLogName, gBiosEventLogGuid).value_or(std::vector<UINT8>{});
  const std::u16string expected =
      std::u16string(u"[2024/03/05 07:08:09]") + u'\0' + u"Test Option [Disabled]->[Enabled]" + u'\0';
  EXPECT_EQ(log.size(), 112u);
  EXPECT_EQ(Joined(log), expected);
  EXPECT_EQ(Stored(u"Setup", kSetupGuid)[0], 1);
  EXPECT_TRUE(CGuiManager::Instance().quit);
  EXPECT_TRUE(gResetRequired);

  ITEM_NODE *lastModified = BuildLastModifiedPopup();
  EXPECT_EQ(ListOf(lastModified, kLogListKey),
            (std::vector<std::u16string>{u"[2024/03/05 07:08:09]", u"Test Option [Disabled]->[Enabled]"}));
}

TEST_F(SaveReviewTest, SaveWithoutChangesLeavesTheLogAlone) {
  PublishReviewedForm();
  uefi_.SetVariable(kBiosEventLogName, gBiosEventLogGuid, {'[', 0, 0, 0});
  ITEM_NODE *review = BuildSaveReviewPopup();
  EXPECT_EQ(ListOf(review, kListKey),
            (std::vector<std::u16string>{u"You have not made any changes to the BIOS settings."}));
  Activate(review, kOkKey);
  EXPECT_EQ(uefi_.Variable(kBiosEventLogName, gBiosEventLogGuid), (std::vector<UINT8>{'[', 0, 0, 0}));
  EXPECT_TRUE(CGuiManager::Instance().quit);
  EXPECT_TRUE(gResetRequired);
}

// A save that a no-submit check refuses is not logged and does not end setup: the changes stay to
// be mended.
TEST_F(SaveReviewTest, RefusedSaveLogsNothingAndStays) {
  PublishReviewedForm(true);
  Set(0, 1);
  ITEM_NODE *review = BuildSaveReviewPopup();
  ListOf(review, kListKey);
  Activate(review, kOkKey);
  EXPECT_FALSE(uefi_.Variable(kBiosEventLogName, gBiosEventLogGuid).has_value());
  EXPECT_FALSE(CGuiManager::Instance().quit);
  EXPECT_FALSE(gResetRequired);
  EXPECT_EQ(gActiveItemTree, gPageRootNode);
}

// A save that runs but cannot store a changed setting says so, ends nothing and loses nothing: the
// change is still there for the next save.
TEST_F(SaveReviewTest, SaveThatCannotStoreASettingSaysSoAndKeepsTheChange) {
  PublishReviewedForm();
  Set(0, 1);
  ITEM_NODE *review = BuildSaveReviewPopup();
  ListOf(review, kListKey);
  uefi_.FailVariableWrite(1, EFI_NOT_FOUND);
  Activate(review, kOkKey);
  EXPECT_EQ(Stored(u"Setup", kSetupGuid)[0], 0);
  EXPECT_FALSE(uefi_.Variable(kBiosEventLogName, gBiosEventLogGuid).has_value());
  EXPECT_FALSE(CGuiManager::Instance().quit);
  EXPECT_FALSE(gResetRequired);
  ASSERT_EQ(gActiveItemTree, gConfirmationPopupRoot);
  EXPECT_EQ(TextOf(gConfirmationPopupRoot, kConfirmTitleKey), gSaveFailedTemplate.TitleToken);
  EXPECT_EQ(TextOf(gConfirmationPopupRoot, kConfirmMessageKey), gSaveFailedTemplate.MessageToken);
  Activate(gConfirmationPopupRoot, kConfirmKeyOk);
  EXPECT_EQ(gActiveItemTree, gPageRootNode);

  review = BuildSaveReviewPopup();
  EXPECT_EQ(ListOf(review, kListKey), (std::vector<std::u16string>{u"Test Option [Disabled]->[Enabled]"}));
  Activate(review, kOkKey);
  EXPECT_EQ(Stored(u"Setup", kSetupGuid)[0], 1);
  EXPECT_TRUE(CGuiManager::Instance().quit);
}

// "Save & Exit Setup", "Save & reset" and "Save Setup Values" that a no-submit check refuses end
// nothing: setup stays on the page, no flag says saved or reset, and the change waits for the next save.
TEST_F(SaveReviewTest, RefusedSaveFromAConfirmationEndsNothingAndKeepsTheChange) {
  PublishReviewedForm(true);
  Set(0, 1);
  for (const UINT32 code : {kActionSaveAndExit, kActionSaveAndReset, kActionSaveChanges}) {
    EXPECT_EQ(RunActionCode(code), EFI_ABORTED) << code;
    EXPECT_FALSE(CGuiManager::Instance().quit) << code;
    EXPECT_FALSE(gResetRequired) << code;
    EXPECT_FALSE(gSetupSaved) << code;
    EXPECT_EQ(gActiveItemTree, gPageRootNode) << code;
    EXPECT_EQ(Stored(u"Setup", kSetupGuid)[0], 0) << code;
  }
  EXPECT_EQ(Cached(kSetupIndex)[0], 1);
  gSetupSaved = FALSE;
}

// A formset that arrives while setup runs enters the review with its values as they were on arrival,
// so a setting of it changed afterwards is listed like any other.
TEST_F(SaveReviewTest, ChangeToAFormsetThatCameDuringSetupIsListed) {
  PublishReviewedForm();
  constexpr EFI_GUID kLateStoreGuid = EfiGuid("2C7A4E19-6B3D-4F80-9E25-D1A8B3C6F704");
  constexpr UINT16 kLateStore = 5;
  constexpr UINT16 kLateQuestion = 40;
  uefi_.SetVariable(u"Late", kLateStoreGuid, {0});
  values_test::IfrBuilder late;
  late.FormSet(EfiGuid("B04535E3-3004-4946-9EB7-149428983053"), 1, 1)
      .VarStoreEfi(kLateStoreGuid, kLateStore, kDefaultVariableAttributes, 1, "Late")
      .Form(0x7000, 1);
  forms_test::Question question;
  question.QuestionId = kLateQuestion;
  question.VarStoreId = kLateStore;
  question.Prompt = 0x300;
  late.OneOf(question)
      .Option(kStrDisabled, 0, EFI_IFR_TYPE_NUM_SIZE_8, 0)
      .Option(kStrEnabled, 0, EFI_IFR_TYPE_NUM_SIZE_8, 1)
      .End();
  late.End().End();
  Publish(late, {{0x300, u"Late Option"}, {kStrDisabled, u"Disabled"}, {kStrEnabled, u"Enabled"}}, nullptr,
          EfiGuid("7E1B5C30-9A42-4D68-B3F7-0C2D8E6A1F95"));
  ASSERT_EQ(ProcessPackageNotifications(), EFI_SUCCESS);
  const CONTROL_INFO *control = ControlOf(kLateQuestion);
  ASSERT_NE(control, nullptr);

  // The review is first opened after the change: it must not take the changed value for the first.
  Set(0, 1);
  UINT8 enabled = 1;
  ASSERT_EQ(SetCachedValue(control->VarIndex, 0, 1, &enabled), EFI_SUCCESS);
  EXPECT_EQ(Lines(),
            (std::vector<std::u16string>{u"Test Option [Disabled]->[Enabled]", u"Late Option [Disabled]->[Enabled]"}));
}

// "Save & Exit Setup" from the Boot page's ESC stores the page's dragged order at once; the working
// cache reads it back, so the next save does not put the order of setup entry over it.
TEST_F(SaveReviewTest, BootPageOrderStoredByItsConfirmationOutlivesTheNextSave) {
  uefi_.SetVariable(u"BootOrder", values_test::kGlobalGuid, {1, 0, 2, 0, 3, 0});
  for (UINT16 number : {1, 2, 3}) values_test::gNeighbours.BootOptions.push_back(values_test::Option(number, 1));
  values_test::PublishOptions();
  PublishReviewedForm();
  ASSERT_EQ(Cached(kVarBootOrder), (std::vector<UINT8>{1, 0, 2, 0, 3, 0}));
  const UINT16 dragged[] = {3, 1, 2};
  gBootPageOrder = static_cast<UINT16 *>(EfiLibAllocateZeroPool(sizeof(dragged)));
  ASSERT_NE(gBootPageOrder, nullptr);
  std::memcpy(gBootPageOrder, dragged, sizeof(dragged));
  gBootPageOrderSize = sizeof(dragged);

  EXPECT_EQ(RunActionCode(kActionSaveBootOrder), EFI_SUCCESS);
  EXPECT_EQ(gBootPageOrder, nullptr) << "the page's working order is spent";
  const std::vector<UINT8> stored = {3, 0, 1, 0, 2, 0};
  EXPECT_EQ(Stored(u"BootOrder", values_test::kGlobalGuid), stored);
  EXPECT_EQ(Cached(kVarBootOrder), stored);
  Set(0, 1);
  ASSERT_TRUE(SaveChangesNoConfirm());
  EXPECT_EQ(Stored(u"BootOrder", values_test::kGlobalGuid), stored);
}

TEST_F(SaveReviewTest, LastModifiedTakesOnlyWholeStrings) {
  PublishReviewedForm();
  // "AB", then "C" without its terminator: only the whole string is shown.
  uefi_.SetVariable(kBiosEventLogName, gBiosEventLogGuid, {'A', 0, 'B', 0, 0, 0, 'C', 0});
  EXPECT_EQ(ListOf(BuildLastModifiedPopup(), kLogListKey), (std::vector<std::u16string>{u"AB"}));
  uefi_.DeleteVariable(kBiosEventLogName, gBiosEventLogGuid);
  EXPECT_EQ(ListOf(BuildLastModifiedPopup(), kLogListKey),
            (std::vector<std::u16string>{u"You have not made any changes to the BIOS settings."}));
}

}  // namespace
}  // namespace popups_test
