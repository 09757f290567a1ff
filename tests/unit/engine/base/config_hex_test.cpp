// The configuration-string codecs: sizes and errors, the documented examples, and round trips through both
// directions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/base/config_hex.h"

namespace {

// The digits form one number whose last digit is the lowest. An odd count rounds up to whole
// bytes, so "1A2" needs two: A2 goes first and the lone 1 becomes 01. The failed call reports that
// need through length.
TEST(HexStringToBuf, ReadsABigEndianNumberIntoLittleEndianBytes) {
  UINT8 buffer[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  UINTN length = 1;
  UINTN digits = 0;
  EXPECT_EQ(HexStringToBuf(buffer, &length, u"1A2", &digits), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(length, 2u);
  EXPECT_EQ(buffer[0], 0xEE);  // nothing written when it does not fit

  length = 2;
  EXPECT_EQ(HexStringToBuf(buffer, &length, u"1A2", &digits), EFI_SUCCESS);
  EXPECT_EQ(length, 2u);
  EXPECT_EQ(digits, 3u);
  EXPECT_EQ(buffer[0], 0xA2);
  EXPECT_EQ(buffer[1], 0x01);
  EXPECT_EQ(buffer[2], 0xEE);
}

// Leading zeros count towards the width, so "0001" yields two bytes rather than one. Text with no
// digits at all is a success with length 0, not an error.
TEST(HexStringToBuf, StopsAtTheFirstNonDigit) {
  struct {
    const CHAR16 *Text;
    std::vector<UINT8> Bytes;
    UINTN Digits;
  } const cases[] = {
      {u"00ffg1", {0xFF, 0x00}, 4},
      {u"aB&OFFSET=", {0xAB}, 2},
      {u"0001", {0x01, 0x00}, 4},
      {u"&WIDTH", {}, 0},
      {u"", {}, 0},
  };
  for (const auto &c : cases) {
    UINT8 buffer[8] = {};
    UINTN length = sizeof(buffer);
    // Seeded with a value no case expects, so the rows with zero digits pass only if the count is
    // really stored.
    UINTN digits = 99;
    ASSERT_EQ(HexStringToBuf(buffer, &length, c.Text, &digits), EFI_SUCCESS);
    EXPECT_EQ(std::vector<UINT8>(buffer, buffer + length), c.Bytes);
    EXPECT_EQ(digits, c.Digits);
  }
  UINTN length = 0;
  EXPECT_EQ(HexStringToBuf(nullptr, &length, u"12", nullptr), EFI_BUFFER_TOO_SMALL);  // a size query
  EXPECT_EQ(length, 1u);
}

TEST(ConfigStringToUnicode, ReadsGroupsOfFourDigits) {
  CHAR16 text[4] = {};
  // Lengths here are bytes, not characters: two groups of four digits fill exactly these 4 bytes,
  // which leaves no room for a terminator.
  UINTN length = 4;
  ASSERT_EQ(ConfigStringToUnicode(text, &length, u"00410061", nullptr), EFI_SUCCESS);
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(text[0], u'A');
  EXPECT_EQ(text[1], u'a');

  // Lower-case digits have the same values; a trailing half group is counted but makes no character.
  CHAR16 mixed[4] = {0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE};
  length = sizeof(mixed);
  UINTN digits = 0;
  ASSERT_EQ(ConfigStringToUnicode(mixed, &length, u"004a00", &digits), EFI_SUCCESS);
  EXPECT_EQ(digits, 6u);
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(mixed[0], u'J');
  EXPECT_EQ(mixed[1], 0xEE00);  // only the third byte belongs to the result; it is zero

  // One group needs 2 bytes, so a single byte is too small and the required size comes back.
  length = 1;
  EXPECT_EQ(ConfigStringToUnicode(text, &length, u"0041", nullptr), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(length, 2u);
}

// Index is where the terminator goes, and the digits are laid down leftwards from it. With Index
// 4, byte 0x12 lands in text[2] and text[3], and 0xAB in text[0] and text[1]. The returned 5
// counts characters: four digits and the terminator.
TEST(BufToHexString, WritesBackwardsFromIndex) {
  const UINT8 bytes[] = {0x12, 0xAB};
  CHAR16 text[8];
  for (CHAR16 &c : text) c = u'.';
  UINTN length = 0;
  ASSERT_EQ(BufToHexString(text, &length, bytes, sizeof(bytes), 4), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(text), u"AB12");
  EXPECT_EQ(length, 5u);

  // More room than digits: the digits end at Index and the characters in front stay.
  for (CHAR16 &c : text) c = u'.';
  ASSERT_EQ(BufToHexString(text, &length, bytes, sizeof(bytes), 6), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(text), u"..AB12");

  // Less room would write in front of the string.
  for (CHAR16 &c : text) c = u'.';
  // Four digits ending at Index 3 would need a place before text[0]. Both ends of the range are
  // checked to show that not even the terminator was stored.
  EXPECT_EQ(BufToHexString(text, &length, bytes, sizeof(bytes), 3), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(text[0], u'.');
  EXPECT_EQ(text[3], u'.');
}

TEST(BufInReverseOrderToHexString, KeepsByteOrderInLowerCase) {
  const UINT8 bytes[] = {0x12, 0xAB, 0x0F};
  // The call takes no capacity, so the caller must provide two characters per byte plus the
  // terminator: 3 * 2 + 1 = 7.
  CHAR16 text[7];
  ASSERT_EQ(BufInReverseOrderToHexString(text, bytes, sizeof(bytes)), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(text), u"12ab0f");
}

TEST(UnicodeToConfigString, WritesFourLowerCaseDigitsPerCharacter) {
  CHAR16 text[32];
  // The size is in bytes and includes the terminator: "Az" takes 8 digits + 1 = 9 characters, or
  // 18 bytes, so 17 is one short. The failed call leaves 18 in size, which the next call uses as
  // it is.
  UINTN size = 17;
  EXPECT_EQ(UnicodeToConfigString(text, &size, u"Az"), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 18u);
  ASSERT_EQ(UnicodeToConfigString(text, &size, u"Az"), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(text), u"0041007a");
  size = sizeof(text);
  ASSERT_EQ(UnicodeToConfigString(text, &size, u"\u00C9\u4E2D"), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(text), u"00c94e2d");
}

TEST(ConfigCodecs, NamesAndValuesRoundTrip) {
  for (const CHAR16 *name : {u"Setup", u"PlatformLang", u"\u00E9\u4E2D\uFFFF"}) {
    CHAR16 config[64];
    UINTN size = sizeof(config);
    ASSERT_EQ(UnicodeToConfigString(config, &size, name), EFI_SUCCESS);
    CHAR16 back[16] = {};
    // One character is held back so that the zeroed array still ends the string.
    UINTN length = sizeof(back) - sizeof(CHAR16);
    ASSERT_EQ(ConfigStringToUnicode(back, &length, config, nullptr), EFI_SUCCESS);
    EXPECT_EQ(std::u16string(back), std::u16string(name));
  }
  for (const std::vector<UINT8> &value : std::vector<std::vector<UINT8>>{{0x01}, {0x34, 0x12}, {0, 0, 0, 0x80}}) {
    CHAR16 text[32];
    UINTN length = 0;
    // An Index of twice the byte count puts the first digit at text[0]. {0x34, 0x12} becomes
    // "1234", and reading it back reverses the order again.
    ASSERT_EQ(BufToHexString(text, &length, value.data(), value.size(), value.size() * 2), EFI_SUCCESS);
    UINT8 back[8] = {};
    UINTN backLength = sizeof(back);
    ASSERT_EQ(HexStringToBuf(back, &backLength, text, nullptr), EFI_SUCCESS);
    EXPECT_EQ(std::vector<UINT8>(back, back + backLength), value);
  }
}

}  // namespace
