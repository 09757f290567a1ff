// The frame, page and application rules over the board's pages: focus wrapping, the history,
// and what happens to records that cannot become controls or pages.
#include <string>

#include "engine/core/frames/frame.h"
#include "engine/core/pages/page.h"
#include "engine/forms/setup_data_lists.h"
#include "protocols/post_manager.h"
#include "tests/unit/textmode/text_setup_fixture.h"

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

}  // namespace
}  // namespace textmode_test
