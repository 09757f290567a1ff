// Behaviour of single text-mode classes that needs no page around it.
#include <gtest/gtest.h>

#include <string>

#include "engine/forms/controls/question_controls.h"

namespace {

TEST(DayOfWeekTest, KnownDates) {
  struct Case {
    UINT16 Year;
    UINT8 Month;
    UINT8 Day;
    UINT8 Expected;
  };
  const Case cases[] = {{2000, 1, 1, 6}, {2000, 3, 1, 3}, {2024, 2, 29, 4}, {1999, 12, 31, 5}, {2100, 3, 1, 1}};
  for (const Case &c : cases) {
    EFI_TIME time = {};
    time.Year = c.Year;
    time.Month = c.Month;
    time.Day = c.Day;
    EXPECT_EQ(GetDayOfWeek(&time), c.Expected) << c.Year << "-" << int(c.Month) << "-" << int(c.Day);
  }
}

}  // namespace

namespace {

// Every width prints in full with its sign: a positive 8-byte signed value is not cut to 32 bits,
// an unsigned one is not shown negative.
TEST(NumericFormatTest, FullWidthWithTheRightSign) {
  struct Case {
    UINT64 Value;
    UINT8 Base;
    UINT16 Width;
    const char16_t *Expected;
  };
  const Case cases[] = {
      {0xFB, kBaseSigned, 1, u"-5"},
      {0xFFFF, kBaseSigned, 2, u"-1"},
      {0x7FFFFFFFFFFFFFFFULL, kBaseSigned, 8, u"9223372036854775807"},
      {0x8000000000000000ULL, kBaseSigned, 8, u"-9223372036854775808"},
      {0x80000000ULL, kBaseSigned, 8, u"2147483648"},
      {0xFFFFFFFFFFFFFFFFULL, kBaseUnsigned, 8, u"18446744073709551615"},
      {200, kBaseUnsigned, 1, u"200"},
      {0x1FF, kBaseUnsigned, 1, u"255"},
      {0xAB, kBaseHex, 1, u"ab"},
  };
  for (const Case &c : cases) {
    CHAR16 text[32] = {};
    FormatNumericValue(c.Value, c.Base, c.Width, text, 32);
    EXPECT_EQ(std::u16string(text), std::u16string(c.Expected)) << c.Value;
  }
}

TEST(NumericRangeTest, SignedDisplayComparesAtTheStorageWidth) {
  const INT64 minimum = -5;
  EXPECT_TRUE(NumericInRange(0xFB, static_cast<INT64>(static_cast<UINT8>(minimum)), 10, kBaseSigned, 1));
  EXPECT_FALSE(NumericInRange(0xFA, static_cast<INT64>(static_cast<UINT8>(minimum)), 10, kBaseSigned, 1));
  EXPECT_FALSE(NumericInRange(0xFB, 0, 10, kBaseUnsigned, 1));
  EXPECT_TRUE(NumericInRange(300, 0, 300, kBaseUnsigned, 2));
}

}  // namespace
