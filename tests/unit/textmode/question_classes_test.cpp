// Question classes the board's menu does not use, on a formset of the test's own: the ordered
// list, a signed numeric, a reset button, a grayed submenu and a text line.
#include <string>

#include "engine/core/engine_globals.h"
#include "tests/unit/textmode/text_setup_fixture.h"
#include "uefi/ifr.h"

namespace textmode_test {
namespace {

using values_test::kSetupIndex;
using values_test::SetupQuestion;

constexpr UINT16 kForm = 1;
constexpr UINT16 kOtherForm = 2;
constexpr UINT16 kStrOrder = 0x100;
constexpr UINT16 kStrFirst = 0x101;
constexpr UINT16 kStrSecond = 0x102;
constexpr UINT16 kStrThird = 0x103;
constexpr UINT16 kStrOffset = 0x104;
constexpr UINT16 kStrReset = 0x105;
constexpr UINT16 kStrGrayed = 0x106;
constexpr UINT16 kStrBoard = 0x107;
constexpr UINT16 kStrBoardName = 0x108;
constexpr UINT16 kStrOther = 0x109;
constexpr UINT16 kStrApply = 0x10A;
constexpr UINT16 kStrApplyConfig = 0x10B;
constexpr UINT16 kStrAsk = 0x10C;
constexpr UINT16 kOrderOffset = 0;
constexpr UINT16 kOffsetOffset = 4;

class QuestionClassesTest : public TextSetupTest {
 protected:
  void PublishForms() override {
    Attach();
    values_test::IfrBuilder ifr;
    ifr.FormSet(values_test::kFormSetGuid, 1, 1)
        .VarStoreEfi(values_test::kSetupGuid, values_test::kSetupStore, kDefaultVariableAttributes,
                     values_test::kSetupSize, "Setup")
        .DefaultStore(1, EFI_HII_DEFAULT_CLASS_STANDARD)
        .Form(kForm, 1);
    ifr.OrderedList(SetupQuestion(0x10, kOrderOffset, 0, kStrOrder), 3)
        .Option(kStrFirst, 0, EFI_IFR_TYPE_NUM_SIZE_8, 1)
        .Option(kStrSecond, 0, EFI_IFR_TYPE_NUM_SIZE_8, 2)
        .Option(kStrThird, 0, EFI_IFR_TYPE_NUM_SIZE_8, 3)
        .End();
    ifr.Numeric(SetupQuestion(0x11, kOffsetOffset, 0, kStrOffset), EFI_IFR_NUMERIC_SIZE_1, 0xFB, 10, 0)
        .Default(EFI_HII_DEFAULT_CLASS_STANDARD, EFI_IFR_TYPE_NUM_SIZE_8, 7)
        .End();
    ifr.ResetButton(kStrReset, kStrReset, EFI_HII_DEFAULT_CLASS_STANDARD);
    ifr.Action(SetupQuestion(0x13, 0, EFI_IFR_FLAG_RESET_REQUIRED, kStrApply), kStrApplyConfig);
    ifr.Ref(SetupQuestion(0x14, 0, EFI_IFR_FLAG_CALLBACK, kStrAsk), kOtherForm);
    ifr.GrayOutIf().True();
    ifr.Ref(SetupQuestion(0x12, 0, 0, kStrGrayed), kOtherForm);
    ifr.End();
    ifr.Text(kStrBoard, kStrBoard, kStrBoardName);
    ifr.End();
    ifr.Form(kOtherForm, kStrOther).End();
    ifr.End();
    forms_ = Publish(ifr, {{kStrOrder, u"Boot Sequence"},
                           {kStrFirst, u"Disk"},
                           {kStrSecond, u"Network"},
                           {kStrThird, u"USB"},
                           {kStrOffset, u"Offset"},
                           {kStrReset, u"Reset to Defaults"},
                           {kStrGrayed, u"Locked Page"},
                           {kStrBoard, u"Board"},
                           {kStrBoardName, u"Reference"},
                           {kStrOther, u"Other"},
                           {kStrApply, u"Apply Now"},
                           {kStrApplyConfig, u""},
                           {kStrAsk, u"Ask the Driver"}});
  }
  UINT16 FirstForm() const override { return kForm; }
};

TEST_F(QuestionClassesTest, PageShowsEveryClassAndTheGrayedEntryTakesNoFocus) {
  ExpectScreen("question_classes");
  EXPECT_EQ(uefi_.Screen().AttributeAt(3, 10) & 0x0F, 0x08);  // "Locked Page" in dark grey
  FocusPrompt(u"Ask the Driver");
  Run({kDown});  // past the grayed entry and the text line: back to the top
  EXPECT_EQ(Focused()->ControlInfo.ControlType, kControlTypeOrderedList);
}

TEST_F(QuestionClassesTest, OrderedListMovesEntriesInItsListAndStoresTheOrder) {
  std::string list;
  uefi_.After(400, [&] { list = Screen(); });
  Run({kEnter, kPlus, kMinus, kMinus, kEnter});  // the first entry cannot go up; then two down
  EXPECT_TRUE(list.find("Network") != std::string::npos) << list;
  const std::vector<UINT8> setup = Cached(kSetupIndex);
  EXPECT_EQ(setup[kOrderOffset], 2);
  EXPECT_EQ(setup[kOrderOffset + 1], 3);
  EXPECT_EQ(setup[kOrderOffset + 2], 1);
  EXPECT_TRUE(Screen().find("[USB]") != std::string::npos) << Screen();
}

TEST_F(QuestionClassesTest, SignedNumericShowsItsSignAndTheResetButtonLoadsItsDefault) {
  UINT8 minusFive = 0xFB;
  ASSERT_EQ(SetCachedValue(kSetupIndex, kOffsetOffset, 1, &minusFive), EFI_SUCCESS);
  Draw();
  EXPECT_TRUE(Screen().find("Offset                               -5") != std::string::npos) << Screen();
  FocusPrompt(u"Offset");
  Run({{0, u'0'}, {0, 0x08}, kMinus, {0, u'3'}, kEnter});  // a minus sign needs an edit open
  EXPECT_EQ(Cached(kSetupIndex)[kOffsetOffset], 0xFD);     // -3
  FocusPrompt(u"Reset to Defaults");
  Run({kEnter});
  EXPECT_EQ(Cached(kSetupIndex)[kOffsetOffset], 7);
}

TEST_F(QuestionClassesTest, ADriverThatRefusesTheStepKeepsTheUserOnThePage) {
  driver_.OnCallback = [](EFI_BROWSER_ACTION, UINT16, UINT8, EFI_IFR_TYPE_VALUE *, EFI_BROWSER_ACTION_REQUEST *) {
    return EFI_DEVICE_ERROR;
  };
  const UINT32 page = app_->CurrentPage;
  FocusPrompt(u"Ask the Driver");
  Run({kEnter});
  EXPECT_EQ(app_->CurrentPage, page);
  driver_.OnCallback = nullptr;
  Run({kEnter});
  EXPECT_EQ(app_->CurrentPage, PageOfForm(kOtherForm));
}

TEST_F(QuestionClassesTest, AnActionThatNeedsAResetSetsTheResetFlag) {
  gResetRequired = FALSE;
  FocusPrompt(u"Apply Now");
  Run({kEnter});
  EXPECT_TRUE(gResetRequired);
}

}  // namespace
}  // namespace textmode_test

namespace textmode_test {
namespace {

constexpr UINT16 kLongPageRows = 30;
constexpr UINT16 kStrRow = 0x200;

// A page of more checkboxes than the content frame holds.
class LongPageTest : public TextSetupTest {
 protected:
  void PublishForms() override {
    Attach();
    values_test::IfrBuilder ifr;
    ifr.FormSet(values_test::kFormSetGuid, 1, 1)
        .VarStoreEfi(values_test::kSetupGuid, values_test::kSetupStore, kDefaultVariableAttributes,
                     values_test::kSetupSize, "Setup")
        .Form(kForm, 1);
    std::vector<std::pair<EFI_STRING_ID, std::u16string>> strings;
    for (UINT16 i = 0; i < kLongPageRows; ++i) {
      ifr.Checkbox(SetupQuestion(0x20 + i, i % values_test::kSetupSize, 0, kStrRow + i)).End();
      strings.push_back({static_cast<EFI_STRING_ID>(kStrRow + i), u"Row " + std::u16string(1, u'A' + i)});
    }
    ifr.End().End();
    forms_ = Publish(ifr, strings);
  }
  UINT16 FirstForm() const override { return kForm; }
  FRAME_OBJECT *Content() { return PageFrameOfKind(CurrentPageObject(), kFrameKindContent); }
};

TEST_F(LongPageTest, EndAndHomeBringTheLastAndFirstRowsIntoViewWithTheScrollBar) {
  FRAME_OBJECT *content = Content();
  const UINT16 barColumn = content->Layout.Left + content->Layout.Width;
  EXPECT_EQ(uefi_.Screen().CharAt(barColumn, content->Layout.Top), 0x25B2);
  EXPECT_EQ(uefi_.Screen().CharAt(barColumn, content->Layout.Top + content->Layout.Height - 2), 0x25BC);
  EXPECT_EQ(content->FirstVisible, 0u);
  EXPECT_LT(content->LastVisible, static_cast<UINT32>(kLongPageRows - 1));

  Run({{0x06, 0}});  // End
  EXPECT_EQ(content->LastVisible, static_cast<UINT32>(kLongPageRows - 1));
  EXPECT_TRUE(Screen().find("Row ^") != std::string::npos) << Screen();  // the 30th row, 'A' + 29
  EXPECT_TRUE(Screen().find("Row A ") == std::string::npos) << Screen();
  ExpectScreen("long_page_end");

  Run({{0x05, 0}});  // Home
  EXPECT_EQ(content->FirstVisible, 0u);
  EXPECT_TRUE(Screen().find("Row A ") != std::string::npos) << Screen();
}

TEST_F(LongPageTest, DownScrollsOneRowAtTheBottomAndWrapsAtTheEnd) {
  FRAME_OBJECT *content = Content();
  const UINT32 last = content->LastVisible;
  std::vector<Key> keys(last, kDown);
  Run(keys);
  EXPECT_EQ(content->Focus, last);
  EXPECT_EQ(content->FirstVisible, 0u);
  Run({kDown});
  EXPECT_EQ(content->Focus, last + 1);
  EXPECT_EQ(content->LastVisible, last + 1);
  EXPECT_EQ(content->FirstVisible, 1u);
  Run(std::vector<Key>(kLongPageRows - last - 2, kDown));
  EXPECT_EQ(content->Focus, static_cast<UINT32>(kLongPageRows - 1));
  Run({kDown});
  EXPECT_EQ(content->Focus, 0u);
  EXPECT_EQ(content->FirstVisible, 0u);
}

}  // namespace
}  // namespace textmode_test
