// Colour escapes in texts.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/hii/engine_strings.h"

namespace {

TEST(ColorEscape, ReadsUpToThreeNumbersAndStopsAtTheTerminator) {
  struct Case {
    std::u16string Text;
    UINTN Result;
    UINT8 First, Second, Last;
  };
  const std::u16string esc = u"\x1b[";
  const Case cases[] = {
      {esc + u"1;37;40m", 9, 1, 37, 40}, {esc + u"37m", 4, 0xAA, 0xAA, 37},
      {esc + u"m", 2, 0xAA, 0xAA, 255},  {esc + u"1234567890", 0, 0xAA, 0xAA, 0xAA},  // no 'm' within reach
      {esc + u"1;3", 0, 1, 0xAA, 0xAA},                                               // cut short by the terminator
      {u"[1m", 0, 0xAA, 0xAA, 0xAA},
  };
  for (const Case &c : cases) {
    UINT8 first = 0xAA;
    UINT8 second = 0xAA;
    UINT8 last = 0xAA;
    EXPECT_EQ(ParseColorEscape(c.Text.c_str(), &first, &second, &last), c.Result);
    EXPECT_EQ(first, c.First);
    EXPECT_EQ(second, c.Second);
    EXPECT_EQ(last, c.Last);
  }
}

}  // namespace
