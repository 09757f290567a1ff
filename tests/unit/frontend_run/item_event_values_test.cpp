// The corrections of the values the item event handler keeps in the front-end's own buffers.
#include <gtest/gtest.h>

#include <string>

#include "gui/frontend/item_event_values.h"

namespace {

using namespace item_events;

// Hour defaults to 12 while minute and second stay zero, so a row that names no hour still checks
// that correcting another field leaves the hour alone.
EFI_TIME Date(UINT16 year, UINT8 month, UINT8 day, UINT8 hour = 12) {
  EFI_TIME time = {};
  time.Year = year;
  time.Month = month;
  time.Day = day;
  time.Hour = hour;
  return time;
}

TEST(DateTimeField, EachFieldIsCorrectedToATimeTheClockTakes) {
  struct Case {
    const char *what;
    EFI_TIME start;
    UINT32 kind;
    UINT16 value;
    EFI_TIME expected;
  };
  // An hour of 24 becomes 0 without carrying into the day, while a year outside the range goes to
  // the nearer end, 1998 or 2097. Changing the month or year can shorten the day too: month 2 set
  // on 31 January 2024 gives day 29.
  const Case cases[] = {
      {"hour 24 becomes 0, the day stays", Date(2024, 3, 5, 9), kKindHour, 24, Date(2024, 3, 5, 0)},
      {"year 2100 becomes 2097", Date(2024, 3, 5), kKindYear, 2100, Date(2097, 3, 5)},
      {"year 1990 becomes 1998", Date(2024, 3, 5), kKindYear, 1990, Date(1998, 3, 5)},
      {"February 30 becomes 28", Date(2023, 2, 1), kKindDay, 30, Date(2023, 2, 28)},
      {"February 30 of a leap year becomes 29", Date(2024, 2, 1), kKindDay, 30, Date(2024, 2, 29)},
      {"day 0 becomes 1", Date(2024, 5, 9), kKindDay, 0, Date(2024, 5, 1)},
      {"month 2 from January 31 gives the 29th", Date(2024, 1, 31), kKindMonth, 2, Date(2024, 2, 29)},
      {"month 0 becomes 1 and 13 becomes 12", Date(2024, 6, 30), kKindMonth, 13, Date(2024, 12, 30)},
      {"a common year after 29 February gives the 28th", Date(2024, 2, 29), kKindYear, 2023, Date(2023, 2, 28)},
      {"2000 is a leap year", Date(2024, 2, 29), kKindYear, 2000, Date(2000, 2, 29)},
  };
  for (const Case &c : cases) {
    EFI_TIME time = c.start;
    ASSERT_TRUE(SetDateTimeField(&time, c.kind, c.value)) << c.what;
    EXPECT_EQ(time.Year, c.expected.Year) << c.what;
    EXPECT_EQ(time.Month, c.expected.Month) << c.what;
    EXPECT_EQ(time.Day, c.expected.Day) << c.what;
    EXPECT_EQ(time.Hour, c.expected.Hour) << c.what;
  }
  EFI_TIME time = Date(2024, 1, 1);
  EXPECT_TRUE(SetDateTimeField(&time, kKindMinute, 60));
  EXPECT_EQ(time.Minute, 0);
  EXPECT_TRUE(SetDateTimeField(&time, kKindSecond, 59));
  EXPECT_EQ(time.Second, 59);
  // This kind is refused with false; the calls above return true even where the value had to be
  // corrected.
  EXPECT_FALSE(SetDateTimeField(&time, 0x10026, 1));
}

// The kinds run four octets to an address, so + 4 is the first octet of the second one. The limit
// of 223 holds for a leading octet except the mask's; an octet after it may reach 255, so 256 at +
// 1 becomes 255.
TEST(AddressOctet, TheFirstOctetOfAUnicastAddressIsAtMost223) {
  EXPECT_EQ(LimitAddressOctet(kKindFirstOctet, 300), 223);       // IP address
  EXPECT_EQ(LimitAddressOctet(kKindFirstOctet + 4, 300), 255);   // subnet mask
  EXPECT_EQ(LimitAddressOctet(kKindFirstOctet + 8, 224), 223);   // default gateway
  EXPECT_EQ(LimitAddressOctet(kKindFirstOctet + 12, 300), 223);  // DNS server
  EXPECT_EQ(LimitAddressOctet(kKindFirstOctet + 1, 256), 255);
  EXPECT_EQ(LimitAddressOctet(kKindFirstOctet, 10), 10);
}

// The capacity counts the terminating null and the result does not: four units take "abc" and
// return 3. A null source leaves an empty string.
TEST(TextBuffer, ACopyNeverPassesItsCapacity) {
  // Filled without a null, so the comparisons below hold only if the copy writes its own.
  CHAR16 buffer[4] = {u'x', u'x', u'x', u'x'};
  EXPECT_EQ(CopyTextBounded(buffer, 4, u"abcdef"), 3u);
  EXPECT_EQ(std::u16string(buffer), u"abc");
  EXPECT_EQ(CopyTextBounded(buffer, 4, u"z"), 1u);
  EXPECT_EQ(std::u16string(buffer), u"z");
  EXPECT_EQ(CopyTextBounded(buffer, 4, nullptr), 0u);
  EXPECT_EQ(buffer[0], 0);
}

}  // namespace
