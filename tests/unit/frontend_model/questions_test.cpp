// Engine questions as items over a formset the real forms layer parsed: the value widget of each
// question type, conditions and focus, values (the one-of repair, hidden passwords, terminated
// strings), edit records, and the per-position rows of an expanded boot-priority question.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/boot/boot_options.h"
#include "engine/core/boot/order_lists.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/forms/cache/order_values.h"
#include "engine/forms/cache/variable_cache.h"
#include "engine/forms/ifr/ifr_accessors.h"
#include "engine/forms/merge/formset_merge.h"
#include "engine/forms/setup_data_lists.h"
#include "engine/forms/storage/question.h"
#include "frontend.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/item_questions.h"
#include "gui/toolkit/edit_data.h"
#include "gui/toolkit/value_text.h"
#include "gui/toolkit/control.h"
#include "gui/toolkit/widgets/drop_down.h"
#include "gui/toolkit/widgets/list_box.h"
#include "tests/unit/forms_values/values_fixture.h"
#include "tests/unit/frontend_model/model_support.h"
#include "uefi/global_variable.h"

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
constexpr UINT32 kDeleteBootOptionVariable = 9;  // engine variable of the delete-a-boot-option question

enum : UINT16 { kOneOf = 1, kHexByte, kSigned32, kString, kPassword, kGrayed, kSuppressed, kPriority, kWide, kAfter };
constexpr UINT16 kNoStorage = kAfter + 1;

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

// A page's rows as the front-end builds them: the page node over its body, and in the body a row per
// question (an expanded special question as its rows).
struct BuiltPage {
  PAGE_INFO *Page = nullptr;
  ITEM_DESCRIPTOR PageDescriptor{ITEM_ORIGIN_ENGINE, ITEM_KIND_PAGE};
  ITEM_DESCRIPTOR BodyDescriptor{ITEM_ORIGIN_ENGINE, ITEM_KIND_PAGE_BODY};
  ITEM_NODE PageNode{};
  Tree Rows;

  void Build(UINT32 pageIndex) {
    ASSERT_EQ(GetPageInfo(pageIndex, &Page), EFI_SUCCESS);
    PageDescriptor.Data = Page;
    BodyDescriptor.Data = Page;
    PageNode.Descriptor = &PageDescriptor;
    Rows.body.Descriptor = &BodyDescriptor;
    AppendChildNode(&PageNode, &Rows.body);
    for (UINT32 j = 0; j < Page->ControlCount; ++j) {
      CONTROL_INFO *control = nullptr;
      ASSERT_EQ(GetPageControl(pageIndex, j, &control), EFI_SUCCESS);
      SPECIAL_CONTROL_INFO *special = nullptr;
      if (GetSpecialControlValue(control, &special) == kSpecialExpanded) {
        ITEM_NODE *cursor = &Rows.body;
        ExpandSpecialQuestion(&cursor, control, special, true);
      } else {
        BuildQuestionRow(&Rows.body, control);
      }
    }
  }

  // The question of each row, in order.
  std::vector<UINT16> Questions() const {
    std::vector<UINT16> ids;
    for (ITEM_NODE *row = Rows.body.FirstChild; row != nullptr; row = row->Next) {
      ids.push_back(static_cast<CONTROL_INFO *>(NodeDescriptor(row)->Data)->QuestionId);
    }
    return ids;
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
    driver_.Stores[u"Drv"] = {0x78, 0x56, 0x34, 0x12};  // no option has it, and there is no default
    driver_.Stores[u"Drv"] = {0x78, 0x56, 0x34, 0x12};  // no option has it, and there is no default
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
              .Refresh(1)
              .End();
          ifr.String(SetupQuestion(kString, 8), 1, 2).End();
          ifr.Password(SetupQuestion(kPassword, 12), 1, 2);
          ifr.GrayOutIf().True().Numeric(SetupQuestion(kGrayed, 2), EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1).End().End();
          ifr.SuppressIf().True().Numeric(SetupQuestion(kSuppressed, 3), EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1).End().End();
          forms_test::Question wide = SetupQuestion(kWide, 0);
          wide.VarStoreId = values_test::kRoutedStore;
          ifr.OneOf(wide, EFI_IFR_NUMERIC_SIZE_4)
              .Option(0x10, 0, EFI_IFR_TYPE_NUM_SIZE_32, 0x20000001)
              .Option(0x11, 0, EFI_IFR_TYPE_NUM_SIZE_32, 0x10000005)
              .End();
          // Without storage nothing can be read or written; the smallest option comes second.
          ifr.OneOf(SetupQuestion(kNoStorage, kNoStorageOffset))
              .Option(0x10, 0, EFI_IFR_TYPE_NUM_SIZE_8, 3)
              .Option(0x11, 0, EFI_IFR_TYPE_NUM_SIZE_8, 1)
              .End();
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
          forms_test::Question after = SetupQuestion(kAfter, 0);
          after.VarStoreId = values_test::kRoutedStore;
          ifr.Numeric(after, EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1).End();
        }),
        {{0x10, u"One"},
         {0x11, u"Two"},
         {0x12, u"Three"},
         {kPriorityPrompt, u"Boot Option #%d"},
         {kFirstOption, u"Template"}});
    OpenSetup();
  }
  void TearDown() override {
    // The option lists' name caches belong to this test's pool.
    FreeOrderLists();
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

TEST_F(QuestionsTest, AWideOneOfWithoutAMatchTakesItsSmallestOptionInFullWidth) {
  Tree tree;
  PoolBuffer shown = GetItemValue(NodeDescriptor(ValueOf(Row(tree, kWide))));
  ASSERT_EQ(shown.Size(), sizeof(UINT64));
  EXPECT_EQ(shown.Data()[0], 1);  // the second option, 0x10000005
  EXPECT_EQ(Cached(values_test::kRoutedIndex), (std::vector<UINT8>{0x05, 0x00, 0x00, 0x10}));
  // A repair that cannot be written still shows the smallest option, not whichever comes first.
  PoolBuffer unstored = GetItemValue(NodeDescriptor(ValueOf(Row(tree, kNoStorage))));
  ASSERT_EQ(unstored.Size(), sizeof(UINT64));
  EXPECT_EQ(unstored.Data()[0], 1);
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
  // Each row offers the four options that are not hidden, then "Disabled".
  for (ITEM_NODE *row = tree.body.FirstChild; row != nullptr; row = row->Next) {
    ITEM_DESCRIPTOR *value = NodeDescriptor(ValueOf(row));
    ASSERT_TRUE(BuildOneOfOptionVector(value));
    std::vector<UINT64> offered;
    for (UINT16 i = 0; i < value->Options->Count; ++i) offered.push_back(value->Options->Entries[i].Value);
    EXPECT_EQ(offered, (std::vector<UINT64>{0, 1, 3, 4, gBootDisabledMarker}));
    PoolPtr<CHAR16> last(
        HiiGetString(value->Options->HiiHandle, value->Options->Entries[value->Options->Count - 1].StringId, nullptr));
    ASSERT_TRUE(last);
    EXPECT_EQ(std::u16string(last.get()), u"Disabled");
  }
}

// A setting changed before the boot page is built makes that build name the options afresh; the
// builds after it take the names they cached and add no string to the package.
TEST_F(QuestionsTest, RebuildingThePrioritiesAfterASettingChangeAddsNoNewNames) {
  BOOT_OPTION_INFO options[2] = {};
  for (UINT16 i = 0; i < 2; ++i) options[i].OptionNumber = i;
  gBootOptions = options;
  gBootOptionCount = 2;
  CONTROL_INFO *priority = ControlOf(kPriority);
  ASSERT_NE(priority, nullptr);
  SPECIAL_CONTROL_INFO *special = nullptr;
  ASSERT_EQ(GetSpecialControlValue(priority, &special), kSpecialExpanded);
  auto optionTokens = [&] {
    Tree tree;
    ITEM_NODE *cursor = &tree.body;
    ExpandSpecialQuestion(&cursor, priority, special, true);
    std::vector<UINT16> tokens;
    ITEM_NODE *first = tree.body.FirstChild;
    if (first == nullptr) return tokens;
    ITEM_DESCRIPTOR *value = NodeDescriptor(ValueOf(first));
    if (!BuildOneOfOptionVector(value) || value->Options == nullptr) return tokens;
    for (UINT16 i = 0; i < value->Options->Count; ++i) tokens.push_back(value->Options->Entries[i].StringId);
    return tokens;
  };
  gSetupModified = TRUE;  // a setting was written
  optionTokens();
  const std::vector<UINT16> second = optionTokens();
  ASSERT_EQ(second.size(), 3u) << "two options and Disabled";
  const std::vector<UINT16> third = optionTokens();
  EXPECT_EQ(std::vector<UINT16>(third.begin(), third.end() - 1), std::vector<UINT16>(second.begin(), second.end() - 1))
      << "the options' names are taken from the cache";
}

// A health line's status goes into the page's value column: the blanks that join it to the name become a
// tab; a name with blanks of its own keeps them, and a line with no status (a name alone) stays whole.
TEST(HealthLines, TheStatusFollowsATabInPlaceOfTheJoint) {
  const struct {
    const char16_t *line;
    const char16_t *shown;
  } cases[] = {
      {u"Demo Disk (healthy)     Healthy", u"Demo Disk (healthy)\tHealthy"},
      {u"Vorn Demo Storage     Repair Required", u"Vorn Demo Storage\tRepair Required"},
      {u"Two  Blanks      Failed", u"Two  Blanks \tFailed"},
      {u"Name     Part     Reboot Required", u"Name     Part\tReboot Required"},
      {u"Driver At Handle 7F3A000", u"Driver At Handle 7F3A000"},
      {u"Trailing     ", u"Trailing     "},
      {u"     Healthy", u"     Healthy"},
      {u"", u""},
  };
  for (const auto &c : cases) {
    std::u16string line = c.line;
    TabBeforeHealthStatus(line.data());
    EXPECT_EQ(std::u16string(line.c_str()), std::u16string(c.shown)) << std::string(line.begin(), line.end());
  }
}

TEST_F(QuestionsTest, RebuildingTheExpandedRowsKeepsThePageOrder) {
  BOOT_OPTION_INFO options[5] = {};
  options[2].Attributes = 0x8;
  gBootOptions = options;
  gBootOptionCount = 5;
  CONTROL_INFO *priority = ControlOf(kPriority);
  ASSERT_NE(priority, nullptr);
  BuiltPage shown;
  ASSERT_NO_FATAL_FAILURE(shown.Build(priority->PageIndex));
  const std::vector<UINT16> before = shown.Questions();
  ASSERT_EQ(std::count(before.begin(), before.end(), kPriority), 4);
  ASSERT_EQ(before.back(), kAfter);

  UINT16 two = 2;
  ASSERT_EQ(SetCachedValueQuiet(kVarBootOptionCount, 0, sizeof(two), &two), EFI_SUCCESS);
  RefreshSpecialRows(&shown.PageNode, shown.Page);
  std::vector<UINT16> expected(before.begin(), before.end() - 5);
  expected.insert(expected.end(), {kPriority, kPriority, kAfter});
  EXPECT_EQ(shown.Questions(), expected);
  EXPECT_TRUE(gRowsRebuilt);
  EXPECT_FALSE(gDeleteOptionPage);
  EXPECT_EQ(shown.PageNode.State, kNodeStateRecreate);

  // A question of the page over the delete-option variable marks the page, whichever control it is.
  CONTROL_INFO *first = ControlOf(kOneOf);
  ASSERT_EQ(first->PageIndex, priority->PageIndex);
  const UINT32 variable = first->VarIndex;
  first->VarIndex = kDeleteBootOptionVariable;
  RefreshSpecialRows(&shown.PageNode, shown.Page);
  first->VarIndex = variable;
  EXPECT_TRUE(gDeleteOptionPage) << "a later control of the page cleared the mark";
}

// Rows rebuilt while their widgets are on screen: the widgets leave with the focus before the rows
// go, so no focus or later blur is left with an item that no longer exists; the page is made anew.
TEST_F(QuestionsTest, RebuildingShownRowsDropsTheirWidgetsAndTheFocusFirst) {
  BOOT_OPTION_INFO options[2] = {};
  for (UINT16 i = 0; i < 2; ++i) options[i].OptionNumber = i;
  gBootOptions = options;
  gBootOptionCount = 2;
  CONTROL_INFO *priority = ControlOf(kPriority);
  ASSERT_NE(priority, nullptr);
  PAGE_INFO *page = nullptr;
  ASSERT_EQ(GetPageInfo(priority->PageIndex, &page), EFI_SUCCESS);
  model_test::Desktop desktop(uefi_);
  ITEM_NODE *root = model_test::FrontEndNode(ITEM_KIND_POPUP_ROOT_3, kWidgetPageContainer);
  Tree tree;
  ITEM_DESCRIPTOR body{ITEM_ORIGIN_ENGINE, ITEM_KIND_PAGE_BODY};
  body.Data = page;
  tree.body.Descriptor = &body;
  tree.body.ControlType = kWidgetVerticalList;
  AppendChildNode(root, &tree.body);
  for (UINT32 j = 0; j < page->ControlCount; ++j) {
    CONTROL_INFO *control = nullptr;
    ASSERT_EQ(GetPageControl(priority->PageIndex, j, &control), EFI_SUCCESS);
    SPECIAL_CONTROL_INFO *special = nullptr;
    if (GetSpecialControlValue(control, &special) == kSpecialExpanded) {
      ITEM_NODE *cursor = &tree.body;
      ExpandSpecialQuestion(&cursor, control, special, true);
    } else {
      BuildQuestionRow(&tree.body, control);
    }
  }
  ITEM_NODE *firstPriority = tree.body.FirstChild;
  while (firstPriority != nullptr &&
         !IsQuestionCopy(static_cast<CONTROL_INFO *>(NodeDescriptor(firstPriority)->Data))) {
    firstPriority = firstPriority->Next;
  }
  ASSERT_NE(firstPriority, nullptr);
  ShowItemTree(root, NodeDescriptor(ValueOf(firstPriority)));
  CElement *shown = NodeElement(ValueOf(firstPriority));
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(desktop.focus->FocusedElement(), shown);

  RefreshSpecialRows(root, page);
  EXPECT_EQ(desktop.focus->FocusedElement(), nullptr) << "the focus stayed on a widget of a released row";
  EXPECT_EQ(tree.body.Widget, nullptr) << "the rows' widgets are still on the page";
  EXPECT_EQ(root->State, kNodeStateRecreate);
  ProcessNodeStates(root);
  ASSERT_NE(tree.body.Widget, nullptr) << "the page has its widgets again";
  EXPECT_NE(NodeElement(ValueOf(tree.body.FirstChild)), nullptr);

  DetachItemWidgets(root);
  RemoveChildNode(root, &tree.body);
  FreeItemTree(root);
  FreeItemRecord(root);
}

// A formset parsed in at run time moves the question records: a row is pointed at the new record
// with its prompt, its value and the readout cell that the question's condition rules.
TEST_F(QuestionsTest, ARepointedRowTakesItsPartsAndItsReadoutCellAlong) {
  Tree tree;
  ITEM_NODE *row = Row(tree, kOneOf);
  ASSERT_NE(row, nullptr);
  CONTROL_INFO *old = ControlOf(kOneOf);
  auto *record = AllocateItemRecord<READOUT_CELL_DATA>();
  ASSERT_NE(record, nullptr);
  record->Question = old;
  ITEM_NODE cell{};
  ITEM_DESCRIPTOR cellDescriptor{ITEM_ORIGIN_ENGINE, ITEM_KIND_READOUT_CELL};
  cellDescriptor.Data = record;
  cell.Descriptor = &cellDescriptor;
  AppendChildNode(row, &cell);

  std::vector<UINT8> moved(ControlRecordSize(old->DataWidth, old->DefaultCount));
  std::memcpy(moved.data(), old, moved.size());
  auto *question = reinterpret_cast<CONTROL_INFO *>(moved.data());
  RepointQuestionRow(row, question);
  EXPECT_EQ(NodeDescriptor(row)->Data, question);
  EXPECT_EQ(NodeDescriptor(row->FirstChild)->Data, question) << "the prompt";
  EXPECT_EQ(NodeDescriptor(ValueOf(row))->Data, question) << "the value";
  EXPECT_EQ(record->Question, question) << "the readout cell still names the record that moved";

  RemoveChildNode(row, &cell);
  FreeItemRecord(record);
  RepointQuestionRow(row, old);
}

TEST_F(QuestionsTest, AnEnginePageShowsItsQuestionsInBoundWidgets) {
  model_test::Desktop desktop(uefi_);
  ITEM_NODE *root = model_test::FrontEndNode(ITEM_KIND_POPUP_ROOT_3, kWidgetPageContainer);
  Tree tree;
  ITEM_DESCRIPTOR body{ITEM_ORIGIN_ENGINE, ITEM_KIND_PAGE_BODY};
  tree.body.Descriptor = &body;
  tree.body.ControlType = kWidgetVerticalList;
  AppendChildNode(root, &tree.body);
  ITEM_NODE *oneOf = Row(tree, kOneOf);
  ITEM_NODE *hex = Row(tree, kHexByte);
  ITEM_NODE *password = Row(tree, kPassword);
  ITEM_NODE *grayed = Row(tree, kGrayed);
  ITEM_NODE *hidden = Row(tree, kSuppressed);
  ShowItemTree(root, NodeDescriptor(ValueOf(hex)));

  // The drop-down shows the repaired choice, the third of its three options.
  auto *dropDown = static_cast<CDropDown *>(ValueOf(oneOf)->Widget);
  ASSERT_NE(dropDown, nullptr);
  ASSERT_NE(dropDown->ShownText(), nullptr);
  EXPECT_EQ(std::u16string(dropDown->ShownText()), u"Three");
  ASSERT_NE(dropDown->List(), nullptr);
  ASSERT_NE(dropDown->List()->Data(), nullptr);
  EXPECT_EQ(static_cast<const EDIT_OPTION_LIST_DATA *>(dropDown->List()->Data())->Count, 3u);
  // The hex number's edit box has its record, takes the focus and reports to the item handler.
  CControl *edit = ValueOf(hex)->Widget;
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(static_cast<const EDIT_NUMBER8_DATA *>(edit->Data())->Format, kNumberFormatHex);
  EXPECT_TRUE(edit->GetElement()->GetFocusable());
  EXPECT_EQ(desktop.focus->FocusedElement(), edit->GetElement());
  EXPECT_NE(edit->eventHandler, nullptr);
  // The password's box holds zeros only.
  CControl *secret = ValueOf(password)->Widget;
  ASSERT_EQ(secret->ValueSize(), 4u);
  EXPECT_EQ(*static_cast<const UINT32 *>(secret->Value()), 0u);
  // Conditions: grayed rows are disabled, suppressed ones hidden.
  EXPECT_EQ(grayed->Widget->GetState(), kControlDisabled);
  EXPECT_EQ(ValueOf(grayed)->Widget->GetState(), kControlDisabled);
  EXPECT_EQ(hidden->Widget->GetState(), kControlHidden);
  EXPECT_FALSE(hidden->Widget->GetElement()->GetVisible());
  EXPECT_EQ(ValueOf(oneOf)->Widget->GetState(), kControlNormal);

  DetachItemWidgets(root);
  RemoveChildNode(root, &tree.body);
  FreeItemTree(root);
  FreeItemRecord(root);
}

TEST_F(QuestionsTest, AQuestionWithARefreshIntervalShowsAValueADriverStoredOnTheNextTick) {
  Tree tree;
  ITEM_NODE *row = Row(tree, kSigned32);
  ITEM_NODE *value = ValueOf(row);
  ITEM_DESCRIPTOR *descriptor = NodeDescriptor(value);
  RefreshQuestionRow(row, true);  // the first values are cached
  row->State = value->State = kNodeStateNone;
  descriptor->RefreshCountdown = QuestionRefreshTicks(descriptor);
  ASSERT_EQ(descriptor->RefreshCountdown, 1);  // a one-second refresh: every tick

  std::vector<UINT8> setup = Cached(values_test::kSetupIndex);
  setup[4] = 42;
  uefi_.SetVariable(u"Setup", values_test::kSetupGuid, setup);
  bool refreshed = false;
  TickQuestionRefresh(row, &refreshed);
  EXPECT_TRUE(refreshed);
  EXPECT_EQ(value->State, kNodeStateValue);
  ASSERT_EQ(descriptor->ValueSize, 4u);
  EXPECT_EQ(*static_cast<const UINT32 *>(descriptor->ValueText), 42u);
  EXPECT_EQ(descriptor->RefreshCountdown, 1);  // reloaded for the next tick
}

// The language question over "PlatformLangCodes" is one row; its option list moves it into the engine's package,
// and its earlier row must still be found each time the page's expanded rows are rebuilt.
class LanguageRowTest : public ValuesTest {
 protected:
  static constexpr UINT32 kCodesIndex = 20;
  static constexpr UINT16 kCodesStore = 3;
  static constexpr UINT16 kSelector = 0x50;
  static constexpr UINT16 kLanguage = 0x51;
  static constexpr UINT16 kLast = 0x52;

  void SetUp() override {
    ValuesTest::SetUp();
    std::vector<VARIABLE_INFO> variables = values_test::StaticVariables();
    variables[kCodesIndex] =
        values_test::Variable(u"PlatformLangCodes", values_test::kGlobalGuid, 12, kVariableFlagEfiStore);
    SPECIAL_CONTROL_INFO special{};
    special.Guid = values_test::kGlobalGuid;
    special.SpecialKind = kSpecialKindLanguage;
    Attach(variables, {special});
    const char codes[] = "en-US;de-DE";
    uefi_.SetVariable(u"PlatformLangCodes", gEfiGlobalVariableGuid, std::vector<UINT8>(codes, codes + sizeof(codes)));
    uefi_.SetVariable(u"Setup", values_test::kSetupGuid, std::vector<UINT8>(values_test::kSetupSize, 0));
    Publish(FormSet([](IfrBuilder &ifr) {
              ifr.VarStoreEfi(values_test::kGlobalGuid, kCodesStore, kDefaultVariableAttributes, 12,
                              "PlatformLangCodes");
              forms_test::Question selector;
              selector.QuestionId = kSelector;
              selector.VarStoreId = kCodesStore;
              ifr.SuppressIf().True().Numeric(selector, EFI_IFR_NUMERIC_SIZE_2, 0, 99, 1).End().End();
              ifr.SuppressIf()
                  .EqIdVal(kSelector, 0xFFFF)
                  .OneOf(SetupQuestion(kLanguage, 0, 0, 0x60), EFI_IFR_NUMERIC_SIZE_2)
                  .Option(0x61, 0, EFI_IFR_TYPE_NUM_SIZE_16, 0)
                  .End()
                  .End();
              ifr.Numeric(SetupQuestion(kLast, 2), EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1).End();
            }),
            {{0x60, u"Language"}, {0x61, u"English"}});
    OpenSetup();
    BuildLanguageList();
  }
  void TearDown() override {
    FreeOrderLists();
    ValuesTest::TearDown();
  }
};

TEST_F(LanguageRowTest, EachRebuildOfThePageKeepsOneLanguageRow) {
  CONTROL_INFO *language = ControlOf(kLanguage);
  ASSERT_NE(language, nullptr);
  BuiltPage shown;
  ASSERT_NO_FATAL_FAILURE(shown.Build(language->PageIndex));
  const std::vector<UINT16> built = shown.Questions();
  ASSERT_EQ(std::count(built.begin(), built.end(), kLanguage), 1);
  ASSERT_EQ(built.back(), kLast);
  // The copy lists the engine's languages, in the engine's package.
  const auto *copy = static_cast<const CONTROL_INFO *>(NodeDescriptor(shown.Rows.body.FirstChild->Next)->Data);
  ASSERT_EQ(copy->QuestionId, kLanguage);
  EXPECT_NE(copy->HiiHandle, language->HiiHandle);
  // Every visit of the page rebuilds the expanded rows: the row count stays.
  for (int visit = 0; visit < 3; ++visit) {
    RefreshSpecialRows(&shown.PageNode, shown.Page);
    EXPECT_EQ(shown.Questions(), built) << "visit " << visit;
    EXPECT_TRUE(gRowsRebuilt);
  }
}

// A text statement has no question header: its prompt is the one of its record, its value the second text.
class TextRowTest : public ValuesTest {};

TEST_F(TextRowTest, ATextRowShowsItsPromptAndItsValue) {
  Publish(FormSet([](IfrBuilder &ifr) { ifr.Text(0x40, 0x41, 0x42); }),
          {{0x40, u"Board"}, {0x41, u"Help"}, {0x42, u"Reference Desktop"}});
  OpenSetup();
  CONTROL_INFO *text = nullptr;
  for (UINT32 page = 1; page < GetPageCount() && text == nullptr; ++page) {
    UINT32 count = 0;
    if (EFI_ERROR(GetPageControlCount(page, &count))) continue;
    for (UINT32 i = 0; i < count && text == nullptr; ++i) {
      CONTROL_INFO *control = nullptr;
      if (!EFI_ERROR(GetPageControl(page, i, &control)) && control->ControlType == kControlTypeText) text = control;
    }
  }
  ASSERT_NE(text, nullptr);
  Tree tree;
  ITEM_NODE *row = BuildQuestionRow(&tree.body, text);
  ASSERT_NE(row, nullptr);
  PoolBuffer prompt = GetItemValue(NodeDescriptor(row->FirstChild));
  PoolBuffer value = GetItemValue(NodeDescriptor(row->FirstChild->Next));
  ASSERT_TRUE(prompt);
  ASSERT_TRUE(value);
  EXPECT_EQ(std::u16string(reinterpret_cast<const CHAR16 *>(prompt.Data())), u"Board");
  EXPECT_EQ(std::u16string(reinterpret_cast<const CHAR16 *>(value.Data())), u"Reference Desktop");
}

// A submenu row leads with an arrow picture over the same question as its button: only the button
// may take the focus, or Enter lands on the arrow and opens nothing.
TEST(QuestionFocus, ASubmenuTakesTheFocusOnItsButtonAndNeverOnItsArrow) {
  CONTROL_INFO submenu{};
  submenu.ControlType = kControlTypeRef;
  ITEM_DESCRIPTOR prompt{ITEM_ORIGIN_ENGINE, ITEM_KIND_PROMPT};
  prompt.Data = &submenu;
  ITEM_NODE button{};
  button.Descriptor = &prompt;
  button.ControlType = kWidgetButton;
  ITEM_NODE arrow = button;
  arrow.ControlType = kWidgetImage;
  EXPECT_TRUE(IsNodeFocusable(&button));
  EXPECT_FALSE(IsNodeFocusable(&arrow));
}

// A readout cell's record is no question: asking whether it takes the focus reads nothing past it.
TEST(QuestionFocus, AReadoutCellNeverTakesTheFocus) {
  fake_uefi::FakeUefi uefi;
  auto *record = AllocateItemRecord<READOUT_CELL_DATA>();
  ASSERT_NE(record, nullptr);
  ITEM_DESCRIPTOR cell{ITEM_ORIGIN_ENGINE, ITEM_KIND_READOUT_CELL};
  cell.Data = record;
  ITEM_NODE node{};
  node.Descriptor = &cell;
  node.ControlType = kWidgetLabeledImage;
  EXPECT_FALSE(IsNodeFocusable(&node));
  FreeItemRecord(record);
}

// A readout cell is an engine item whose record the front-end made: the tree frees it with the cell
// (the fake reports any block left when the test ends).
TEST(QuestionFocus, AReadoutCellsRecordGoesWithItsTree) {
  fake_uefi::FakeUefi uefi;
  auto *cell = AllocateItemRecord<ITEM_NODE>();
  auto *descriptor = AllocateItemRecord<ITEM_DESCRIPTOR>();
  ASSERT_NE(cell, nullptr);
  ASSERT_NE(descriptor, nullptr);
  *descriptor = {ITEM_ORIGIN_ENGINE, ITEM_KIND_READOUT_CELL};
  descriptor->Data = AllocateItemRecord<READOUT_CELL_DATA>();
  cell->Descriptor = descriptor;
  FreeItemTree(cell);
  FreeItemRecord(cell);
}

TEST(QuestionRefresh, TheTickCountFollowsTheIntervalAndNeverDropsToZero) {
  struct Case {
    UINT16 type;
    UINT32 interval;  // fifths of a second, as the forms layer keeps it
    UINT8 reload;
    UINT8 ticks;
  };
  const Case cases[] = {
      {kControlTypeDate, 10, 0, 2},     // every second tick
      {kControlTypeNumeric, 30, 0, 3},  // every third tick
      {kControlTypeNumeric, 5, 0, 1},   // a one-second refresh is not lost to the division
      {kControlTypeNumeric, 10, 0, 1},  // REFRESH 2: read every tick, so a change shows within 2 s
      {kControlTypeNumeric, 30, 4, 4},  // a reload of the page's own wins
      {kControlTypeAction, 3, 0, 3},   {kControlTypeNumeric, 0, 0, 0},  // no refresh asked
  };
  for (const Case &c : cases) {
    CONTROL_INFO question{};
    question.ControlType = c.type;
    question.Flags = c.interval << kControlRefreshShift;
    ITEM_DESCRIPTOR descriptor{};
    descriptor.Origin = ITEM_ORIGIN_ENGINE;
    descriptor.Kind = ITEM_KIND_VALUE;
    descriptor.Data = &question;
    descriptor.RefreshReload = c.reload;
    EXPECT_EQ(QuestionRefreshTicks(&descriptor), c.ticks) << c.type << " " << c.interval;
  }
}

// Legacy device groups are titled by their BBS device type; a hard disk that calls itself "USB" is a
// USB device. Hidden options and EFI options are no group.
TEST(LegacyGroups, EachGroupIsTitledByItsDeviceType) {
  struct Group {
    UINT16 DeviceType;  // 0: an EFI option
    UINT32 Attributes;
    const CHAR16 *Description;
  };
  const Group groups[] = {
      {2, kLoadOptionActive, u"USB"},       {1, kLoadOptionHidden, u"Floppy"}, {0, kLoadOptionActive, u"Disk"},
      {1, kLoadOptionActive, u"Floppy"},    {0x80, kLoadOptionActive, u"Net"}, {9, kLoadOptionActive, u"Odd"},
      {2, kLoadOptionActive, u"SATA disk"}, {3, kLoadOptionActive, u"USB"},
  };
  constexpr UINTN kCount = sizeof(groups) / sizeof(groups[0]);
  BOOT_OPTION_INFO options[kCount] = {};
  UINT8 paths[kCount][12] = {};
  std::vector<std::u16string> names;
  names.reserve(kCount);
  for (UINTN i = 0; i < kCount; ++i) {
    names.emplace_back(groups[i].Description);
    options[i].OptionNumber = static_cast<UINT16>(i);
    options[i].Attributes = groups[i].Attributes;
    options[i].Description = names[i].data();
    if (groups[i].DeviceType == 0) continue;
    paths[i][0] = BBS_DEVICE_PATH;
    paths[i][1] = BBS_BBS_DP;
    paths[i][2] = 8;  // the node's length: header, device type, status
    std::memcpy(&paths[i][4], &groups[i].DeviceType, sizeof(UINT16));
    paths[i][8] = END_DEVICE_PATH_TYPE;
    paths[i][9] = END_ENTIRE_DEVICE_PATH_SUBTYPE;
    paths[i][10] = 4;
    options[i].FilePath = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(paths[i]);
    options[i].FilePathSize = sizeof(paths[i]);
  }
  gBootOptions = options;
  gBootOptionCount = kCount;
  std::vector<UINT16> titles;
  for (UINT16 ordinal = 0; ordinal <= 6; ++ordinal) titles.push_back(LegacyGroupTitleId(ordinal));
  gBootOptions = nullptr;
  gBootOptionCount = 0;
  // USB (the "USB" hard disk), floppy, BEV, unknown, hard drive, CD/DVD (a "USB" CD stays one), none.
  EXPECT_EQ(titles, (std::vector<UINT16>{111, 108, 110, 113, 106, 107, 0}));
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
      {u"Disk %02d", 7, 64, u"Disk 07"},
      {u"%04X:", 0xBE, 64, u"00BE:"},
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

namespace {

// Four forms in a chain of submenus: the main form, a top-level page, and two levels below it.
class PagePathTest : public ValuesTest {
 protected:
  void SetUp() override {
    ValuesTest::SetUp();
    Publish(FormSet([](IfrBuilder &ifr) {
              forms_test::Question link;
              link.QuestionId = 0x50;
              link.Prompt = 0x151;
              ifr.Ref(link, 2);
              for (UINT16 form = 2; form <= 4; ++form) {
                ifr.End().Form(form, static_cast<UINT16>(0x150 + form - 1));
                if (form == 4) break;
                link.QuestionId = static_cast<UINT16>(0x50 + form - 1);
                link.Prompt = static_cast<UINT16>(0x150 + form);
                ifr.Ref(link, static_cast<UINT16>(form + 1));
              }
            }),
            {{0x150, u"Main"}, {0x151, u"Tab"}, {0x152, u"Sub"}, {0x153, u"Deep"}});
    OpenSetup();
  }
  void TearDown() override {
    gFavoritesNavigation = FALSE;
    ValuesTest::TearDown();
  }
  static UINT16 PageOfForm(UINT16 formId) {
    for (UINT32 i = 1; i < GetPageCount(); ++i) {
      PAGE_INFO *page = nullptr;
      if (!EFI_ERROR(GetPageInfo(i, &page)) && page->FormId == formId) return static_cast<UINT16>(i);
    }
    return 0;
  }
  static std::u16string Path(UINT16 formId) {
    gPagePathDepth = 0;
    PoolPtr<CHAR16> path = BuildPagePathTitle(PageOfForm(formId));
    return path ? std::u16string(path.get()) : std::u16string();
  }
};

TEST_F(PagePathTest, ASubPageTwoLevelsDownShowsThreeTitlesFromTheTop) {
  EXPECT_EQ(Path(4), u"Tab\\Sub\\Deep");
  EXPECT_EQ(Path(2), u"Tab");
  EXPECT_EQ(BuildPagePathTitle(0), nullptr);
}

TEST_F(PagePathTest, FavouritesNavigationShowsOnlyTheLastLevels) {
  gFavoritesNavigation = TRUE;
  gFavoritesDepth = 1;
  // The top stands for the favourites page (this formset has none, so the top page stays), then
  // only the last level.
  EXPECT_EQ(Path(4), u"Tab\\Deep");
}

}  // namespace

namespace {

CHAR16 *CellText(UINT16, UINT8 cell) {
  CHAR16 *text = static_cast<CHAR16 *>(VornPoolAllocate(4 * sizeof(CHAR16)));
  text[0] = u'C';
  text[1] = static_cast<CHAR16>(u'0' + cell);
  text[2] = 0;
  return text;
}

TEST_F(PagePathTest, AReadoutCellHasTextOnlyOnThePageShownNow) {
  gReadoutCellTextSource = CellText;
  gCurrentPageIndex = PageOfForm(2);
  READOUT_CELL_DATA shown{0x200, 2, 1, nullptr};
  READOUT_CELL_DATA elsewhere{0x200, 3, 1, nullptr};
  ITEM_DESCRIPTOR cell{ITEM_ORIGIN_ENGINE, ITEM_KIND_READOUT_CELL};
  cell.Data = &shown;
  PoolBuffer text = GetItemValue(&cell);
  ASSERT_TRUE(text);
  EXPECT_EQ(std::u16string(reinterpret_cast<const CHAR16 *>(text.Data())), u"C1");
  cell.Data = &elsewhere;
  EXPECT_FALSE(GetItemValue(&cell));
  gReadoutCellTextSource = nullptr;
  gCurrentPageIndex = 0;
}

// A page whose formset went stays in the frame, withdrawn, and its rows keep naming the question
// records the engine had then; those records move when another formset arrives. Refreshing the
// frame's texts passes the withdrawn page by (here its question record is already freed).
TEST(QuestionFocus, RefreshingTheTextsPassesAWithdrawnPageBy) {
  fake_uefi::FakeUefi uefi;
  auto *root = AllocateItemRecord<ITEM_NODE>();
  auto *page = AllocateItemRecord<ITEM_NODE>();
  auto *row = AllocateItemRecord<ITEM_NODE>();
  auto *prompt = AllocateItemRecord<ITEM_DESCRIPTOR>();
  auto *gone = AllocateItemRecord<CONTROL_INFO>();
  ASSERT_TRUE(root != nullptr && page != nullptr && row != nullptr && prompt != nullptr && gone != nullptr);
  root->Descriptor = page->Descriptor = kNoDescriptor;
  AppendChildNode(root, page);
  AppendChildNode(page, row);
  *prompt = {ITEM_ORIGIN_ENGINE, ITEM_KIND_PROMPT};
  prompt->Data = gone;
  row->Descriptor = prompt;
  row->DisplayStyle = DISPLAY_STYLE_TEXT;
  FreeItemRecord(gone);
  ITEM_NODE *withdrawn[1] = {page};
  gHiddenPageNodes = withdrawn;
  gHiddenPageNodeCount = 1;
  RefreshNodeStrings(root);
  gHiddenPageNodes = nullptr;
  gHiddenPageNodeCount = 0;
  FreeItemTree(root);
  FreeItemRecord(row);
  FreeItemRecord(page);
  FreeItemRecord(root);
}

}  // namespace
