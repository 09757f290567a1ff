// The control model and the input action object.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/base/pool.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/controls/action.h"
#include "engine/core/controls/control.h"
#include "engine/core/controls/memo.h"
#include "engine/core/popups/popup.h"
#include "engine/core/hii/engine_strings.h"
#include "protocols/post_manager.h"
#include "tests/unit/engine/dialogs/dialog_fixture.h"

namespace dialogs_test {
namespace {

// Exercises controls through their method tables and the action object that turns time and keys
// into input. The control tests create an object, change it through its slots and destroy it
// again, looking above all at what remains in its text buffer. The action tests share one object
// made by the Actions fixture: GetAction fills it, and it keeps that action until ClearAction
// empties it. Time is the fake machine's virtual clock, so tick counts and waits come out the same
// on each run.
class Controls : public DialogFixture {};

TEST_F(Controls, RegistryMakesControlsOnlyForTypesWithAClass) {
  CONTROL_INFO info = {};
  info.HiiHandle = gEngineHiiHandle;
  info.Flags = kControlFlagCreatable;
  info.ControlType = kControlTypeSubtitle;
  CONTROL_OBJECT *control = nullptr;
  ASSERT_EQ(CreateRegisteredControl(&info, nullptr, &control), EFI_SUCCESS);
  EXPECT_EQ(control->Methods, &gMemoMethods);
  DestroyControl(&control);
  // Only the type changes between the two calls, so the refusal can have no other cause.
  info.ControlType = kControlTypeInconsistentIf;
  EXPECT_EQ(CreateRegisteredControl(&info, nullptr, &control), EFI_UNSUPPORTED);
  EXPECT_EQ(control, nullptr);
}

TEST_F(Controls, BaseSlotsKeepTheirRules) {
  CONTROL_OBJECT *control = nullptr;
  ASSERT_EQ(ControlCreate(&control), EFI_SUCCESS);
  CONTROL_OBJECT *same = control;
  ASSERT_EQ(ControlCreate(&same), EFI_SUCCESS);  // on an object: no new allocation
  EXPECT_EQ(same, control);
  control->Foreground = 0x07;
  // A colour of 0 means "leave as it is": the foreground stays 0x07 while the background becomes
  // 0x10.
  CallSetAttributes(control, 0, 0x10);
  EXPECT_EQ(control->Foreground, 0x07);
  EXPECT_EQ(control->Background, 0x10);
  CONTROL_INFO info = {};
  info.HiiHandle = gEngineHiiHandle;
  // The flags are zero here, so kControlFlagCreatable is missing and initialising is refused.
  EXPECT_EQ(CallInitialize(control, &info), EFI_UNSUPPORTED);  // not creatable
  EXPECT_EQ(CallSetFocus(control, TRUE), EFI_UNSUPPORTED);
  DestroyControl(&control);
  EXPECT_EQ(CallDestroy(nullptr, TRUE), EFI_SUCCESS);
}

TEST_F(Controls, EditTextIsCutToTheMaximum) {
  CONTROL_OBJECT *edit = nullptr;
  ASSERT_EQ(gEditPopupMethods.Create(&edit), EFI_SUCCESS);
  // The limit counts characters without the terminator, and it has to be set before the text that
  // it cuts.
  static_cast<EDIT_POPUP_OBJECT *>(edit)->MaxLength = 3;
  ASSERT_EQ(EditPopupSetText(edit, reinterpret_cast<UINTN>(u"abcdef")), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(static_cast<EDIT_POPUP_OBJECT *>(edit)->Text), u"abc");
  DestroyControl(&edit);
}

// The characters of a hidden text that lie behind its terminator, up to `capacity`.
std::u16string Residue(const CHAR16 *text, UINTN capacity) {
  std::u16string left;
  // The scan starts behind the terminator: for "ab" and a capacity of 9 it looks at indexes 3 to
  // 8. `capacity` must not exceed the buffer's length in characters, terminator included.
  for (UINTN i = StrLen(text) + 1; i < capacity; ++i) {
    if (text[i] != 0) left += text[i];
  }
  return left;
}

TEST_F(Controls, AHiddenTextLeavesNoCopyBehindAShorterOne) {
  CONTROL_OBJECT *control = nullptr;
  ASSERT_EQ(gEditPopupMethods.Create(&control), EFI_SUCCESS);
  auto *edit = static_cast<EDIT_POPUP_OBJECT *>(control);
  constexpr UINT16 kMax = 8;
  edit->MaxLength = kMax;
  EditPopupSetHidden(control, 1);
  ASSERT_EQ(EditPopupSetText(control, reinterpret_cast<UINTN>(u"secret")), EFI_SUCCESS);
  // Writing "ab" and its terminator over "secret" would leave "ret" at indexes 3 to 5 if the rest
  // were not wiped.
  ASSERT_EQ(EditPopupSetText(control, reinterpret_cast<UINTN>(u"ab")), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(edit->Text), u"ab");
  EXPECT_EQ(Residue(edit->Text, kMax + 1), u"") << "the old text's tail stays behind the new terminator";

  // Typed characters that ESC takes back are wiped, not only cut off.
  edit->Backup = static_cast<CHAR16 *>(EfiLibAllocateZeroPool((kMax + 1) * sizeof(CHAR16)));
  ASSERT_NE(edit->Backup, nullptr);
  ACTION_OBJECT key = {};
  key.ActionType = kActionKey;
  for (CHAR16 c : std::u16string(u"pw")) {
    key.Data.Key.UnicodeChar = c;
    CallHandleAction(control, &key);
  }
  ASSERT_EQ(std::u16string(edit->Text), u"abpw");
  // The record still holds the 'w' typed last, so the character is cleared before the ESC scan
  // code goes in; otherwise the action would carry both.
  key.Data.Key.UnicodeChar = 0;
  key.Data.Key.ScanCode = 0x17;
  CallHandleAction(control, &key);
  EXPECT_EQ(std::u16string(edit->Text), u"ab");
  EXPECT_EQ(Residue(edit->Text, kMax + 1), u"");
  DestroyControl(&control);
}

class Actions : public DialogFixture {
 protected:
  // EXPECT is used because the ASSERT macros return from the function, which a constructor does
  // not allow.
  Actions() { EXPECT_EQ(CreateActionObject(&action_), EFI_SUCCESS); }
  ~Actions() override { DestroyActionObject(action_, TRUE); }
  ACTION_OBJECT *action_ = nullptr;
};

TEST_F(Actions, TicksComeBeforeAWaitingKey) {
  // 250 ms hold two whole ticks, and they are reported together in one timer action. The key
  // pressed afterwards is not lost; it comes with the next GetAction.
  uefi_.AdvanceTime(250);
  uefi_.PressKey(0, u'q');
  ASSERT_EQ(GetAction(action_), EFI_SUCCESS);
  EXPECT_EQ(action_->ActionType, kActionTimer);
  EXPECT_EQ(action_->Data.Ticks, 2u);
  ClearAction(action_);
  ASSERT_EQ(GetAction(action_), EFI_SUCCESS);
  EXPECT_EQ(action_->ActionType, kActionKey);
  EXPECT_EQ(action_->Data.Key.UnicodeChar, u'q');
}

TEST_F(Actions, PendingActionStaysUntilCleared) {
  uefi_.PressKey(0, u'q');
  ASSERT_EQ(GetAction(action_), EFI_SUCCESS);
  // These 300 ms would give a timer action if the object were free, so still seeing the key proves
  // that the second call left it alone.
  uefi_.AdvanceTime(300);
  ASSERT_EQ(GetAction(action_), EFI_SUCCESS);
  EXPECT_EQ(action_->ActionType, kActionKey);
  ClearAction(action_);
  EXPECT_EQ(action_->ActionType, kActionNone);
}

TEST_F(Actions, NoKeyIsNotReadyAfterFiftyMilliseconds) {
  KEY_RECORD key = {};
  const UINT64 start = uefi_.NowMs();
  EXPECT_EQ(ReadKeyWithTimeout(&key), EFI_NOT_READY);
  // The wait is measured on the virtual clock. The upper bound allows less than 10 ms of overshoot
  // from the polling step.
  EXPECT_GE(uefi_.NowMs() - start, 50u);
  EXPECT_LT(uefi_.NowMs() - start, 60u);
}

}  // namespace
}  // namespace dialogs_test
