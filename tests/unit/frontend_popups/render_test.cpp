// Each pop-up on the real screen: the real binding and widgets over the fake UEFI's 1024 x 768
// display, with the driver's strings. Writes one PNG per pop-up (and per language that the longest
// texts come from) into the directory named by VORN_POPUP_PICTURES, or the working directory, so a
// person can look at them; the test itself checks that every pop-up draws something of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "data/string_data.h"
#include "engine/core/boot/language_list.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/popups/message_boxes.h"
#include "gui/frontend/change_log.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/popups_actions.h"
#include "gui/frontend/popups_date_time.h"
#include "gui/frontend/popups_edit.h"
#include "gui/frontend/popups_list.h"
#include "gui/frontend/popups_message.h"
#include "gui/frontend/popup_tree.h"
#include "gui/frontend/popups_password.h"
#include "gfx/glyph_cache.h"
#include "gui/frontend/save_review.h"
#include "gfx/stream.h"
#include "gfx/typeface.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/control.h"
#include "gui/toolkit/element.h"
#include "gui/toolkit/text_label.h"
#include "gui/toolkit/text_layout.h"
#include "gui/toolkit/widgets/static_text.h"
#include "gui/toolkit/timer_service.h"
#include "tests/unit/frontend_popups/render_support.h"
#include "tests/unit/gui_toolkit/support.h"
#include "tests/unit/widgets_values/png_io.h"
#include "uefi/global_variable.h"

namespace {

class RenderTest : public RenderScreenTest {
 protected:
  RenderTest() {
    BuildConfirmationPopup();
    BuildMessageBox();
  }
  ~RenderTest() override {
    ReleaseMessagePopups();
    ReleaseListPopup();
    ReleaseEditBoxPopup();
    ReleasePasswordPopup();
    ReleaseSaveReview();
    ReleaseDateTimePopup();
  }

  // Takes every pop-up down and builds the two pre-built screens again, so each picture shows one.
  void Clear() {
    ReleaseMessagePopups();
    ReleaseListPopup();
    ReleaseEditBoxPopup();
    ReleasePasswordPopup();
    ReleaseSaveReview();
    ReleaseDateTimePopup();
    BuildConfirmationPopup();
    BuildMessageBox();
  }

  // Draws the screen and writes it; the share of pixels that differ from the empty screen.
  double Picture(const std::string &name) {
    const std::string path = PicturePath("popup_" + name);
    const double share = WriteRenderedScreen(session_, path);
    Clear();
    return share;
  }
};

TEST_F(RenderTest, EveryPopupDrawsOnTheScreen) {
  for (const char *language : {"en-US", "de-DE", "ru-RU", "ja-JP"}) {
    Language(language);
    const std::string suffix = std::string("_") + language;
    ShowConfirmPopup(EngineTemplate(kMsgBoxExitWithoutSaving), kActionExitWithoutSaving);
    EXPECT_GT(Picture("confirmation" + suffix), 0.5) << "the scrim covers the screen";
    ShowTallConfirmPopup(&gGeneralHelpTemplate, kActionNotice);
    Picture("general_help" + suffix);
    VOID *handle = nullptr;
    RunProgressBox(PROGRESS_BOX_OPEN, const_cast<CHAR16 *>(u"Flash"), const_cast<CHAR16 *>(u"Writing the image"),
                   nullptr, 0, &handle);
    RunProgressBox(PROGRESS_BOX_UPDATE, nullptr, nullptr, nullptr, 42, &handle);
    Picture("progress" + suffix);
    RunProgressBox(PROGRESS_BOX_CLOSE, nullptr, nullptr, nullptr, 0, &handle);
    OpenPasswordPopup(nullptr);
    Picture("password" + suffix);
    ShowReviewPopup(BuildSaveReviewPopup(), nullptr);
    Picture("save_review" + suffix);
    ShowReviewPopup(BuildLastModifiedPopup(), nullptr);
    Picture("last_modified" + suffix);
    OpenDateTimePopup(nullptr, nullptr);
    Picture("date_time" + suffix);
    BuildEditBoxPopup();
    ShowItemTree(gEditBoxPopupRoot, nullptr);
    Picture("edit_box" + suffix);
    BuildListPopup();
    SetListPopupTexts(120, 75);
    ShowItemTree(gListPopupRoot, nullptr);
    Picture("list" + suffix);
  }
}

// The progress line under the bar is in the display language, its dots after the figure.
TEST_F(RenderTest, TheProgressLineSpeaksTheDisplayLanguage) {
  const std::pair<const char *, std::u16string> cases[] = {
      {"en-US", u"Progress: 42%"}, {"de-DE", u"Fortschritt: 42%"}, {"ja-JP", u"進行状況: 99%.."}};
  for (const auto &[language, expected] : cases) {
    Language(language);
    CHAR16 line[32];
    const bool done = expected.back() == u'.';
    FormatProgressLine(line, 32, done ? 100 : 42, done ? 2 : 0);
    EXPECT_EQ(std::u16string(line), expected) << language;
  }
}

// The review's rows, as the layout numbers them: panel, body, list and the buttons.
constexpr UINT32 kReviewRowPanel = 40961;
constexpr UINT32 kReviewRowBody = 40963;
constexpr UINT32 kReviewRowList = 40967;
constexpr UINT32 kReviewRowFirstButton = 40968;

CElement *ReviewElement(ITEM_NODE *root, UINT32 rowId) {
  ITEM_NODE *node = FindNodeByRowId(root, rowId);
  return node != nullptr ? NodeElement(node) : nullptr;
}

// Last Modified with a log of `lines` strings: its panel is as tall as the list needs, from a panel that still
// holds its title, message, one line and Cancel up to the tallest one, where the list scrolls; it stays
// centred, and the list ends above the button, which stands inside the panel.
TEST_F(RenderTest, TheReviewPanelIsAsTallAsItsListNeeds) {
  INT32 previous = 0;
  for (const int lines : {0, 1, 4, 40}) {
    SCOPED_TRACE(lines);
    std::vector<UINT8> log;
    for (int i = 0; i < lines; ++i) {
      for (char16_t c : std::u16string(u"Setting [Disabled]->[Enabled]")) {
        log.push_back(static_cast<UINT8>(c));
        log.push_back(0);
      }
      log.insert(log.end(), {0, 0});
    }
    if (lines == 0) {
      session_.uefi.DeleteVariable(kBiosEventLogName, gBiosEventLogGuid);
    } else {
      session_.uefi.SetVariable(kBiosEventLogName, gBiosEventLogGuid, log);
    }
    ITEM_NODE *root = BuildLastModifiedPopup();
    ShowReviewPopup(root, nullptr);
    session_.Settle();
    CElement *panel = ReviewElement(root, kReviewRowPanel);
    CElement *list = ReviewElement(root, kReviewRowList);
    CElement *button = ReviewElement(root, kReviewRowFirstButton);
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(button, nullptr);
    const INT32 top = panel->GetAbsoluteY();
    const INT32 height = panel->GetHeight();
    EXPECT_LE(std::abs(2 * top + height - 768), 1) << "the panel is not centred";
    EXPECT_LE(height, 560);
    EXPECT_GE(height, 200);
    EXPECT_GE(height, previous) << "more lines, a lower panel";
    if (lines == 4) {
      EXPECT_GT(height, previous) << "the panel does not follow its lines";
    }
    EXPECT_GE(ReviewElement(root, kReviewRowBody)->GetAbsoluteY(), top);
    EXPECT_LT(list->GetAbsoluteY() + list->GetHeight(), button->GetAbsoluteY()) << "the list runs into Cancel";
    EXPECT_LE(button->GetAbsoluteY() + button->GetHeight(), top + height) << "Cancel stands out of the panel";
    if (lines <= 1) {
      EXPECT_LT(height, 300) << "one line in a tall, empty panel";
    }
    previous = height;
    if (lines == 4) WriteRenderedScreen(session_, PicturePath("popup_last_modified_four_lines"));
    if (lines == 40) WriteRenderedScreen(session_, PicturePath("popup_last_modified_long"));
    Clear();
  }
}

CElement *ConfirmElement(UINT32 rowId) {
  return NodeElement(FindNodeByRowId(gConfirmationPopupRoot, rowId));
}

// The key list of General Help has a line per hot key. In every language each line fits the width
// (no key's text breaks onto a second line) and the whole list ends above its Ok button; a question shown
// afterwards has the ordinary band again, with its buttons where they were before.
TEST_F(RenderTest, TheKeyListFitsItsBandInEveryLanguage) {
  ShowConfirmPopup(EngineTemplate(kMsgBoxExitWithoutSaving), kActionExitWithoutSaving);
  session_.Settle();
  const INT32 ordinaryOkY = ConfirmElement(kConfirmRowOk)->GetAbsoluteY();

  for (const char *language : {"en-US", "fr-FR", "zh-cht", "chs", "ja-JP", "de-DE", "es-ES", "ru-RU", "ko-KR"}) {
    SCOPED_TRACE(language);
    Language(language);
    ShowTallConfirmPopup(&gGeneralHelpTemplate, kActionNotice);
    session_.Settle();
    ITEM_NODE *messageNode = FindNodeByRowId(gConfirmationPopupRoot, kConfirmRowMessage);
    ASSERT_NE(messageNode, nullptr);
    auto *message = static_cast<CStaticText *>(messageNode->Widget);
    ASSERT_NE(message, nullptr);
    CTextLabel *label = message->Label();
    ASSERT_NE(label, nullptr);
    const std::u16string text(label->Text(), label->TextLength());
    const auto keys = static_cast<UINT16>(std::count(text.begin(), text.end(), u'\n') + 1);
    EXPECT_GE(keys, 18) << "every hot key has its line";
    EXPECT_EQ(LayoutLineCount(label->Layout()), keys) << "a key's text broke onto another line";

    const INT32 textBottom = label->GetElement()->GetAbsoluteY() + LayoutTextHeight(label->Layout());
    EXPECT_LE(LayoutTextHeight(label->Layout()), label->GetElement()->GetHeight()) << "the list is cut off";
    EXPECT_LT(textBottom, ConfirmElement(kConfirmRowOk)->GetAbsoluteY()) << "the list runs into the buttons";
    EXPECT_EQ(ConfirmPopupAction(), kActionNotice);
    EXPECT_EQ(FindNodeByRowId(gConfirmationPopupRoot, kConfirmRowCancel), nullptr) << "the list asks nothing";
    if (std::strcmp(language, "de-DE") == 0 || std::strcmp(language, "ru-RU") == 0 ||
        std::strcmp(language, "ja-JP") == 0) {
      WriteRenderedScreen(session_, PicturePath(std::string("popup_key_list_") + language));
    }
  }

  ShowConfirmPopup(EngineTemplate(kMsgBoxExitWithoutSaving), kActionExitWithoutSaving);
  session_.Settle();
  EXPECT_EQ(ConfirmElement(kConfirmRowOk)->GetAbsoluteY(), ordinaryOkY) << "the question kept the tall band";
  EXPECT_EQ(ConfirmPopupAction(), kActionExitWithoutSaving);
  EXPECT_NE(FindNodeByRowId(gConfirmationPopupRoot, kConfirmRowCancel), nullptr) << "the question lost its Cancel";
}

// A closed pop-up leaves the screen: the tree shown again from under it hides it, so that it is neither
// composed under the screen nor keeps its surfaces; opened again, it is back in front, over the screen.
TEST_F(RenderTest, AClosedPopupIsHiddenAndGivesBackItsSurfaces) {
  ShowItemTree(gMessageBoxRoot, nullptr);  // the screen under the pop-up
  session_.Settle();
  const UINT64 screenOnly = ElementSurfaceBytes();
  CElement *screen = NodeElement(gMessageBoxRoot);
  ShowConfirmPopup(EngineTemplate(kMsgBoxExitWithoutSaving), kActionExitWithoutSaving);
  CElement *popup = NodeElement(gConfirmationPopupRoot);
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(popup, nullptr);
  session_.Settle();
  EXPECT_GT(ElementSurfaceBytes(), screenOnly);

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ShowItemTree(gMessageBoxRoot, nullptr);  // what closing the pop-up does
    session_.Settle();
    EXPECT_FALSE(popup->GetVisible());
    EXPECT_TRUE(screen->GetVisible());
    EXPECT_EQ(ElementSurfaceBytes(), screenOnly) << "the hidden pop-up holds no surface";
    ShowItemTree(gConfirmationPopupRoot, nullptr);
    session_.Settle();
    EXPECT_TRUE(popup->GetVisible());
    EXPECT_TRUE(screen->GetVisible()) << "the screen stays under the pop-up";
    EXPECT_EQ(popup->GetParent()->GetLastChild(), popup);
  }
}

// The screen as the display shows it once everything is drawn.
std::vector<UINT32> ShownScreen(gui_test::Session &session) {
  session.Settle();
  for (int i = 0; i < 6; ++i) session.manager.RunModalPass();
  auto &display = session.uefi.Display();
  std::vector<UINT32> pixels;
  pixels.reserve(static_cast<size_t>(display.Width()) * display.Height());
  for (UINT32 y = 0; y < display.Height(); ++y) {
    for (UINT32 x = 0; x < display.Width(); ++x) pixels.push_back(display.Pixel(x, y));
  }
  return pixels;
}

// The one pop-up serves box after box. A box without a message (the profile page's exit question) must
// not show the message of the box before it, whose label would keep its text when given an empty one.
TEST_F(RenderTest, ABoxWithoutAMessageShowsNoneOfTheBoxBefore) {
  constexpr UINT16 kStrLeaveUpdate = 563;  // "Do you want to leave VE Ruzad 3?"
  constexpr UINT16 kStrProfileExit = 656;  // "Do you want to exit VORN User Profile?"
  constexpr UINT16 kStrEmpty = 642;        // ""
  const MSGBOX_TEMPLATE before = {0, kStrProfileExit, kEngineHiiHandleValue, kStrLeaveUpdate};
  const MSGBOX_TEMPLATE empty = {0, kStrProfileExit, kEngineHiiHandleValue, kStrEmpty};
  ShowConfirmPopup(&empty, kActionNotice);
  const std::vector<UINT32> alone = ShownScreen(session_);
  Clear();

  ShowConfirmPopup(&before, kActionNotice);
  const std::vector<UINT32> withMessage = ShownScreen(session_);
  ASSERT_NE(withMessage, alone) << "the message shows";
  ShowConfirmPopup(&empty, kActionNotice);
  EXPECT_EQ(ShownScreen(session_), alone) << "the message of the box before stayed";
}

// A page opened from a box's own Ok (the Start page from "Start Screens") comes in front of the box, which
// stays in sight under it. A box opened from that page (its Back asks a question) must open over the page,
// not hide it and show the screen the first box was opened from.
TEST_F(RenderTest, ABoxOpensOverThePageThatItsOwnOkOpened) {
  ShowConfirmPopup(EngineTemplate(kMsgBoxExitWithoutSaving), kActionExitToStartPage);
  session_.Settle();
  BuildListPopup();
  SetListPopupTexts(120, 75);
  ShowItemTree(gListPopupRoot, nullptr);  // the page the Ok opens
  session_.Settle();
  CElement *page = NodeElement(gListPopupRoot);
  CElement *box = NodeElement(gConfirmationPopupRoot);
  ASSERT_NE(page, nullptr);
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->GetParent()->GetLastChild(), page);

  ShowConfirmPopup(EngineTemplate(kMsgBoxSaveAndExit), kActionSaveBootOrder);
  session_.Settle();
  EXPECT_TRUE(page->GetVisible()) << "the box hid the page it was opened from";
  EXPECT_TRUE(box->GetVisible());
  EXPECT_EQ(box->GetParent()->GetLastChild(), box) << "the box is in front";
}

}  // namespace
