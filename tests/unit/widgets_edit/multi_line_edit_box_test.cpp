// The multi-line edit box: insertion at the caret, the nine-line limit, and the value block.
#include "gui/toolkit/widgets/multi_line_edit_box.h"

#include <gtest/gtest.h>

#include "gui/toolkit/value_text.h"
#include "gui/toolkit/widgets/edit_box.h"
#include "hooks.h"
#include "tests/unit/widgets_edit/support.h"

namespace widgets_test {
namespace {

// The box drops its creator's reference at once, so the returned pointer is borrowed from the
// scene's tree. The size, focus, edit style, range and display style are set before the value
// arrives.
CMultiLineEditBox *MemoBox(Scene &scene, UINT16 maximum, const char16_t *value, UINTN valueBytes) {
  auto *box = new CMultiLineEditBox(scene.parent);
  box->Release();
  box->GetElement()->SetWidth(300);
  box->GetElement()->SetHeight(200);
  box->SetFocusable(true);
  box->RegisterFocus();
  box->SetEditStyle(201);
  box->SetData(PoolCopy(EDIT_RANGE_DATA{201, 0, maximum}));
  box->SetDisplayStyle(DISPLAY_STYLE_TEXT);
  // The text is copied without its terminator, so the zeroed rest of the block ends it. A block
  // therefore needs at least one character more than the text: 42 bytes hold twenty characters and
  // a terminator, 82 bytes hold forty.
  auto *block = static_cast<CHAR16 *>(VornPoolAllocate(valueBytes));
  std::memset(block, 0, valueBytes);
  std::memcpy(block, value, std::char_traits<char16_t>::length(value) * sizeof(CHAR16));
  box->SetValue(block, valueBytes);
  return box;
}

TEST(MultiLineEditBox, TheNinthLineBreakIsUndoneWithAWarning) {
  Scene scene;
  // The widget only hands the pop-up's root on, so any address stands for the built tree.
  auto *popup = reinterpret_cast<ITEM_NODE *>(&scene);
  // This is set after the scene is built, because the Scene constructor resets gCalls.
  gCalls.confirmationPopup = popup;
  CMultiLineEditBox *box = MemoBox(scene, 40, u"", 82);
  // Eight breaks in an empty box make nine lines, which is still allowed. The ninth would make
  // ten.
  for (int i = 0; i < 8; ++i) Press(box->GetElement(), ACTION_SELECT, u'\r');
  EXPECT_EQ(box->Length(), 8);
  EXPECT_EQ(box->LineCount(), 9u);
  EXPECT_EQ(gCalls.confirmFills, 0);
  Press(box->GetElement(), ACTION_SELECT, u'\r');
  EXPECT_EQ(box->Length(), 8);
  EXPECT_EQ(box->Caret(), 8);
  EXPECT_EQ(gCalls.confirmFills, 1);
  EXPECT_EQ(gCalls.lastMessage, CMultiLineEditBox::kMessageLineLimit);
  EXPECT_EQ(gCalls.lastConfirmAction, CMultiLineEditBox::kWarningAction);
  // The filled pop-up is shown, not only filled.
  EXPECT_EQ(gCalls.itemTreesShown, 1);
  EXPECT_EQ(gCalls.lastShownTree, popup);
  // The address points into this test's own scene, so it must not stay in the global record.
  gCalls.confirmationPopup = nullptr;
}

// A text already over the limit: moving the caret or deleting must not bring back an old text.
TEST(MultiLineEditBox, OnlyAnInsertionIsUndone) {
  Scene scene;
  // Eleven lines in 23 characters: over the line limit but well under the maximum of 40, so the
  // length plays no part here.
  CMultiLineEditBox *box = MemoBox(scene, 40, u"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11", 82);
  const UINT16 length = box->Length();
  Press(box->GetElement(), ACTION_RIGHT);
  Press(box->GetElement(), ACTION_RIGHT);
  EXPECT_EQ(box->Caret(), 2);
  // The caret stands after the first line break, so Backspace joins "1" and "2" into one line. Ten
  // lines remain, still too many, yet the deletion stands.
  Press(box->GetElement(), ACTION_BACKSPACE, 8);
  EXPECT_EQ(box->Length(), length - 1);
  EXPECT_EQ(box->Caret(), 1);
  EXPECT_EQ(TextOf(box->Text()).substr(0, 3), u"12\n");
  // The letter adds no line, but the text is still ten lines long, so the insertion is undone. The
  // single warning counted below shows that the caret moves and the deletion raised none.
  Press(box->GetElement(), ACTION_ALPHA, u'x');
  EXPECT_EQ(box->Length(), length - 1) << "an insertion on an over-long text is undone";
  EXPECT_EQ(gCalls.confirmFills, 1);
}

TEST(MultiLineEditBox, CaretMovesAndTypesInPlace) {
  Scene scene;
  CMultiLineEditBox *box = MemoBox(scene, 20, u"ab\ncd", 42);
  CElement *main = box->GetElement();
  Press(main, ACTION_LEFT);
  EXPECT_EQ(box->Caret(), 0) << "Left at 0 stays";
  Press(main, ACTION_BACKSPACE, 8);
  EXPECT_EQ(box->Length(), 5) << "Backspace at 0 does nothing";
  // Right goes to column 1 of "ab". Down keeps that column in "cd", which starts at index 3, hence
  // caret 4.
  Press(main, ACTION_RIGHT);
  Press(main, ACTION_DOWN);
  EXPECT_EQ(box->Caret(), 4) << "down to the same column of the next line";
  Press(main, ACTION_ALPHA, u'X');
  EXPECT_EQ(TextOf(box->Text()), u"ab\ncXd");
  // Typing X moved the caret to 5, column 2 of the second line. Up lands on column 2 of the first,
  // the end of "ab".
  Press(main, ACTION_UP);
  EXPECT_EQ(box->Caret(), 2);
  EXPECT_FALSE(Press(main, ACTION_NEXT, u'\t')) << "Tab goes on to the page";
  // Twenty characters fill it; the next is ignored silently.
  for (int i = 0; i < 20; ++i) Press(main, ACTION_ALPHA, u'z');
  // Six characters were there already, so fourteen of the twenty fit and the last six are dropped.
  EXPECT_EQ(box->Length(), 20);
  EXPECT_EQ(gCalls.confirmFills, 0);
}

TEST(MultiLineEditBox, LeavingWritesTheTextIntoTheValueBlockWithinItsSize) {
  Scene scene;
  CMultiLineEditBox *box = MemoBox(scene, 20, u"", 8);  // a block of four characters
  CMultiLineEditBox *other = MemoBox(scene, 20, u"", 42);
  CGuiManager &manager = scene.session.manager;
  manager.SetFocus(box->GetElement());
  // Moving the focus away is what makes the box write its text back, so both boxes must be
  // focusable.
  manager.SetFocus(other->GetElement());
  const auto *block = static_cast<const CHAR16 *>(box->Value());
  EXPECT_EQ(block[0], 0) << "an empty box leaves the block as it was";
  manager.SetFocus(box->GetElement());
  for (char16_t c : std::u16string(u"abcdefgh")) Press(box->GetElement(), ACTION_ALPHA, c);
  manager.SetFocus(other->GetElement());
  // The eight letters fit the box's maximum of 20, but the block has room for three and a
  // terminator.
  EXPECT_EQ(TextOf(static_cast<const CHAR16 *>(box->Value())), u"abc");
}

TEST(MultiLineEditBox, AClickBelowTheLastLinePutsTheCaretAtTheEnd) {
  Scene scene;
  CMultiLineEditBox *box = MemoBox(scene, 20, u"ab\ncd", 42);
  // Height 190 is inside the 200-pixel box but below both lines, so the caret goes to the end of
  // the five characters.
  box->OnClick(10, 190, 0, box->GetElement());
  EXPECT_EQ(box->Caret(), 5);
  box->OnClick(15, 2, 0, box->GetElement());
  EXPECT_EQ(box->Caret(), 0);
  ASSERT_FALSE(gCalls.panelModes.empty());
  // The last entry is a shown mode and not the -1 of a hide, so the panel is still up after the
  // second click.
  EXPECT_EQ(gCalls.panelModes.back(), 3);
}

}  // namespace
}  // namespace widgets_test
