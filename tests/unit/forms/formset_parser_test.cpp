// The IFR formset parser, driven through a merge over formsets published in the test HII database.
#include <cstring>

#include "engine/forms/ifr/ifr_accessors.h"
#include "engine/forms/ifr/ifr_walk.h"
#include "protocols/post_manager.h"
#include "tests/unit/forms/forms_fixture.h"

namespace forms_test {
namespace {

// Builds IFR packages opcode by opcode, publishes them and checks the pages, controls, defaults
// and variables that a merge derives from them. FormSetWith supplies the frame for tests that need
// one form and one store; the others build the whole formset themselves. A test publishes first,
// merges, and then finds its pages by the handle it got, since page indexes depend on what else
// was merged. Tests that loop over cases remove their formset at the end of each round.
constexpr UINT16 kStoreId = 1;

// A formset with one buffer store and the given form body.
template <typename Body>
IfrBuilder FormSetWith(Body body, const EFI_GUID &formSet = kDriverFormSet) {
  IfrBuilder ifr;
  ifr.FormSet(formSet, 0x10, 0x11).VarStore(kStoreGuid, kStoreId, 16, "Store").Form(1, 0x20);
  // The body has to close the scopes it opens, such as that of a checkbox. The two End calls after
  // it are meant for the form and the formset, and would close an inner scope instead.
  body(ifr);
  ifr.End().End();
  return ifr;
}

// Questions share one prompt and one help token; tests tell them apart by id and by offset in the
// store.
Question Q(UINT16 id, UINT16 offset, UINT8 flags = 0) {
  return Question{0x30, 0x31, id, kStoreId, offset, flags};
}

// Reads the first byte alone, so it suits controls whose default is one byte wide. The control
// must have default data.
UINT8 MfgDefault(CONTROL_INFO *control) {
  return ControlMfgDefault(control)[0];
}
UINT8 StdDefault(CONTROL_INFO *control) {
  return ControlStdDefault(control)[0];
}

using ParserTest = FormsTest;

TEST_F(ParserTest, QuestionsBecomeControlsWithTheirStoreDefaultsAndFlags) {
  const EFI_HII_HANDLE handle = Publish(FormSetWith([](IfrBuilder &ifr) {
    ifr.Subtitle(0x40)
        .Text(0x41, 0x42)
        .Checkbox(Q(1, 0, EFI_IFR_FLAG_RESET_REQUIRED), EFI_IFR_CHECKBOX_DEFAULT)
        .End()
        .OneOf(Q(2, 1, EFI_IFR_FLAG_CALLBACK))
        .Option(0x50, 0, EFI_IFR_TYPE_NUM_SIZE_8, 0)
        .Option(0x51, EFI_IFR_OPTION_DEFAULT, EFI_IFR_TYPE_NUM_SIZE_8, 7)
        .End()
        .Numeric(Q(3, 2), EFI_IFR_NUMERIC_SIZE_2, 0, 1000, 10)
        .Default(EFI_HII_DEFAULT_CLASS_STANDARD, EFI_IFR_TYPE_NUM_SIZE_16, 300)
        .Default(EFI_HII_DEFAULT_CLASS_MANUFACTURING, EFI_IFR_TYPE_NUM_SIZE_16, 400)
        .Default(0x0020, EFI_IFR_TYPE_NUM_SIZE_16, 500)
        .End();
  }));
  ASSERT_EQ(MergeHiiFormSets(), EFI_SUCCESS);
  EXPECT_EQ(gDynamicPageCount, 1u);
  const UINT32 page = FirstPageOf(handle);
  ASSERT_NE(page, 0u);
  EXPECT_EQ(Page(page)->FormId, 1);
  EXPECT_EQ(Page(page)->TitleToken, 0x10);  // a top form of a new formset shows the formset's title
  EXPECT_EQ(ControlTypes(page), (std::vector<UINT16>{kControlTypeSubtitle, kControlTypeText, kControlTypeCheckbox,
                                                     kControlTypeOneOf, kControlTypeNumeric}));

  CONTROL_INFO *checkbox = Control(page, 2);
  const VARIABLE_INFO *store = GetVariableInfo(checkbox->VarIndex);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(std::u16string(store->Name), u"Store");
  EXPECT_EQ(store->Size, 16);
  const EFI_HII_HANDLE storeHandle = store->HiiHandle;  // records are packed: read fields by value
  EXPECT_EQ(storeHandle, handle);
  EXPECT_EQ(checkbox->DataWidth, 1);
  EXPECT_EQ(StdDefault(checkbox), 1);
  // The checkbox carries EFI_IFR_CHECKBOX_DEFAULT without the manufacturing flag, so its standard
  // default is 1 and its manufacturing default 0.
  EXPECT_EQ(MfgDefault(checkbox), 0);
  EXPECT_NE(checkbox->Flags & kControlFlagResetRequired, 0u);

  CONTROL_INFO *oneOf = Control(page, 3);
  // The default comes from the option flagged EFI_IFR_OPTION_DEFAULT, the second one with value 7,
  // and not from the first option in the list.
  EXPECT_EQ(StdDefault(oneOf), 7);
  // The question's callback flag is what makes the control interactive.
  EXPECT_NE(oneOf->Flags & kControlFlagInteractive, 0u);

  // DefaultId 0 is standard and 0x20 manufacturing; every DEFAULT, 1 included, is in the list.
  CONTROL_INFO *numeric = Control(page, 4);
  ASSERT_EQ(numeric->DataWidth, 2);
  UINT16 value = 0;
  // Copied out bytewise because the default data need not be aligned for a UINT16.
  std::memcpy(&value, ControlStdDefault(numeric), 2);
  EXPECT_EQ(value, 300);
  std::memcpy(&value, ControlMfgDefault(numeric), 2);
  // The value 500 belongs to DefaultId 0x20. The 400 given for the manufacturing class of the
  // specification, id 1, is found in the default list and nowhere else.
  EXPECT_EQ(value, 500);
  ASSERT_EQ(numeric->DefaultCount, 3);
  EXPECT_EQ(ControlDefaultEntry(numeric, 1)->DefaultId, EFI_HII_DEFAULT_CLASS_MANUFACTURING);
  std::memcpy(&value, ControlDefaultEntry(numeric, 1)->Value, 2);
  EXPECT_EQ(value, 400);
  EXPECT_EQ(GetIfrStep(numeric->QuestionOpcode), 10u);

  // Question ordinals count every opcode of the form, so they differ within the page.
  for (UINT32 at = 1; at < 5; ++at) EXPECT_GT(Control(page, at)->ScanCount, Control(page, at - 1)->ScanCount);
}

TEST_F(ParserTest, CheckboxDefaultsFollowItsFlags) {
  struct Case {
    UINT8 Flags;
    UINT16 Width;
    UINT8 Std;
    UINT8 Mfg;
  };
  // Bit 0 is the standard default and bit 1 the manufacturing one, so 0x02 gives 0 and 1. With
  // neither bit the checkbox has no default data, and its width is 0.
  for (const Case &c : {Case{0x03, 1, 1, 1}, Case{0x02, 1, 0, 1}, Case{0x01, 1, 1, 0}, Case{0x00, 0, 0, 0}}) {
    SCOPED_TRACE(c.Flags);
    const EFI_HII_HANDLE handle = Publish(FormSetWith([&](IfrBuilder &ifr) { ifr.Checkbox(Q(1, 0), c.Flags).End(); }));
    ASSERT_EQ(MergeHiiFormSets(), EFI_SUCCESS);
    CONTROL_INFO *checkbox = Control(FirstPageOf(handle), 0);
    EXPECT_EQ(checkbox->DataWidth, c.Width);
    // At width 0 there are no default bytes to read.
    if (c.Width != 0) {
      EXPECT_EQ(StdDefault(checkbox), c.Std);
      EXPECT_EQ(MfgDefault(checkbox), c.Mfg);
    }
    // The cases use the same formset GUID, so the old one has to go before the next is published.
    hii_.Remove(handle);
  }
}

TEST_F(ParserTest, ChecksInsideAQuestionFollowItAsControlsOfTheirOwn) {
  size_t check = 0;
  const EFI_HII_HANDLE handle = Publish(FormSetWith([&](IfrBuilder &ifr) {
    ifr.Numeric(Q(1, 0), EFI_IFR_NUMERIC_SIZE_1, 0, 10, 1);
    // Remembers where the INCONSISTENT_IF starts in the package, to compare with the opcode
    // pointer after the merge.
    check = ifr.Mark();
    ifr.InconsistentIf(0x60).EqIdVal(1, 5).End().End().Text(0x41, 0x42);
  }));
  ASSERT_EQ(MergeHiiFormSets(), EFI_SUCCESS);
  const UINT32 page = FirstPageOf(handle);
  EXPECT_EQ(ControlTypes(page),
            (std::vector<UINT16>{kControlTypeNumeric, kControlTypeInconsistentIf, kControlTypeText}));
  CONTROL_INFO *numeric = Control(page, 0);
  CONTROL_INFO *inconsistent = Control(page, 1);
  // A check is a control without a question of its own; its opcode is held as the condition.
  EXPECT_EQ(inconsistent->QuestionOpcode, nullptr);
  ASSERT_NE(inconsistent->ConditionOpcode, nullptr);
  EXPECT_EQ(IfrOpCode(inconsistent->ConditionOpcode), EFI_IFR_INCONSISTENT_IF_OP);
  // The test publishes a single formset, so its package is item 0, and the marked position is an
  // offset into it.
  EXPECT_EQ(inconsistent->ConditionOpcode, gFormSetItems[0].Package + check);
  EXPECT_EQ(IfrOpCode(numeric->QuestionOpcode), EFI_IFR_NUMERIC_OP);
  // The check's scope ends inside the numeric, so it does not govern the TEXT that follows.
  EXPECT_EQ(Control(page, 2)->ConditionOpcode, nullptr);
}

TEST_F(ParserTest, AFormsetLevelConditionGovernsEveryControlOfTheFormsInIt) {
  IfrBuilder ifr;
  ifr.FormSet(kDriverFormSet, 0x10, 0x11).VarStore(kStoreGuid, kStoreId, 4, "Store");
  const size_t suppress = ifr.Mark();
  ifr.SuppressIf().True();
  ifr.Form(1, 0x20).Text(1, 2).Checkbox(Q(1, 0), 0, false).End();
  // The TEXT here has a GRAY_OUT_IF of its own inside the suppressed form. The loop below still
  // expects the outer SUPPRESS_IF, so the outermost condition is the one a control records.
  ifr.Form(2, 0x21).GrayOutIf().False().Text(3, 4).End().End();
  ifr.End();  // the SUPPRESS_IF
  ifr.Form(3, 0x22).Text(5, 6).End();
  ifr.End();
  const EFI_HII_HANDLE handle = Publish(ifr);
  ASSERT_EQ(MergeHiiFormSets(), EFI_SUCCESS);
  const UINT32 first = FirstPageOf(handle);
  const UINT8 *package = gFormSetItems[0].Package;
  // Forms become pages in the order of the package, so forms 1 and 2, both inside the SUPPRESS_IF,
  // are first and first + 1.
  for (UINT32 page : {first, first + 1}) {
    UINT32 count = 0;
    GetPageControlCount(page, &count);
    for (UINT32 at = 0; at < count; ++at) EXPECT_EQ(Control(page, at)->ConditionOpcode, package + suppress);
  }
  // Form 3 comes after the end of the SUPPRESS_IF, so its TEXT has no condition.
  EXPECT_EQ(Control(first + 2, 0)->ConditionOpcode, nullptr);
}

TEST_F(ParserTest, RefreshIntervalsAndClockQuestionsSetTheRefreshByte) {
  const EFI_HII_HANDLE handle = Publish(FormSetWith([](IfrBuilder &ifr) {
    ifr.Numeric(Q(1, 0), 0, 0, 9, 1).Refresh(60).End();
    ifr.Numeric(Q(2, 1), 0, 0, 9, 1).Refresh(2).End();
    ifr.Time(Q(3, 0), QF_TIME_STORAGE_TIME);
    ifr.Date(Q(4, 0), QF_DATE_STORAGE_NORMAL);
  }));
  ASSERT_EQ(MergeHiiFormSets(), EFI_SUCCESS);
  const UINT32 page = FirstPageOf(handle);
  // The byte counts five units to the second: 60 seconds would be 300, which does not fit and is
  // held at 255.
  EXPECT_EQ(ControlRefreshInterval(Control(page, 0)->Flags), 255u);
  // Two seconds give 2 * 5 = 10 units.
  EXPECT_EQ(ControlRefreshInterval(Control(page, 1)->Flags), 10u);
  // A question on the clock's time gets 5 units, one second, without a REFRESH opcode.
  EXPECT_EQ(ControlRefreshInterval(Control(page, 2)->Flags), 5u);
  // The date uses normal storage and not the clock, so there is nothing to refresh.
  EXPECT_EQ(ControlRefreshInterval(Control(page, 3)->Flags), 0u);
}

TEST_F(ParserTest, TheEighthRootEntryIsPrecededByTwoBlanks) {
  std::vector<EFI_HII_HANDLE> handles;
  for (UINT16 i = 0; i < 8; ++i) {
    EFI_GUID guid = kDriverFormSet;
    // Changing Data1 makes eight different formsets, each of which adds one entry to the root
    // page.
    guid.Data1 += i;
    handles.push_back(Publish(FormSetWith([](IfrBuilder &ifr) { ifr.Text(1, 2); }, guid)));
  }
  ASSERT_EQ(MergeHiiFormSets(), EFI_SUCCESS);
  const PAGE_INFO *root = Page(kRootPageIndex);
  std::vector<bool> blanks;
  // An offset of 0 in the root's control list stands for a blank line and not for a control.
  for (UINT32 at = 0; at < root->ControlCount; ++at) blanks.push_back(root->ControlOffset[at] == 0);
  // Seven entries as {blank, REF}, then {blank, blank, REF}.
  std::vector<bool> expected;
  // Seven pairs and the last three flags make 17 slots: 9 blanks and 8 entries.
  for (int i = 0; i < 7; ++i) expected.insert(expected.end(), {true, false});
  expected.insert(expected.end(), {true, true, false});
  EXPECT_EQ(blanks, expected);
  // Slot 0 is the blank before the first entry, so the first REF is in slot 1.
  const CONTROL_INFO *entry = ControlAtOffset(root->ControlOffset[1]);
  EXPECT_EQ(entry->ControlType, kControlTypeRef);
  // The merge makes root entries itself, so no opcode of a package stands behind them.
  EXPECT_EQ(entry->QuestionOpcode, nullptr);
  const EFI_HII_HANDLE pageHandle = Page(entry->DestPage)->HiiHandle;
  const EFI_HII_HANDLE entryHandle = entry->HiiHandle;
  EXPECT_EQ(pageHandle, entryHandle);
}

TEST_F(ParserTest, StringAndOrderedListDefaultsTakeTheQuestionsWholeWidth) {
  IfrBuilder ifr = FormSetWith([](IfrBuilder &body) {
    // The default is given as string token 0x70, which is published below as abc. It fills 6 of
    // the 12 bytes and the rest must be zero.
    body.String(Q(1, 0), 0, 6).Default(EFI_HII_DEFAULT_CLASS_STANDARD, EFI_IFR_TYPE_STRING, 0x70).End();
    body.OrderedList(Q(2, 12), 3)
        .Option(0x71, 0, EFI_IFR_TYPE_NUM_SIZE_16, 1)
        .Option(0x72, 0, EFI_IFR_TYPE_NUM_SIZE_16, 2)
        .DefaultBuffer(EFI_HII_DEFAULT_CLASS_STANDARD, {2, 0, 1, 0, 3, 0})
        .End();
  });
  const EFI_HII_HANDLE handle = Publish(ifr, {{0x70, u"abc"}});
  ASSERT_EQ(MergeHiiFormSets(), EFI_SUCCESS);
  const UINT32 page = FirstPageOf(handle);

  CONTROL_INFO *text = Control(page, 0);
  ASSERT_EQ(text->DataWidth, 12);  // MaxSize 6 characters
  const char16_t expected[6] = {u'a', u'b', u'c', 0, 0, 0};
  EXPECT_EQ(std::memcmp(ControlStdDefault(text), expected, sizeof(expected)), 0);

  CONTROL_INFO *ordered = Control(page, 1);
  // The width follows the list's maximum of 3 entries and not the two options it offers: 3 * 2
  // bytes.
  ASSERT_EQ(ordered->DataWidth, 6);  // three UINT16 entries
  // As little-endian UINT16 values this is the order 2, 1, 3.
  const UINT8 orderedExpected[6] = {2, 0, 1, 0, 3, 0};
  EXPECT_EQ(std::memcmp(ControlStdDefault(ordered), orderedExpected, 6), 0);
}

TEST_F(ParserTest, AResetButtonHasNoQuestionIdAndNoStore) {
  const EFI_HII_HANDLE handle = Publish(FormSetWith([](IfrBuilder &ifr) {
    ifr.Checkbox(Q(0x1234, 3), 0).End();
    ifr.ResetButton(0x80, 0x81, 0x1234);  // its DefaultId happens to equal the checkbox's id
  }));
  ASSERT_EQ(MergeHiiFormSets(), EFI_SUCCESS);
  CONTROL_INFO *reset = Control(FirstPageOf(handle), 1);
  EXPECT_EQ(reset->ControlType, kControlTypeResetButton);
  // The opcode's DefaultId equals the checkbox's question id. If it were taken for an id, the
  // button would pick up the checkbox's variable and its offset 3, so id, variable and offset must
  // all be 0.
  EXPECT_EQ(reset->QuestionId, 0);
  EXPECT_EQ(reset->VarIndex, 0u);
  EXPECT_EQ(GetControlStorageOffset(reset), 0);
  EXPECT_EQ(GetIfrPromptToken(reset->QuestionOpcode), 0x80);
}

TEST_F(ParserTest, NameValueQuestionsGetOneVariablePerName) {
  IfrBuilder ifr;
  ifr.FormSet(kDriverFormSet, 0x10, 0x11).VarStoreNameValue(kStoreGuid, 5).Form(1, 0x20);
  // In a name/value store the fifth field is the string token of the value's name and not an
  // offset, so 0x90 selects Alpha.
  ifr.Numeric({1, 2, 1, 5, 0x90, 0}, EFI_IFR_NUMERIC_SIZE_2, 0, 9, 1).End();
  ifr.Checkbox({3, 4, 2, 5, 0x91, 0}, 0).End();
  ifr.Numeric({5, 6, 3, 5, 0x90, 0}, EFI_IFR_NUMERIC_SIZE_2, 0, 9, 1).End();
  ifr.End().End();
  const EFI_HII_HANDLE handle = Publish(ifr, {{0x90, u"Alpha"}, {0x91, u"Beta"}});
  ASSERT_EQ(MergeHiiFormSets(), EFI_SUCCESS);
  const UINT32 page = FirstPageOf(handle);
  const VARIABLE_INFO *alpha = GetVariableInfo(Control(page, 0)->VarIndex);
  const VARIABLE_INFO *beta = GetVariableInfo(Control(page, 1)->VarIndex);
  EXPECT_EQ(std::u16string(alpha->Name), u"Alpha");
  // The variable is as large as the question that uses it: 2 bytes for this numeric, 1 for the
  // checkbox on Beta.
  EXPECT_EQ(alpha->Size, 2);
  EXPECT_EQ(std::u16string(beta->Name), u"Beta");
  EXPECT_EQ(beta->Size, 1);
  EXPECT_NE(alpha->Flags & kVariableFlagNameValue, 0u);
  // The same name is the same value: one record.
  EXPECT_EQ(Control(page, 2)->VarIndex, Control(page, 0)->VarIndex);
  // The variable holds this one value, so it starts at 0 although the question's field contains
  // 0x90.
  EXPECT_EQ(GetControlStorageOffset(Control(page, 0)), 0);
}

TEST_F(ParserTest, FormGraphGivesParentsTargetsAndCutsCycles) {
  IfrBuilder other;
  other.FormSet(kOtherFormSet, 0x12, 0x13).Form(7, 0x27).Text(1, 2).End().End();
  const EFI_HII_HANDLE otherHandle = Publish(other);
  IfrBuilder ifr;
  ifr.FormSet(kDriverFormSet, 0x10, 0x11);
  ifr.Form(1, 0x20).Ref({1, 0, 0x101, 0, 0, 0}, 2).Ref({1, 0, 0x102, 0, 0, 0}, 9).End();  // 9 does not exist
  ifr.Form(2, 0x21).Ref({1, 0, 0x103, 0, 0, 0}, 3).End();
  ifr.Form(3, 0x22).Ref({1, 0, 0x104, 0, 0, 0}, 2);
  // The first REF3 names form 7 of the other formset. The second names a GUID under which no
  // formset is published.
  ifr.Ref3({1, 0, 0x105, 0, 0, 0}, 7, 0, kOtherFormSet).Ref3({1, 0, 0x106, 0, 0, 0}, 1, 0, kStoreGuid).End();
  ifr.End();
  const EFI_HII_HANDLE handle = Publish(ifr);
  ASSERT_EQ(MergeHiiFormSets(), EFI_SUCCESS);
  const UINT32 first = FirstPageOf(handle);
  const UINT32 otherPage = FirstPageOf(otherHandle);
  // Forms 1, 2 and 3 take the pages first, first + 1 and first + 2.
  EXPECT_EQ(Control(first, 0)->DestPage, first + 1);
  // Page 0 as destination means no target, since form 9 is not in the formset.
  EXPECT_EQ(Control(first, 1)->DestPage, 0);
  // Forms 2 and 3 refer to each other: the chain is cut and ends at the first page.
  EXPECT_EQ(Page(first + 1)->ParentPage, first);
  // Form 2 refers to form 3 and form 3 back to form 2. Form 2 keeps form 1 as its parent, so
  // walking up from form 3 ends at the first page.
  EXPECT_EQ(Page(first + 2)->ParentPage, first + 1);
  // A REF3 leads into the other formset, whose page then hangs under the referring one.
  EXPECT_EQ(Control(first + 2, 1)->DestPage, otherPage);
  EXPECT_EQ(Page(otherPage)->ParentPage, first + 2);
  // A REF3 to a formset that is not there leads to the form of its own formset.
  EXPECT_EQ(Control(first + 2, 2)->DestPage, first);
}

TEST_F(ParserTest, DevicePathAndValueRefsLeadToThePagesTheyName) {
  std::u16string pathText;
  // Fills pathText with the device path of this driver. The text is published as string 0x99,
  // which the second REF4 names.
  const EFI_HANDLE driver = hii_.DriverWithPath(&pathText);
  IfrBuilder other;
  other.FormSet(kOtherFormSet, 0x12, 0x13).Form(6, 0x26).Text(1, 2).End();
  other.Form(7, 0x27).Checkbox({1, 2, 0x77, 0, 0, 0}, 0, false).End().End();
  const EFI_HII_HANDLE otherHandle = Publish(other, {}, driver);

  // The value of the REF5, which has no target of its own: it names form 7 and question 0x77 of
  // the other formset.
  EFI_HII_REF target = {};
  target.QuestionId = 0x77;
  target.FormId = 7;
  target.FormSetGuid = kOtherFormSet;
  IfrBuilder ifr;
  ifr.FormSet(kDriverFormSet, 0x10, 0x11).Form(1, 0x20);
  ifr.Ref4({1, 0, 0x101, 0, 0, 0}, 7, 0, kOtherFormSet, 0);  // no device path: the formset decides
  ifr.Ref4({1, 0, 0x102, 0, 0, 0}, 1, 0, EFI_GUID{}, 0x99);  // the device path decides
  ifr.Ref4({1, 0, 0x103, 0, 0, 0}, 1, 0, EFI_GUID{}, 0);     // nothing named: its own page
  ifr.Ref5({1, 0, 0x104, 0, 0, 0}).DefaultRef(EFI_HII_DEFAULT_CLASS_STANDARD, target).End();
  ifr.End().End();
  const EFI_HII_HANDLE handle = Publish(ifr, {{0x99, pathText}});
  ASSERT_EQ(MergeHiiFormSets(), EFI_SUCCESS);
  const UINT32 page = FirstPageOf(handle);
  const UINT32 otherFirst = FirstPageOf(otherHandle);
  EXPECT_EQ(Control(page, 0)->DestPage, otherFirst + 1);
  // The path leads to the other formset, which has no form 1, so the link goes to that formset's
  // first page, form 6.
  EXPECT_EQ(Control(page, 1)->DestPage, otherFirst);
  EXPECT_EQ(Control(page, 2)->DestPage, page);
  EXPECT_EQ(Control(page, 3)->DestPage, otherFirst + 1);
  // The question id comes from the REF5's default value too, so the link points at the checkbox on
  // that page.
  EXPECT_EQ(Control(page, 3)->DestQuestionId, 0x77);
}

TEST_F(ParserTest, LockedMakesTheRestOfTheFormReadOnly) {
  const EFI_HII_HANDLE handle =
      Publish(FormSetWith([](IfrBuilder &ifr) { ifr.Checkbox(Q(1, 0), 0).End().Locked().Checkbox(Q(2, 1), 0).End(); }));
  ASSERT_EQ(MergeHiiFormSets(), EFI_SUCCESS);
  const UINT32 page = FirstPageOf(handle);
  // LOCKED stands after this checkbox and does not reach back to it.
  EXPECT_EQ(Control(page, 0)->Flags & kControlFlagReadOnly, 0u);
  EXPECT_NE(Control(page, 1)->Flags & kControlFlagReadOnly, 0u);
}

// Malformed packages: each is parsed as far as its well-formed opcodes go and nothing past them
// is read; none hangs.
TEST_F(ParserTest, MalformedPackagesAreParsedAsFarAsTheyHold) {
  struct Case {
    const char *Name;
    IfrBuilder Ifr;
    std::vector<UINT16> Types;  // of the formset's first page; empty: no page at all
  };
  // Leaves the form and the formset open, so a damaged opcode can follow directly. The valid TEXT
  // before it shows that what precedes the damage is kept.
  auto opened = [] {
    IfrBuilder ifr;
    ifr.FormSet(kDriverFormSet, 0x10, 0x11).VarStore(kStoreGuid, kStoreId, 4, "Store").Form(1, 0x20).Text(1, 2);
    return ifr;
  };
  std::vector<Case> cases;
  // A length of 0 would keep the walk at the same opcode for ever, so it has to stop there. The
  // TEXT after it must not appear.
  cases.push_back(
      {"length 0 stops the walk", opened().Raw({EFI_IFR_TEXT_OP, 0x00, 1, 0, 2, 0}).Text(3, 4), {kControlTypeText}});
  // An opcode header alone takes 2 bytes, so a length of 1 cannot be valid.
  cases.push_back({"length 1 stops the walk", opened().Raw({EFI_IFR_TEXT_OP, 0x01}).Text(3, 4), {kControlTypeText}});
  // The opcode claims 127 bytes where the package has 4 left.
  cases.push_back(
      {"an opcode running past the package end", opened().Raw({EFI_IFR_TEXT_OP, 0x7F, 1, 0}), {kControlTypeText}});
  // Eight bytes hold the header, prompt, help and question id. Store, offset and flags lie past
  // the end, so no default can be derived and the width is 0.
  cases.push_back({"a short checkbox has no flags",
                   opened().Raw({EFI_IFR_CHECKBOX_OP, 0x08, 1, 0, 2, 0, 7, 0}),
                   {kControlTypeText, kControlTypeCheckbox}});
  {
    IfrBuilder ifr;
    ifr.BareFormSet(kDriverFormSet, 0x10).Form(1, 0x20).Text(1, 2).End().End();
    cases.push_back({"a FORM_SET without its class GUID is skipped", ifr, {}});
  }
  {
    IfrBuilder ifr;
    // The length of 18 is the 2-byte header and the 16-byte GUID, so a read of the extension byte
    // would fall into the next opcode.
    ifr.FormSet(kDriverFormSet, 0x10, 0x11)
        .Raw({EFI_IFR_GUID_OP, 18, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})  // no extension byte
        .Form(1, 0x20)
        .Text(1, 2)
        .End()
        .End();
    cases.push_back({"an 18-byte GUID opcode sets no class", ifr, {kControlTypeText}});
  }
  // The question fields end at byte 13, just where the form id would begin. The control is made,
  // but without a target.
  cases.push_back({"a 13-byte REF has no form id",
                   opened().Raw({EFI_IFR_REF_OP, 13, 1, 0, 2, 0, 3, 0, 0, 0, 0, 0, 0}).End().End(),
                   {kControlTypeText, kControlTypeRef}});
  // The top bit of the length byte opens a scope and the other bits give 6 bytes: header, form id
  // and 2 bytes of a method that needs 18. No page comes of it.
  cases.push_back({"a FORM_MAP without a whole method",
                   opened().End().Raw({EFI_IFR_FORM_MAP_OP, 0x80 | 6, 2, 0, 1, 0}),
                   {kControlTypeText}});
  for (Case &c : cases) {
    SCOPED_TRACE(c.Name);
    const EFI_HII_HANDLE handle = Publish(c.Ifr);
    // Damage in a package is not an error of the merge: it succeeds with whatever was parsed.
    EXPECT_EQ(MergeHiiFormSets(), EFI_SUCCESS);
    const UINT32 page = FirstPageOf(handle);
    if (c.Types.empty()) {
      EXPECT_EQ(page, 0u);
    } else {
      ASSERT_NE(page, 0u);
      EXPECT_EQ(ControlTypes(page), c.Types);
      UINT32 count = 0;
      GetPageControlCount(page, &count);
      for (UINT32 at = 0; at < count; ++at) {
        CONTROL_INFO *control = Control(page, at);
        if (control->ControlType == kControlTypeRef) {
          EXPECT_EQ(control->DestPage, 0);  // no target
        }
        if (control->ControlType == kControlTypeCheckbox) {
          EXPECT_EQ(control->DataWidth, 0);
        }
      }
    }
    // Leaves the next case as the sole formset, since the cases share one GUID.
    hii_.Remove(handle);
  }
}

// A post manager that only records its info boxes.
struct RecordingPostManager {
  POST_MANAGER_PROTOCOL Protocol{};
  // Static because the protocol function receives no pointer to this object. The list outlives a
  // test, so it is cleared before use.
  static inline std::vector<std::u16string> Boxes;
  static EFI_STATUS EFIAPI InfoBox(CHAR16 *title, CHAR16 *message, UINTN timeout, VOID **) {
    // The title must match exactly, with its leading blank.
    EXPECT_EQ(std::u16string(title), u" Unrecoverable Error");
    EXPECT_EQ(timeout, 20u);
    Boxes.push_back(message);
    return EFI_SUCCESS;
  }
};

TEST_F(ParserTest, ThreeHundredthVariableIsKeptAndReported) {
  RecordingPostManager postManager;
  RecordingPostManager::Boxes.clear();
  postManager.Protocol.ShowInfoBox = RecordingPostManager::InfoBox;
  uefi_.Install(gPostManagerProtocolGuid, &postManager.Protocol);
  IfrBuilder ifr;
  ifr.FormSet(kDriverFormSet, 0x10, 0x11);
  // The formset's default store is one variable; 299 stores make 300.
  for (UINT16 id = 1; id < 300; ++id) {
    EFI_GUID guid = kStoreGuid;
    // All stores are named S, so a different GUID is what makes each one a variable of its own.
    guid.Data1 = id;
    ifr.VarStore(guid, id, 1, "S");
  }
  // The checkbox uses store 299, the last one declared, so it depends on the 300th variable being
  // kept.
  ifr.Form(1, 0x20).Checkbox({1, 2, 1, 299, 0, 0}, 0).End().End().End();
  const EFI_HII_HANDLE handle = Publish(ifr);
  ASSERT_EQ(MergeHiiFormSets(), EFI_SUCCESS);
  EXPECT_EQ(GetVariableCount(), 300u);
  // Comparing the whole list also shows that the message appears once.
  EXPECT_EQ(RecordingPostManager::Boxes, std::vector<std::u16string>{u"Reached QRX Maximum supported variables"});
  // The default store has index 0 and stores 1 to 299 follow, so the last of the 300 variables has
  // index 299.
  EXPECT_EQ(Control(FirstPageOf(handle), 0)->VarIndex, 299u);
}

}  // namespace
}  // namespace forms_test
