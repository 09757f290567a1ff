// Package notifications while setup runs: the queue folds to what the HII database ended with, and
// working it off adds, updates and removes formsets in place.
#include "engine/forms/cache/cache_calls.h"
#include "engine/forms/ifr/setup_data_builder.h"
#include "frontend.h"
#include "tests/unit/forms/forms_fixture.h"

namespace forms_test {
namespace {

IfrBuilder DriverFormSet(const EFI_GUID &formSet, bool secondForm = false) {
  IfrBuilder ifr;
  ifr.FormSet(formSet, 0x10, 0x11).VarStore(kStoreGuid, 1, 4, "Store");
  ifr.Form(1, 0x20).Checkbox({0x21, 0x22, 1, 1, 0, 0}, EFI_IFR_CHECKBOX_DEFAULT).End();
  if (secondForm) ifr.Ref({0x23, 0, 2, 0, 0, 0}, 2);
  ifr.End();
  if (secondForm) ifr.Form(2, 0x30).Text(0x31, 0x32).End();
  ifr.End();
  return ifr;
}

UINT64 StoredPageCount(fake_uefi::FakeUefi &uefi) {
  const auto value = uefi.Variable(u"DynamicPageCount", gDynamicPageCountGuid);
  UINT64 count = 0;
  if (value.has_value() && value->size() == sizeof(count)) std::memcpy(&count, value->data(), sizeof(count));
  return count;
}

class NotifyTest : public FormsTest {
 protected:
  // Setup runs: the first formset is merged and the working cache built.
  void SetUp() override {
    FormsTest::SetUp();
    first_ = Publish(DriverFormSet(kDriverFormSet));
    ASSERT_EQ(MergeHiiFormSets(), EFI_SUCCESS);
    ASSERT_EQ(BuildVariableCache(&gVariableCache, nullptr), EFI_SUCCESS);
    ASSERT_EQ(gDynamicPageCount, 1u);
  }
  EFI_HII_HANDLE first_ = nullptr;
};

TEST_F(NotifyTest, AFormsetPublishedWhileSetupRunsIsQueuedThenAdded) {
  const UINT32 pagesBefore = GetPageCount();
  const EFI_HII_HANDLE added = Publish(DriverFormSet(kOtherFormSet));
  EXPECT_TRUE(gPackageNotifyPending);
  EXPECT_EQ(GetPageCount(), pagesBefore);  // the notification only queues
  ASSERT_EQ(ProcessPackageNotifications(), EFI_SUCCESS);
  EXPECT_FALSE(gPackageNotifyPending);
  const UINT32 page = FirstPageOf(added);
  ASSERT_NE(page, 0u);
  EXPECT_EQ(gDynamicPageCount, 2u);
  EXPECT_EQ(StoredPageCount(uefi_), 2u);
  EXPECT_EQ(CacheEntryCount(), GetVariableCount());
  EXPECT_EQ(gWorld.BuiltPages, std::vector<UINT32>{page});
  EXPECT_GE(gWorld.Rebinds, 1);
  // A top form of a formset added at run time hangs under the default parent page.
  EXPECT_NE(Page(page)->Flags & kPageFlagDefaultParent, 0u);
}

TEST_F(NotifyTest, AnUpdateOfTheSameShapeTakesTheRemovedSlotsAgain) {
  const EFI_HII_HANDLE added = Publish(DriverFormSet(kOtherFormSet));
  ASSERT_EQ(ProcessPackageNotifications(), EFI_SUCCESS);
  const UINT32 page = FirstPageOf(added);
  const UINT32 pages = GetPageCount();

  IfrBuilder changed;  // the same forms and controls, another title
  changed.FormSet(kOtherFormSet, 0x10, 0x11).VarStore(kStoreGuid, 1, 4, "Store");
  changed.Form(1, 0x29).Checkbox({0x21, 0x22, 1, 1, 0, 0}, EFI_IFR_CHECKBOX_DEFAULT).End().End().End();
  hii_.Update(added, TestHii::List(changed.Package()));
  ASSERT_EQ(ProcessPackageNotifications(), EFI_SUCCESS);
  EXPECT_EQ(FirstPageOf(added), page);
  EXPECT_EQ(GetPageCount(), pages);
  EXPECT_EQ(Control(page, 0)->PageIndex, page);
  EXPECT_EQ(gDynamicPageCount, 2u);
}

TEST_F(NotifyTest, AnUpdateThatAddsAFormShowsTheFormAgainAndOpensTheNewOne) {
  const EFI_HII_HANDLE added = Publish(DriverFormSet(kOtherFormSet));
  ASSERT_EQ(ProcessPackageNotifications(), EFI_SUCCESS);
  gCurrentPageIndex = FirstPageOf(added);

  hii_.Update(added, TestHii::List(DriverFormSet(kOtherFormSet, true).Package()));
  ASSERT_EQ(ProcessPackageNotifications(), EFI_SUCCESS);
  const UINT32 page = FirstPageOf(added);
  ASSERT_NE(page, 0u);
  EXPECT_EQ(ControlTypes(page), (std::vector<UINT16>{kControlTypeCheckbox, kControlTypeRef}));
  const UINT16 second = Control(page, 1)->DestPage;
  ASSERT_LT(second, GetPageCount());
  EXPECT_EQ(Page(second)->FormId, 2);  // the new form was appended, not lost
  const EFI_HII_HANDLE secondHandle = Page(second)->HiiHandle;
  EXPECT_EQ(secondHandle, added);
  EXPECT_EQ(gDynamicPageCount, 2u);
  EXPECT_EQ(gWorld.ShownPages, std::vector<UINT32>{page});  // the form on screen is shown again
}

TEST_F(NotifyTest, ARemovedFormsetIsNoLongerWalkedAndLeavesTheCount) {
  const EFI_HII_HANDLE added = Publish(DriverFormSet(kOtherFormSet));
  ASSERT_EQ(ProcessPackageNotifications(), EFI_SUCCESS);
  const UINT32 page = FirstPageOf(added);

  hii_.Remove(added);
  ASSERT_EQ(ProcessPackageNotifications(), EFI_SUCCESS);
  EXPECT_EQ(gDynamicPageCount, 1u);
  EXPECT_EQ(StoredPageCount(uefi_), 1u);
  EXPECT_TRUE(IsRemovedPageHandle(Page(page)->HiiHandle));
  CONTROL_INFO *control = nullptr;
  EXPECT_EQ(GetPageControl(page, 0, &control), EFI_NOT_FOUND);
  // The page's node joined the front-end's hidden-page list.
  ASSERT_EQ(gHiddenPageNodeCount, 1u);
  EXPECT_EQ(reinterpret_cast<UINT8 *>(gHiddenPageNodes[0]), gWorld.PageNodes[page].data());
  // Saving and reloading every page walks past the removed one (its package is freed).
  for (UINT32 index = 0; index < GetPageCount(); ++index) {
    EXPECT_EQ(SubmitForm(index), EFI_SUCCESS);
    EXPECT_EQ(DiscardForm(index), EFI_SUCCESS);
  }
  ASSERT_EQ(FlushDynamicPageChanges(), EFI_SUCCESS);
  const EFI_HII_HANDLE flushed = Page(page)->HiiHandle;
  EXPECT_EQ(flushed, nullptr);
}

TEST_F(NotifyTest, RemovingAStaticFormsetLeavesTheCountOfOthers) {
  // Make the first formset static: it is then not counted.
  Attach(BlobFromCurrentLists());
  ASSERT_EQ(MergeHiiFormSets(), EFI_SUCCESS);
  ASSERT_EQ(BuildVariableCache(&gVariableCache, nullptr), EFI_SUCCESS);
  ASSERT_EQ(gDynamicPageCount, 0u);
  Publish(DriverFormSet(kOtherFormSet));
  ASSERT_EQ(ProcessPackageNotifications(), EFI_SUCCESS);
  ASSERT_EQ(gDynamicPageCount, 1u);

  hii_.Remove(first_);
  ASSERT_EQ(ProcessPackageNotifications(), EFI_SUCCESS);
  EXPECT_EQ(gDynamicPageCount, 1u);
}

TEST_F(NotifyTest, APackageListPublishedAndRemovedBeforeTheLoopLeavesNothing) {
  const UINT32 pages = GetPageCount();
  const EFI_HII_HANDLE added = Publish(DriverFormSet(kOtherFormSet));
  hii_.Remove(added);
  ASSERT_EQ(ProcessPackageNotifications(), EFI_SUCCESS);
  EXPECT_EQ(GetPageCount(), pages);
  EXPECT_EQ(gDynamicPageCount, 1u);
}

TEST_F(NotifyTest, APackageListPublishedThenUpdatedIsAddedOnceWithItsNewestForms) {
  const EFI_HII_HANDLE added = Publish(DriverFormSet(kOtherFormSet));
  hii_.Update(added, TestHii::List(DriverFormSet(kOtherFormSet, true).Package()));
  ASSERT_EQ(ProcessPackageNotifications(), EFI_SUCCESS);
  UINT32 pagesOfList = 0;
  for (UINT32 index = 1; index < GetPageCount(); ++index) {
    if (Page(index)->HiiHandle == added) ++pagesOfList;
  }
  EXPECT_EQ(pagesOfList, 2u);  // both forms of the newest package, once
  EXPECT_EQ(gDynamicPageCount, 2u);
}

// The queue folding on its own, over handles the merge knows (k) and does not know (u).
TEST_F(NotifyTest, CoalescingKeepsWhatEachPackageListEndedWith) {
  constexpr UINTN N = EFI_HII_DATABASE_NOTIFY_NEW_PACK;
  constexpr UINTN R = EFI_HII_DATABASE_NOTIFY_REMOVE_PACK;
  constexpr UINTN A = EFI_HII_DATABASE_NOTIFY_ADD_PACK;
  const EFI_HII_HANDLE k = first_;
  const EFI_HII_HANDLE u = reinterpret_cast<EFI_HII_HANDLE>(0x9990);
  using Sequence = std::vector<std::pair<EFI_HII_HANDLE, UINTN>>;
  struct Case {
    const char *Name;
    Sequence Queued;
    Sequence Left;
  };
  const Case cases[] = {
      {"a new list stays", {{u, N}}, {{u, N}}},
      {"new then removed cancel", {{u, N}, {u, R}}, {}},
      {"new, removed, added: added once", {{u, N}, {u, R}, {u, A}}, {{u, N}}},
      {"new then added: added once", {{u, N}, {u, A}}, {{u, N}}},
      {"add or remove of an unknown list", {{u, A}, {u, R}}, {}},
      {"two removals: one", {{k, R}, {k, R}}, {{k, R}}},
      {"an update stays", {{k, R}, {k, A}}, {{k, R}, {k, A}}},
      {"two adds: the newest", {{k, A}, {k, A}}, {{k, A}}},
      {"removed, then published again under the same handle", {{k, R}, {k, N}}, {{k, R}, {k, N}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    for (const auto &[handle, type] : c.Queued)
      PackageListNotify(EFI_HII_PACKAGE_FORMS, nullptr, nullptr, handle, type);
    CoalescePackageNotifications();
    Sequence left;
    for (PACKAGE_NOTIFY_ENTRY *at = gPackageNotifyQueue.Oldest; at != nullptr; at = at->Newer) {
      left.push_back({at->HiiHandle, at->NotifyType});
    }
    EXPECT_EQ(left, c.Left);
    ClearPackageNotifications();
  }
}

TEST_F(NotifyTest, OnlyAFormsetsFirstTopFormHangsUnderTheDriversListAndTheOthersGoBackToIt) {
  // Form 2 is reached by no REF (its driver opens it from a callback): a top form too.
  IfrBuilder ifr;
  ifr.FormSet(kOtherFormSet, 0x10, 0x11).VarStore(kStoreGuid, 1, 4, "Store");
  ifr.Form(1, 0x20).Checkbox({0x21, 0x22, 1, 1, 0, 0}, EFI_IFR_CHECKBOX_DEFAULT).End().End();
  ifr.Form(2, 0x30).Text(0x31, 0x32).End();
  ifr.End();
  gDefaultParentPage = static_cast<UINT16>(FirstPageOf(first_));
  const EFI_HII_HANDLE added = Publish(ifr);
  ASSERT_EQ(ProcessPackageNotifications(), EFI_SUCCESS);
  const UINT32 entry = FirstPageOf(added);
  ASSERT_NE(entry, 0u);
  ASSERT_LT(entry + 1, GetPageCount());
  const PAGE_INFO *second = Page(entry + 1);
  ASSERT_EQ(second->FormId, 2);
  // One row per formset: "DynamicPageCount" counts formsets, and the list walks the hung pages.
  EXPECT_NE(Page(entry)->Flags & kPageFlagDefaultParent, 0u);
  EXPECT_EQ(Page(entry)->ParentPage, gDefaultParentPage);
  EXPECT_EQ(second->Flags & kPageFlagDefaultParent, 0u);
  EXPECT_EQ(second->ParentPage, entry);
}

TEST_F(NotifyTest, TheDriversListShowsTheFormsetsAsTheyAreAndReplacesAPageThatWent) {
  gDefaultParentPage = static_cast<UINT16>(FirstPageOf(first_));  // stands for the list of drivers' pages
  gCurrentPageIndex = gDefaultParentPage;
  const EFI_HII_HANDLE added = Publish(DriverFormSet(kOtherFormSet));
  ASSERT_EQ(ProcessPackageNotifications(), EFI_SUCCESS);
  // The list on screen is shown again, so that it lists the new formset.
  EXPECT_EQ(gWorld.ShownPages, std::vector<UINT32>{gDefaultParentPage});

  gWorld.ShownPages.clear();
  gCurrentPageIndex = FirstPageOf(added);
  hii_.Remove(added);
  ASSERT_EQ(ProcessPackageNotifications(), EFI_SUCCESS);
  // The removed formset's page does not stay on the screen until some later notification.
  EXPECT_EQ(gWorld.ShownPages, std::vector<UINT32>{gDefaultParentPage});

  // The user goes on elsewhere: a formset that comes later shows nothing in place of the page.
  gWorld.ShownPages.clear();
  gCurrentPageIndex = 0;
  Publish(DriverFormSet(kOtherFormSet));
  ASSERT_EQ(ProcessPackageNotifications(), EFI_SUCCESS);
  EXPECT_TRUE(gWorld.ShownPages.empty());

  // Without a list of drivers' pages nothing is shown in its place.
  gDefaultParentPage = 0;
  const EFI_HII_HANDLE again = Publish(DriverFormSet(kOtherFormSet));
  ASSERT_EQ(ProcessPackageNotifications(), EFI_SUCCESS);
  gWorld.ShownPages.clear();
  gCurrentPageIndex = FirstPageOf(again);
  hii_.Remove(again);
  ASSERT_EQ(ProcessPackageNotifications(), EFI_SUCCESS);
  EXPECT_TRUE(gWorld.ShownPages.empty());
}

}  // namespace
}  // namespace forms_test
