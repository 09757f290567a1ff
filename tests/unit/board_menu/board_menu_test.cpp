// The board's menu as the compiler wrote it, parsed back by the engine's IFR parser: the formset's
// identity, the tab forms in their order, and each kind of question with its store, offset, width,
// flags and defaults.
#include <cstring>
#include <map>

#include "board_menu_ids.h"
#include "board_menu_package.h"
#include "engine/forms/ifr/ifr_accessors.h"
#include "tests/unit/forms/forms_fixture.h"

namespace forms_test {
namespace {

// The fixture runs the compiled forms package through the engine's HII merge, then indexes the
// resulting pages by form id and the questions by question id. The tests look things up in those
// two maps, or read the raw opcode bytes where the parsed records don't show a detail. The maps
// hold page numbers and pointers to the engine's own controls, so they are filled only after the
// merge has succeeded. The order of the ids below matters: the page-order test walks them and
// expects rising page indices.
constexpr UINT16 kTabs[] = {10003, 10004, 10009, 10010, 10013, 10015, 10017, 10018};

class BoardMenuTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    package_.assign(kBoardFormsPackage, kBoardFormsPackage + kBoardFormsPackageSize);
    handle_ = hii_.Add(TestHii::List(package_));
    ASSERT_EQ(MergeHiiFormSets(), EFI_SUCCESS);
    // Page 0 is skipped; the tests below take a ParentPage of 0 to mean a page that hangs under
    // nothing.
    for (UINT32 index = 1; index < GetPageCount(); ++index) {
      PAGE_INFO *page = Page(index);
      // Form ids are unique only within a formset, so a page of another handle could otherwise
      // overwrite an entry here.
      if (page->HiiHandle != handle_) continue;
      pages_[page->FormId] = index;
      UINT32 count = 0;
      GetPageControlCount(index, &count);
      for (UINT32 at = 0; at < count; ++at) {
        CONTROL_INFO *control = Control(index, at);
        // References and controls with question id 0 stay out of the map, so a lookup yields a
        // control that isn't a mere link to another form. If an id occurs twice, the later control
        // wins.
        if (control->QuestionId != 0 && control->ControlType != kControlTypeRef) {
          questions_[control->QuestionId] = control;
        }
      }
    }
  }

  UINT64 StdDefault(CONTROL_INFO *control) {
    UINT64 value = 0;
    // Copies at most eight bytes into a zeroed value, so narrow defaults come out zero-extended on
    // a little-endian machine: the two bytes 10 27 give 0x2710, which is 10000.
    std::memcpy(&value, ControlStdDefault(control), control->DataWidth <= 8 ? control->DataWidth : 8);
    return value;
  }

  std::vector<UINT8> package_;
  EFI_HII_HANDLE handle_ = nullptr;
  std::map<UINT16, UINT32> pages_;              // form id -> page index
  std::map<UINT16, CONTROL_INFO *> questions_;  // question id -> control
};

TEST_F(BoardMenuTest, PackageHeaderCoversTheIfrAndTheFormSetCarriesItsIdentity) {
  UINT32 word = 0;
  std::memcpy(&word, package_.data(), 4);
  // The header packs the length into the low 24 bits and the package type into the top 8.
  EXPECT_EQ(word & 0xFFFFFF, package_.size());
  EXPECT_EQ(word >> 24, EFI_HII_PACKAGE_FORMS);

  const UINT8 *formSet = package_.data() + 4;
  ASSERT_EQ(formSet[0], EFI_IFR_FORM_SET_OP);
  // The formset GUID follows the two-byte opcode header. After its 16 bytes come the title and
  // help ids, two bytes each, which puts the flags at 22 and the first class GUID at 23.
  EXPECT_TRUE(GuidBytesEqual(formSet + 2, &gMainFormSetGuid));
  ASSERT_EQ(formSet[22] & 3, 1);  // one class GUID: the platform-setup class
  const EFI_GUID platformClass = EfiGuid("93039971-8545-4B04-B45E-32EB8326040E");
  EXPECT_TRUE(GuidBytesEqual(formSet + 23, &platformClass));
}

TEST_F(BoardMenuTest, RootFormComesFirstAndTheTabsFollowInPageOrder) {
  ASSERT_TRUE(pages_.count(board_menu::kForm10001));
  const UINT32 root = pages_[board_menu::kForm10001];
  // Starting from the root makes the first tab prove that it comes after the root too.
  UINT32 previous = root;
  for (UINT16 tab : kTabs) {
    SCOPED_TRACE(tab);
    ASSERT_TRUE(pages_.count(tab));
    EXPECT_GT(pages_[tab], previous);
    previous = pages_[tab];
    EXPECT_EQ(Page(pages_[tab])->ParentPage, root);
  }
  // Sub-forms hang under the tab that references them, never at the top.
  for (UINT16 form : {10022, 10030, 10038, 10050, 10076, 10083}) {
    SCOPED_TRACE(form);
    ASSERT_TRUE(pages_.count(form));
    EXPECT_NE(Page(pages_[form])->ParentPage, root);
    EXPECT_NE(Page(pages_[form])->ParentPage, 0);
  }
  // The first page shown holds focusable rows.
  UINT32 count = 0;
  GetPageControlCount(pages_[10004], &count);
  EXPECT_GT(count, 5u);
}

TEST_F(BoardMenuTest, EveryKindOfQuestionParsesWithItsStoreOffsetAndDefault) {
  // Offset and Width count bytes, so a password of 20 characters is 40 wide. Default is compared
  // only for types other than password and string.
  struct Case {
    const char *Name;
    UINT16 QuestionId;
    UINT16 Type;
    const char16_t *Store;
    UINT16 StoreSize;
    UINT16 Offset;
    UINT16 Width;
    UINT64 Default;
    bool ResetRequired;
  };
  using namespace board_menu;
  const Case cases[] = {
      {"checkbox at a fixed offset", kQStartInQvMode, kControlTypeCheckbox, u"Setup", 451, 447, 1, 0, false},
      {"checkbox default set", kQSmt, kControlTypeCheckbox, u"Setup", 451, kSmtOffset, 1, 1, true},
      {"one-of default from option flags", kQTuningProfile, kControlTypeOneOf, u"Setup", 451, 448, 1, 0, true},
      {"one-of with a non-zero default", kQDisplayMode, kControlTypeOneOf, u"ZYMQRXSetup", 81, 80, 1, 2, false},
      {"two-byte numeric default opcode", kQBaseClock, kControlTypeNumeric, u"Setup", 451, kBaseClockOffset, 2, 10000,
       true},
      {"numeric in another store", kQPxeRetries, kControlTypeNumeric, u"NetworkStackVar", 8, 5, 1, 0, false},
      {"one-of in another store", kQFan14LowLimit, kControlTypeOneOf, u"DFan", 90, 4, 1, 2, false},
      {"password of 20 characters", kQAdminPassword, kControlTypePassword, u"ZYMQRXSetup", 81, 40, 40, 0, false},
      {"user password", kQUserPassword, kControlTypePassword, u"ZYMQRXSetup", 81, 0, 40, 0, false},
      {"string of 16 characters", kQProfileName, kControlTypeString, u"Setup", 451, kProfileNameOffset, 32, 0, false},
      {"plain variable of 29 bytes", kQAllowBootMenuKey, kControlTypeCheckbox, u"SIBoardItemControl", 29, 17, 1, 1,
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    // Checked before the subscript, which would insert a null control for a missing id.
    ASSERT_TRUE(questions_.count(c.QuestionId));
    CONTROL_INFO *control = questions_[c.QuestionId];
    EXPECT_EQ(control->ControlType, c.Type);
    const VARIABLE_INFO *store = GetVariableInfo(control->VarIndex);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(std::u16string(store->Name), c.Store);
    EXPECT_EQ(store->Size, c.StoreSize);
    EXPECT_EQ(GetControlStorageOffset(control), c.Offset);
    EXPECT_EQ(GetControlStorageWidth(control), c.Width);
    if (c.Type != kControlTypePassword && c.Type != kControlTypeString) {
      // The width must match first, since StdDefault reads as many bytes as DataWidth says.
      ASSERT_EQ(control->DataWidth, c.Width);
      EXPECT_EQ(StdDefault(control), c.Default);
    }
    EXPECT_EQ((control->Flags & kControlFlagResetRequired) != 0, c.ResetRequired);
  }
}

TEST_F(BoardMenuTest, ConditionsAndClockQuestionsKeepTheirShape) {
  using namespace board_menu;
  // The condition kept is the outermost one.
  ASSERT_NE(questions_[kQCoreVoltage], nullptr);
  ASSERT_NE(questions_[kQCoreVoltage]->ConditionOpcode, nullptr);
  EXPECT_EQ(questions_[kQCoreVoltage]->ConditionOpcode[0], EFI_IFR_GRAY_OUT_IF_OP);
  // A question under SUPPRESS_IF names the compared question and value.
  CONTROL_INFO *voltage = questions_[kQSerialAddress];
  ASSERT_NE(voltage, nullptr);
  ASSERT_NE(voltage->ConditionOpcode, nullptr);
  EXPECT_EQ(voltage->ConditionOpcode[0], EFI_IFR_SUPPRESS_IF_OP);
  // Steps over the two-byte SUPPRESS_IF header to the first opcode of its expression.
  const UINT8 *compare = voltage->ConditionOpcode + 2;
  ASSERT_EQ(compare[0], EFI_IFR_EQ_ID_VAL_OP);
  UINT16 questionId = 0;
  std::memcpy(&questionId, compare + 2, 2);
  EXPECT_EQ(questionId, kQSerialPort);

  // The clock has no store and no default, and never lands on variable 0 at offset 0xFFFF.
  for (UINT16 clock : {kQSystemDate, kQSystemTime}) {
    SCOPED_TRACE(clock);
    ASSERT_TRUE(questions_.count(clock));
    EXPECT_EQ(questions_[clock]->DataWidth, 0);
    // The store id sits at byte 8 of the question: two bytes of opcode header, four of prompt and
    // help ids, two of question id.
    EXPECT_EQ(questions_[clock]->QuestionOpcode[2 + 4 + 2], 0);  // VarStoreId 0
  }
}

TEST_F(BoardMenuTest, TheChangeFlagIsAPlainTwoByteVariableFoundByItsStoreId) {
  const VARIABLE_INFO *flag = nullptr;
  for (UINT32 index = 0; index < GetVariableCount() && flag == nullptr; ++index) {
    const VARIABLE_INFO *record = GetVariableInfo(index);
    // The search goes by store id because the variable's index depends on the order of parsing.
    if (record != nullptr && record->VarStoreId == kChangeFlagVarStoreId) flag = record;
  }
  ASSERT_NE(flag, nullptr) << "no store of id 0xF017: a save could never mark a change that needs a reset";
  EXPECT_EQ(std::u16string(flag->Name), u"SetupChangeFlag");
  EXPECT_EQ(flag->Size, 2);
  // Bits 0 and 1 are the non-volatile and boot-service attributes; both must be set.
  EXPECT_EQ(flag->Attributes & 3u, 3u) << "kept across a reset";
}

}  // namespace
}  // namespace forms_test
