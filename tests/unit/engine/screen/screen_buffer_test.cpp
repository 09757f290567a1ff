// The screen buffer's flush: what reaches the console, and what it is spared.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/base/pool.h"
#include "engine/core/screen/screen_buffer.h"
#include "engine/core/screen/screen_draw.h"
#include "tests/fake_uefi/pool.h"
#include "tests/unit/engine/screen/screen_test_support.h"

namespace screen_test {
namespace {

using Flush = ScreenFixture;

void DrawAndFlush(UINT64 column, UINT64 row, const CHAR16 *text, UINT8 attribute = kAttributePlain) {
  DrawString(column, row, text, attribute);
  MarkScreenRowsDirty(row, row);
  FlushScreenBuffer();
}

size_t Count(const std::vector<ConsoleCall> &calls, ConsoleCall::Kind kind) {
  size_t n = 0;
  for (const ConsoleCall &call : calls) n += call.What == kind;
  return n;
}

TEST_F(Flush, AfterClearEveryRowGoesOutThenNothing) {
  DrawString(0, 5, u"before", kAttributePlain);
  ClearScreen();
  spy_->Take();
  FlushScreenBuffer();
  const auto calls = spy_->Take();
  EXPECT_EQ(Count(calls, ConsoleCall::kOutput), 31u);  // one run per row: every cell blank in attribute 7
  UINT64 first, last;
  GetDirtyRows(&first, &last);
  EXPECT_EQ(first, kNoDirtyRow);
  EXPECT_EQ(last, kNoDirtyRow);
  FlushScreenBuffer();
  EXPECT_TRUE(spy_->Take().empty());
}

TEST_F(Flush, OneChangedCharacterInALongRunIsSentAlone) {
  ClearScreen();
  FlushScreenBuffer();
  DrawAndFlush(20, 3, u"0123456789012345678901234567890123456789012345678901234567890");
  spy_->Take();
  DrawAndFlush(50, 3, u"X");  // the 61-cell run now differs in one cell
  const auto calls = spy_->Take();
  EXPECT_EQ(spy_->Output(), u"");
  ASSERT_EQ(Count(calls, ConsoleCall::kOutput), 1u);
  for (const ConsoleCall &call : calls) {
    if (call.What == ConsoleCall::kOutput) {
      EXPECT_EQ(call.Text, u"X");
    }
  }
  EXPECT_EQ(calls.back().What, ConsoleCall::kOutput);
  EXPECT_EQ(calls[calls.size() - 2].What, ConsoleCall::kCursor);
  EXPECT_EQ(calls[calls.size() - 2].A, 50u);
  EXPECT_EQ(Row(3), "                    012345678901234567890123456789X123456789012345678901234567890");
}

TEST_F(Flush, BottomRightCellIsNeverSent) {
  ClearScreen();
  FlushScreenBuffer();
  spy_->Take();
  DrawAndFlush(90, 30, u"0123456789");  // reaches the last cell
  std::u16string sent;
  for (const ConsoleCall &call : spy_->Take()) {
    if (call.What == ConsoleCall::kOutput) sent += call.Text;
  }
  EXPECT_EQ(sent, u"012345678");
  EXPECT_EQ(Row(30),
            "                                                                                          012345678");
}

TEST_F(Flush, AWideGlyphShownBeforeIsOverwrittenWhole) {
  ClearScreen();
  DrawAndFlush(0, 2, u"abcdefghij\u4E2Dklmnopqrstuvwxyz");  // the wide glyph takes cells 10 and 11
  spy_->Take();
  DrawAndFlush(10, 2, u"Q");  // a narrow glyph where the wide one stood: its right half must go too
  std::u16string sent;
  for (const ConsoleCall &call : spy_->Take()) {
    if (call.What == ConsoleCall::kOutput) sent += call.Text;
  }
  EXPECT_EQ(sent, u"abcdefghijQ ");  // the lead of 10 is sent, then the change and one cell more
}

// The console gives each character of a string one cell of room: a wide glyph goes out alone with a blank
// that makes its second cell, and the narrow text around it in whole stretches.
TEST_F(Flush, EachWideGlyphGoesOutAloneWithTheBlankOfItsSecondCell) {
  ClearScreen();
  FlushScreenBuffer();
  spy_->Take();
  DrawAndFlush(4, 6, u"ab\u30AD\u30E3cd");  // the wide glyphs take cells 6-7 and 8-9
  std::vector<std::u16string> sent;
  bool movedBetween = false;
  for (const ConsoleCall &call : spy_->Take()) {
    if (call.What == ConsoleCall::kOutput) {
      sent.push_back(call.Text);
    } else if (!sent.empty() && call.What == ConsoleCall::kCursor && sent.size() < 4) {
      movedBetween = true;
    }
  }
  const std::vector<std::u16string> expected = {u"    ab", u"\u30AD ", u"\u30E3 ", u"cd"};
  EXPECT_EQ(sent, expected);
  EXPECT_FALSE(movedBetween) << "the pieces follow each other without moving the cursor";
}

TEST_F(Flush, AttributeAndCursorAreSentOnlyOnChange) {
  ClearScreen();
  FlushScreenBuffer();
  spy_->Take();
  DrawString(0, 4, u"abc", 0x1F);
  DrawString(3, 4, u"def", 0x4F);
  DrawString(0, 5, u"ghi", 0x4F);
  MarkScreenRowsDirty(4, 5);
  FlushScreenBuffer();
  // Row 4: "abc" is positioned (the first run of a flush), "def" goes on where the cursor stands; the blank
  // rest of each row is unchanged and longer than ten cells, so it is not sent. Row 5 keeps the attribute.
  size_t attributes = 0, cursors = 0;
  std::u16string sent;
  for (const ConsoleCall &call : spy_->Take()) {
    attributes += call.What == ConsoleCall::kAttribute;
    cursors += call.What == ConsoleCall::kCursor;
    if (call.What == ConsoleCall::kOutput) sent += call.Text + u"|";
  }
  EXPECT_EQ(sent, u"abc|def|ghi|");
  EXPECT_EQ(attributes, 2u);
  EXPECT_EQ(cursors, 4u);  // each row's start, the first run, and "ghi" after the cursor left row 4
  EXPECT_EQ(Row(4), "abcdef");
  EXPECT_EQ(uefi_.Screen().AttributeAt(2, 4), 0x1F);
  EXPECT_EQ(uefi_.Screen().AttributeAt(3, 4), 0x4F);
  EXPECT_EQ(uefi_.Screen().AttributeAt(6, 4), 0x07);
}

TEST_F(Flush, WithoutLineBufferItFallsBackAndKeepsTheMarks) {
  ClearScreen();
  FlushScreenBuffer();
  DrawString(0, 1, u"hi", kAttributePlain);
  MarkScreenRowsDirty(1, 1);
  spy_->Take();
  uefi_.FailAllocation(1);
  FlushScreenBuffer();
  EXPECT_EQ(Count(spy_->Take(), ConsoleCall::kOutput), 100u);  // one character at a time, the whole row
  EXPECT_EQ(Row(1), "hi");
  UINT64 first, last;
  GetDirtyRows(&first, &last);
  EXPECT_EQ(first, 1u);
  FlushScreenBuffer();  // sent again, now in runs
  EXPECT_LE(Count(spy_->Take(), ConsoleCall::kOutput), 2u);
}

// A console cleared behind the flushed copy's back used to keep its rows "unchanged": a second, identical box
// after a clear never reached the screen.
TEST_F(Flush, AClearedConsoleGetsTheSameTextAgain) {
  ClearScreen();
  DrawAndFlush(30, 10, u"Secure Boot Violation");
  ClearScreen();
  EXPECT_EQ(Row(10), "");
  DrawAndFlush(30, 10, u"Secure Boot Violation");
  EXPECT_EQ(Row(10), "                              Secure Boot Violation");
}

TEST_F(Flush, SaveAndRestoreBringBackTheScreen) {
  ClearScreen();
  DrawAndFlush(0, 0, u"under the box");
  SCREEN_BUFFER *saved = SaveScreen();
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->Signature, kScreenSavedSignature);
  DrawAndFlush(0, 0, u"the box on top");
  RestoreScreen(saved);  // frees the copy
  EXPECT_EQ(Row(0), "under the box");
  EXPECT_EQ(ActiveScreen()->Signature, kScreenActiveSignature);
}

TEST_F(Flush, RestoreIgnoresAnActiveBuffer) {
  auto *copy = static_cast<SCREEN_BUFFER *>(EfiLibAllocateZeroPool(sizeof(SCREEN_BUFFER)));
  copy->Signature = kScreenActiveSignature;
  RestoreScreen(copy);
  EXPECT_NE(uefi_.Memory().Find(copy), nullptr);  // still allocated: not taken
  FreePoolAndNull(&copy);
  RestoreScreen(nullptr);
}

TEST_F(Flush, ACopyOutlivingItsScreenIsFreedOnRestore) {
  SCREEN_BUFFER *saved = SaveScreen();
  ASSERT_NE(saved, nullptr);
  FreeScreenBuffers();
  RestoreScreen(saved);
  EXPECT_EQ(uefi_.Memory().Find(saved), nullptr);
}

TEST_F(Flush, SelectTextModeTakesTheModeOfTheCurrentSize) {
  SelectTextMode();
  auto calls = spy_->Take();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls.front().What, ConsoleCall::kReset);
  EXPECT_EQ(calls.back().What, ConsoleCall::kSetMode);
  EXPECT_EQ(calls.back().A, kConsoleMode100x31);
  EXPECT_EQ(TextRows(), 31u);

  SetTextSize(25, 90);  // no console mode has this size
  SelectTextMode();
  calls = spy_->Take();
  EXPECT_EQ(calls.back().What, ConsoleCall::kSetMode);
  EXPECT_EQ(calls.back().A, 0u);
  EXPECT_EQ(TextRows(), 24u);
  EXPECT_EQ(TextColumns(), 80u);
}

TEST(ScreenBuffers, AllocationFailureLeavesNoBuffer) {
  fake_uefi::FakeUefi uefi;
  ResetScreenWorld();
  uefi.FailAllocation(2);
  EXPECT_EQ(AllocateScreenBuffers(), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(ActiveScreen(), nullptr);
  DrawString(0, 0, u"nothing to draw into", kAttributePlain);  // harmless
  EXPECT_EQ(AllocateScreenBuffers(), EFI_SUCCESS);
  EXPECT_EQ(ActiveScreen()->Characters[kScreenCells - 1], u' ');
  EXPECT_EQ(FlushedScreen()->Characters[0], 0);
  FreeScreenBuffers();
}

}  // namespace
}  // namespace screen_test
