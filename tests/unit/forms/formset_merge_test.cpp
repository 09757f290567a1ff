// The merge of static setup data with the live formsets, and the blob left as it was stored.
#include <cstring>

#include "engine/forms/ifr/ifr_walk.h"
#include "frontend.h"
#include "tests/unit/forms/forms_fixture.h"

namespace forms_test {
namespace {

// Runs MergeHiiFormSets over formsets published in the test database and checks the pages, the
// page-count variable and the attached blob. Several tests merge once, turn the result into a blob
// with BlobFromCurrentLists, attach it and merge again, so the formset is static data the second
// time and can be unchanged, changed or gone. The others cover refused notifications, failed
// allocations and the parent page given to driver formsets.
constexpr EFI_GUID kRefreshGroup = EfiGuid("D4E5F607-4444-4555-8666-456789ABCDEF");

// Form 1 holds a REF to form 2, a checkbox with a REFRESH_ID and a TEXT suppressed by that
// checkbox, so its page has three controls, or four with the extra opcode. Form 2 holds one
// numeric.
IfrBuilder DriverFormSet(bool withExtraOpcode = false) {
  IfrBuilder ifr;
  ifr.FormSet(kDriverFormSet, 0x10, 0x11).VarStore(kStoreGuid, 1, 8, "Store");
  ifr.Form(1, 0x20).Ref({0x21, 0, 0x100, 0, 0, 0}, 2);
  ifr.Checkbox({0x22, 0x23, 1, 1, 0, 0}, EFI_IFR_CHECKBOX_DEFAULT).RefreshId(kRefreshGroup).End();
  ifr.SuppressIf().EqIdVal(1, 1).Text(0x24, 0x25).End();
  // Placed after the suppressed block has ended, so the extra TEXT is the page's last control and
  // has no condition.
  if (withExtraOpcode) ifr.Text(0x26, 0x27);
  ifr.End();
  ifr.Form(2, 0x30).Numeric({0x31, 0x32, 2, 1, 4, 0}, EFI_IFR_NUMERIC_SIZE_4, 0, 99, 1).End().End();
  ifr.End();
  return ifr;
}

// What a page shows, with opcode positions as offsets into its package, so two merges compare.
struct PageView {
  UINT16 FormId;
  UINT16 ParentPage;
  std::vector<UINT16> Types;
  std::vector<ptrdiff_t> Questions;
  std::vector<ptrdiff_t> Conditions;
  bool operator==(const PageView &) const = default;
};

// The package must be the one this handle's controls point into, or the subtractions mean nothing.
// Call it again after a merge, as the pages and the package may have moved.
std::vector<PageView> ViewOf(EFI_HII_HANDLE handle, const UINT8 *package) {
  std::vector<PageView> views;
  // Starts at 1 because index 0 is the static root page.
  for (UINT32 index = 1; index < GetPageCount(); ++index) {
    PAGE_INFO *page = nullptr;
    GetPageInfo(index, &page);
    if (page->HiiHandle != handle) continue;
    PageView view{page->FormId, page->ParentPage, {}, {}, {}};
    for (UINT32 at = 0; at < page->ControlCount; ++at) {
      CONTROL_INFO *control = ControlAtOffset(page->ControlOffset[at]);
      view.Types.push_back(control->ControlType);
      // A control without an opcode gets -1, which cannot be mistaken for an offset into the
      // package.
      view.Questions.push_back(control->QuestionOpcode != nullptr ? control->QuestionOpcode - package : -1);
      view.Conditions.push_back(control->ConditionOpcode != nullptr ? control->ConditionOpcode - package : -1);
    }
    views.push_back(view);
  }
  return views;
}

// Returns the first item of the handle that has a package, or null when there is none.
const UINT8 *PackageOf(EFI_HII_HANDLE handle) {
  for (UINTN at = 0; at < gFormSetItemCount; ++at) {
    if (gFormSetItems[at].HiiHandle == handle && gFormSetItems[at].Package != nullptr) return gFormSetItems[at].Package;
  }
  return nullptr;
}

EFI_STATUS EFIAPI RefuseNotify(const EFI_HII_DATABASE_PROTOCOL *, UINT8, const EFI_GUID *, EFI_HII_DATABASE_NOTIFY,
                               EFI_HII_DATABASE_NOTIFY_TYPE, EFI_HANDLE *) {
  return EFI_OUT_OF_RESOURCES;
}

using MergeTest = FormsTest;

TEST_F(MergeTest, StaticPagesOfAnUnchangedFormsetMatchAParseOfIt) {
  const EFI_HII_HANDLE handle = Publish(DriverFormSet());
  ASSERT_EQ(MergeHiiFormSets(), EFI_SUCCESS);
  // Counts the parsed formset and not its pages: this one has two pages and still gives 1.
  EXPECT_EQ(gDynamicPageCount, 1u);
  const std::vector<PageView> parsed = ViewOf(handle, PackageOf(handle));
  ASSERT_EQ(parsed.size(), 2u);
  // Taken before FreeDynamicSetupData, which discards the merged lists the blob is made from.
  std::vector<UINT8> blob = BlobFromCurrentLists();
  FreeDynamicSetupData();
  // Forgets the registration made by the first parse, so the check below sees what the merge of
  // static pages registers.
  gWorld.RegisteredRefresh.clear();

  Attach(blob);
  // The merge works on blob_ itself, so a copy is needed to show at the end that two merges left
  // its bytes unchanged.
  const std::vector<UINT8> stored = blob_;
  ASSERT_EQ(MergeHiiFormSets(), EFI_SUCCESS);
  EXPECT_EQ(gDynamicPageCount, 0u);
  EXPECT_EQ(ViewOf(handle, PackageOf(handle)), parsed);
  EXPECT_EQ(gWorld.RegisteredRefresh, std::vector<UINT16>{1});  // the static checkbox's REFRESH_ID
  // The second merge starts again from the stored data, which the first left as it was.
  ASSERT_EQ(MergeHiiFormSets(), EFI_SUCCESS);
  EXPECT_EQ(ViewOf(handle, PackageOf(handle)), parsed);
  EXPECT_EQ(blob_, stored);
  const auto count = uefi_.Variable(u"DynamicPageCount", gDynamicPageCountGuid);
  ASSERT_TRUE(count.has_value());
  EXPECT_EQ(*count, std::vector<UINT8>(8, 0));
  // In the UEFI attributes 0x2 is boot-service access alone, so the variable is volatile and not
  // visible at run time.
  EXPECT_EQ(uefi_.VariableAttributes(u"DynamicPageCount", gDynamicPageCountGuid), 0x2u);
}

TEST_F(MergeTest, AFormsetChangedSinceTheBuildIsParsedAndCounted) {
  EFI_HII_HANDLE handle = Publish(DriverFormSet());
  ASSERT_EQ(MergeHiiFormSets(), EFI_SUCCESS);
  Attach(BlobFromCurrentLists());
  hii_.Remove(handle);
  // Has the same formset GUID as the static pages but different opcodes, so the stored pages no
  // longer fit it.
  handle = Publish(DriverFormSet(/*withExtraOpcode=*/true));
  gWorld.RefreshedEntries.clear();

  ASSERT_EQ(MergeHiiFormSets(), EFI_SUCCESS);
  EXPECT_EQ(gDynamicPageCount, 1u);
  const UINT32 first = FirstPageOf(handle);
  ASSERT_NE(first, 0u);
  EXPECT_EQ(ControlTypes(first).back(), kControlTypeText);
  EXPECT_EQ(ControlTypes(first).size(), 4u);  // the extra TEXT is there: the pages were parsed
  // The dropped static pages leave no page of the formset behind.
  for (UINT32 index = 1; index < GetPageCount(); ++index) {
    const EFI_HII_HANDLE pageHandle = Page(index)->HiiHandle;
    // The two forms take pages first and first + 1; a page outside that pair with this handle
    // would be a static page that was not dropped.
    if (index < first || index > first + 1) {
      EXPECT_NE(pageHandle, handle);
    }
  }
  // The count was written to its variable, so the cached copy has to be read again, once and for
  // that variable alone.
  EXPECT_EQ(gWorld.RefreshedEntries, std::vector<UINT32>{kVarDynamicPageCount});
  const auto count = uefi_.Variable(u"DynamicPageCount", gDynamicPageCountGuid);
  ASSERT_TRUE(count.has_value());
  EXPECT_EQ((*count)[0], 1);
}

TEST_F(MergeTest, StaticPagesOfAnAbsentFormsetStayWithoutAHandle) {
  const EFI_HII_HANDLE handle = Publish(DriverFormSet());
  ASSERT_EQ(MergeHiiFormSets(), EFI_SUCCESS);
  Attach(BlobFromCurrentLists());
  hii_.Remove(handle);

  ASSERT_EQ(MergeHiiFormSets(), EFI_SUCCESS);
  // The root and the two static pages keep their places, although the formset behind them is gone.
  ASSERT_EQ(GetPageCount(), 3u);
  for (UINT32 index = 1; index < 3; ++index) {
    const EFI_HII_HANDLE pageHandle = Page(index)->HiiHandle;
    EXPECT_EQ(pageHandle, nullptr);
    CONTROL_INFO *control = nullptr;
    EXPECT_EQ(GetPageControl(index, 0, &control), EFI_NOT_FOUND);
  }
  EXPECT_EQ(gDynamicPageCount, 0u);
}

TEST_F(MergeTest, NothingIsBuiltWhenTheNotificationsCannotBeRegistered) {
  Publish(DriverFormSet());
  EFI_HII_DATABASE_PROTOCOL *database = hii_.Database();
  const auto saved = database->RegisterPackageNotify;
  database->RegisterPackageNotify = RefuseNotify;
  // A non-fatal check, so that the test goes on to restore the database function at its end even
  // when this fails.
  EXPECT_TRUE(EFI_ERROR(MergeHiiFormSets()));
  EXPECT_FALSE(IsSetupDataMerged());
  EXPECT_EQ(GetPageCount(), 1u);  // the static root page only
  database->RegisterPackageNotify = saved;
}

TEST_F(MergeTest, EveryFailedAllocationEndsInAWholeMergeOrNone) {
  Publish(DriverFormSet());
  // An undisturbed merge gives the number of allocations; the loop then repeats the merge and
  // fails the first, the second and so on up to the last.
  const UINT64 before = uefi_.AllocationCalls();
  ASSERT_EQ(MergeHiiFormSets(), EFI_SUCCESS);
  const UINT64 calls = uefi_.AllocationCalls() - before;
  FreeDynamicSetupData();
  for (UINT64 nth = 1; nth <= calls; ++nth) {
    SCOPED_TRACE(nth);
    uefi_.FailAllocation(nth);
    const EFI_STATUS status = MergeHiiFormSets();
    // Lifted before the checks and the cleanup, so the fault can hit the merge alone.
    uefi_.ClearAllocationFaults();
    // A merge may get by without some allocation, so success is accepted too. What is ruled out is
    // an error that leaves pages behind, or success without merged data.
    if (EFI_ERROR(status)) {
      EXPECT_FALSE(IsSetupDataMerged());
      EXPECT_EQ(GetPageCount(), 1u);
    } else {
      EXPECT_TRUE(IsSetupDataMerged());
    }
    FreeDynamicSetupData();
  }
}

TEST_F(MergeTest, TheDriversListOfAFormsetParsedAtRunTimeTakesTheFormsetsParsedBeforeIt) {
  // A blob without pages whose special list marks one store as the driver-page list's count.
  constexpr EFI_GUID kListStoreGuid = EfiGuid("F6071829-6666-4777-8888-6789ABCDEF01");
  // Merges with nothing published, so that the lists the blob is made from hold no driver pages.
  ASSERT_EQ(MergeHiiFormSets(), EFI_SUCCESS);
  SPECIAL_CONTROL_INFO list = {};
  list.Guid = kListStoreGuid;
  list.SpecialFlags = kSpecialFlagRunsAction;
  list.SpecialKind = kSpecialKindDynamicPages;
  Attach(BlobFromCurrentLists({list}));

  // The driver's formset is parsed before the one that holds the list, as on a board whose own
  // formset is parsed at run time and published after the platform's drivers.
  const EFI_HII_HANDLE driver = Publish(DriverFormSet());
  IfrBuilder board;
  board.FormSet(kOtherFormSet, 0x10, 0x11).VarStore(kListStoreGuid, 1, 8, "DynamicPageCount");
  board.Form(1, 0x20);
  // The count question 0x30 lies at offset 0 of store 1, whose GUID is the one the special list
  // names. The REF below is grayed out by a condition on the same question.
  board.SuppressIf().True().Numeric({0x21, 0, 0x30, 1, 0, 0}, EFI_IFR_NUMERIC_SIZE_2, 0, 0xFFFF, 0).End().End();
  board.GrayOutIf().EqIdVal(0x30, 0xFFFF).Ref({0x22, 0x23, 0x31, 0, 0, 0}, 1).End();
  board.End().End();
  const EFI_HII_HANDLE boardHandle = Publish(board);

  ASSERT_EQ(MergeHiiFormSets(), EFI_SUCCESS);
  const UINT32 listPage = FirstPageOf(boardHandle);
  ASSERT_NE(listPage, 0u);
  EXPECT_EQ(gDefaultParentPage, listPage);
  const UINT32 driverPage = FirstPageOf(driver);
  EXPECT_NE(Page(driverPage)->Flags & kPageFlagDefaultParent, 0u);
  // The driver's page was parsed before the list page existed, so its parent has to be set
  // afterwards.
  EXPECT_EQ(Page(driverPage)->ParentPage, listPage);
}

}  // namespace
}  // namespace forms_test
