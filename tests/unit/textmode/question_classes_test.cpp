// Question classes the board's menu does not use, on a formset of the test's own: the ordered
// list, a signed numeric, a reset button, a grayed submenu and a text line.
#include <string>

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
                           {kStrOther, u"Other"}});
  }
  UINT16 FirstForm() const override { return kForm; }
};

TEST_F(QuestionClassesTest, PageShowsEveryClassAndTheGrayedEntryTakesNoFocus) {
  ExpectScreen("question_classes");
  EXPECT_EQ(uefi_.Screen().AttributeAt(3, 8) & 0x0F, 0x08);  // "Locked Page" in dark grey
  FocusPrompt(u"Reset to Defaults");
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

}  // namespace
}  // namespace textmode_test
