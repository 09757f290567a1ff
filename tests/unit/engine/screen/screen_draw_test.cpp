// Drawing into the screen buffer: escapes, alignment, wrapping, frames and areas, and the screen's bounds.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/screen/screen_buffer.h"
#include "engine/core/screen/screen_draw.h"
#include "tests/unit/engine/screen/screen_test_support.h"

namespace screen_test {
namespace {

using Draw = ScreenFixture;

// A row of the buffer (not the console) without trailing blanks.
std::u16string BufferRow(UINT64 row) {
  const SCREEN_BUFFER *screen = ActiveScreen();
  std::u16string text(&screen->Characters[row * TextColumns()], TextColumns());
  while (!text.empty() && text.back() == u' ') text.pop_back();
  return text;
}

UINT8 AttributeAt(UINT64 column, UINT64 row) {
  return ActiveScreen()->Attributes[row * TextColumns() + column];
}

TEST_F(Draw, ColourEscapesSetTheAttributeOfWhatFollows) {
  struct Case {
    const CHAR16 *Text;
    UINT8 Given;
    UINT8 Expected;  // of the character after the escape
  };
  const Case cases[] = {
      {u"\x1b[1;33;44mA", kAttributeKeep, 0x1E},  // bright yellow on blue
      {u"\x1b[0;37;40mA", 0x1F, 0x07},
      {u"\x1b[1;44mA", 0x07, 0x1F},  // intensity and background; the foreground stays
      {u"\x1b[mA", 0x1F, 0x1F},      // no number: nothing changes
      {u"\x1b[99mA", 0x1F, 0x0F},    // an unknown background code gives black
  };
  for (const Case &c : cases) {
    ResetScreenBuffer();
    DrawString(0, 0, c.Text, c.Given);
    EXPECT_EQ(BufferRow(0), u"A") << std::string(c.Text, c.Text + 12).c_str();
    EXPECT_EQ(AttributeAt(0, 0), c.Expected);
  }
}

TEST_F(Draw, AttributeZeroKeepsTheCells) {
  ClearTextArea(0, 0, 10, 1, 0x4F);
  DrawString(0, 0, u"ab", kAttributeKeep);
  EXPECT_EQ(AttributeAt(0, 0), 0x4F);
  EXPECT_EQ(AttributeAt(1, 0), 0x4F);
}

TEST_F(Draw, AnEscapeWithoutItsEndIsText) {
  DrawString(0, 0, u"\x1b[123456789mX", kAttributePlain);  // nine characters before 'm': too long
  EXPECT_EQ(BufferRow(0), u"\x1b[123456789mX");
  ResetScreenBuffer();
  DrawString(0, 0, u"\x1b[1;3", kAttributePlain);  // the terminator ends it
  EXPECT_EQ(BufferRow(0), u"\x1b[1;3");
}

TEST_F(Draw, TextRunsOnToTheNextRowButNotPastTheScreen) {
  DrawString(98, 0, u"abcd", kAttributePlain);
  EXPECT_EQ(BufferRow(0).substr(98), u"ab");
  EXPECT_EQ(BufferRow(1), u"cd");
  DrawString(97, 30, u"wxyz!", 0x1F);  // the last row: three cells left
  EXPECT_EQ(BufferRow(30).substr(97), u"wxy");
  DrawString(0, 31, u"below", kAttributePlain);          // a row past the screen: nothing
  DrawString(200, 30, u"right of it", kAttributePlain);  // starts past the last cell
  EXPECT_EQ(BufferRow(30), std::u16string(97, u' ') + u"wxy");
}

TEST_F(Draw, WideGlyphsTakeTwoCellsAndMarkersAreSkipped) {
  DrawString(0, 0, u"\uFFF1\u4E2D\u6587\uFFF0ab", kAttributePlain);
  const SCREEN_BUFFER *screen = ActiveScreen();
  EXPECT_EQ(screen->Characters[0], u'\u4E2D');
  EXPECT_EQ(screen->Characters[2], u'\u6587');
  EXPECT_EQ(screen->Characters[4], u'a');
}

TEST_F(Draw, Alignment) {
  struct Case {
    UINT64 Left, Right;
    UINT8 Alignment;
    const CHAR16 *Text;
    UINT64 ExpectedStart;
    const CHAR16 *Expected;
  };
  const Case cases[] = {
      {10, 20, kAlignCentre, u"abcd", 13, u"abcd"},  // 10 + (20 - 4 - 10) / 2
      {10, 20, kAlignRight, u"abcd", 16, u"abcd"},         {10, 20, 1, u"abcd", 10, u"abcd"},
      {10, 14, kAlignCentre, u"abcdefgh", 10, u"abcd"},  // too wide: cut to Right - Left
      {10, 12, kAlignRight, u"abcdefgh", 10, u"abcdefgh"},
  };
  for (const Case &c : cases) {
    ResetScreenBuffer();
    DrawAlignedString(c.Left, c.Right, 0, c.Alignment, c.Text, kAttributePlain);
    const std::u16string row = BufferRow(0);
    EXPECT_EQ(row.find_first_not_of(u' '), c.ExpectedStart);
    EXPECT_EQ(row.substr(c.ExpectedStart), c.Expected);
  }
}

TEST_F(Draw, WrappedTextTakesARowPerLineUpToTheMaximum) {
  // A blank is sought left of the first character that does not fit, so "gamma delta" breaks after "gamma".
  DrawWrappedString(2, 1, 11, 3, u"alpha beta gamma delta epsilon", kAttributePlain);
  EXPECT_EQ(BufferRow(1), u"  alpha beta");
  EXPECT_EQ(BufferRow(2), u"  gamma");
  EXPECT_EQ(BufferRow(3), u"  delta");
  EXPECT_EQ(BufferRow(4), u"");
  ResetScreenBuffer();
  DrawWrappedString(0, 0, 20, 5, u"one\r\n\r\ntwo", kAttributePlain);
  EXPECT_EQ(BufferRow(0), u"one");
  EXPECT_EQ(BufferRow(1), u"two");  // the empty line takes no row
}

TEST_F(Draw, ClearTextAreaSparesTheLastRowAndColumn) {
  DrawString(0, 30, u"bottom", kAttributePlain);
  DrawString(99, 5, u"|", kAttributePlain);
  ClearTextArea(0, 0, 100, 31, 0x1F);
  EXPECT_EQ(BufferRow(30), u"bottom");
  EXPECT_EQ(ActiveScreen()->Characters[5 * 100 + 99], u'|');
  EXPECT_EQ(AttributeAt(98, 29), 0x1F);
  EXPECT_EQ(AttributeAt(99, 29), kAttributePlain);
}

TEST_F(Draw, ClearingNextToAShownWideGlyphBlanksIt) {
  DrawString(4, 0, u"\u4E2D", kAttributePlain);
  MarkScreenRowsDirty(0, 0);
  FlushScreenBuffer();
  ClearTextArea(5, 0, 3, 1, 0x1F);  // covers the glyph's right half
  EXPECT_EQ(ActiveScreen()->Characters[4], u' ');
}

TEST_F(Draw, FramesAndWindows) {
  DrawTextWindow(2, 1, 6, 4, 0x1F, TRUE, TRUE);
  EXPECT_EQ(BufferRow(1), u"  \u250C\u2500\u2500\u2500\u2500\u2510");
  EXPECT_EQ(BufferRow(2), u"  \u2502    \u2502");
  EXPECT_EQ(BufferRow(4), u"  \u2514\u2500\u2500\u2500\u2500\u2518");
  EXPECT_EQ(AttributeAt(3, 2), 0x1F);
  EXPECT_EQ(AttributeAt(9, 5), 0x00);  // the shadow: two right, one down
  ResetScreenBuffer();
  DrawBoxFrame(0, 0, 1, 3);  // too narrow for a frame
  DrawBoxFrame(0, 0, 5, 0);
  EXPECT_EQ(BufferRow(0), u"");
}

// Boxes and characters placed from outside sizes: nothing may land outside the screen, and a box larger than
// the screen is cut at its edges.
TEST_F(Draw, NothingIsWrittenOutsideTheScreen) {
  SetTextSize(25, 80);
  ResetScreenBuffer();
  ClearTextArea(60, 20, 1000, 1000, 0x1F);
  DrawTextWindow(79, 24, 10, 10, 0x1F, TRUE, TRUE);
  DrawBoxFrame(70, 20, 40, 20);
  PutCharAt(u'X', 80 * 25);
  PutCharAt(u'Y', 80 * 25 - 1);
  const SCREEN_BUFFER *screen = ActiveScreen();
  for (UINT64 cell = 80 * 25; cell < kScreenCells; ++cell) {
    ASSERT_EQ(screen->Characters[cell], u' ') << cell;
    ASSERT_EQ(screen->Attributes[cell], kAttributePlain) << cell;
  }
  EXPECT_EQ(screen->Characters[80 * 25 - 1], u'Y');
  EXPECT_EQ(screen->Attributes[80 * 25 - 1], kAttributeBrightChar);
  EXPECT_EQ(screen->Characters[20 * 80 + 70], kBoxTopLeft);
  EXPECT_EQ(screen->Characters[20 * 80 + 79], kBoxHorizontal);  // the right edge is off the screen
}

}  // namespace
}  // namespace screen_test
