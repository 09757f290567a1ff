// The progress box, the filtered text entry and the options list, through post manager slots 15,
// 17 and 13.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine_globals.h"
#include "engine/core/popups/popup.h"
#include "engine/core/popups/text_dialogs.h"
#include "engine/core/screen/screen_buffer.h"
#include "engine/core/screen/screen_draw.h"
#include "protocols/post_manager.h"
#include "tests/unit/engine/dialogs/dialog_fixture.h"

namespace dialogs_test {
namespace {

// Calls the dialogs through gPostManagerProtocol and judges them by the status, the values written
// back to the caller and the text on the screen. The fixtures own what the dialogs write to: the
// handle and key, the text buffers, the item arrays. Text entry, options list and message box
// return only once a key ends them, so keys and timed looks at the screen must be queued before
// the call. The progress box returns at once, and its open, update and close calls are tied
// together by one handle. The last fixture puts text under the dialogs to check that they restore
// it.
constexpr CHAR16 kBlock = 0x2588;

class ProgressBoxes : public DialogFixture {
 protected:
  // Passes the same handle_ and key_ on every call, so the handle stored by the open reaches the
  // later updates and the close.
  EFI_STATUS Call(UINT8 action, const CHAR16 *message, UINTN percent) {
    return gPostManagerProtocol.ShowProgressBox(action, const_cast<CHAR16 *>(u"Updating"),
                                                const_cast<CHAR16 *>(message), nullptr, percent, &handle_, &key_);
  }
  VOID *handle_ = nullptr;
  POPUP_KEY key_ = {};
};

// A 38-character message makes the box 42 wide: a bar of 33 blocks, one per 3 percent.
TEST_F(ProgressBoxes, BarGrowsWithThePercentAndHandsBackAKey) {
  const CHAR16 *message = u"Writing the firmware image to the chip";  // 38 characters
  ASSERT_EQ(Call(PROGRESS_BOX_OPEN, message, 0), EFI_SUCCESS);
  ASSERT_NE(handle_, nullptr);
  const auto *box = static_cast<MSGBOX_OBJECT *>(handle_);
  EXPECT_EQ(box->Width, 42);
  // The bar lies just above the bottom border, and the percent text one row above the bar.
  const UINTN barRow = box->Top + box->Height - 2;

  ASSERT_EQ(Call(PROGRESS_BOX_UPDATE, nullptr, 33), EFI_SUCCESS);
  // One block per 3 percent: 33 / 3 = 11.
  EXPECT_EQ(Count(barRow, kBlock), 11u);
  EXPECT_NE(Cells(0, barRow - 1, 100).find("33%"), std::string::npos);

  // The key must be waiting before the update, which picks it up without blocking and hands it
  // back in key_.
  uefi_.PressKey(kEsc.Scan, 0);
  ASSERT_EQ(Call(PROGRESS_BOX_UPDATE, u"Nearly done", 100), EFI_SUCCESS);
  // At 100 percent the bar fills the whole interior, 42 - 2 borders = 40 cells, not just 100 / 3 =
  // 33. The shorter message has not narrowed the box.
  EXPECT_EQ(Count(barRow, kBlock), 40u);
  EXPECT_EQ(key_.ScanCode, 0x17);
  EXPECT_NE(Text().find("Nearly done"), std::string::npos);

  ASSERT_EQ(Call(PROGRESS_BOX_CLOSE, nullptr, 0), EFI_SUCCESS);
  // Closing clears the caller's handle, and an update or second close with a null handle is
  // refused.
  EXPECT_EQ(handle_, nullptr);
  EXPECT_EQ(Call(PROGRESS_BOX_UPDATE, nullptr, 50), EFI_UNSUPPORTED);
  EXPECT_EQ(Call(PROGRESS_BOX_CLOSE, nullptr, 0), EFI_UNSUPPORTED);
}

TEST(ProgressBar, LengthDividesAHundredNinetyNineOrNinetyEight) {
  // Two columns go to the borders. Width 42 leaves 40, where 33 (from 99) beats 25 (from 100) and
  // 14 (from 98); width 51 leaves 49, which divides 98. An interior above 100 is expected back
  // unchanged, as 118 is, and width 2 leaves nothing.
  const std::pair<UINT16, UINT16> cases[] = {{42, 33}, {12, 10}, {51, 49}, {102, 100}, {120, 118}, {2, 0}};
  for (const auto &[width, length] : cases) EXPECT_EQ(ProgressBarLength(width), length) << width;
}

class TextEntry : public DialogFixture {
 protected:
  TextEntry() {
    // Each buffer has one element more than its item's maximum length, for the terminator: 5 for 4
    // and 9 for 8. The items point into the fixture, so the tests can read the result there.
    items_[0] = {kStrPromptNumber, 4, TEXT_FILTER_DIGITS, 0, number_};
    items_[1] = {kStrPromptSecret, 8, 0, 1, secret_};
  }
  EFI_STATUS Run() {
    return gPostManagerProtocol.ShowFilteredTextEntryBox(gEngineHiiHandle, kStrEntryTitle, items_, 2, nullptr);
  }
  CHAR16 number_[5] = u"";
  CHAR16 secret_[9] = u"old";
  TEXT_INPUT_ITEM items_[2] = {};
};

TEST_F(TextEntry, FiltersEachFieldAndHandsBackTheTexts) {
  secret_[0] = 0;
  // The digit filter drops the letter a, and the 5 finds the four-character field full, which
  // leaves 1234. The Enter after it moves on to the secret field instead of ending the box.
  std::vector<Key> keys = Typed(u"1a2345");
  keys.push_back(kEnter);
  for (const Key &k : Typed(u"pw")) keys.push_back(k);
  Script(keys);
  bool masked = false;
  bool firstKept = false;
  // Just before the last Enter the secret field shows two stars and no letters, and the first field, left with
  // Enter, still shows its digits in its own place.
  uefi_.After(200 * (keys.size() + 1) - 100, [&] {
    masked = Text().find("[**") != std::string::npos && Text().find("pw") == std::string::npos;
    firstKept = Text().find("[1234]") != std::string::npos;
  });
  // The closing Enter is kept out of the script so that the look at the screen fits in before it:
  // with 9 scripted keys the look is at 1900 and the Enter at 2000.
  uefi_.After(200 * (keys.size() + 1), [&] { uefi_.PressKey(0, u'\r'); });
  EXPECT_EQ(Run(), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(number_), u"1234");
  EXPECT_EQ(std::u16string(secret_), u"pw");
  EXPECT_TRUE(masked);
  EXPECT_TRUE(firstKept);
}

// Both fields are edited before Escape, so this holds only if typed text stays out of the caller's
// buffers until the box is confirmed.
TEST_F(TextEntry, EscapeLeavesTheBuffersAlone) {
  Script({{0, u'7'}, kDown, {0, u'x'}, kEsc});
  EXPECT_EQ(Run(), EFI_ABORTED);
  EXPECT_EQ(std::u16string(number_), u"");
  EXPECT_EQ(std::u16string(secret_), u"old");
}

TEST_F(TextEntry, RefusesFieldsWithoutRoomAndBoxesWithoutTitle) {
  // The faults sit in the second item, so checking only the first would not do. Each is undone
  // before the next, which leaves one cause per refusal; no keys are scripted because the box must
  // not get as far as waiting.
  items_[1].MaxLength = 0;
  EXPECT_EQ(Run(), EFI_INVALID_PARAMETER);
  items_[1].MaxLength = 8;
  items_[1].Value = nullptr;
  EXPECT_EQ(Run(), EFI_INVALID_PARAMETER);
  items_[1].Value = secret_;
  EXPECT_EQ(gPostManagerProtocol.ShowFilteredTextEntryBox(gEngineHiiHandle, 0xFFFF, items_, 2, nullptr),
            EFI_UNSUPPORTED);
  EXPECT_EQ(std::u16string(secret_), u"old");
}

class OptionsList : public DialogFixture {
 protected:
  OptionsList() { gPostStatus = POST_STATUS_READY; }
  static POPUP_MENU_ITEM Item(UINT16 token, UINT8 attribute, UINT16 scan = 0, CHAR16 c = 0) {
    POPUP_MENU_ITEM item = {};
    item.ItemToken = token;
    item.Attribute = attribute;
    item.ScanCode = scan;
    item.UnicodeChar = c;
    return item;
  }
  // The array is passed without a copy because the call may change attributes in it, which a test
  // below checks.
  EFI_STATUS Run(std::vector<POPUP_MENU_ITEM> &items, UINT16 *selection, const std::vector<Key> &keys) {
    Script(keys);
    return gPostManagerProtocol.ShowOptionsList(gEngineHiiHandle, kStrListTitle, 0xFFFF, items.data(),
                                                static_cast<UINT16>(items.size()), selection);
  }
};

// A hidden, B, C not selectable, D: the list starts on B, Down skips C.
TEST_F(OptionsList, DownSkipsWhatCannotBeChosen) {
  std::vector<POPUP_MENU_ITEM> items = {Item(kStrItemA, POPUP_ITEM_HIDDEN), Item(kStrItemB, 0),
                                        Item(kStrItemC, POPUP_ITEM_NOT_SELECTABLE), Item(kStrItemD, 0)};
  UINT16 selection = 0;
  // Starts as true so that the test fails if the timed look never runs.
  bool hiddenShown = true;
  uefi_.After(100, [&] { hiddenShown = Text().find("Item A") != std::string::npos; });
  EXPECT_EQ(Run(items, &selection, {kDown, kEnter}), EFI_SUCCESS);
  // The selection is an index into the whole array, with hidden and unselectable entries counted:
  // D is 3.
  EXPECT_EQ(selection, 3);
  EXPECT_FALSE(hiddenShown);
}

// Up on the first entry wraps to the last one that can be chosen, past a separator and a
// disabled entry at the end.
TEST_F(OptionsList, UpWrapsPastTrailingSeparatorsAndDisabledEntries) {
  // Token 0 makes the separator. Up from index 0 wraps to 3, passes 3 and 2, and stops at 1.
  std::vector<POPUP_MENU_ITEM> items = {Item(kStrItemA, 0), Item(kStrItemB, 0), Item(0, 0),
                                        Item(kStrItemC, POPUP_ITEM_NOT_SELECTABLE)};
  UINT16 selection = 0;
  EXPECT_EQ(Run(items, &selection, {kUp, kEnter}), EFI_SUCCESS);
  EXPECT_EQ(selection, 1);
}

TEST_F(OptionsList, HotKeyItemEndsTheListAndEscapeAloneDoesNot) {
  std::vector<POPUP_MENU_ITEM> items = {Item(kStrItemA, 0), Item(kStrItemB, 0),
                                        Item(kStrItemD, POPUP_ITEM_HIDDEN_HOT_KEY, kF2.Scan)};
  UINT16 selection = 0;
  // The selection of 2 shows that neither Escape nor Down ended this list: F2 did, through the
  // hidden entry that carries it. The status is EFI_ABORTED although an entry was chosen, so a
  // caller has to look at the selection too.
  EXPECT_EQ(Run(items, &selection, {kEsc, kDown, kF2}), EFI_ABORTED);
  EXPECT_EQ(selection, 2);
  std::vector<POPUP_MENU_ITEM> plain = {Item(kStrItemA, 0), Item(kStrItemB, 0)};
  // The selection still holds 2 here, past the end of a two-entry list, and Escape now gives
  // EFI_ABORTED.
  EXPECT_EQ(Run(plain, &selection, {kEsc}), EFI_ABORTED);
}

TEST_F(OptionsList, StartsOnTheFirstNormalItemOrRefuses) {
  std::vector<POPUP_MENU_ITEM> items = {Item(kStrItemA, POPUP_ITEM_NOT_SELECTABLE), Item(kStrItemB, 0),
                                        Item(kPopupUnusableItemToken, 0)};
  UINT16 selection = 9;  // past the end
  // An index out of range is not an error: the list falls back to the first entry that can be
  // chosen, here 1, since entry 0 is not selectable.
  EXPECT_EQ(Run(items, &selection, {kEnter}), EFI_SUCCESS);
  EXPECT_EQ(selection, 1);
  EXPECT_EQ(items[2].Attribute, POPUP_ITEM_HIDDEN);  // token 1 marks an unusable entry
  std::vector<POPUP_MENU_ITEM> none = {Item(kStrItemA, POPUP_ITEM_NOT_SELECTABLE), Item(kStrItemB, POPUP_ITEM_HIDDEN)};
  EXPECT_EQ(Run(none, &selection, {}), EFI_UNSUPPORTED);
  EXPECT_EQ(gPostManagerProtocol.ShowOptionsList(gEngineHiiHandle, 0, 0, none.data(), 2, nullptr),
            EFI_INVALID_PARAMETER);
}

}  // namespace
}  // namespace dialogs_test

namespace dialogs_test {
namespace {

// Another driver opens each dialog through the post manager while setup owns the screen: when the dialog ends, the
// screen is as it was, whatever the dialog drew.
class DialogsOverSetup : public DialogFixture {
 protected:
  DialogsOverSetup() {
    gPostStatus = POST_STATUS_GUI_SETUP;
    // What setup shows: a line of text on every row, where the boxes land.
    for (UINT64 row = 0; row < 31; ++row) DrawString(0, row, u"Setup row under the dialogs ====================", 0x17);
    MarkScreenRowsDirty(0, 30);
    FlushScreenBuffer();
  }
};

TEST_F(DialogsOverSetup, EachDialogLeavesTheScreenAsItFoundIt) {
  const std::string before = Text();
  // Without this, a blank screen compared with a blank screen would pass.
  ASSERT_NE(before.find("Setup row"), std::string::npos);
  struct Case {
    const char *Name;
    std::vector<Key> Keys;
    std::function<EFI_STATUS()> Open;
  };
  CHAR16 number[5] = u"";
  CHAR16 secret[9] = u"";
  TEXT_INPUT_ITEM fields[2] = {{kStrPromptNumber, 4, TEXT_FILTER_DIGITS, 0, number},
                               {kStrPromptSecret, 8, 0, 1, secret}};
  POPUP_MENU_ITEM items[2] = {};
  items[0].ItemToken = kStrItemA;
  items[1].ItemToken = kStrItemB;
  UINT16 selection = 0;
  UINT8 answer = 0;
  // The lambdas capture the locals above by reference, so those must outlive the loop.
  const Case cases[] = {
      {"message box",
       {kEnter},
       [&] {
         return gPostManagerProtocol.ShowMessageBox(const_cast<CHAR16 *>(u"Note"),
                                                    const_cast<CHAR16 *>(u"Over the setup screen"), MSGBOX_TYPE_YES_NO,
                                                    &answer);
       }},
      {"options list",
       {kDown, kEnter},
       [&] {
         return gPostManagerProtocol.ShowOptionsList(gEngineHiiHandle, kStrListTitle, 0xFFFF, items, 2, &selection);
       }},
      {"text entry",
       {kEsc},
       [&] {
         return gPostManagerProtocol.ShowFilteredTextEntryBox(gEngineHiiHandle, kStrEntryTitle, fields, 2, nullptr);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    Script(c.Keys);
    // Only the screen matters here, so the status is not checked. The reference is never retaken,
    // so anything one dialog leaves behind also shows in the comparisons after it.
    c.Open();
    EXPECT_EQ(Text(), before);
  }

  VOID *handle = nullptr;
  POPUP_KEY key = {};
  ASSERT_EQ(gPostManagerProtocol.ShowProgressBox(PROGRESS_BOX_OPEN, const_cast<CHAR16 *>(u"Updating"),
                                                 const_cast<CHAR16 *>(u"Working"), nullptr, 0, &handle, &key),
            EFI_SUCCESS);
  // The open returns while the box is still up, so the test can first prove that something was
  // drawn over the setup text.
  EXPECT_NE(Text(), before);
  ASSERT_EQ(gPostManagerProtocol.ShowProgressBox(PROGRESS_BOX_CLOSE, nullptr, nullptr, nullptr, 0, &handle, &key),
            EFI_SUCCESS);
  EXPECT_EQ(Text(), before);
}

}  // namespace
}  // namespace dialogs_test
