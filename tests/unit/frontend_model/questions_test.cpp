// Engine questions as items over a formset the real forms layer parsed: the value widget of each
// question type, conditions and focus, values (the one-of repair, hidden passwords, terminated
// strings), edit records, and the per-position rows of an expanded boot-priority question.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/boot/boot_options.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/forms/cache/variable_cache.h"
#include "engine/forms/ifr/ifr_accessors.h"
#include "engine/forms/merge/formset_merge.h"
#include "engine/forms/setup_data_lists.h"
#include "engine/forms/storage/question.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/item_questions.h"
#include "gui/toolkit/edit_data.h"
#include "gui/toolkit/value_text.h"
#include "tests/unit/forms_values/values_fixture.h"

namespace {

using values_test::IfrBuilder;
using values_test::SetupQuestion;
using values_test::ValuesTest;

constexpr EFI_GUID kBootCountGuid = EfiGuid("5D3E1A90-2B47-4C8E-9F16-7A0B4C2E8D53");
constexpr UINT16 kBootCountStore = 3;
constexpr UINT16 kBootOrderStore = 4;
constexpr UINT16 kBootCountQuestion = 0x40;
constexpr UINT16 kPriorityPrompt = 0x120;
constexpr UINT16 kFirstOption = 0x130;

enum : UINT16 { kOneOf = 1, kHexByte, kSigned32, kString, kPassword, kGrayed, kSuppressed, kPriority };

struct Tree {
  ITEM_NODE body{};
  ~Tree() {
    ITEM_NODE *row = body.FirstChild;
    while (row != nullptr) {
      ITEM_NODE *next = row->Next;
      FreeQuestionRow(row);
      row = next;
    }
  }
};

class QuestionsTest : public ValuesTest {
 protected:
  void SetUp() override {
    ValuesTest::SetUp();
    std::vector<VARIABLE_INFO> variables = values_test::StaticVariables();
    variables[kVarBootOptionCount] = values_test::Variable(u"BootCount", kBootCountGuid, 2, kVariableFlagEfiStore);
    SPECIAL_CONTROL_INFO special{};
    special.Guid = kBootCountGuid;
    special.SpecialKind = kSpecialKindBootPriority;
    Attach(variables, {special});
    std::vector<UINT8> setup(values_test::kSetupSize, 0);
    setup[0] = 9;                      // no option has it
    std::memcpy(&setup[8], u"ab", 4);  // the string fills its storage
    setup[12] = 'p';
    uefi_.SetVariable(u"Setup", values_test::kSetupGuid, setup);
    uefi_.SetVariable(u"BootCount", kBootCountGuid, {5, 0});
    Publish(
        FormSet([](IfrBuilder &ifr) {
          ifr.VarStoreEfi(kBootCountGuid, kBootCountStore, kDefaultVariableAttributes, 2, "BootCount");
          ifr.VarStoreEfi(EfiGuid("8BE4DF61-93CA-11D2-AA0D-00E098032B8C"), kBootOrderStore, kDefaultVariableAttributes,
                          16, "BootOrder");
          ifr.OneOf(SetupQuestion(kOneOf, 0))
              .Option(0x10, 0, EFI_IFR_TYPE_NUM_SIZE_8, 1)
              .Option(0x11, 0, EFI_IFR_TYPE_NUM_SIZE_8, 2)
              .Option(0x12, 0, EFI_IFR_TYPE_NUM_SIZE_8, 3)
              .Default(0, EFI_IFR_TYPE_NUM_SIZE_8, 3)
              .End();
          ifr.Numeric(SetupQuestion(kHexByte, 1), EFI_IFR_NUMERIC_SIZE_1 | EFI_IFR_DISPLAY_UINT_HEX, 0, 0xFF, 16).End();
          ifr.Numeric(SetupQuestion(kSigned32, 4), EFI_IFR_NUMERIC_SIZE_4 | EFI_IFR_DISPLAY_INT_DEC, 0, 100000, 300)
              .End();
          ifr.String(SetupQuestion(kString, 8), 1, 2).End();
          ifr.Password(SetupQuestion(kPassword, 12), 1, 2);
          ifr.GrayOutIf().True().Numeric(SetupQuestion(kGrayed, 2), EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1).End().End();
          ifr.SuppressIf().True().Numeric(SetupQuestion(kSuppressed, 3), EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1).End().End();
          forms_test::Question count;
          count.QuestionId = kBootCountQuestion;
          count.VarStoreId = kBootCountStore;
          ifr.SuppressIf().True().Numeric(count, EFI_IFR_NUMERIC_SIZE_2, 0, 99, 1).End().End();
          forms_test::Question priority;
          priority.QuestionId = kPriority;
          priority.VarStoreId = kBootOrderStore;
          priority.Prompt = kPriorityPrompt;
          ifr.SuppressIf()
              .EqIdVal(kBootCountQuestion, 0xFFFF)
              .OneOf(priority, EFI_IFR_NUMERIC_SIZE_2)
              .Option(kFirstOption, 0, EFI_IFR_TYPE_NUM_SIZE_16, 0)
              .End()
              .End();
        }),
        {{0x10, u"One"},
         {0x11, u"Two"},
         {0x12, u"Three"},
         {kPriorityPrompt, u"Boot Option #%d"},
         {kFirstOption, u"Template"}});
    OpenSetup();
  }
  void TearDown() override {
    gBootOptions = nullptr;
    gBootOptionCount = 0;
    ValuesTest::TearDown();
  }

  ITEM_NODE *Row(Tree &tree, UINT16 questionId) {
    CONTROL_INFO *control = ControlOf(questionId);
    EXPECT_NE(control, nullptr) << questionId;
    return control != nullptr ? BuildQuestionRow(&tree.body, control) : nullptr;
  }
  static ITEM_NODE *ValueOf(ITEM_NODE *row) { return row->FirstChild->Next; }
  static std::u16string Text(const PoolBuffer &value) {
    return value ? std::u16string(reinterpret_cast<const CHAR16 *>(value.Data())) : std::u16string();
  }
};

TEST_F(QuestionsTest, EachQuestionTypeGetsItsWidgetStylesAndKey) {
  Tree tree;
  struct Expect {
    UINT16 question;
    UINT32 display, edit, widget, key;
    bool focusable;
  };
  const Expect table[] = {
      {kOneOf, DISPLAY_STYLE_OPTION, EDIT_STYLE_OPTION_LIST, kWidgetDropDown, kKeyValueOneOf, true},
      {kHexByte, DISPLAY_STYLE_UINT8, EDIT_STYLE_UINT8, kWidgetEditBox, kKeyValueEdit, true},
      {kSigned32, DISPLAY_STYLE_INT32, EDIT_STYLE_INT32, kWidgetEditBox, kKeyValueEdit, true},
      {kString, DISPLAY_STYLE_TEXT, EDIT_STYLE_PLAIN, kWidgetEditBox, kKeyValueEdit, true},
      {kPassword, DISPLAY_STYLE_PASSWORD, EDIT_STYLE_PLAIN, kWidgetEditBox, kKeyValuePassword, true},
  };
  for (const Expect &e : table) {
    ITEM_NODE *row = Row(tree, e.question);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->ControlType, kWidgetFlowContainer);
    EXPECT_EQ(NodeDescriptor(row)->Kind, ITEM_KIND_QUESTION_ROW);
    ITEM_NODE *value = ValueOf(row);
    EXPECT_EQ(value->DisplayStyle, e.display) << e.question;
    EXPECT_EQ(value->EditStyle, e.edit) << e.question;
    EXPECT_EQ(value->ControlType, e.widget) << e.question;
    EXPECT_EQ(value->ItemKey, e.key) << e.question;
    EXPECT_EQ(IsNodeFocusable(value), e.focusable) << e.question;
    // Of these prompts only the password's takes the focus (it opens the password pop-up).
    EXPECT_EQ(IsNodeFocusable(row->FirstChild), e.question == kPassword) << e.question;
  }
}

TEST_F(QuestionsTest, ConditionsGrayAndHideTheRowAndItsParts) {
  Tree tree;
  ITEM_NODE *grayed = Row(tree, kGrayed);
  ITEM_NODE *hidden = Row(tree, kSuppressed);
  ITEM_NODE *plain = Row(tree, kHexByte);
  EXPECT_EQ(GetItemConditionState(NodeDescriptor(grayed)), kConditionDisabled);
  EXPECT_EQ(GetItemConditionState(NodeDescriptor(ValueOf(grayed))), kConditionDisabled);
  EXPECT_EQ(GetItemConditionState(NodeDescriptor(hidden)), kConditionHidden);
  EXPECT_EQ(GetItemConditionState(NodeDescriptor(plain)), kConditionNormal);
  // A changed condition reaches the row and its children as State levels.
  RefreshQuestionRow(grayed, false);
  EXPECT_GE(grayed->State, kNodeStateCondition);
  EXPECT_EQ(NodeDescriptor(ValueOf(grayed))->ConditionState, kConditionDisabled);
}

TEST_F(QuestionsTest, AOneOfWithAValueNoOptionHasShowsAndStoresItsDefault) {
  Tree tree;
  ITEM_NODE *value = ValueOf(Row(tree, kOneOf));
  PoolBuffer shown = GetItemValue(NodeDescriptor(value));
  ASSERT_EQ(shown.Size(), sizeof(UINT64));
  UINT64 index = 0;
  std::memcpy(&index, shown.Data(), sizeof(index));
  EXPECT_EQ(index, 2u);
  EXPECT_EQ(Cached(values_test::kSetupIndex)[0], 3);

  void *data = BuildEditStyleData(value);
  ASSERT_NE(data, nullptr);
  auto *list = static_cast<EDIT_OPTION_LIST_DATA *>(data);
  ASSERT_EQ(list->Count, 3u);
  ASSERT_NE(NodeDescriptor(value)->Options, nullptr);
  EXPECT_EQ(NodeDescriptor(value)->Options->Entries[1].StringId, 0x11);
  EXPECT_EQ(NodeDescriptor(value)->Options->HiiHandle, ControlOf(kOneOf)->HiiHandle);
  ASSERT_NE(list->Entries[1].Text, nullptr);
  EXPECT_EQ(std::u16string(list->Entries[1].Text), u"Two");
  EXPECT_EQ(list->Entries[0].Style, EDIT_STYLE_OPTION_ENTRY);
  ReleaseEditValue(data, EDIT_STYLE_OPTION_LIST);
}

TEST_F(QuestionsTest, PasswordsAreNeverShownAndFullStringsAreTerminated) {
  Tree tree;
  PoolBuffer password = GetItemValue(NodeDescriptor(ValueOf(Row(tree, kPassword))));
  ASSERT_EQ(password.Size(), 4u);
  EXPECT_EQ(std::vector<UINT8>(password.Data(), password.Data() + 4), std::vector<UINT8>(4, 0));
  PoolBuffer text = GetItemValue(NodeDescriptor(ValueOf(Row(tree, kString))));
  ASSERT_EQ(text.Size(), 6u);
  EXPECT_EQ(Text(text), u"ab");
}

TEST_F(QuestionsTest, NumberRecordsCarryTheirFormatAndTheWholeStep) {
  Tree tree;
  void *hex = BuildEditStyleData(ValueOf(Row(tree, kHexByte)));
  ASSERT_NE(hex, nullptr);
  const auto *byte = static_cast<EDIT_NUMBER8_DATA *>(hex);
  EXPECT_EQ(byte->Style, EDIT_STYLE_UINT8);
  EXPECT_EQ(byte->Format, kNumberFormatHex);
  EXPECT_EQ(byte->Step, 16);
  void *wide = BuildEditStyleData(ValueOf(Row(tree, kSigned32)));
  ASSERT_NE(wide, nullptr);
  const auto *word = static_cast<EDIT_NUMBER32_DATA *>(wide);
  EXPECT_EQ(word->Style, EDIT_STYLE_INT32);
  EXPECT_EQ(word->Format, kNumberFormatSignedDecimal);
  EXPECT_EQ(word->Maximum, 100000u);
  EXPECT_EQ(word->Step, 300u);  // not cut to a byte
  VornPoolFree(hex);
  VornPoolFree(wide);
}

TEST_F(QuestionsTest, ABootPriorityOverFiveOptionsWithOneHiddenExpandsIntoFourNumberedRows) {
  BOOT_OPTION_INFO options[5] = {};
  for (UINT16 i = 0; i < 5; ++i) options[i].OptionNumber = i;
  options[2].Attributes = 0x8;  // hidden
  gBootOptions = options;
  gBootOptionCount = 5;
  CONTROL_INFO *priority = ControlOf(kPriority);
  ASSERT_NE(priority, nullptr);
  SPECIAL_CONTROL_INFO *special = nullptr;
  ASSERT_EQ(GetSpecialControlValue(priority, &special), kSpecialExpanded);
  Tree tree;
  ITEM_NODE *cursor = &tree.body;
  ExpandSpecialQuestion(&cursor, priority, special, true);
  std::vector<std::u16string> prompts;
  for (ITEM_NODE *row = tree.body.FirstChild; row != nullptr; row = row->Next) {
    auto *copy = static_cast<CONTROL_INFO *>(NodeDescriptor(row)->Data);
    EXPECT_TRUE(IsQuestionCopy(copy));
    EXPECT_NE(copy, priority);
    prompts.push_back(Text(GetItemValue(NodeDescriptor(row->FirstChild))));
  }
  EXPECT_EQ(prompts,
            (std::vector<std::u16string>{u"Boot Option #1", u"Boot Option #2", u"Boot Option #3", u"Boot Option #4"}));
  // Each copy reads its own position of the order: offsets 0, 2, 4 and 6.
  std::vector<UINT16> offsets;
  for (ITEM_NODE *row = tree.body.FirstChild; row != nullptr; row = row->Next) {
    offsets.push_back(GetControlStorageOffset(static_cast<CONTROL_INFO *>(NodeDescriptor(row)->Data)));
  }
  EXPECT_EQ(offsets, (std::vector<UINT16>{0, 2, 4, 6}));
}

TEST(PositionPrompt, OneNumberIsFilledInAndTheRestIsText) {
  struct Case {
    const CHAR16 *format;
    UINTN number;
    UINTN room;
    const CHAR16 *expected;
  };
  // A formset's prompt is outside text: later conversions, strings and writes stay as written.
  const Case cases[] = {
      {u"Boot Option #%d", 3, 64, u"Boot Option #3"},
      {u"#%3d of %d %s%n", 1, 64, u"#  1 of %d %s%n"},
      {u"Slot %x", 26, 64, u"Slot 1a"},
      {u"%s %d", 7, 64, u"%s 7"},
      {u"no number", 1, 64, u"no number"},
      {u"%d%%", 5, 64, u"5%%"},
      {u"Boot Option #%d", 12, 8, u"Boot Op"},
  };
  for (const Case &c : cases) {
    CHAR16 out[64];
    FormatPositionPrompt(c.format, c.number, out, c.room);
    EXPECT_EQ(std::u16string(out), std::u16string(c.expected)) << std::string(c.format, c.format + 4);
  }
}

}  // namespace
