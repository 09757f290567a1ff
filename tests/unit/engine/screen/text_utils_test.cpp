// The text utilities: wrapping, escapes, conversions, strings in every language and timers.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/base/pool.h"
#include "engine/core/screen/text_utils.h"
#include "engine/core/hii/engine_strings.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "tests/unit/engine/screen/screen_test_support.h"

namespace screen_test {
namespace {

class TextUtils : public testing::Test {
 protected:
  TextUtils() { ResetScreenWorld(); }
  ~TextUtils() override { ResetScreenWorld(); }
  fake_uefi::FakeUefi uefi_;
};

std::u16string Wrap(const CHAR16 *text, UINT64 width, UINT16 *lines) {
  CHAR16 *wrapped = WordWrapString(text, width, lines);
  EXPECT_NE(wrapped, nullptr);
  std::u16string result = wrapped != nullptr ? wrapped : u"";
  FreePoolAndNull(&wrapped);
  return result;
}

TEST_F(TextUtils, WordWrap) {
  struct Case {
    const CHAR16 *Text;
    UINT64 Width;
    const CHAR16 *Expected;
    UINT16 Lines;
  };
  const Case cases[] = {
      {u"abcd efgh", 6, u"abcd\nefgh\n", 2},
      {u"abcdefghij", 4, u"abcd\nefgh\nij\n", 3},
      {u"short", 10, u"short\n", 1},
      {u"one\r\ntwo\rthree\nfour", 10, u"one\ntwo\nthree\nfour\n", 4},
      {u"a\r\n\r\nb", 10, u"a\n\nb\n", 3},
      {u"\u4E2D\u6587\u5B57", 3, u"\u4E2D\n\u6587\n\u5B57\n", 3},  // a wide glyph never splits
      {u"xy", 0, u"x\ny\n", 2},                                    // a piece takes at least one character
      // The colour goes on across the break; ESC has no glyph, so "[1m" takes three cells.
      {u"\x1b[1mabc defg", 8, u"\x1b[1mabc\n\x1b[1mdefg\n", 2},
  };
  for (const Case &c : cases) {
    UINT16 lines = 0;
    EXPECT_EQ(Wrap(c.Text, c.Width, &lines), c.Expected);
    EXPECT_EQ(lines, c.Lines);
  }
}

// Every piece adds a line end, and a carried colour adds its escape: the result is sized by what it holds, not
// by a fixed allowance per source line.
TEST_F(TextUtils, WordWrapIsSizedByNeed) {
  const std::u16string text = u"\x1b[1m" + std::u16string(300, u'x');
  UINT16 lines = 0;
  const std::u16string wrapped = Wrap(text.c_str(), 4, &lines);
  EXPECT_EQ(lines, 76);  // "ESC[1mx" (four cells), then 74 pieces of four and one of three
  EXPECT_EQ(wrapped.size(), 6u + 75 * 5 + 299);
  EXPECT_EQ(wrapped.substr(6, 9), u"\x1b[1mxxxx\n");
}

TEST_F(TextUtils, WordWrapOutOfMemoryIsNull) {
  StringCells(u"text");  // the glyph widths are measured once, before the failure
  uefi_.FailAllocation(1);
  UINT16 lines = 7;
  EXPECT_EQ(WordWrapString(u"text", 10, &lines), nullptr);
  EXPECT_EQ(lines, 0);
}

TEST_F(TextUtils, FittingCountAndWidth) {
  EXPECT_EQ(GetFittingCharCount(u"abcdef", 4), 4);
  EXPECT_EQ(GetFittingCharCount(u"\u4E2D\u6587ab", 3), 1);
  EXPECT_EQ(GetFittingCharCount(u"ab", 10), 2);
  EXPECT_TRUE(IsWideChar(u'\uAC00'));
  EXPECT_FALSE(IsWideChar(u'A'));
  EXPECT_EQ(StringCells(u"a\u4E2Db"), 4u);
}

TEST_F(TextUtils, StripEscapes) {
  struct Case {
    const CHAR16 *Text;
    const CHAR16 *Expected;
  };
  const Case cases[] = {
      {u"a\x1b[1;37mb\x1b[0mc", u"abc"},
      {u"\x1b[1m\x1b[44mx", u"x"},           // one directly after another
      {u"y\x1b[1m", u"y"},                   // ending the string
      {u"a\\x1b[1;33mb", u"ab"},             // the escape written as text
      {u"open \x1b[1;3", u"open \x1b[1;3"},  // no 'm' before the end: text, and the search stops there
  };
  for (const Case &c : cases) {
    CHAR16 *stripped = StripEscapeSequences(c.Text);
    ASSERT_NE(stripped, nullptr);
    EXPECT_EQ(std::u16string(stripped), c.Expected);
    FreePoolAndNull(&stripped);
  }
  EXPECT_EQ(StripEscapeSequences(nullptr), nullptr);
}

TEST_F(TextUtils, LastColourEscape) {
  CHAR16 buffer[kColorEscapeBufferChars + 4];
  for (CHAR16 &c : buffer) c = u'#';
  ExtractLastColorEscape(u"\x1b[1m text \x1b[0;37;44m more", buffer);
  EXPECT_EQ(std::u16string(buffer), u"\x1b[0;37;44m");
  // Longer than the 24-byte buffer, or without its end: the buffer is left empty and nothing past it is written.
  ExtractLastColorEscape(u"\x1b[1;37;44;1;2;3;4;5m", buffer);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(buffer[kColorEscapeBufferChars], u'#');
  ExtractLastColorEscape(u"\x1b[1;3", buffer);
  EXPECT_EQ(buffer[0], 0);
}

TEST_F(TextUtils, Conversions) {
  EXPECT_EQ(StringToNumber(u"-12", 32), ~UINT64{12} + 1);
  EXPECT_EQ(StringToNumber(u"1F", 16), 31u);
  EXPECT_EQ(StringToNumber(u"12", 8), 0u);
  EXPECT_EQ(StringToNumber(u"42x7", 10), 42u);
  EXPECT_EQ(StringToNumber(u"-5", 10), 0u);  // only base 32 reads a sign
  CHAR16 two[10];
  EXPECT_EQ(std::u16string(FormatTwoDigits(7, two)), u"07");
  EXPECT_EQ(std::u16string(FormatTwoDigits(123, two)), u"123");

  CHAR16 *wide = AsciiToUnicodeDuplicate("Ab");
  CHAR8 *narrow = UnicodeToAsciiDuplicate(u"A\u0142");
  CHAR16 *copy = StrDuplicate(u"copy");
  CHAR8 *ascii = AsciiStrDuplicate("ascii");
  EXPECT_EQ(std::u16string(wide), u"Ab");
  EXPECT_EQ(std::string(narrow), "AB");  // the low byte of U+0142 is 0x42
  EXPECT_EQ(std::u16string(copy), u"copy");
  EXPECT_EQ(std::string(ascii), "ascii");
  FreePoolAndNull(&wide);
  FreePoolAndNull(&narrow);
  FreePoolAndNull(&copy);
  FreePoolAndNull(&ascii);
  EXPECT_EQ(StrDuplicate(nullptr), nullptr);
}

TEST_F(TextUtils, AStringInEveryLanguage) {
  const EFI_HII_HANDLE handle = AddStringPackages(uefi_, {"en-US", "fr-FR", "de-DE"});
  SetLanguages({u"en-US", u"fr-FR", u"de-DE"});
  const UINT16 token = AddStringAllLanguages(handle, u"Disk");
  ASSERT_NE(token, kHiiStringFailed);
  for (const char *language : {"en-US", "fr-FR", "de-DE"}) {
    EXPECT_EQ(uefi_.Hii().String(handle, language, token), u"Disk") << language;
  }
}

TEST_F(TextUtils, ALanguageThatRefusesTheTokenGetsANewOneForAll) {
  const EFI_HII_HANDLE handle = AddStringPackages(uefi_, {"en-US", "fr-FR", "de-DE"});
  SetLanguages({u"en-US", u"fr-FR", u"de-DE"});
  Refusals().SetIn = {"fr-FR"};  // refuses SetString under en-US's token, takes a new string
  const UINT16 token = AddStringAllLanguages(handle, u"Disk");
  ASSERT_NE(token, kHiiStringFailed);
  for (const char *language : {"en-US", "fr-FR", "de-DE"}) {
    EXPECT_EQ(uefi_.Hii().String(handle, language, token), u"Disk") << language;
  }
  // The token en-US made first holds the text there only.
  EXPECT_NE(uefi_.Hii().String(handle, "de-DE", token - 1), u"Disk");
}

TEST_F(TextUtils, AStringNoLanguageTakes) {
  const EFI_HII_HANDLE handle = AddStringPackages(uefi_, {"en-US", "fr-FR"});
  EXPECT_EQ(AddStringAllLanguages(handle, u"Disk"), kHiiStringFailed);  // no language list
  SetLanguages({u"en-US", u"fr-FR"});
  Refusals().SetIn = {"fr-FR"};
  Refusals().NewIn = {"fr-FR"};
  const UINT16 token = AddStringAllLanguages(handle, u"Disk");  // the first token stands
  ASSERT_NE(token, kHiiStringFailed);
  EXPECT_EQ(uefi_.Hii().String(handle, "en-US", token), u"Disk");
  EXPECT_NE(uefi_.Hii().String(handle, "fr-FR", token), u"Disk");
}

VOID EFIAPI CountTick(EFI_EVENT, VOID *context) {
  ++*static_cast<int *>(context);
}

TEST_F(TextUtils, Timers) {
  int ticks = 0;
  EFI_EVENT timer = nullptr;
  ASSERT_EQ(CreateTimer(&timer, CountTick, &ticks, kTimerPeriodic, 5000000, TPL_CALLBACK), EFI_SUCCESS);
  uefi_.AdvanceTime(1600);
  EXPECT_EQ(ticks, 3);
  CloseTimer(&timer);
  EXPECT_EQ(timer, nullptr);
  uefi_.AdvanceTime(1000);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(uefi_.OpenEvents(), 0u);
  CloseTimer(&timer);
  CloseTimer(nullptr);
  // A timer type SetTimer refuses: the event does not stay open.
  EXPECT_NE(CreateTimer(&timer, CountTick, &ticks, 7, 10, TPL_CALLBACK), EFI_SUCCESS);
  EXPECT_EQ(uefi_.OpenEvents(), 0u);
}

}  // namespace
}  // namespace screen_test
