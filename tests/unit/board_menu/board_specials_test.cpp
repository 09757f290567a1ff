// The board's special questions over the engine's own static setup data (the image tool's variable and
// special-control lists): each command, template and per-position row reaches the variable and the special
// kind the engine acts on. A store whose name or GUID drifts from the engine's lands at another index or
// matches no special record, and its rows then do nothing.
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <tuple>

#include "board_menu_ids.h"
#include "board_menu_package.h"
#include "engine/forms/ifr/ifr_accessors.h"
#include "engine/forms/storage/question.h"
#include "engine/forms/merge/formset_merge.h"
#include "engine/forms/setup_data_lists.h"
#include "tests/fake_uefi/fake_hii.h"
#include "tests/unit/forms_values/values_fixture.h"

namespace board_specials_test {
namespace {

constexpr UINT16 kEachPosition = 0xFFFF;
constexpr EFI_GUID kBoardListGuid = EfiGuid("4E1B7C3A-92D5-4F08-A6B1-3C7D9E2F5A14");
constexpr EFI_GUID kShellFile = EfiGuid("C57AD6B7-0515-40A8-9D21-551652854E37");

std::vector<UINT8> ReadFile(const char *path) {
  std::ifstream stream(path, std::ios::binary);
  EXPECT_TRUE(stream.good()) << path;
  return std::vector<UINT8>(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// What the engine makes of one special control.
struct Special {
  UINT16 Value;
  UINT32 Kind;
  UINT32 Flags;
  UINT32 TestedVariable;  // the variable of the selector the condition tests
  UINT32 OwnVariable;     // the variable of the question itself (0 for rows without storage)
  bool operator<(const Special &other) const {
    return std::tie(Value, Kind, Flags, TestedVariable, OwnVariable) <
           std::tie(other.Value, other.Kind, other.Flags, other.TestedVariable, other.OwnVariable);
  }
  bool operator==(const Special &) const = default;
};

class BoardSpecialsTest : public values_test::ValuesTest {
 protected:
  void SetUp() override {
    ValuesTest::SetUp();
    DetachSetupData();
    blob_ = ReadFile(VORN_STATIC_SETUP_DATA_SEED);
    AttachSetupData(reinterpret_cast<SETUP_DATA *>(blob_.data()));
    const std::vector<UINT8> package(kBoardFormsPackage, kBoardFormsPackage + kBoardFormsPackageSize);
    handle_ = uefi_.Hii().Add(fake_uefi::PackageListBytes(kBoardListGuid, {package}), driver_.Handle());
    ASSERT_EQ(MergeHiiFormSets(), EFI_SUCCESS);
  }

  static PAGE_INFO *Page(UINT32 index) {
    PAGE_INFO *page = nullptr;
    EXPECT_EQ(GetPageInfo(index, &page), EFI_SUCCESS);
    return page;
  }
  static CONTROL_INFO *Control(UINT32 page, UINT32 index) {
    CONTROL_INFO *control = nullptr;
    EXPECT_EQ(GetPageControl(page, index, &control), EFI_SUCCESS);
    return control;
  }

  // The special controls of one form, with what the engine makes of each.
  std::set<Special> SpecialsOf(UINT16 formId) {
    std::set<Special> found;
    for (UINT32 index = 1; index < GetPageCount(); ++index) {
      PAGE_INFO *page = Page(index);
      if (page->HiiHandle != handle_ || page->FormId != formId) continue;
      for (UINT32 at = 0; at < page->ControlCount; ++at) {
        CONTROL_INFO *control = Control(index, at);
        SPECIAL_CONTROL_INFO *record = nullptr;
        UINT32 tested = 0;
        if (FindSpecialCondition(control, &tested, &record) == nullptr || record == nullptr) continue;
        found.insert({GetSpecialControlValue(control, &record), record->SpecialKind, record->SpecialFlags, tested,
                      control->ControlType == kControlTypeRef ? 0 : control->VarIndex});
      }
    }
    return found;
  }

  EFI_HII_HANDLE handle_ = nullptr;
};

TEST_F(BoardSpecialsTest, EveryExitCommandRunsItsSetupActionAndTheBootRowsBoot) {
  std::set<Special> expected;
  for (UINT16 action : {1, 2, 3, 4, 5, 6, 7, 9, 0x0A}) {
    expected.insert({action, kSpecialKindAction, kSpecialFlagRunsAction, 13, 0});
  }
  expected.insert({kEachPosition, kSpecialKindBootPriority, kSpecialFlagRunsAction, kVarBootOverrideCount, 0});
  std::set<Special> exit = SpecialsOf(board_menu::kForm10018);
  // The shell's selector is a store of the formset's own, wherever the parse put it.
  SPECIAL_CONTROL_INFO *shell = nullptr;
  for (UINT32 index = 0; index < GetSpecialControlCount(); ++index) {
    if (GetSpecialControl(index)->Guid == kShellFile) shell = GetSpecialControl(index);
  }
  ASSERT_NE(shell, nullptr) << "no special record starts the shell";
  EXPECT_EQ(shell->SpecialFlags, kSpecialFlagFvApplication);
  const size_t launches = std::erase_if(exit, [](const Special &s) {
    return s.Flags == kSpecialFlagFvApplication && s.Value == 1 && s.OwnVariable == 0;
  });
  EXPECT_EQ(launches, 1u) << "the Exit page has one shell command";
  EXPECT_EQ(exit, expected);
  EXPECT_EQ(SpecialsOf(board_menu::kForm10017),
            (std::set<Special>{{0x27, kSpecialKindAction, kSpecialFlagRunsAction, 13, 0}}));
}

TEST_F(BoardSpecialsTest, OrderTemplatesAndDeletionQuestionsExpandOverTheirCounts) {
  using Set = std::set<Special>;
  // Boot priorities and deletion over the boot option count; legacy groups over their count.
  EXPECT_EQ(SpecialsOf(board_menu::kForm10015),
            (Set{{kEachPosition, kSpecialKindBootPriority, kSpecialFlagRunsAction, kVarBootOptionCount, kVarBootOrder},
                 {kEachPosition, kSpecialKindBootPriority, kSpecialFlagRunsAction, kVarBootOptionCount, 9},
                 {kEachPosition, kSpecialKindLegacyDevice, kSpecialFlagRunsAction, 14, 0}}));
  EXPECT_EQ(
      SpecialsOf(board_menu::kForm10087),
      (Set{{kEachPosition, kSpecialKindLegacyDevice, kSpecialFlagRunsAction, kVarBootOverride, kVarLegacyDevOrder}}));
  EXPECT_EQ(SpecialsOf(board_menu::kForm10088),
            (Set{{kEachPosition, kSpecialKindDriverManager, kSpecialFlagRunsAction, 22, kVarDriverOrder},
                 {kEachPosition, kSpecialKindDriverManager, kSpecialFlagRunsAction, 22, 25}}));
  const Set main = SpecialsOf(board_menu::kForm10004);
  ASSERT_EQ(main.size(), 1u);
  EXPECT_EQ(main.begin()->Kind, kSpecialKindLanguage);
  EXPECT_EQ(main.begin()->OwnVariable, kVarLanguage);
  EXPECT_EQ(std::u16string(GetVariableInfo(main.begin()->TestedVariable)->Name), u"PlatformLangCodes");
}

TEST_F(BoardSpecialsTest, TemplatesHoldOneSixteenBitOptionAndNoDefault) {
  for (UINT32 index = 1; index < GetPageCount(); ++index) {
    PAGE_INFO *page = Page(index);
    if (page->HiiHandle != handle_) continue;
    for (UINT32 at = 0; at < page->ControlCount; ++at) {
      CONTROL_INFO *control = Control(index, at);
      SPECIAL_CONTROL_INFO *record = nullptr;
      if (control->ControlType != kControlTypeOneOf || GetSpecialControlValue(control, &record) != kEachPosition) {
        continue;
      }
      SCOPED_TRACE(testing::Message() << "form " << page->FormId << ", question " << control->QuestionId);
      EXPECT_EQ(control->DataWidth, 0) << "a template has no default";
      EXPECT_EQ(GetControlStorageOffset(control), 0);
      EXPECT_EQ(GetControlStorageWidth(control), 2);
      const UINT8 *option = control->QuestionOpcode + (control->QuestionOpcode[1] & 0x7F);
      ASSERT_EQ(option[0], EFI_IFR_ONE_OF_OPTION_OP);
      EXPECT_EQ(option[5], EFI_IFR_TYPE_NUM_SIZE_16);
      EXPECT_EQ(option[(option[1] & 0x7F)], EFI_IFR_END_OP) << "one option only";
    }
  }
}

}  // namespace
}  // namespace board_specials_test
