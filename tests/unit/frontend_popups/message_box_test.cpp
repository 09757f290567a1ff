// The Confirmation pop-up as modal message box, nesting, and the progress box.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/popups/message_boxes.h"
#include "frontend.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/popups_actions.h"
#include "gui/frontend/popups_message.h"
#include "gui/toolkit/attributes.h"
#include "gui/toolkit/gui_manager.h"
#include "runtime/services.h"
#include "tests/unit/frontend_popups/popups_fixture.h"

namespace popups_test {
namespace {

constexpr UINT32 kOkKey = 4101;
constexpr UINT32 kCancelKey = 4102;
constexpr UINT32 kTitleKey = 4099;
constexpr UINT32 kMessageKey = 4100;
constexpr UINT16 kStrOk = 56;
constexpr UINT16 kStrYes = 58;
constexpr UINT16 kStrNo = 59;
const MSGBOX_TEMPLATE kQuestion = {0, 72, kEngineHiiHandleValue, 70};
const MSGBOX_TEMPLATE kNotice = {0, 71, kEngineHiiHandleValue, 74};

using MessageBoxTest = PopupsTest;

TEST_F(MessageBoxTest, AnswersByButtonAndCountsAnyOtherEndAsCancel) {
  struct Case {
    UINT8 type;
    UINT32 pressed;  // 0: no button, the loop ends otherwise
    EFI_STATUS answer;
  };
  const Case cases[] = {
      {MSGBOX_TYPE_YES_NO, kOkKey, 0},       {MSGBOX_TYPE_YES_NO, kCancelKey, 1}, {MSGBOX_TYPE_YES_NO, 0, 1},
      {MSGBOX_TYPE_OK_CANCEL, kOkKey, 0},    {MSGBOX_TYPE_NONE, kCancelKey, 1},   {MSGBOX_TYPE_CUSTOM, kOkKey, 0},
      {MSGBOX_TYPE_PROGRESS, kCancelKey, 1}, {MSGBOX_TYPE_OK, kOkKey, 0},         {MSGBOX_TYPE_OK, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " key " << c.pressed);
    if (c.pressed != 0) Script({[key = c.pressed] { Activate(gConfirmationPopupRoot, key); }});
    EXPECT_EQ(GuiRunMessageBox(&kQuestion, c.type), c.answer);
    EXPECT_FALSE(gModalPopupActive);
    EXPECT_FALSE(CGuiManager::Instance().modalEnd) << "an ended box leaves the end flag for no one";
  }
}

TEST_F(MessageBoxTest, YesNoBoxShowsYesAndNoWithTheTemplateTexts) {
  Script({[] {
    EXPECT_EQ(TextOf(gConfirmationPopupRoot, kTitleKey), kQuestion.TitleToken);
    EXPECT_EQ(TextOf(gConfirmationPopupRoot, kMessageKey), kQuestion.MessageToken);
    EXPECT_EQ(TextOf(gConfirmationPopupRoot, kOkKey), kStrYes);
    EXPECT_EQ(TextOf(gConfirmationPopupRoot, kCancelKey), kStrNo);
    EXPECT_TRUE(gModalPopupActive);
    Activate(gConfirmationPopupRoot, kOkKey);
  }});
  EXPECT_EQ(GuiRunMessageBox(&kQuestion, MSGBOX_TYPE_YES_NO), 0u);
}

TEST_F(MessageBoxTest, OkOnlyBoxHasNoCancelAndTheNextConfirmationHasItBack) {
  Script({[] {
    EXPECT_EQ(FindNodeByKey(gConfirmationPopupRoot, kCancelKey), nullptr);
    EXPECT_EQ(AttributeOf(gConfirmationPopupRoot, kOkKey, ATTR_X), 480);
    Activate(gConfirmationPopupRoot, kOkKey);
  }});
  EXPECT_EQ(GuiRunMessageBox(&kNotice, MSGBOX_TYPE_OK), 0u);

  ShowConfirmation(EngineTemplate(kMsgBoxSaveAndExit), kActionSaveAndExit);
  EXPECT_EQ(gActiveItemTree, gConfirmationPopupRoot);
  EXPECT_EQ(AttributeOf(gConfirmationPopupRoot, kOkKey, ATTR_X), 520);
  ASSERT_NE(FindNodeByKey(gConfirmationPopupRoot, kCancelKey), nullptr);
  EXPECT_EQ(TextOf(gConfirmationPopupRoot, kOkKey), kStrOk);
  EXPECT_EQ(ConfirmPopupAction(), kActionSaveAndExit);
}

// A box opened inside another (a notice during a Yes/No question) ends only itself: the outer box
// comes back as it was and still waits for its own answer.
TEST_F(MessageBoxTest, InnerBoxLeavesTheOuterBoxWaitingAsItWas) {
  EFI_STATUS inner = 99;
  bool outerAnswered = false;
  Script({[&] {
    Script({[] { Activate(gConfirmationPopupRoot, kOkKey); },
            [&outerAnswered] {
              EXPECT_EQ(gActiveItemTree, gConfirmationPopupRoot);
              EXPECT_EQ(TextOf(gConfirmationPopupRoot, kMessageKey), kQuestion.MessageToken);
              EXPECT_EQ(TextOf(gConfirmationPopupRoot, kOkKey), kStrYes);
              EXPECT_NE(FindNodeByKey(gConfirmationPopupRoot, kCancelKey), nullptr);
              EXPECT_TRUE(gModalPopupActive);
              outerAnswered = true;
              Activate(gConfirmationPopupRoot, kCancelKey);
            }});
    inner = GuiRunMessageBox(&kNotice, MSGBOX_TYPE_OK);
  }});
  EXPECT_EQ(GuiRunMessageBox(&kQuestion, MSGBOX_TYPE_YES_NO), 1u) << "the outer answer is the outer box's No";
  EXPECT_EQ(inner, 0u);
  EXPECT_TRUE(outerAnswered) << "the outer box ended with the inner one";
  EXPECT_FALSE(gModalPopupActive);
}

TEST_F(MessageBoxTest, EngineSlotStoresTheAnswerByte) {
  UINT8 answer = 0xEE;
  Script({[] { Activate(gConfirmationPopupRoot, kCancelKey); }});
  EXPECT_EQ(
      GuiShowMessageBox(const_cast<CHAR16 *>(u"Title"), const_cast<CHAR16 *>(u"Text"), MSGBOX_TYPE_YES_NO, &answer),
      EFI_SUCCESS);
  EXPECT_EQ(answer, 1);
  Script({[] { Activate(gConfirmationPopupRoot, kOkKey); }});
  EXPECT_EQ(GuiMessageBoxTokens(72, 70, MSGBOX_TYPE_OK_CANCEL, nullptr), EFI_SUCCESS);
}

TEST_F(MessageBoxTest, ProgressLineCapsAtNinetyNineAndCyclesDots) {
  struct Case {
    UINTN percent;
    UINTN dots;
    const char16_t *line;
  };
  const Case cases[] = {{0, 0, u"Progress: 0%"},     {42, 2, u"Progress: 42%"},   {99, 0, u"Progress: 99%"},
                        {100, 0, u"Progress: 99%"},  {100, 1, u"Progress: 99%."}, {100, 3, u"Progress: 99%..."},
                        {250, 2, u"Progress: 99%.."}};
  for (const Case &c : cases) {
    CHAR16 line[32];
    FormatProgressLine(line, 32, c.percent, c.dots);
    EXPECT_EQ(std::u16string(line), std::u16string(c.line)) << c.percent << " " << c.dots;
  }
}

TEST_F(MessageBoxTest, ProgressBoxKeepsTheModalFlagForRefusedCallsAndClearsItOnClose) {
  VOID *handle = nullptr;
  EXPECT_EQ(GuiShowProgressBox(PROGRESS_BOX_UPDATE, nullptr, nullptr, nullptr, 10, nullptr, nullptr),
            EFI_INVALID_PARAMETER);
  EXPECT_FALSE(gModalPopupActive) << "a refused update leaves the hot keys alive";
  EXPECT_EQ(GuiShowProgressBox(7, nullptr, nullptr, nullptr, 10, &handle, nullptr), EFI_SUCCESS);
  EXPECT_FALSE(gModalPopupActive);

  POPUP_KEY key = {1, 2, 3};
  EXPECT_EQ(GuiShowProgressBox(PROGRESS_BOX_OPEN, const_cast<CHAR16 *>(u"Flash"), const_cast<CHAR16 *>(u"Writing"),
                               nullptr, 0, &handle, &key),
            EFI_SUCCESS);
  EXPECT_EQ(key.ScanCode, 0) << "the key out is never written otherwise";
  EXPECT_TRUE(gModalPopupActive);
  EXPECT_EQ(gActiveItemTree, gMessageBoxRoot);
  for (UINTN percent : {42u, 100u, 100u}) {
    EXPECT_EQ(GuiShowProgressBox(PROGRESS_BOX_UPDATE, nullptr, nullptr, nullptr, percent, &handle, nullptr),
              EFI_SUCCESS);
  }
  EXPECT_FALSE(CGuiManager::Instance().modalEnd);
  EXPECT_EQ(GuiShowProgressBox(PROGRESS_BOX_CLOSE, nullptr, nullptr, nullptr, 0, &handle, nullptr), EFI_SUCCESS);
  EXPECT_FALSE(gModalPopupActive);
}

// The bar of the progress box reads a number: its value is the percent, capped at 100, never the
// message text (which it would read as 0).
TEST_F(MessageBoxTest, ProgressBarValueIsThePercent) {
  constexpr UINT32 kPercentageKey = 4102;
  VOID *handle = nullptr;
  ASSERT_EQ(GuiShowProgressBox(PROGRESS_BOX_OPEN, const_cast<CHAR16 *>(u"Flash"), const_cast<CHAR16 *>(u"Writing"),
                               nullptr, 0, &handle, nullptr),
            EFI_SUCCESS);
  for (UINTN percent : {50u, 250u}) {
    GuiShowProgressBox(PROGRESS_BOX_UPDATE, nullptr, nullptr, nullptr, percent, &handle, nullptr);
    ITEM_NODE *bar = FindNodeByKey(gMessageBoxRoot, kPercentageKey);
    ASSERT_NE(bar, nullptr);
    PoolBuffer value = GetItemValue(NodeDescriptor(bar));
    ASSERT_EQ(value.Size(), sizeof(UINT32));
    UINT32 shown = 0;
    std::memcpy(&shown, value.Data(), sizeof(shown));
    EXPECT_EQ(shown, percent > 100 ? 100u : percent);
  }
  GuiShowProgressBox(PROGRESS_BOX_CLOSE, nullptr, nullptr, nullptr, 0, &handle, nullptr);
}

// The cursor states the pointer protocol is given while a progress box is up.
std::vector<UINT32> gCursorStates;
EFI_STATUS EFIAPI RecordCursorState(UINT32 state) {
  gCursorStates.push_back(state);
  return EFI_SUCCESS;
}
struct CursorSource : CPointerEventSource {
  EFI_STATUS GetState(POINTER_STATE *) override { return EFI_NOT_READY; }
};

TEST_F(MessageBoxTest, ProgressBoxHidesTheCursorUntilItCloses) {
  POINTER_INPUT_PROTOCOL pointer = {};
  pointer.SetCursorState = RecordCursorState;
  CursorSource source;
  source.Input = &pointer;
  CGuiManager::Instance().pointerSource = &source;
  gCursorStates.clear();
  VOID *handle = nullptr;
  GuiShowProgressBox(PROGRESS_BOX_OPEN, nullptr, nullptr, nullptr, 0, &handle, nullptr);
  GuiShowProgressBox(PROGRESS_BOX_UPDATE, nullptr, nullptr, nullptr, 42, &handle, nullptr);
  GuiShowProgressBox(PROGRESS_BOX_CLOSE, nullptr, nullptr, nullptr, 0, &handle, nullptr);
  CGuiManager::Instance().pointerSource = nullptr;
  EXPECT_EQ(gCursorStates, (std::vector<UINT32>{kPointerCursorHidden, kPointerCursorNormal}));
}

TEST_F(MessageBoxTest, ProgressBoxNeedsConsoleOutput) {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *output = gST->ConOut;
  gST->ConOut = nullptr;
  VOID *handle = nullptr;
  EXPECT_EQ(GuiShowProgressBox(PROGRESS_BOX_OPEN, nullptr, nullptr, nullptr, 0, &handle, nullptr), EFI_NOT_READY);
  gST->ConOut = output;
  EXPECT_FALSE(gModalPopupActive);
}

TEST_F(MessageBoxTest, EngineSlotsGoBackWhenSetupEnds) {
  POST_MANAGER_PROTOCOL table = {};
  table.ShowMessageBox = reinterpret_cast<POST_SHOW_MESSAGE_BOX>(0x1000);
  table.ShowProgressBox = reinterpret_cast<POST_SHOW_PROGRESS_BOX>(0x2000);
  InstallGraphicalDialogs(&table);
  EXPECT_EQ(table.ShowMessageBox, &GuiShowMessageBoxSlot);
  EXPECT_EQ(table.ShowProgressBox, &GuiShowProgressBox);
  EXPECT_NE(table.InitProgressBar, nullptr);
  EXPECT_EQ(table.InitProgressBar(0, 0, 0, 0, 0), EFI_SUCCESS);
  InstallGraphicalDialogs(&table);  // a second install keeps the engine's functions, not its own
  RestoreEngineDialogs(&table);
  EXPECT_EQ(table.ShowMessageBox, reinterpret_cast<POST_SHOW_MESSAGE_BOX>(0x1000));
  EXPECT_EQ(table.ShowProgressBox, reinterpret_cast<POST_SHOW_PROGRESS_BOX>(0x2000));
  EXPECT_EQ(table.InitProgressBar, nullptr);
}

}  // namespace
}  // namespace popups_test
