// The frame, page and application rules over the board's pages: focus wrapping, the history,
// and what happens to records that cannot become controls or pages.
#include <string>

#include "engine/core/controls/control.h"
#include "engine/core/frames/frame.h"
#include "engine/core/pages/page.h"
#include "engine/forms/setup_data_lists.h"
#include "protocols/post_manager.h"
#include "tests/unit/textmode/text_setup_fixture.h"

namespace textmode_test {
namespace {

// The drive's answer to a password given on the drive-security page; the drive module is played below.
EFI_STATUS gDriveAnswer = EFI_UNSUPPORTED;
UINTN gDriveCalls = 0;

}  // namespace
}  // namespace textmode_test

EFI_STATUS SetHddPassword(CONTROL_INFO *Control, CHAR16 *) {
  if (Control == nullptr || Control->VarIndex != kVarDriveSecurity) return EFI_UNSUPPORTED;
  ++textmode_test::gDriveCalls;
  return textmode_test::gDriveAnswer;
}

namespace textmode_test {
namespace {

TEST_F(TextSetupTest, FocusWrapsAtBothEndsOfTheContent) {
  FRAME_OBJECT *content = PageFrameOfKind(CurrentPageObject(), kFrameKindContent);
  const UINT32 first = content->Focus;  // the date: subtitles never take the focus
  ASSERT_EQ(content->Controls[first]->ControlInfo.ControlType, kControlTypeDate);
  Run({kUp});
  const UINT32 last = content->Focus;
  EXPECT_EQ(content->Controls[last]->ControlInfo.ControlType, kControlTypeOneOf);
  // The last control, the language, stands for rows per position, which the text mode does not show.
  EXPECT_EQ(last, content->ControlCount - 2);
  Run({kDown});
  EXPECT_EQ(content->Focus, first);
}

TEST_F(TextSetupTest, EscGoesBackAlongTheHistoryStepByStep) {
  Run({kRight, kRight, kEnter});  // Devices, Processor
  ASSERT_EQ(app_->CurrentPage, PageOfForm(10030));
  Run({kEnter});  // its first entry: Processor Information
  ASSERT_EQ(app_->CurrentPage, PageOfForm(10022));
  Run({kEsc});
  EXPECT_EQ(app_->CurrentPage, PageOfForm(10030));
  Run({kEsc});
  EXPECT_EQ(app_->CurrentPage, PageOfForm(10010));
}

TEST_F(TextSetupTest, TabsSwitchWithLeftAndRightAndWrap) {
  Run({kLeft});
  EXPECT_EQ(app_->CurrentPage, PageOfForm(10003));
  Run({kLeft});
  EXPECT_EQ(app_->CurrentPage, PageOfForm(10018));  // the first tab wraps to the last
  Run({kRight, kRight});
  EXPECT_EQ(app_->CurrentPage, PageOfForm(10004));
  EXPECT_EQ(HistoryCount(), 1u);  // a tab switch forgets the way: only the tab shown is left
}

// A record whose control cannot be initialised is not added, and the control is not left behind
// (the fake reports a leak otherwise).
TEST_F(TextSetupTest, AControlThatFailsToInitialiseIsDestroyed) {
  FRAME_OBJECT *content = PageFrameOfKind(CurrentPageObject(), kFrameKindContent);
  const UINT32 count = content->ControlCount;
  static const UINT8 kTemplate[8] = {0, 0, 34, 0, 35, 0, 0, 0};
  CONTROL_INFO record = {};
  record.HiiHandle = kEngineHiiHandleValue;
  record.ControlType = kControlTypeLabel;  // without the creatable bit
  record.QuestionOpcode = const_cast<UINT8 *>(kTemplate);
  EXPECT_EQ(FrameAddControl(content, &record), EFI_UNSUPPORTED);
  EXPECT_EQ(content->ControlCount, count);
  record.ControlType = kControlTypeInconsistentIf;  // no class at all
  record.Flags = kControlFlagCreatable;
  EXPECT_EQ(FrameAddControl(content, &record), EFI_UNSUPPORTED);
  EXPECT_EQ(content->ControlCount, count);
}

// Page ids are indices: a page that fails keeps its slot, so the pages after it keep theirs.
TEST_F(TextSetupTest, APageThatFailsKeepsItsSlot) {
  PAGE_INFO *main = nullptr;
  ASSERT_EQ(GetPageInfo(PageOfForm(10004), &main), EFI_SUCCESS);
  const UINT32 before = app_->PageCount;
  uefi_.FailAllocation(3);  // the new page's frame array
  EXPECT_EQ(ApplicationAddPage(app_, main), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(app_->PageCount, before + 1);
  EXPECT_EQ(app_->Pages[before], nullptr);
  EXPECT_EQ(ApplicationAddPage(app_, nullptr), EFI_SUCCESS);  // a free record counts as well
  EXPECT_EQ(ApplicationAddPage(app_, main), EFI_SUCCESS);
  EXPECT_EQ(app_->PageCount, before + 3);
  EXPECT_NE(app_->Pages[before + 2], nullptr);
}

}  // namespace
}  // namespace textmode_test

namespace textmode_test {
namespace {

TEST_F(TextSetupTest, TheRootPageShowsTheSixBuiltInEntries) {
  PAGE_INFO *main = nullptr;
  ASSERT_EQ(GetPageInfo(PageOfForm(10004), &main), EFI_SUCCESS);
  PAGE_INFO root = *main;  // its own controls are not what page 0 shows
  root.PageId = 0;
  root.ParentPage = 0;
  ASSERT_EQ(ApplicationAddPage(app_, &root), EFI_SUCCESS);
  const FRAME_OBJECT *content = PageFrameOfKind(app_->Pages[app_->PageCount - 1], kFrameKindContent);
  ASSERT_NE(content, nullptr);
  ASSERT_EQ(content->ControlCount, 6u);
  const UINT16 prompts[] = {34, 37, 40, 48, 43, 50};
  for (UINT32 i = 0; i < 6; ++i) {
    EXPECT_EQ(content->Controls[i]->ControlInfo.ControlType, kControlTypeLabel);
    EXPECT_EQ(content->Controls[i]->ControlInfo.QuestionOpcode[2], prompts[i]);
  }
  EXPECT_EQ(content->Focus, 0u);
}

// A drive password is the drive's alone: whatever the drive answers, the frame stores nothing in the page's
// variable, and a refusal is shown as "Invalid Password" rather than passing as a set password.
TEST_F(TextSetupTest, ADrivePasswordIsNeverStoredAndARefusalIsShown) {
  ASSERT_GT(GetVariableCount(), kVarDriveSecurity);
  const std::vector<UINT8> before = Cached(kVarDriveSecurity);
  struct Case {
    EFI_STATUS Answer;
    bool Box;
  };
  for (const Case &c : {Case{EFI_DEVICE_ERROR, true}, Case{EFI_SUCCESS, false}}) {
    gDriveAnswer = c.Answer;
    gDriveCalls = 0;
    CONTROL_OBJECT control = {};
    control.ControlInfo.VarIndex = kVarDriveSecurity;
    CHAR16 typed[32] = u"secret";
    CALLBACK_VALUE_DATA record = {};
    record.VarIndex = kVarDriveSecurity;
    record.Offset = 18;
    record.Width = sizeof(typed);
    record.Value = typed;
    // The box waits for its key; a drive that says yes shows nothing, so nothing is typed.
    std::string box;
    if (c.Box) {
      uefi_.After(300, [&] { box = Screen(); });
      uefi_.After(600, [&] { uefi_.PressKey(kEnter.Scan, kEnter.Char); });
    }
    FramePasswordChangedCallback(nullptr, &control, &record);
    if (c.Box) Run({});
    EXPECT_EQ(gDriveCalls, 1u);
    EXPECT_EQ(box.find("Invalid Password") != std::string::npos, c.Box) << box;
    EXPECT_EQ(Cached(kVarDriveSecurity), before);
  }
  gDriveAnswer = EFI_UNSUPPORTED;
}

}  // namespace
}  // namespace textmode_test
