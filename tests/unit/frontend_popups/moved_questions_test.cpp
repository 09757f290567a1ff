// Pop-ups that hold an engine question while another driver's formset comes or goes: the setup data is
// parsed again and its records move, so each pop-up either follows its question or closes, and the keys
// sent to it afterwards act on live records only (the sanitizers see any other read).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/popups/message_boxes.h"
#include "engine/forms/merge/formset_merge.h"
#include "frontend.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/password_check.h"
#include "gui/frontend/popup_tree.h"
#include "gui/frontend/popups_actions.h"
#include "gui/frontend/popups_date_time.h"
#include "gui/frontend/popups_edit.h"
#include "gui/frontend/popups_list.h"
#include "gui/frontend/popups_message.h"
#include "gui/frontend/popups_password.h"
#include "gui/frontend/save_review.h"
#include "gui/toolkit/gui_manager.h"
#include "tests/unit/frontend_popups/popups_fixture.h"
#include "uefi/hii.h"

namespace popups_test {
namespace {

constexpr UINT16 kPasswordStore = 3;
constexpr UINT16 kPasswordId = 0x40;
constexpr UINT16 kChoiceId = 0x41;
constexpr UINT16 kPasswordOffset = 40;
// The password fills 2 * 20 = 40 bytes from byte 40, so bytes 40 to 79. The choice at byte 80 is
// the last byte of the 81-byte variable and doesn't overlap the password.
constexpr UINT16 kChoiceOffset = 80;
constexpr UINT16 kMaxChars = 20;
constexpr UINT32 kNewKey = 8208;
constexpr UINT32 kConfirmKey = 8211;
constexpr UINT32 kOkKey = 8212;
constexpr EFI_GUID kLateFormSet = EfiGuid("B04535E3-3004-4946-9EB7-149428983053");
constexpr EFI_GUID kLateList = EfiGuid("7E1B5C30-9A42-4D68-B3F7-0C2D8E6A1F95");
constexpr EFI_GUID kLateStoreGuid = EfiGuid("2C7A4E19-6B3D-4F80-9E25-D1A8B3C6F704");
// Enough questions that the control data has to grow, which moves every record in it.
constexpr UINT16 kLateQuestions = 64;

// In the last value the removal is worked off before the other formset is published, so the
// question is already gone when the new records are parsed in.
enum class Change { AnotherArrives, OwnLeaves, OwnLeavesThenAnotherArrives };

// Publishes one formset with a password and a one-of question, then lets tests add or remove
// formsets under an open pop-up. Records are looked up by question id through ControlOf, because
// an address taken before a change may be stale after it.
class MovedQuestionsTest : public PopupsTest {
 protected:
  void SetUp() override {
    PopupsTest::SetUp();
    // The variable has the 81 bytes the varstore below declares. Its zeros let PasswordStored take
    // a non-zero byte in the password's range as a sign that something was stored.
    uefi_.SetVariable(u"ZYMQRXSetup", values_test::kPasswordGuid, std::vector<UINT8>(81, 0));
    values_test::IfrBuilder ifr;
    values_test::Question password;
    password.Prompt = 0x100;
    password.QuestionId = kPasswordId;
    password.VarStoreId = kPasswordStore;
    password.VarOffset = kPasswordOffset;
    values_test::Question choice;
    choice.Prompt = 0x101;
    choice.QuestionId = kChoiceId;
    choice.VarStoreId = kPasswordStore;
    choice.VarOffset = kChoiceOffset;
    ifr.FormSet(values_test::kFormSetGuid, 1, 1)
        .VarStoreEfi(values_test::kPasswordGuid, kPasswordStore, kDefaultVariableAttributes, 81, "ZYMQRXSetup")
        .Form(1, 1)
        .Password(password, 3, kMaxChars)
        .OneOf(choice)
        .Option(0x102, 0, EFI_IFR_TYPE_NUM_SIZE_8, 0)
        .Option(0x103, 0, EFI_IFR_TYPE_NUM_SIZE_8, 2)
        .End()
        .End()
        .End();
    // The handle is kept because Leave removes the formset by it and the list cases pass it to
    // GuiShowOptionsList. The formset is published before OpenSetup, so both questions exist when
    // RowOf looks them up.
    own_ = Publish(ifr, {{0x100, u"Administrator Password"}, {0x101, u"Native Mode"}, {0x102, u"Off"}, {0x103, u"On"}});
    OpenSetup();
  }

  // The row descriptor of a question as an Advanced page gives it to a pop-up.
  ITEM_DESCRIPTOR RowOf(UINT16 questionId) {
    ITEM_DESCRIPTOR row = {};
    row.Origin = ITEM_ORIGIN_ENGINE;
    row.Kind = ITEM_KIND_VALUE;
    row.Data = ControlOf(questionId);
    // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function returning a
    // descriptor can't do.
    EXPECT_NE(row.Data, nullptr);
    return row;
  }

  // Another driver publishes a formset of many questions; the next pass of the loop parses it in.
  void Arrive() {
    // One byte per checkbox: question i sits at offset i, so the last one uses byte 63 of 64.
    uefi_.SetVariable(u"Late", kLateStoreGuid, std::vector<UINT8>(kLateQuestions, 0));
    values_test::IfrBuilder late;
    late.FormSet(kLateFormSet, 1, 1)
        .VarStoreEfi(kLateStoreGuid, 5, kDefaultVariableAttributes, kLateQuestions, "Late")
        .Form(0x7000, 1);
    for (UINT16 i = 0; i < kLateQuestions; ++i) {
      values_test::Question q;
      q.Prompt = 0x300;
      // Ids run from 0x200 to 0x23F, clear of the test's own 0x40 and 0x41. A clash would make a
      // lookup by id ambiguous.
      q.QuestionId = static_cast<UINT16>(0x200 + i);
      q.VarStoreId = 5;
      q.VarOffset = i;
      late.Checkbox(q);
      // Closes the scope of this checkbox; the two Ends after the loop close the form and the
      // formset.
      late.End();
    }
    late.End().End();
    late_ = Publish(late, {{0x300, u"Late Option"}}, nullptr, kLateList);
  }
  // The test formset (the pop-up's question with it) is removed by its driver.
  void Leave() {
    auto *database = uefi_.Locate<EFI_HII_DATABASE_PROTOCOL>(gEfiHiiDatabaseProtocolGuid);
    ASSERT_EQ(database->RemovePackageList(database, own_), EFI_SUCCESS);
  }
  // The change of the HII database, each as the loop's next pass works it off.
  void ChangeFormSets(Change what) {
    // Removal and arrival each get their own ProcessPackageNotifications call. With a single call
    // after both, the state in which only the removal has happened would not be tested.
    if (what != Change::AnotherArrives) {
      Leave();
      ASSERT_EQ(ProcessPackageNotifications(), EFI_SUCCESS);
    }
    if (what == Change::OwnLeaves) return;
    Arrive();
    ASSERT_EQ(ProcessPackageNotifications(), EFI_SUCCESS);
  }
  static void Type(UINT32 key, const std::u16string &text) {
    // The node is looked up at the time of typing, so keys sent after a formset change go to the
    // tree as it is then. The characters are sent one by one, as single key presses.
    ITEM_NODE *node = FindNodeByKey(gPasswordPopupRoot, key);
    ASSERT_NE(node, nullptr);
    for (char16_t c : text) PasswordPopupKeyInput(gPasswordPopupRoot, NodeDescriptor(node), c, 0);
  }
  bool PasswordStored() {
    // Reads bytes 40 to 79 only, so a value in the choice's byte 80 doesn't count. The size check
    // covers a cache that is shorter or empty, which gives false. The result tells that something
    // was stored, not that it is the right encoding.
    const std::vector<UINT8> cache = Cached(kVarPasswords);
    for (UINTN i = kPasswordOffset; i < kPasswordOffset + 2u * kMaxChars && i < cache.size(); ++i) {
      if (cache[i] != 0) return true;
    }
    return false;
  }

  EFI_HII_HANDLE own_ = nullptr;
  EFI_HII_HANDLE late_ = nullptr;
};

enum class Popup { Password, ListClosed, ListRunning };

// Name becomes the last part of the test's name, so it must be unique and made of letters, digits
// or underscores.
struct Case {
  const char *Name;
  Popup Shown;
  Change What;
  bool QuestionLives;  // whether the pop-up keeps its question
};

// Three pop-up states crossed with the three changes. The question lives exactly where only
// another formset arrives.
const Case kCases[] = {
    {"PasswordAnotherArrives", Popup::Password, Change::AnotherArrives, true},
    {"PasswordItsFormsetLeaves", Popup::Password, Change::OwnLeaves, false},
    {"PasswordItsFormsetLeavesAnotherArrives", Popup::Password, Change::OwnLeavesThenAnotherArrives, false},
    {"KeptListQuestionAnotherArrives", Popup::ListClosed, Change::AnotherArrives, true},
    {"KeptListQuestionItsFormsetLeaves", Popup::ListClosed, Change::OwnLeaves, false},
    {"KeptListQuestionItsFormsetLeavesAnotherArrives", Popup::ListClosed, Change::OwnLeavesThenAnotherArrives, false},
    {"RunningListAnotherArrives", Popup::ListRunning, Change::AnotherArrives, true},
    {"RunningListItsFormsetLeaves", Popup::ListRunning, Change::OwnLeaves, false},
    {"RunningListItsFormsetLeavesAnotherArrives", Popup::ListRunning, Change::OwnLeavesThenAnotherArrives, false},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const Case &c, std::ostream *out) {
  *out << c.Name;
}

// The fixture base already derives from testing::Test, so the parameter comes in through
// WithParamInterface instead of TestWithParam.
class MovedQuestionsCase : public MovedQuestionsTest, public testing::WithParamInterface<Case> {
 protected:
  // Hides the base method of the same name, hence the qualified call below.
  void ChangeFormSets() {
    const CONTROL_INFO *before = ControlOf(kPasswordId);
    MovedQuestionsTest::ChangeFormSets(GetParam().What);
    if (GetParam().QuestionLives) {
      // Guards the test itself: had the records stayed in place, a pop-up holding an old pointer
      // would pass unnoticed. The old address is only compared, never read through.
      ASSERT_NE(ControlOf(kPasswordId), before) << "the records did not move";
    }
  }
  // The record the list box reads, NULL while it is unbound.
  static const void *ListBinding() {
    ITEM_NODE *list = gListPopupRoot != nullptr ? FindNodeByRowId(gListPopupRoot, kListPopupListRowId) : nullptr;
    const ITEM_DESCRIPTOR *d = list != nullptr ? NodeDescriptor(list) : nullptr;
    // Null stands for three cases: no list pop-up built, no list row found in it, or a row whose
    // descriptor isn't of engine origin.
    return d != nullptr && d->Origin == ITEM_ORIGIN_ENGINE ? d->Data : nullptr;
  }
  // Call this after the change, since it returns the address the record has at the time of the
  // call.
  const void *Live(UINT16 questionId) { return GetParam().QuestionLives ? ControlOf(questionId) : nullptr; }
};

TEST_P(MovedQuestionsCase, PopupFollowsItsQuestionOrCloses) {
  const Case &c = GetParam();
  POPUP_MENU_ITEM items[2] = {};
  items[0].ItemToken = 0x102;
  items[1].ItemToken = 0x103;
  // Starts at a value that is no row index, so the 1 expected later can only come from the list.
  UINT16 selection = 0xFFFF;
  switch (c.Shown) {
    case Popup::Password: {
      // Open, the change, then the user's keys and Ok.
      ITEM_DESCRIPTOR row = RowOf(kPasswordId);
      OpenPasswordPopup(&row);
      ASSERT_EQ(gActiveItemTree, gPasswordPopupRoot);
      ChangeFormSets();
      if (!c.QuestionLives) {
        EXPECT_EQ(gActiveItemTree, gPageRootNode) << "the pop-up of a question that went is closed";
        // Asks for the check directly although the pop-up is closed: an Ok that comes late must
        // find no question to act on.
        EXPECT_EQ(CheckPasswordPopup(gPasswordPopupRoot), kPasswordNothingDone);
        ReopenPasswordPopup();
        EXPECT_EQ(gActiveItemTree, gPageRootNode) << "and not opened again for it";
        EXPECT_FALSE(PasswordStored());
        return;
      }
      ASSERT_EQ(gActiveItemTree, gPasswordPopupRoot);
      // Three characters just meet the minimum length of 3 given to the password question in
      // SetUp.
      Type(kNewKey, u"abc");
      Type(kConfirmKey, u"abc");
      Activate(gPasswordPopupRoot, kOkKey);
      EXPECT_TRUE(PasswordStored());
      EXPECT_EQ(gActiveItemTree, gPageRootNode);
      return;
    }
    case Popup::ListClosed: {
      // The list keeps the question it was bound to for its next opening.
      ITEM_DESCRIPTOR row = RowOf(kChoiceId);
      BuildListPopup();
      // Binds the question without running the list, so the change meets a binding that is held
      // but not on screen.
      BindListPopupQuestion(gListPopupRoot, &row);
      ChangeFormSets();
      const void *bound = nullptr;
      // GuiShowOptionsList returns only when the list ends, so the script reads the binding while
      // it is up and then chooses a row to end it.
      Script({[&] {
        bound = ListBinding();
        ListPopupChoose(0);
      }});
      // Succeeds even when the question has gone, because the rows come from items and not from
      // the question's record.
      EXPECT_EQ(GuiShowOptionsList(own_, 0x101, 0xFFFF, items, 2, &selection), EFI_SUCCESS);
      EXPECT_EQ(bound, Live(kChoiceId));
      return;
    }
    case Popup::ListRunning: {
      // The change comes while the list runs over the question; then a row is chosen.
      ITEM_DESCRIPTOR row = RowOf(kChoiceId);
      BuildListPopup();
      BindListPopupQuestion(gListPopupRoot, &row);
      // A marker that is neither null nor a record. If the script's first step didn't run, the
      // comparison below would fail even in the cases that expect null.
      const void *bound = reinterpret_cast<const void *>(1);
      Script({[&] {
                ChangeFormSets();
                // Read right after the change and before a row is chosen, so it shows what the
                // list box holds while it still runs.
                bound = ListBinding();
              },
              [&] { ListPopupChoose(1); }});
      const EFI_STATUS status = GuiShowOptionsList(own_, 0x101, 0xFFFF, items, 2, &selection);
      EXPECT_EQ(bound, Live(kChoiceId)) << "the list box reads the live record or none";
      if (c.QuestionLives) {
        EXPECT_EQ(status, EFI_SUCCESS);
        EXPECT_EQ(selection, 1);
      } else {
        EXPECT_EQ(status, EFI_ABORTED) << "the list over a question that went ends as by Cancel";
        EXPECT_EQ(gActiveItemTree, gPageRootNode);
      }
      return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(FormSetChanges, MovedQuestionsCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.Name); });

// The pop-ups that hold no question: each is open while formsets come or go, then gets its key or tick
// and answers as it would have without the change (the sanitizers see any stale read).
enum class PlainPopup { YesNoBox, EditBox, DateTime, SaveReview };

using PlainParam = std::tuple<PlainPopup, Change>;

// Built on MovedQuestionsTest, not on MovedQuestionsCase, so it passes the change as an argument
// and doesn't check that records moved; these pop-ups hold no question.
class PlainPopupCase : public MovedQuestionsTest, public testing::WithParamInterface<PlainParam> {};

std::string PlainName(const testing::TestParamInfo<PlainParam> &info) {
  // Indexed by the enumerator's value, so the order must match PlainPopup: DateTime is 2 and gives
  // "DateTime".
  static const char *const kPopups[] = {"YesNoBox", "EditBox", "DateTime", "SaveReview"};
  // Tells only two changes apart. Adding OwnLeavesThenAnotherArrives to the suite would give two
  // tests the same name, which GoogleTest rejects.
  const bool arrives = std::get<1>(info.param) == Change::AnotherArrives;
  return std::string(kPopups[static_cast<int>(std::get<0>(info.param))]) +
         (arrives ? "AnotherArrives" : "ItsFormsetLeaves");
}

TEST_P(PlainPopupCase, AnswersAsBeforeTheChange) {
  const auto [shown, what] = GetParam();
  constexpr UINT32 kBoxOkKey = 4101;
  switch (shown) {
    case PlainPopup::YesNoBox: {
      const MSGBOX_TEMPLATE box = {0, 72, kEngineHiiHandleValue, 70};
      // The box runs its own loop until answered, so both the change and the later Ok have to come
      // from the script.
      Script({[&] { ChangeFormSets(what); }, [] { Activate(gConfirmationPopupRoot, kBoxOkKey); }});
      EXPECT_EQ(GuiRunMessageBox(&box, MSGBOX_TYPE_YES_NO), 0u) << "Ok answers Yes";
      break;
    }
    case PlainPopup::EditBox: {
      CHAR16 text[16] = u"name";
      Script({[&] { ChangeFormSets(what); }, [] { EditBoxPopupClose(nullptr); }});
      GuiShowEditBox(nullptr, 0, 0, text, 16);
      // Nothing was typed, so the caller's buffer must come back with its first text.
      EXPECT_EQ(std::u16string(text), u"name");
      break;
    }
    case PlainPopup::DateTime:
      // Opening returns at once here, unlike the two boxes above, so the change and the tick are
      // plain calls in sequence.
      OpenDateTimePopup(nullptr, nullptr);
      ChangeFormSets(what);
      DateTimePopupTick(nullptr, nullptr);
      EXPECT_TRUE(DateTimePopupFollowsClock());
      CloseDateTimePopup(nullptr, nullptr);
      break;
    case PlainPopup::SaveReview:
      ASSERT_EQ(OpenSaveReviewPopup(), EFI_SUCCESS);
      ChangeFormSets(what);
      ReturnToPage(nullptr);
      break;
  }
  // Whichever pop-up was shown, its end must leave the page active and the modal flag down.
  EXPECT_EQ(gActiveItemTree, gPageRootNode);
  EXPECT_FALSE(gModalPopupActive);
}

// Four pop-ups by two changes give eight tests.
INSTANTIATE_TEST_SUITE_P(FormSetChanges, PlainPopupCase,
                         testing::Combine(testing::Values(PlainPopup::YesNoBox, PlainPopup::EditBox,
                                                          PlainPopup::DateTime, PlainPopup::SaveReview),
                                          testing::Values(Change::AnotherArrives, Change::OwnLeaves)),
                         PlainName);

}  // namespace
}  // namespace popups_test
