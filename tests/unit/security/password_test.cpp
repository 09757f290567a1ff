// Setup passwords: the stored scramble, the password state, and the text-mode prompt on a 100 x 31 console with
// scripted keys. What was typed must be gone afterwards: not in freed pool, not in a status code, not on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "data/build_settings.h"
#include "engine/core/engine_globals.h"
#include "engine/core/controls/control.h"
#include "engine/core/password/password.h"
#include "tests/fake_uefi/keycode_console.h"
#include "uefi/ifr.h"
#include "hooks.h"
#include "protocols/keycode_input.h"
#include "tests/fake_uefi/fake_hii.h"
#include "tests/fake_uefi/pool.h"
#include "tests/unit/engine/screen/screen_test_support.h"
#include "uefi/status_code.h"

// The working cache's bytes as the password question reads them (the forms layer's part).
namespace {
// Checks the password scramble, the stored-password state, the matching of typed text and the
// text-mode prompt. Record and PasswordVariable build stored records with the engine's own
// encoder, and the tests put them either in a UEFI variable or in these bytes, which
// GetCachedValue below serves in place of the forms layer. The prompt waits for keys, so its tests
// schedule them on the fake's timer before calling PromptForPassword. They then compare the login
// level, the SystemAccess variable, the signalled events and the status codes, all of which the
// fixture resets for each test.
std::vector<UINT8> gCachedPasswords;
}  // namespace
EFI_STATUS GetCachedValue(UINT32, UINT32 offset, UINTN width, VOID *buffer, BOOLEAN) {
  std::memset(buffer, 0, width);
  for (UINTN i = 0; i < width && offset + i < gCachedPasswords.size(); ++i) {
    static_cast<UINT8 *>(buffer)[i] = gCachedPasswords[offset + i];
  }
  return EFI_SUCCESS;
}

namespace {

// Builds one full-length record, padded with zeros and cut at kPasswordChars.
std::vector<UINT8> Record(std::u16string_view text, bool encoded) {
  CHAR16 chars[kPasswordChars] = {};
  for (UINTN i = 0; i < text.size() && i < kPasswordChars; ++i) chars[i] = text[i];
  if (encoded) {
    EncodePasswordDefault(chars, sizeof(chars));
  } else {
    // The encoder upper-cases by itself, so the plain form has to do it here: r, 0x72, becomes R,
    // 0x52. Characters outside a to z stay as they are.
    for (CHAR16 &c : chars) c = (c >= u'a' && c <= u'z') ? static_cast<CHAR16>(c - 32) : c;
  }
  const auto *bytes = reinterpret_cast<const UINT8 *>(chars);
  return {bytes, bytes + sizeof(chars)};
}

// An empty text leaves its record all zeros, which means not set. It must not go through Record,
// because the encoder scrambles the padding as well and an empty password would then look set.
std::vector<UINT8> PasswordVariable(std::u16string_view user, std::u16string_view administrator, bool encoded = true) {
  std::vector<UINT8> bytes(kEnginePasswordVariableBytes, 0);
  if (!user.empty()) {
    const auto record = Record(user, encoded);
    std::memcpy(bytes.data() + kUserRecordOffset, record.data(), record.size());
  }
  if (!administrator.empty()) {
    const auto record = Record(administrator, encoded);
    std::memcpy(bytes.data() + kAdministratorRecordOffset, record.data(), record.size());
  }
  return bytes;
}

// Leaves out the terminator, so the bytes are also found in the middle of a longer text.
std::vector<UINT8> Ucs2(std::u16string_view text) {
  const auto *bytes = reinterpret_cast<const UINT8 *>(text.data());
  return {bytes, bytes + text.size() * sizeof(CHAR16)};
}

TEST(PasswordScramble, UpperCasesThenXorsEachPositionWithTheBuildMultiple) {
  CHAR16 text[kPasswordChars] = {u'a', u'B', u'~'};
  EncodePasswordDefault(text, sizeof(text));
  EXPECT_EQ(text[0], static_cast<CHAR16>(u'A' ^ settings::kPasswordScrambleMultiplier));
  // Position i, counted from 0, is XORed with (i + 1) times the multiplier, cut to 16 bits. The
  // cast repeats that cut, since the product is computed in a wider type.
  EXPECT_EQ(text[1], static_cast<CHAR16>(u'B' ^ static_cast<UINT16>(2 * settings::kPasswordScrambleMultiplier)));
  EXPECT_EQ(text[2], static_cast<CHAR16>(u'~' ^ static_cast<UINT16>(3 * settings::kPasswordScrambleMultiplier)));
  // The padding is scrambled too, so no position of a set record stays 0.
  for (UINTN i = 3; i < kPasswordChars; ++i) EXPECT_NE(text[i], 0) << i;
  // Lower and upper case give the same record.
  EXPECT_EQ(Record(u"root", true), Record(u"ROOT", true));
}

// Position 0 is XORed with the multiplier itself, so it becomes 0 only if an upper-cased character
// equals the multiplier. This fails if a build picks such a value.
TEST(PasswordScramble, NoPrintableFirstCharacterEncodesToZero) {
  for (CHAR16 c = 0x20; c <= 0x7E; ++c) {
    CHAR16 text[kPasswordChars] = {c};
    EncodePasswordDefault(text, sizeof(text));
    EXPECT_NE(text[0], 0) << static_cast<int>(c);
  }
}

TEST(PasswordScramble, EncodePasswordCopiesAndLeavesAnEmptyTextAsItIs) {
  fake_uefi::FakeUefi uefi;
  CHAR16 empty[kPasswordChars + 1] = {};
  // An empty text comes back as the same pointer and not as a copy, so a caller may free the
  // result only if it differs from what it passed.
  EXPECT_EQ(EncodePassword(empty, kPasswordRecordBytes), empty);
  CHAR16 text[kPasswordChars + 1] = {u'a', u'b', u'c'};
  CHAR16 *encoded = EncodePassword(text, kPasswordRecordBytes);
  ASSERT_NE(encoded, nullptr);
  ASSERT_NE(encoded, text);
  EXPECT_EQ(text[0], u'a');  // the caller's text is not touched
  const auto expected = Record(u"abc", true);
  EXPECT_EQ(std::memcmp(encoded, expected.data(), kPasswordRecordBytes), 0);
  // The copy belongs to the caller, who wipes it before giving it back to the pool, because
  // freeing does not clear the bytes.
  WipeSecret(encoded, kPasswordRecordBytes);
  gBS->FreePool(encoded);
  // A text in a buffer shorter than the record is read only up to its end and padded with zeros.
  std::vector<CHAR16> shortText = {u'a', u'b', u'c', 0};
  encoded = EncodePassword(shortText.data(), kPasswordRecordBytes);
  ASSERT_NE(encoded, nullptr);
  EXPECT_EQ(std::memcmp(encoded, expected.data(), kPasswordRecordBytes), 0);
  WipeSecret(encoded, kPasswordRecordBytes);
  gBS->FreePool(encoded);
  // Makes the next allocation fail; the result is then null, which differs from the empty case,
  // where the input pointer returns.
  uefi.FailAllocation(1);
  EXPECT_EQ(EncodePassword(text, kPasswordRecordBytes), nullptr);
}

TEST(PasswordState, AQuestionIsSetWhenItsStoredRecordIsNotEmpty) {
  fake_uefi::FakeUefi uefi;
  EFI_IFR_PASSWORD opcode = {};
  // The question's offset decides which of the two records is read. Only the user record is
  // filled, so the same control answers false here and true once the offset is changed.
  opcode.Question.VarStoreInfo.VarOffset = kAdministratorRecordOffset;
  opcode.MaxSize = kPasswordChars;
  CONTROL_OBJECT control = {};
  control.ControlInfo.VarIndex = 5;
  control.ControlInfo.QuestionOpcode = reinterpret_cast<UINT8 *>(&opcode);
  gCachedPasswords = PasswordVariable(u"abc", u"");
  EXPECT_FALSE(IsPasswordSet(&control));
  opcode.Question.VarStoreInfo.VarOffset = kUserRecordOffset;
  EXPECT_TRUE(IsPasswordSet(&control));
  // Without memory for the record the answer is false, even though the password is set.
  uefi.FailAllocation(1);
  EXPECT_FALSE(IsPasswordSet(&control));
  // The cache bytes are a global and would otherwise reach later tests.
  gCachedPasswords.clear();
}

TEST(PasswordState, FollowsTheRecordsOfAWholeVariable) {
  struct Case {
    const char *Name;
    std::vector<UINT8> Bytes;
    UINT8 State;
  };
  std::vector<UINT8> shortOne = PasswordVariable(u"abc", u"root");
  // Cuts a variable with both passwords to 80 bytes. A variable of the wrong size counts as no
  // password at all, whatever its remaining bytes hold.
  shortOne.resize(80);
  const Case cases[] = {
      {"none set", PasswordVariable(u"", u""), 0},
      {"user only", PasswordVariable(u"abc", u""), kPasswordStateUser},
      {"administrator only", PasswordVariable(u"", u"root"), kPasswordStateAdministrator},
      {"both", PasswordVariable(u"abc", u"root"), kPasswordStateUser | kPasswordStateAdministrator},
      {"80 bytes", shortOne, 0},
      {"absent", {}, 0},
  };
  for (const Case &c : cases) {
    fake_uefi::FakeUefi uefi;
    // The absent row skips the write, so no variable exists at all. Attributes 3 are non-volatile
    // with boot-service access.
    if (!c.Bytes.empty()) uefi.SetVariable(kEnginePasswordVariableName, gEnginePasswordVariableGuid, c.Bytes, 3);
    EXPECT_EQ(GetPasswordState(), c.State) << c.Name;
  }
}

TEST(PasswordMatch, TakesEncodedAndPlainRecordsAndNeverAnEmptyEntry) {
  struct Case {
    const char *Name;
    std::vector<UINT8> Variable;
    std::u16string Typed;
    UINT8 Result;
  };
  // When both records hold the same text the administrator wins. The abcd and ab rows show that
  // the whole record is compared, so neither a longer text nor a prefix matches abc.
  const Case cases[] = {
      {"user", PasswordVariable(u"abc", u"root"), u"ABC", kPasswordStateUser},
      {"lower case", PasswordVariable(u"abc", u"root"), u"abc", kPasswordStateUser},
      {"administrator", PasswordVariable(u"abc", u"root"), u"root", kPasswordStateAdministrator},
      {"same text for both", PasswordVariable(u"same", u"same"), u"same", kPasswordStateAdministrator},
      {"stored unencoded", PasswordVariable(u"abc", u"root", false), u"Root", kPasswordStateAdministrator},
      {"wrong", PasswordVariable(u"abc", u"root"), u"abcd", 0},
      {"prefix", PasswordVariable(u"abc", u"root"), u"ab", 0},
      {"empty entry", PasswordVariable(u"abc", u"root"), u"", 0},
  };
  for (const Case &c : cases) {
    // Zeroed and one longer than the field, so the text copied below without its terminator still
    // ends properly.
    CHAR16 typed[kPasswordChars + 1] = {};
    std::memcpy(typed, c.Typed.data(), c.Typed.size() * sizeof(CHAR16));
    EXPECT_EQ(MatchTypedPassword(typed, c.Variable.data()), c.Result) << c.Name;
  }
}

// --- The prompt -------------------------------------------------------------------------------------------------

struct Key {
  UINT16 Scan;
  CHAR16 Char;
};
constexpr Key kEnter{0, u'\r'};
// ESC arrives as scan code 0x17 with no character, while Enter is a character with scan code 0.
constexpr Key kEsc{0x17, 0};

// Counts the signals of one named event.
class EventCounter {
 public:
  // A named event is signalled by installing a protocol under its GUID, so a protocol notification
  // counts it. Signals sent before the counter exists are not counted.
  explicit EventCounter(const EFI_GUID &guid) {
    gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, Notify, &count_, &event_);
    gBS->RegisterProtocolNotify(const_cast<EFI_GUID *>(&guid), event_, &registration_);
  }
  // The event holds a pointer to count_, so it must be closed before the counter goes away.
  ~EventCounter() { gBS->CloseEvent(event_); }
  int Count() const { return count_; }

 private:
  static void EFIAPI Notify(EFI_EVENT, VOID *context) { ++*static_cast<int *>(context); }
  EFI_EVENT event_ = nullptr;
  VOID *registration_ = nullptr;
  int count_ = 0;
};

// Records every status code with its data, so that a test can search them.
struct StatusCodeLog {
  EFI_STATUS_CODE_PROTOCOL Protocol = {Report};
  static inline std::vector<std::pair<UINT32, UINT32>> Codes;
  static inline std::vector<UINT8> Data;
  // Keeps the header together with the data that follows it, HeaderSize + Size bytes, so a search
  // covers everything that was reported. Static storage is needed because the callback gets no
  // test object.
  static EFI_STATUS EFIAPI Report(EFI_STATUS_CODE_TYPE type, EFI_STATUS_CODE_VALUE value, UINT32, const EFI_GUID *,
                                  const EFI_STATUS_CODE_DATA *data) {
    Codes.emplace_back(type, value);
    if (data != nullptr) {
      const auto *bytes = reinterpret_cast<const UINT8 *>(data);
      Data.insert(Data.end(), bytes, bytes + data->HeaderSize + data->Size);
    }
    return EFI_SUCCESS;
  }
};

class PasswordPrompt : public screen_test::ScreenFixture {
 protected:
  // Registers the two prompt strings, the key console and the status-code recorder, all of which
  // must be in place before a prompt opens. The screen is cleared and flushed so that no text from
  // before can be found in it.
  PasswordPrompt() {
    const std::vector<std::pair<EFI_STRING_ID, std::u16string>> strings = {
        {kStrEnterPassword, u"Enter Password"},
        {kStrInvalidPassword, u"Invalid Password"},
    };
    gEngineHiiHandle = uefi_.Hii().Add(fake_uefi::PackageListBytes(EfiGuid("5E0A3B71-2C94-4F18-A6D3-8B1E7C2F9D40"),
                                                                   {fake_uefi::StringPackageBytes("en-US", strings)}));
    screen_test::SetLanguages({u"en-US"});
    keys_.Install(uefi_);
    StatusCodeLog::Codes.clear();
    StatusCodeLog::Data.clear();
    EFI_HANDLE handle = nullptr;
    gBS->InstallProtocolInterface(&handle, const_cast<EFI_GUID *>(&gEfiStatusCodeRuntimeProtocolGuid),
                                  EFI_NATIVE_INTERFACE, &statusCodes_.Protocol);
    gLoginLevel = kLoginNone;
    ClearScreen();
    FlushScreenBuffer();
  }
  // The console is uninstalled while uefi_, which belongs to the base class, is still alive.
  ~PasswordPrompt() override {
    keys_.Uninstall(uefi_);
    gLoginLevel = kLoginNone;
  }

  void Store(std::vector<UINT8> bytes) {
    uefi_.SetVariable(kEnginePasswordVariableName, gEnginePasswordVariableGuid, bytes, 3);
  }
  // Schedules one key every 100 time units, the first 100 after the call, and returns at once; the
  // keys arrive while the prompt waits.
  void Script(const std::vector<Key> &keys) {
    UINT64 at = 100;
    for (const Key &key : keys) {
      // The key is captured by value because the list is often a temporary that is gone before the
      // timer fires.
      uefi_.After(at, [this, key] { uefi_.PressKey(key.Scan, key.Char); });
      at += 100;
    }
  }
  static std::vector<Key> Typed(std::u16string_view text, bool enter = true) {
    std::vector<Key> keys;
    for (CHAR16 c : text) keys.push_back({0, c});
    if (enter) keys.push_back(kEnter);
    return keys;
  }
  static std::vector<Key> Join(std::initializer_list<std::vector<Key>> parts) {
    std::vector<Key> keys;
    for (const auto &part : parts) keys.insert(keys.end(), part.begin(), part.end());
    return keys;
  }
  // An absent variable gives an empty vector, which no written value does, since that is one byte.
  std::vector<UINT8> SystemAccess() {
    return uefi_.Variable(u"SystemAccess", gSystemAccessGuid).value_or(std::vector<UINT8>{});
  }
  bool Reported(UINT32 type, UINT32 value) const {
    for (const auto &code : StatusCodeLog::Codes) {
      if (code.first == type && code.second == value) return true;
    }
    return false;
  }

  StatusCodeLog statusCodes_;

 private:
  fake_uefi::KeycodeConsole keys_;
};

TEST_F(PasswordPrompt, BoxSitsInTheMiddleAndStarsFollowTheTyping) {
  Store(PasswordVariable(u"abc", u"root"));
  // Two characters typed, then the screen is looked at before the rest arrives.
  Script(Typed(u"ro", false));
  std::u16string corners;
  std::u16string field;
  std::string title;
  // Between the second key at 200 and the next one at 600, so exactly two characters are in the
  // field.
  uefi_.After(450, [&] {
    auto &screen = uefi_.Screen();
    // Width 24 from column 37 ends at 60, and height 5 from row 13 ends at 17.
    corners = {screen.CharAt(37, 13), screen.CharAt(60, 13), screen.CharAt(37, 17), screen.CharAt(60, 17)};
    for (UINTN c = 39; c < 43; ++c) field += screen.CharAt(c, 15);
    title = screen.RowText(13);
  });
  // Script starts counting anew when it runs, so o, t and Enter come 100, 200 and 300 units after
  // this point.
  uefi_.After(500, [this] { Script(Typed(u"ot")); });
  UINTN tries = 3;
  EXPECT_EQ(PromptForPassword(0, &tries), kLoginAdministrator);
  // A 24 x 5 box from column 37, row 13 on the 100 x 31 screen; the field starts at column 39, row 15.
  EXPECT_EQ(corners, (std::u16string{u'\u250C', u'\u2510', u'\u2514', u'\u2518'}));
  EXPECT_NE(title.find("Enter Password"), std::string::npos);
  EXPECT_EQ(field, u"**  ");
}

TEST_F(PasswordPrompt, TheEnteredPasswordDecidesTheLevelAndTheSystemAccess) {
  struct Case {
    const char *Name;
    std::vector<UINT8> Variable;
    std::u16string Typed;
    UINT32 Level;
    UINT8 Access;
    const EFI_GUID *Event;
  };
  // The last row shows a rule of the engine: with no administrator password stored, the user
  // password gives the administrator level. SystemAccess is 1 for a user and 0 for an
  // administrator.
  const Case cases[] = {
      {"user", PasswordVariable(u"abc", u"root"), u"ABC", kLoginUser, 1, &gPasswordUserLoginEvent},
      {"administrator", PasswordVariable(u"abc", u"root"), u"root", kLoginAdministrator, 0,
       &gPasswordAdministratorLoginEvent},
      {"only a user password", PasswordVariable(u"abc", u""), u"abc", kLoginAdministrator, 0,
       &gPasswordAdministratorLoginEvent},
  };
  for (const Case &c : cases) {
    Store(c.Variable);
    gLoginLevel = kLoginNone;
    // Made anew for each row, so every count starts from 0 and the expected value is exactly one
    // signal.
    EventCounter event(*c.Event);
    EventCounter ended(gPasswordPromptEndEvent);
    Script(Typed(c.Typed));
    UINTN tries = 3;
    EXPECT_EQ(PromptForPassword(0, &tries), c.Level) << c.Name;
    EXPECT_EQ(gLoginLevel, c.Level) << c.Name;
    EXPECT_EQ(SystemAccess(), std::vector<UINT8>{c.Access}) << c.Name;
    // Boot-service access alone: the variable is neither kept over a reset nor visible to the
    // operating system at runtime.
    EXPECT_EQ(uefi_.VariableAttributes(u"SystemAccess", gSystemAccessGuid), EFI_VARIABLE_BOOTSERVICE_ACCESS);
    // A correct entry leaves the number of tries untouched.
    EXPECT_EQ(tries, 3u) << c.Name;
    EXPECT_EQ(event.Count(), 1) << c.Name;
    EXPECT_EQ(ended.Count(), 1) << c.Name;
  }
}

TEST_F(PasswordPrompt, EscCostsNoTryAndThreeWrongEntriesFail) {
  Store(PasswordVariable(u"abc", u"root"));
  EventCounter failed(gPasswordFailedEvent);
  // ESC, then three wrong entries; each "Invalid Password" but the last waits for Enter.
  Script(Join({{kEsc}, Typed(u"x"), {kEnter}, Typed(u""), {kEnter}, Typed(u"abcd")}));
  UINTN tries = 3;
  EXPECT_EQ(PromptForPassword(0, &tries), kLoginNone);
  // The entries x, empty and abcd each take one of the three tries, so an empty entry costs a try
  // while ESC does not.
  EXPECT_EQ(tries, 0u);
  EXPECT_EQ(failed.Count(), 1);
  EXPECT_TRUE(Reported(kErrorCodeMajor, kPasswordFailedErrorCode));
  EXPECT_TRUE(Reported(EFI_PROGRESS_CODE, kPasswordPromptProgressCode));
  // After the last wrong entry the prompt returns without waiting for Enter, so its message is
  // still on the screen.
  EXPECT_NE(uefi_.Screen().RowText(15).find("Invalid Password"), std::string::npos);
  EXPECT_TRUE(SystemAccess().empty());
  EXPECT_EQ(gLoginLevel, kLoginNone);
}

TEST_F(PasswordPrompt, FieldTakesTwentyPrintableCharactersAndNoTab) {
  // A 21-character administrator password cannot be typed; the first 20 with a tab among them give the record.
  Store(PasswordVariable(u"", u"a ~aaaaaaaaaaaaaaaaa"));
  // The tab is dropped without taking a place, and the X is refused because the field is already
  // full. If the tab counted, the last a would be lost and the record would not match.
  Script(Join({{{0, u'a'}, {0, u'\t'}, {0, u' '}, {0, u'~'}}, Typed(u"aaaaaaaaaaaaaaaaaX")}));
  // With a single try, one mismatch would end the prompt with kLoginNone.
  UINTN tries = 1;
  EXPECT_EQ(PromptForPassword(0, &tries), kLoginAdministrator);
}

TEST_F(PasswordPrompt, LeavesNoTypedTextInFreedPoolStatusCodesOrOnScreen) {
  Store(PasswordVariable(u"abc", u"secret"));
  // Must be set before any key is typed, since only blocks freed from then on are searched. Three
  // letters are enough to catch partly filled buffers, in typed and in upper case; the encoded
  // record of the wrong entry counts as a leak too.
  uefi_.Memory().WatchFreedFor({Ucs2(u"sec"), Ucs2(u"SEC"), Ucs2(u"wro"), Ucs2(u"WRO"), Record(u"wrong", true)});
  Script(Join({Typed(u"wrong"), {kEnter}, Typed(u"secret")}));
  UINTN tries = 3;
  EXPECT_EQ(PromptForPassword(0, &tries), kLoginAdministrator);
  EXPECT_EQ(uefi_.Memory().FreedMatches(), 0u);
  const std::vector<UINT8> &logged = StatusCodeLog::Data;
  // Status codes may carry narrow text, so the single-byte form is searched for as well.
  for (const auto &pattern : {Ucs2(u"sec"), Ucs2(u"SEC"), std::vector<UINT8>{'s', 'e', 'c'}}) {
    EXPECT_EQ(std::search(logged.begin(), logged.end(), pattern.begin(), pattern.end()), logged.end());
  }
  EXPECT_EQ(Text().find("secret"), std::string::npos);
  EXPECT_EQ(Text().find("wrong"), std::string::npos);
}

TEST_F(PasswordPrompt, LoginLevelWritesTheSystemAccessOnlyForARealLevel) {
  // kLoginNone succeeds without creating the variable, so its absence means that nobody has logged
  // in.
  EXPECT_EQ(SetLoginLevel(kLoginNone), EFI_SUCCESS);
  EXPECT_TRUE(SystemAccess().empty());
  EXPECT_EQ(SetLoginLevel(kLoginUser), EFI_SUCCESS);
  EXPECT_EQ(SystemAccess(), std::vector<UINT8>{1});
  uefi_.FailVariableWrite(1, EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(SetLoginLevel(kLoginAdministrator), EFI_OUT_OF_RESOURCES);
  // The level in memory is already the new one although the write failed, so the returned status
  // reports only on the variable.
  EXPECT_EQ(gLoginLevel, kLoginAdministrator);
}

}  // namespace
