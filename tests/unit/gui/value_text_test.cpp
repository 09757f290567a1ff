// Question value text: display texts of every style and the typed text read back, 64-bit edges
// included.
#include "gui/toolkit/value_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/fake_uefi/fake_uefi.h"

namespace {

// Keeps the low-order bytes of the value, as a little-endian machine stores them. The width must
// not exceed 8, the size of the number copied from.
std::vector<UINT8> Bytes(UINT64 value, size_t width) {
  std::vector<UINT8> bytes(width);
  std::memcpy(bytes.data(), &value, width);
  return bytes;
}

// The text, or "<null>" when there is none.
std::u16string Text(const std::vector<UINT8> &value, UINT32 style, UINT8 format) {
  // The pool text is copied into the returned string before its owner frees it. "<null>" keeps a
  // refused value apart from an empty text, which an unknown format gives.
  PoolPtr<CHAR16> text = ValueTextFormatter(value, style, format);
  return text ? std::u16string(text.get()) : u"<null>";
}

EFI_TIME Time(UINT16 year, UINT8 month, UINT8 day, UINT8 hour, UINT8 minute, UINT8 second) {
  // Zeroes the fields not set here, such as the nanoseconds and the time zone.
  EFI_TIME time = {};
  time.Year = year;
  time.Month = month;
  time.Day = day;
  time.Hour = hour;
  time.Minute = minute;
  time.Second = second;
  return time;
}

// Date and time questions hold a whole EFI_TIME as their value, even when only one half of it is
// shown.
std::vector<UINT8> TimeBytes(const EFI_TIME &time) {
  std::vector<UINT8> bytes(sizeof(time));
  std::memcpy(bytes.data(), &time, sizeof(time));
  return bytes;
}

struct NumberCase {
  UINT64 bits;
  size_t width;
  UINT32 style;
  UINT8 format;
  const char16_t *text;
};

TEST(ValueText, NumbersByStyleAndFormat) {
  // Declared first so that it is destroyed last, after every pool buffer the test allocates has
  // been freed.
  fake_uefi::FakeUefi uefi;
  // The style decides how the bits widen to 64 and the format how they print. 0xFF as INT8 extends
  // to -1, and as UINT8 stays 255 even in the signed format. A UINT64 already fills all 64 bits,
  // so its top bit does read as a sign there.
  const NumberCase cases[] = {
      {0xFF, 1, DISPLAY_STYLE_UINT8, kNumberFormatSignedDecimal, u"255"},
      {0xFF, 1, DISPLAY_STYLE_INT8, kNumberFormatSignedDecimal, u"-1"},
      {0xFF, 1, DISPLAY_STYLE_UINT8, kNumberFormatUnsignedDecimal, u"255"},
      {0xFF, 1, DISPLAY_STYLE_INT8, kNumberFormatUnsignedDecimal, u"255"},
      {0, 2, DISPLAY_STYLE_UINT16, kNumberFormatSignedDecimal, u"0"},
      {0x8000, 2, DISPLAY_STYLE_INT16, kNumberFormatSignedDecimal, u"-32768"},
      {0xDEADBEEF, 4, DISPLAY_STYLE_UINT32, kNumberFormatHex, u"DEADBEEF"},
      {0xFFFFFFFFFFFFFFFF, 8, DISPLAY_STYLE_UINT64, kNumberFormatHex, u"FFFFFFFFFFFFFFFF"},
      {0xFFFFFFFFFFFFFFFF, 8, DISPLAY_STYLE_UINT64, kNumberFormatSignedDecimal, u"-1"},
      // Unsigned decimals print as unsigned, whatever the style's sign.
      {0xFFFFFFFFFFFFFFFF, 8, DISPLAY_STYLE_UINT64, kNumberFormatUnsignedDecimal, u"18446744073709551615"},
      {0x8000000000000000, 8, DISPLAY_STYLE_INT64, kNumberFormatSignedDecimal, u"-9223372036854775808"},
      {0x7FFFFFFFFFFFFFFF, 8, DISPLAY_STYLE_INT64, kNumberFormatSignedDecimal, u"9223372036854775807"},
      {42, 1, DISPLAY_STYLE_UINT8, 0x30, u""},  // an unknown format shows an empty text
  };
  for (const NumberCase &c : cases) {
    EXPECT_EQ(Text(Bytes(c.bits, c.width), c.style, c.format), c.text) << c.bits << " style " << c.style;
  }
}

TEST(ValueText, ValueTooShortForItsStyleGivesNoText) {
  fake_uefi::FakeUefi uefi;
  EXPECT_EQ(Text(Bytes(1, 2), DISPLAY_STYLE_UINT32, kNumberFormatSignedDecimal), u"<null>");
  EXPECT_EQ(Text({}, DISPLAY_STYLE_CHECK, 0), u"<null>");
  // Eight bytes are only half of the 16-byte EFI_TIME.
  EXPECT_EQ(Text(std::vector<UINT8>(8), DISPLAY_STYLE_DATE, 0), u"<null>");
  EXPECT_EQ(Text(Bytes(1, 1), 117, 0), u"<null>");
}

TEST(ValueText, CheckDateAndTime) {
  fake_uefi::FakeUefi uefi;
  // Any nonzero byte counts as checked, so 7 shows as 1 and not as itself.
  EXPECT_EQ(Text({7}, DISPLAY_STYLE_CHECK, 0), u"1");
  EXPECT_EQ(Text({0}, DISPLAY_STYLE_CHECK, 0), u"0");
  const EFI_TIME time = Time(2024, 3, 7, 9, 5, 30);
  EXPECT_EQ(Text(TimeBytes(time), DISPLAY_STYLE_DATE, 0), u"03/07/2024");
  EXPECT_EQ(Text(TimeBytes(time), DISPLAY_STYLE_TIME, 0), u"09:05:30");
  EXPECT_EQ(Text(TimeBytes(time), DISPLAY_STYLE_TIME_HM, 0), u"09:05");
  // A year past 9999 does not fit the template and is cut at its end.
  EXPECT_EQ(Text(TimeBytes(Time(12345, 1, 2, 0, 0, 0)), DISPLAY_STYLE_DATE, 0), u"01/02/1234");
  // The last argument leaves out the seconds, so the full time style gives the same text as the
  // hour and minute style above.
  PoolPtr<CHAR16> clock = TimeValueToText(TimeBytes(time), DISPLAY_STYLE_TIME, true);
  ASSERT_TRUE(clock);
  EXPECT_EQ(std::u16string(clock.get()), u"09:05");
}

// A string question's value fills its storage width and need not hold a terminator.
TEST(ValueText, StringsStopAtTheirTerminatorOrTheValueEnd) {
  fake_uefi::FakeUefi uefi;
  // Three UTF-16 characters in six bytes with no terminator: the reader has to stop at the end of
  // the value.
  std::vector<UINT8> full = {'A', 0, 'B', 0, 'C', 0};
  EXPECT_EQ(Text(full, DISPLAY_STYLE_TEXT, 0), u"ABC");
  // What follows the terminator is leftover storage, so the x must not show.
  std::vector<UINT8> terminated = {'h', 0, 'i', 0, 0, 0, 'x', 0};
  EXPECT_EQ(Text(terminated, DISPLAY_STYLE_PASSWORD, 0), u"hi");
  // The third byte is half a character and is dropped.
  std::vector<UINT8> odd = {'Q', 0, 'R'};
  EXPECT_EQ(Text(odd, DISPLAY_STYLE_OPTION, 0), u"Q");
}

// Counts the characters of the printed number, minus sign included: -42 gives 3, and the lowest
// signed value 19 digits plus the sign, 20. Zero counts as 0, not 1, and so does an unknown
// format.
TEST(ValueText, CountValueDigits) {
  struct Case {
    UINT64 value;
    UINT8 format;
    UINT16 count;
  } cases[] = {
      {0, kNumberFormatSignedDecimal, 0},
      {0, kNumberFormatHex, 0},
      {static_cast<UINT64>(-42), kNumberFormatSignedDecimal, 3},
      {0x8000000000000000, kNumberFormatSignedDecimal, 20},
      {0xFFFFFFFFFFFFFFFF, kNumberFormatUnsignedDecimal, 20},
      {0xFFFFFFFFFFFFFFFF, kNumberFormatHex, 16},
      {255, 0x40, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(CountValueDigits(c.value, c.format), c.count) << c.value;
}

TEST(ValueText, ParseHexTextIsExactAndRefusesOverflow) {
  // A nonzero start shows that the empty text really writes 0. It is set to 7 again below to show
  // that refused texts leave the output alone.
  UINT64 value = 7;
  EXPECT_TRUE(ParseHexText(u"", &value));
  EXPECT_EQ(value, 0u);
  EXPECT_TRUE(ParseHexText(u"123456789ABCDEF1", &value));
  EXPECT_EQ(value, 0x123456789ABCDEF1u);  // above 2^53: a double would have changed it
  // Leading zeros do not count towards the 16 digits that fit, and either letter case is read.
  EXPECT_TRUE(ParseHexText(u"00000000000000000fffffffffffffffF", &value));
  EXPECT_EQ(value, 0xFFFFFFFFFFFFFFFFu);
  value = 7;
  // This is 2^64, the first number that does not fit.
  EXPECT_FALSE(ParseHexText(u"10000000000000000", &value));
  EXPECT_FALSE(ParseHexText(u"1g", &value));
  EXPECT_EQ(value, 7u);
}

// Returns 0 both for a stored zero and for no value at all; only the present flag tells them
// apart. The UINT64 style makes the buffer 8 bytes long, as the copy requires.
UINT64 NumberFrom(const char16_t *text, UINT8 format, bool *present) {
  PoolBuffer out;
  ValueFromText(text, DISPLAY_STYLE_UINT64, format, &out);
  *present = static_cast<bool>(out);
  UINT64 number = 0;
  if (out) std::memcpy(&number, out.Data(), sizeof(number));
  return number;
}

TEST(ValueText, TextToValue) {
  fake_uefi::FakeUefi uefi;
  bool present = false;
  // An 8-byte hexadecimal question stores the number little-endian.
  PoolBuffer hex;
  ValueFromText(u"123456789ABCDEF1", DISPLAY_STYLE_UINT64, kNumberFormatHex, &hex);
  ASSERT_TRUE(hex);
  EXPECT_EQ(std::vector<UINT8>(hex.Data(), hex.Data() + 8),
            (std::vector<UINT8>{0xF1, 0xDE, 0xBC, 0x9A, 0x78, 0x56, 0x34, 0x12}));
  NumberFrom(u"1g", kNumberFormatHex, &present);
  EXPECT_FALSE(present);
  // Decimal text is read leniently: leading blanks are skipped and reading stops at the first
  // character that is no digit. Hexadecimal text with one bad character is refused whole, as 1g
  // was.
  EXPECT_EQ(NumberFrom(u"  42abc", kNumberFormatUnsignedDecimal, &present), 42u);
  EXPECT_TRUE(present);
  EXPECT_EQ(NumberFrom(u"-5", kNumberFormatSignedDecimal, &present), static_cast<UINT64>(-5));
  EXPECT_EQ(NumberFrom(u"18446744073709551615", kNumberFormatUnsignedDecimal, &present), ~0ull);
  EXPECT_TRUE(present);
  // The signed range reaches one further below zero than above it, so 2^63 is accepted with a
  // minus sign and refused without one below.
  EXPECT_EQ(NumberFrom(u"-9223372036854775808", kNumberFormatSignedDecimal, &present), 1ull << 63);
  EXPECT_TRUE(present);
  // Numbers that do not fit give no value rather than a changed one.
  NumberFrom(u"18446744073709551616", kNumberFormatUnsignedDecimal, &present);
  EXPECT_FALSE(present);
  NumberFrom(u"9223372036854775808", kNumberFormatSignedDecimal, &present);
  EXPECT_FALSE(present);

  PoolBuffer text;
  ValueFromText(u"abc", DISPLAY_STYLE_TEXT, 0, &text);
  ASSERT_TRUE(text);
  // Reading the buffer as a C string relies on the stored value ending in a terminator.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(text.Data())), u"abc");
  // Check, date and time leave the caller's value; other styles give none.
  PoolBuffer kept = PoolBuffer::Allocate(4);
  ValueFromText(u"1", DISPLAY_STYLE_CHECK, 0, &kept);
  EXPECT_TRUE(kept);
  // The hour and minute style is one of the others here, unlike the full time style, so the buffer
  // that survived the check style is now dropped.
  ValueFromText(u"1", DISPLAY_STYLE_TIME_HM, 0, &kept);
  EXPECT_FALSE(kept);
}

TEST(ValueText, ReleaseEditValueFreesTheOwnedOptionBuffer) {
  fake_uefi::FakeUefi uefi;
  // release() gives up the smart pointer's ownership, so ReleaseEditValue alone must free both the
  // list and, because OwnsBuffer is set, its Options.
  auto *list = AllocateZeroed<EDIT_OPTION_LIST>(sizeof(EDIT_OPTION_LIST)).release();
  list->OwnsBuffer = TRUE;
  list->Options = AllocateZeroed<UINT8>(16).release();
  ReleaseEditValue(list, EDIT_STYLE_OPTION_LIST);
  // A plain number edit value is a single buffer with nothing nested to free.
  ReleaseEditValue(AllocateZeroed<UINT8>(8).release(), EDIT_STYLE_UINT8);
  ReleaseEditValue(nullptr, EDIT_STYLE_PLAIN);
}  // the fake fails the test on any leak

}  // namespace
