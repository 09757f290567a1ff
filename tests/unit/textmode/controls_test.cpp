// Behaviour of single text-mode classes that needs no page around it.
#include <gtest/gtest.h>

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
