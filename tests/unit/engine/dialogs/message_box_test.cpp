// Message boxes and info boxes, opened the way another driver opens them: through the post
// manager's slots. Screens are read back from the fake console.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/string_data.h"
#include "engine/core/base/pool.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/popups/message_boxes.h"
#include "engine/core/popups/popup.h"
#include "engine/core/screen/screen_draw.h"
#include "engine/core/screen/text_utils.h"
#include "protocols/post_manager.h"
#include "string_ids.h"
#include "tests/fake_uefi/fake_hii.h"
#include "uefi/global_variable.h"
#include "tests/unit/engine/dialogs/dialog_fixture.h"

namespace dialogs_test {
namespace {

class MessageBoxes : public DialogFixture {
 protected:
  UINT8 Show(const CHAR16 *title, const CHAR16 *message, UINT8 type, const std::vector<Key> &keys) {
    Script(keys);
    UINT8 result = 0xAA;
    EXPECT_EQ(
        gPostManagerProtocol.ShowMessageBox(const_cast<CHAR16 *>(title), const_cast<CHAR16 *>(message), type, &result),
        EFI_SUCCESS);
    return result;
  }
};

// 100 x 31, a short title and 26 letters: a 30 x 7 box centred at column 35, row 12.
TEST_F(MessageBoxes, YesNoBoxIsCentredWithItsButtonsInPlace) {
  Show(u"Note", u"ABCDEFGHIJKLMNOPQRSTUVWXYZ", MSGBOX_TYPE_YES_NO, {kEnter});
  EXPECT_EQ(CharAt(35, 12), kBoxTopLeft);
  EXPECT_EQ(CharAt(64, 12), kBoxTopRight);
  EXPECT_EQ(CharAt(35, 18), kBoxBottomLeft);
  EXPECT_EQ(CharAt(64, 18), kBoxBottomRight);
  EXPECT_EQ(AttributeAt(40, 13), 0x1F);
  EXPECT_EQ(Cells(37, 14, 26), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(Cells(43, 17, 3), "Yes");
  EXPECT_EQ(Cells(53, 17, 2), "No");
  EXPECT_EQ(CharAt(35, 16), 0x251C);  // the separator over the buttons
  EXPECT_NE(Cells(0, 12, 100).find("Note"), std::string::npos);
}

// While a booted program runs, a box clears the screen for itself and, when answered, leaves the screen clear
// again instead of showing a box that no longer takes keys.
TEST_F(MessageBoxes, ABoxOpenedWhileBootingGoesWhenAnswered) {
  gPostStatus = POST_STATUS_BOOTING;
  DrawString(0, 14, u"Loader output", 0x07);
  FlushScreenBuffer();
  bool shown = false;
  uefi_.After(100, [&] { shown = Text().find("Boot note") != std::string::npos; });
  EXPECT_EQ(Show(u"Title", u"Boot note", MSGBOX_TYPE_OK, {kEnter}), 0);
  EXPECT_TRUE(shown);
  EXPECT_EQ(Text().find("Boot note"), std::string::npos);
  EXPECT_EQ(Text().find("Loader output"), std::string::npos) << "the box is still given a clear screen";
}

TEST_F(MessageBoxes, KeysChooseTheButton) {
  struct Case {
    UINT8 Type;
    std::vector<Key> Keys;
    UINT8 Result;
  };
  const Case cases[] = {
      {0x12, {kRight, kEnter}, 1},  // the high four bits align the text, the low ones choose the buttons
      {0x21, {kRight, kEnter}, 0},
      {MSGBOX_TYPE_YES_NO, {kEnter}, 0},
      {MSGBOX_TYPE_YES_NO, {kRight, kEnter}, 1},
      {MSGBOX_TYPE_YES_NO, {kRight, kLeft, kEnter}, 0},
      {MSGBOX_TYPE_YES_NO, {kEsc}, 1},
      {MSGBOX_TYPE_OK_CANCEL, {kRight, kEnter}, 1},
      {MSGBOX_TYPE_OK, {kRight, kEnter}, 0},  // an Ok box has nothing to move to
      {MSGBOX_TYPE_OK, {kEsc}, 1},
      {MSGBOX_TYPE_NONE, {kEnter, kEsc}, 1},  // no buttons: Enter does nothing, ESC reports 1
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Show(u"T", u"Message", c.Type, c.Keys), c.Result) << "type " << int(c.Type);
  }
}

TEST_F(MessageBoxes, TwoBoxesReuseTheSameTwoTokens) {
  Show(u"First", u"One", MSGBOX_TYPE_OK, {kEnter});
  const MSGBOX_TEMPLATE first = gShowMessageBoxTemplate;
  Show(u"Second", u"Two", MSGBOX_TYPE_OK, {kEnter});
  EXPECT_NE(first.TitleToken, 0);
  EXPECT_EQ(gShowMessageBoxTemplate.TitleToken, first.TitleToken);
  EXPECT_EQ(gShowMessageBoxTemplate.MessageToken, first.MessageToken);
  EXPECT_NE(Cells(0, 14, 100).find("Two"), std::string::npos);
}

class ExtendedBoxes : public DialogFixture {
 protected:
  EFI_STATUS Show(UINT8 type, UINT16 *buttons, UINT16 buttonCount, std::vector<POPUP_KEY> closing,
                  const std::vector<Key> &keys) {
    Script(keys);
    result_ = 0xAA;
    keyOut_ = {0xAAAA, 0xAAAA, 0xAAAAAAAA};
    return gPostManagerProtocol.ShowMessageBoxEx(
        const_cast<CHAR16 *>(u"Title"), const_cast<CHAR16 *>(u"Text"), nullptr, 0, type, buttons, buttonCount,
        closing.empty() ? nullptr : closing.data(), static_cast<UINT16>(closing.size()), &result_, &keyOut_);
  }
  UINT8 result_ = 0;
  POPUP_KEY keyOut_ = {};
};

TEST_F(ExtendedBoxes, ClosingKeyComesBackAndLeavesTheResult) {
  EXPECT_EQ(Show(MSGBOX_TYPE_YES_NO, nullptr, 0, {{kF1.Scan, 0, 0}, {kF2.Scan, 0, 0}}, {kRight, kF2}), EFI_SUCCESS);
  EXPECT_EQ(keyOut_.ScanCode, kF2.Scan);
  EXPECT_EQ(result_, 0xAA);
}

// Timer ticks arrive as actions too; their tick count must not read as the scan code of a key.
TEST_F(ExtendedBoxes, TimerTicksAreNoClosingKey) {
  EXPECT_EQ(Show(MSGBOX_TYPE_OK, nullptr, 0, {{kUp.Scan, 0, 0}}, {kEsc}), EFI_SUCCESS);
  EXPECT_EQ(result_, 1);
  EXPECT_EQ(keyOut_.ScanCode, 0xAAAA);
}

TEST_F(ExtendedBoxes, CallersButtonsStopAtTheEnds) {
  UINT16 buttons[] = {kStrButtonOne, kStrButtonTwo, kStrButtonThree};
  EXPECT_EQ(Show(MSGBOX_TYPE_CUSTOM, buttons, 3, {}, {kRight, kRight, kRight, kEnter}), EFI_SUCCESS);
  EXPECT_EQ(result_, 2);
  EXPECT_EQ(Show(MSGBOX_TYPE_CUSTOM, buttons, 3, {}, {kLeft, kEnter}), EFI_SUCCESS);
  EXPECT_EQ(result_, 0);
}

TEST_F(ExtendedBoxes, RefusesWhatItCannotLayOut) {
  UINT16 buttons[5] = {kStrButtonOne, kStrButtonTwo, kStrButtonThree, kStrButtonOne, kStrButtonTwo};
  EXPECT_EQ(Show(MSGBOX_TYPE_CUSTOM, buttons, 5, {}, {}), EFI_UNSUPPORTED);
  EXPECT_EQ(Show(MSGBOX_TYPE_CUSTOM, nullptr, 0, {}, {}), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Show(MSGBOX_TYPE_CUSTOM, buttons, 0, {}, {}), EFI_INVALID_PARAMETER);
  EXPECT_EQ(
      TextMessageBoxEx(nullptr, const_cast<CHAR16 *>(u"x"), nullptr, 0, 1, nullptr, 0, nullptr, 0, nullptr, nullptr),
      EFI_INVALID_PARAMETER);
  EXPECT_EQ(result_, 0xAA);
}

// Without memory for the box it is not shown, and the caller hears so.
TEST_F(ExtendedBoxes, AFailedBoxReportsAnError) {
  uefi_.FailAllocationsAbove(sizeof(MSGBOX_OBJECT) - 1);
  const EFI_STATUS status = Show(MSGBOX_TYPE_OK, nullptr, 0, {}, {});
  uefi_.ClearAllocationFaults();
  EXPECT_EQ(status, EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(result_, 0xAA);
}

class InfoBoxes : public DialogFixture {};

TEST_F(InfoBoxes, StaysUpAndVanishesAfterItsTime) {
  const std::string before = Cells(0, 15, 100);
  EFI_EVENT event = nullptr;
  EXPECT_EQ(
      gPostManagerProtocol.ShowInfoBox(const_cast<CHAR16 *>(u"Wait"), const_cast<CHAR16 *>(u"Working"), 3, &event),
      EFI_SUCCESS);
  EXPECT_NE(event, nullptr);
  EXPECT_NE(Text().find("Working"), std::string::npos);
  uefi_.AdvanceTime(2900);
  EXPECT_NE(Text().find("Working"), std::string::npos);
  uefi_.AdvanceTime(200);
  EXPECT_EQ(Text().find("Working"), std::string::npos);
  EXPECT_EQ(Cells(0, 15, 100), before);
  EXPECT_EQ(CurrentInfoBox(), nullptr);
}

// The second box replaces the first; the first box's timer leaves the second box up for its own
// full time, and a box without a time-out is left alone by any earlier timer.
TEST_F(InfoBoxes, SecondBoxReplacesTheFirst) {
  EFI_EVENT first = nullptr;
  EFI_EVENT second = nullptr;
  ASSERT_EQ(TextInfoBox(const_cast<CHAR16 *>(u"A"), const_cast<CHAR16 *>(u"First box"), 1, &first), EFI_SUCCESS);
  ASSERT_EQ(TextInfoBox(const_cast<CHAR16 *>(u"B"), const_cast<CHAR16 *>(u"Second box"), 2, &second), EFI_SUCCESS);
  EXPECT_EQ(Text().find("First box"), std::string::npos);
  EXPECT_NE(Text().find("Second box"), std::string::npos);
  uefi_.AdvanceTime(1100);
  EXPECT_NE(CurrentInfoBox(), nullptr);
  EXPECT_NE(Text().find("Second box"), std::string::npos);
  uefi_.AdvanceTime(1000);
  EXPECT_EQ(CurrentInfoBox(), nullptr);
  EXPECT_EQ(Text().find("Second box"), std::string::npos);

  ASSERT_EQ(TextInfoBox(const_cast<CHAR16 *>(u"C"), const_cast<CHAR16 *>(u"Timed box"), 1, &first), EFI_SUCCESS);
  ASSERT_EQ(TextInfoBox(const_cast<CHAR16 *>(u"D"), const_cast<CHAR16 *>(u"Lasting box"), 0, &second), EFI_SUCCESS);
  uefi_.AdvanceTime(1500);
  EXPECT_NE(CurrentInfoBox(), nullptr);
  EXPECT_NE(Text().find("Lasting box"), std::string::npos);
}

// The text screens' key list (F1's general help) in the driver's own strings and the platform language.
class KeyListBox : public DialogFixture, public testing::WithParamInterface<const char *> {
 protected:
  KeyListBox() {
    const std::span<const uint8_t> strings = DriverStringPackageList();
    gEngineHiiHandle = uefi_.Hii().Add(std::vector<UINT8>(strings.begin(), strings.end()));
    const std::string code = GetParam();
    std::vector<UINT8> value(code.begin(), code.end());
    value.push_back(0);
    uefi_.SetVariable(u"PlatformLang", gEfiGlobalVariableGuid, std::span<const UINT8>(value));
    ForgetPlatformLanguage();
  }
  ~KeyListBox() override { ForgetPlatformLanguage(); }

  // A line as the screen shows it: a wide glyph takes two cells, the second a blank; no trailing blanks.
  static std::string Shown(std::u16string_view line) {
    std::u16string cells;
    for (CHAR16 c : line) {
      cells += c;
      if (IsWideChar(c)) cells += u' ';
    }
    while (!cells.empty() && cells.back() == u' ') cells.pop_back();
    return fake_uefi::Utf8(cells);
  }
};

// Each of the ten lines reads whole on a row of its own, one below the other: none is wrapped onto the next
// row or cut at the box's edge, in any language.
TEST_P(KeyListBox, EveryLineReadsWholeOnItsOwnRow) {
  std::vector<std::string> rows;
  uefi_.After(100, [&] {
    for (UINTN row = 0; row < uefi_.Screen().Rows(); ++row) rows.push_back(Row(row));
  });
  Script({kEnter}, 300);
  ShowTemplateMessageBox(&gMsgBoxTemplates[kMsgBoxGeneralHelp], kGeneralHelpBoxType);
  CHAR16 *text = HiiGetString(kEngineHiiHandleValue, STR_KEY_HELP_TEXT_MODE, nullptr);
  ASSERT_NE(text, nullptr);
  std::u16string list(text);
  FreePoolAndNull(&text);
  std::vector<std::u16string> lines;
  for (size_t start = 0;;) {
    const size_t end = list.find(u"\r\n", start);
    lines.push_back(list.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
    if (end == std::u16string::npos) break;
    start = end + 2;
  }
  ASSERT_EQ(lines.size(), 10u);
  ASSERT_FALSE(rows.empty());
  size_t previous = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string line = Shown(lines[i]);
    size_t at = 0;
    while (at < rows.size() && rows[at].find(line) == std::string::npos) ++at;
    ASSERT_LT(at, rows.size()) << GetParam() << ": not whole on any row: " << line;
    if (i > 0) {
      EXPECT_EQ(at, previous + 1) << GetParam() << ": " << line;
    }
    previous = at;
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, KeyListBox,
                         testing::Values("en-US", "fr-FR", "zh-cht", "chs", "ja-JP", "de-DE", "es-ES", "ru-RU",
                                         "ko-KR"),
                         [](const testing::TestParamInfo<const char *> &info) {
                           std::string name = info.param;
                           for (char &c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

TEST(PopupPlace, ABoxLargerThanTheScreenStaysOnIt) {
  SetTextSize(31, 100);
  const POPUP_PLACE place = PlacePopup(200, 50);
  EXPECT_EQ(place.Width, 90);
  EXPECT_EQ(place.Height, 31);
  EXPECT_EQ(place.Left, 5);
  EXPECT_EQ(place.Top, 0);
  const POPUP_PLACE fits = PlacePopup(30, 7);
  EXPECT_EQ(fits.Left, 35);
  EXPECT_EQ(fits.Top, 12);
}

}  // namespace
}  // namespace dialogs_test
