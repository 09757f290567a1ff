// The Password pop-up over a setup password of the engine's password variable: what Ok stores or
// asks, and what a reopening starts with.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/base/pool.h"
#include "engine/core/password/password_encoding.h"
#include "engine/forms/cache/variable_cache.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/password_check.h"
#include "gui/frontend/popups_actions.h"
#include "gui/frontend/popups_message.h"
#include "gui/frontend/popups_password.h"
#include "tests/fake_uefi/pool.h"
#include "tests/unit/frontend_popups/popups_fixture.h"

// The drive-security module as these tests need it: a drive whose current password is "ABCD" when its security is
// enabled, and that answers every new password (or clear) with gDriveSetAnswer. Weak, so that the module itself
// wins where a build links it.
namespace popups_test {
bool gDriveSecured = false;
EFI_STATUS gDriveSetAnswer = EFI_DEVICE_ERROR;
std::u16string gDriveLastSet = u"-";
}  // namespace popups_test

__attribute__((weak)) EFI_STATUS CheckHddPassword(UINT8 *, CHAR16 *Password, BOOLEAN Commit) {
  if (!popups_test::gDriveSecured) return EFI_UNSUPPORTED;
  if (!Commit) return EFI_SUCCESS;
  return Password != nullptr && std::u16string(Password) == u"ABCD" ? EFI_SUCCESS : EFI_UNSUPPORTED;
}
__attribute__((weak)) EFI_STATUS SetHddPassword(CONTROL_INFO *, CHAR16 *Password) {
  popups_test::gDriveLastSet = Password != nullptr ? Password : u"(null)";
  return popups_test::gDriveSetAnswer;
}

namespace popups_test {
namespace {

constexpr UINT16 kPasswordStore = 3;
constexpr UINT16 kQuestionId = 0x40;
constexpr UINT16 kOffset = 40;  // the administrator password: 20 characters from byte 40
constexpr UINT16 kMaxChars = 20;
constexpr UINT32 kCurrentKey = 8199;
constexpr UINT32 kNewKey = 8208;
constexpr UINT32 kConfirmKey = 8211;
constexpr UINT32 kOkKey = 8212;
constexpr UINT32 kCancelKey = 8213;

class PasswordPopupTest : public PopupsTest {
 protected:
  void SetUp() override {
    PopupsTest::SetUp();
    uefi_.SetVariable(u"ZYMQRXSetup", values_test::kPasswordGuid, std::vector<UINT8>(81, 0));
    values_test::IfrBuilder ifr;
    values_test::Question q;
    q.Prompt = 0x100;
    q.QuestionId = kQuestionId;
    q.VarStoreId = kPasswordStore;
    q.VarOffset = kOffset;
    ifr.FormSet(values_test::kFormSetGuid, 1, 1)
        .VarStoreEfi(values_test::kPasswordGuid, kPasswordStore, kDefaultVariableAttributes, 81, "ZYMQRXSetup")
        .Form(1, 1)
        .Password(q, 3, kMaxChars)
        .End()
        .End();
    Publish(ifr, {{0x100, u"Administrator Password"}});
    OpenSetup();
    question_ = {};
    question_.Origin = ITEM_ORIGIN_ENGINE;
    question_.Kind = ITEM_KIND_VALUE;
    question_.Data = ControlOf(kQuestionId);
    ASSERT_NE(question_.Data, nullptr);
  }

  void Open() {
    OpenPasswordPopup(&question_);
    ASSERT_EQ(gActiveItemTree, gPasswordPopupRoot);
  }
  static void Type(UINT32 key, const std::u16string &text) {
    ITEM_DESCRIPTOR *box = NodeDescriptor(FindNodeByKey(gPasswordPopupRoot, key));
    for (char16_t c : text) PasswordPopupKeyInput(gPasswordPopupRoot, box, c, 0);
  }
  // The stored 40 bytes, as characters.
  std::u16string Stored() {
    const std::vector<UINT8> cache = Cached(kVarPasswords);
    std::u16string text;
    for (UINTN i = 0; i < kMaxChars && kOffset + 2 * i + 1 < cache.size(); ++i) {
      text.push_back(static_cast<char16_t>(cache[kOffset + 2 * i] | (cache[kOffset + 2 * i + 1] << 8)));
    }
    return text;
  }
  // What the engine's encoding makes of a password in the question's 40 bytes (upper-cased first,
  // as the pop-up stores the engine's own passwords).
  static std::u16string Encoded(const std::u16string &plain) {
    std::vector<CHAR16> buffer(kMaxChars, 0);
    for (UINTN i = 0; i < plain.size() && i < kMaxChars; ++i) {
      const char16_t c = plain[i];
      buffer[i] = (c >= u'a' && c <= u'z') ? static_cast<CHAR16>(c - u'a' + u'A') : c;
    }
    CHAR16 *encoded = EncodePassword(buffer.data(), kMaxChars * sizeof(CHAR16));
    std::u16string text(encoded, encoded + kMaxChars);
    if (encoded != buffer.data()) FreePoolAndNull(&encoded);
    return text;
  }
  void SetPassword(const std::u16string &text) {
    Open();
    Type(kNewKey, text);
    Type(kConfirmKey, text);
    Activate(gPasswordPopupRoot, kOkKey);
  }

  ITEM_DESCRIPTOR question_ = {};
};

TEST_F(PasswordPopupTest, FirstPasswordIsStoredAsTheEncodingOfItsUpperCase) {
  Open();
  EXPECT_FALSE(PasswordExists(static_cast<CONTROL_INFO *>(question_.Data))) << "no current-password row";
  Type(kNewKey, u"abc");
  Type(kConfirmKey, u"abc");
  Activate(gPasswordPopupRoot, kOkKey);
  EXPECT_EQ(Stored(), Encoded(u"ABC"));
  EXPECT_NE(gActiveItemTree, gPasswordPopupRoot) << "a stored password closes the pop-up";
  EXPECT_TRUE(PasswordExists(static_cast<CONTROL_INFO *>(question_.Data)));
}

TEST_F(PasswordPopupTest, OkAnswersByTheTypedTexts) {
  SetPassword(u"abc");
  struct Case {
    const char16_t *current;
    const char16_t *fresh;
    const char16_t *confirm;
    UINT32 code;  // the confirmation that follows
  };
  const Case cases[] = {
      {u"abd", u"", u"", kActionRetryPassword},          // wrong current password
      {u"", u"xyz1", u"xyz1", kActionRetryPassword},     // a password exists: the current one is needed
      {u"ABC", u"xyz1", u"xyz2", kActionRetryPassword},  // new and confirmation differ
      {u"abc", u"xy", u"xy", kActionRetryPassword},      // shorter than the minimum
      {u"aBc", u"", u"", kActionClearPassword},          // verified in either case, nothing new: clear?
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "current " << std::u16string(c.current).size());
    Open();
    Type(kCurrentKey, c.current);
    Type(kNewKey, c.fresh);
    Type(kConfirmKey, c.confirm);
    Activate(gPasswordPopupRoot, kOkKey);
    EXPECT_EQ(gActiveItemTree, gConfirmationPopupRoot);
    EXPECT_EQ(ConfirmPopupAction(), c.code);
    EXPECT_EQ(Stored(), Encoded(u"ABC")) << "nothing stored";
  }
  // Ok of "Clear Old Password. Continue?" clears it: 40 zero bytes.
  EXPECT_EQ(RunActionCode(kActionClearPassword), EFI_SUCCESS);
  EXPECT_EQ(Stored(), std::u16string(kMaxChars, u'\0'));
}

TEST_F(PasswordPopupTest, CancelOfClearingGoesBackToThePopup) {
  SetPassword(u"abc");
  Open();
  Type(kCurrentKey, u"abc");
  Activate(gPasswordPopupRoot, kOkKey);
  ASSERT_EQ(ConfirmPopupAction(), kActionClearPassword);
  Activate(gConfirmationPopupRoot, 4102);
  EXPECT_EQ(gActiveItemTree, gPasswordPopupRoot);
  EXPECT_EQ(Stored(), Encoded(u"ABC"));
}

// Typed texts never outlive an opening: what was typed before Cancel is not part of the next try.
TEST_F(PasswordPopupTest, ReopeningStartsWithEmptyFields) {
  Open();
  Type(kNewKey, u"xy");
  Type(kConfirmKey, u"xy");
  Activate(gPasswordPopupRoot, kCancelKey);
  SetPassword(u"abc");
  EXPECT_EQ(Stored(), Encoded(u"ABC"));

  Open();
  Type(kCurrentKey, u"abd");
  Activate(gPasswordPopupRoot, kOkKey);
  ASSERT_EQ(ConfirmPopupAction(), kActionRetryPassword);
  Activate(gConfirmationPopupRoot, 4101);  // Retry reopens the pop-up
  ASSERT_EQ(gActiveItemTree, gPasswordPopupRoot);
  Type(kCurrentKey, u"abc");
  Type(kNewKey, u"defg");
  Type(kConfirmKey, u"defg");
  Activate(gPasswordPopupRoot, kOkKey);
  EXPECT_EQ(Stored(), Encoded(u"DEFG"));
}

// No typed password goes back to the pool as text, whether the pop-up is cancelled or stores it.
TEST_F(PasswordPopupTest, TypedTextsAreWipedBeforeTheyAreFreed) {
  auto ucs2 = [](const std::u16string &text) {
    std::vector<UINT8> bytes;
    for (char16_t c : text) bytes.insert(bytes.end(), {static_cast<UINT8>(c & 0xFF), static_cast<UINT8>(c >> 8)});
    return bytes;
  };
  uefi_.Memory().WatchFreedFor({ucs2(u"qwe"), ucs2(u"QWE")});
  Open();
  Type(kNewKey, u"qwe");
  Type(kConfirmKey, u"qwe");
  Activate(gPasswordPopupRoot, kCancelKey);
  EXPECT_EQ(uefi_.Memory().FreedMatches(), 0u) << "Cancel";
  SetPassword(u"qwe");
  ASSERT_EQ(Stored(), Encoded(u"QWE"));
  EXPECT_EQ(uefi_.Memory().FreedMatches(), 0u) << "Ok";
}

TEST_F(PasswordPopupTest, FieldTakesWhatTheStorageHoldsAndBackspaceStopsAtEmpty) {
  PASSWORD_TEXT field = {};
  EXPECT_TRUE(PasswordTextKey(&field, 6, kPasswordActionBackspace, 0));
  EXPECT_EQ(field.Length, 0u);
  for (char16_t c : std::u16string(u"abcde")) PasswordTextKey(&field, 6, 0, c);
  EXPECT_EQ(std::u16string(field.Text), u"abc") << "6 bytes hold 3 characters";
  PasswordTextKey(&field, 6, kPasswordActionBackspace, 0);
  EXPECT_EQ(std::u16string(field.Text), u"ab");
  PASSWORD_TEXTS texts = {};
  texts.Field[0] = field;
  WipePasswordTexts(&texts);
  EXPECT_EQ(texts.Field[0].Text, nullptr);
}

// A drive that refuses the new password stores nothing, and the pop-up stays for another try.
// A drive's refusal stores nothing and is answered with "Invalid Password", never taken for a stored password.
TEST_F(PasswordPopupTest, RefusedDrivePasswordIsNoStore) {
  CONTROL_INFO drive = *static_cast<CONTROL_INFO *>(question_.Data);
  drive.VarIndex = kVarDriveSecurity;
  PASSWORD_TEXTS texts = {};
  for (char16_t c : std::u16string(u"abcd")) {
    PasswordTextKey(&texts.Field[kPasswordFieldNew], 2 * kMaxChars, 0, c);
    PasswordTextKey(&texts.Field[kPasswordFieldConfirm], 2 * kMaxChars, 0, c);
  }
  EXPECT_EQ(CheckPasswordTexts(&drive, &texts), kPasswordInvalid);
  EXPECT_EQ(texts.Field[kPasswordFieldNew].Text, nullptr) << "typed texts are wiped whatever the result";

  question_.Data = &drive;
  Open();
  Type(kNewKey, u"abcd");
  Type(kConfirmKey, u"abcd");
  Activate(gPasswordPopupRoot, kOkKey);
  EXPECT_EQ(gActiveItemTree, gConfirmationPopupRoot);
  EXPECT_EQ(ConfirmPopupAction(), kActionRetryPassword);
}

// A drive password is cleared by its current text and empty new ones, which go to the drive as an empty password.
// A drive that refuses the clear is answered with "Invalid Password" as a refused set is; one that takes it is told
// so as a stored password.
TEST_F(PasswordPopupTest, ADrivePasswordClearShowsTheDrivesAnswer) {
  CONTROL_INFO drive = *static_cast<CONTROL_INFO *>(question_.Data);
  drive.VarIndex = kVarDriveSecurity;
  // The drive page's questions take an empty new password (MinSize 0): that is how a drive password is cleared.
  EFI_IFR_PASSWORD opcode;
  std::memcpy(&opcode, drive.QuestionOpcode, sizeof(opcode));
  opcode.MinSize = 0;
  drive.QuestionOpcode = reinterpret_cast<UINT8 *>(&opcode);
  question_.Data = &drive;
  gDriveSecured = true;
  struct Case {
    EFI_STATUS Answer;
    UINT64 Result;
  };
  for (const Case &c : {Case{EFI_DEVICE_ERROR, kPasswordInvalid}, Case{EFI_SUCCESS, kPasswordStored}}) {
    gDriveSetAnswer = c.Answer;
    gDriveLastSet = u"-";
    PASSWORD_TEXTS texts = {};
    for (char16_t ch : std::u16string(u"abcd"))
      PasswordTextKey(&texts.Field[kPasswordFieldCurrent], 2 * kMaxChars, 0, ch);
    EXPECT_EQ(CheckPasswordTexts(&drive, &texts), c.Result);
    EXPECT_EQ(gDriveLastSet, u"") << "the clear reaches the drive as an empty password";
  }
  gDriveSetAnswer = EFI_DEVICE_ERROR;
  Open();
  Type(kCurrentKey, u"abcd");
  Activate(gPasswordPopupRoot, kOkKey);
  EXPECT_EQ(gActiveItemTree, gConfirmationPopupRoot) << "a refused clear shows its refusal";
  EXPECT_EQ(ConfirmPopupAction(), kActionRetryPassword);
  gDriveSecured = false;
}

}  // namespace
}  // namespace popups_test
