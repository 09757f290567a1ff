// Formsets added, removed and updated while setup runs.
#include <cstddef>

#include "engine/core/base/pool.h"
#include "engine/forms/cache/cache_calls.h"
#include "engine/forms/conditions/condition_calls.h"
#include "engine/forms/ifr/setup_data_builder.h"
#include "engine/forms/merge/formset_merge.h"
#include "engine/forms/merge/merge_state.h"
#include "engine/forms/setup_data_lists.h"
#include "frontend.h"

ITEM_NODE **gHiddenPageNodes = nullptr;
UINTN gHiddenPageNodeCount = 0;

namespace {

// The leading fields of the front-end's item node and item descriptor (its item tree model): a
// page node's descriptor, and the descriptor's record, which for an engine page is its PAGE_INFO.
struct ITEM_NODE_HEAD {
  VOID *Descriptor;  // all ones: a node without a descriptor
};
struct ITEM_DESCRIPTOR_HEAD {
  UINT32 Origin;
  UINT32 Kind;
  VOID *Options;
  VOID *Data;
};
static_assert(offsetof(ITEM_DESCRIPTOR_HEAD, Data) == 16);
constexpr UINT64 kNoDescriptor = ~0ULL;

// The Advanced-mode page node of a page whose formset goes away joins the front-end's hidden-page
// list, when it still describes a page of that handle and form.
void HideAdvancedPageNode(const PAGE_INFO *page) {
  ITEM_NODE *node = FindAdvancedPageNode(page->PageId);
  if (node == nullptr) return;
  VOID *descriptor = reinterpret_cast<ITEM_NODE_HEAD *>(node)->Descriptor;
  if (descriptor == nullptr || reinterpret_cast<UINT64>(descriptor) == kNoDescriptor) return;
  const auto *record = static_cast<const PAGE_INFO *>(static_cast<ITEM_DESCRIPTOR_HEAD *>(descriptor)->Data);
  if (record == nullptr || record->HiiHandle != page->HiiHandle || record->FormId != page->FormId) return;
  constexpr UINTN kEntry = sizeof(VOID *);  // the list holds one node pointer per page
  auto *grown = static_cast<ITEM_NODE **>(
      ReallocateZeroPool(gHiddenPageNodes, gHiddenPageNodeCount * kEntry, (gHiddenPageNodeCount + 1) * kEntry));
  if (grown == nullptr) return;
  gHiddenPageNodes = grown;
  gHiddenPageNodes[gHiddenPageNodeCount++] = node;
}

// The packages of formsets that went while setup ran. Their pages stay in the front-end's trees
// (withdrawn, not shown) until the run ends, and those pages' controls still point at opcodes in
// them, so they are freed with the rest of the run's setup data.
UINT8 **gRetiredPackages = nullptr;
UINTN gRetiredPackageCount = 0;

void RetirePackage(UINT8 **package) {
  if (*package == nullptr) return;
  constexpr UINTN kEntry = sizeof(UINT8 *);
  auto *grown = static_cast<UINT8 **>(
      ReallocateZeroPool(gRetiredPackages, gRetiredPackageCount * kEntry, (gRetiredPackageCount + 1) * kEntry));
  if (grown == nullptr) {
    // Without room to keep it the package goes now; its withdrawn pages are never shown again.
    FreePoolAndNull(package);
    return;
  }
  gRetiredPackages = grown;
  gRetiredPackages[gRetiredPackageCount++] = *package;
  *package = nullptr;
}

// Every page with that handle (pages from 1; the root page holds no formset of its own).
template <typename Visit>
void ForEachPageOf(EFI_HII_HANDLE handle, Visit visit) {
  for (UINT32 index = 1; index < GetPageCount(); ++index) {
    PAGE_INFO *page = nullptr;
    if (!EFI_ERROR(GetPageInfo(index, &page)) && page->HiiHandle == handle) visit(index, page);
  }
}

}  // namespace

EFI_STATUS AddDynamicFormSet(EFI_HII_HANDLE HiiHandle, UINT8 *Package) {
  if (!IsSetupDataMerged()) {
    FreePoolAndNull(&Package);
    return EFI_NOT_READY;
  }
  if (Package == nullptr) Package = GetFormsPackage(HiiHandle, nullptr, nullptr);
  if (Package == nullptr) return EFI_NOT_FOUND;
  FORMSET_ITEM *item = AppendFormSetItem();
  if (item == nullptr) {
    FreePoolAndNull(&Package);
    return EFI_OUT_OF_RESOURCES;
  }
  item->Package = Package;
  item->HiiHandle = HiiHandle;
  GetFormSetClass(item);
  const UINT32 oldCount = GetVariableCount();
  const EFI_STATUS status = ParseFormSetIntoSetupData(item);
  GrowCachesForFormSet(HiiHandle, oldCount);
  if (status == EFI_SUCCESS) {
    item->Counted = TRUE;
    ++gDynamicPageCount;
    WriteDynamicPageCount();
  }
  return status;
}

EFI_STATUS RemoveDynamicFormSet(EFI_HII_HANDLE HiiHandle) {
  if (!IsSetupDataMerged()) return EFI_NOT_READY;
  if (HiiHandle == nullptr || IsRemovedPageHandle(HiiHandle)) return EFI_INVALID_PARAMETER;
  ForEachPageOf(HiiHandle, [&](UINT32 index, PAGE_INFO *page) {
    for (UINT32 at = 0; at < page->ControlCount; ++at) {
      CONTROL_INFO *control = ControlAtOffset(page->ControlOffset[at]);
      if (control == nullptr || control->HiiHandle != HiiHandle) continue;
      if ((control->Flags & kControlFlagRefreshEvent) != 0 && CloseRefreshEvent != nullptr) CloseRefreshEvent(control);
      control->HiiHandle = nullptr;
    }
    HideAdvancedPageNode(page);
    if (gCurrentPageIndex == index) {
      gMerge.Reselect = TRUE;
      gMerge.ReselectHandle = HiiHandle;
      gMerge.ReselectFormId = page->FormId;
    }
    page->HiiHandle = RemovedPageHandle();
  });
  FORMSET_ITEM *item = FindItemByHandle(HiiHandle);
  if (item == nullptr) return EFI_SUCCESS;
  item->Class = 0;
  item->Size = 0;
  item->State = 0;
  item->SubClass = 0;
  RetirePackage(&item->Package);
  // Only a formset that was counted when it came leaves the count when it goes.
  if (item->Counted) {
    item->Counted = FALSE;
    if (gDynamicPageCount != 0) --gDynamicPageCount;
    WriteDynamicPageCount();
  }
  return EFI_SUCCESS;
}

EFI_STATUS FlushDynamicPageChanges() {
  if (!IsSetupDataMerged()) return EFI_UNSUPPORTED;
  if (gReuseState.Active) {
    GrowCachesForFormSet(gReuseState.HiiHandle, GetVariableCount());
    gReuseState.Active = FALSE;
  }
  for (UINT32 index = 0; index < GetPageCount(); ++index) {
    PAGE_INFO *page = nullptr;
    if (!EFI_ERROR(GetPageInfo(index, &page)) && IsRemovedPageHandle(page->HiiHandle)) page->HiiHandle = nullptr;
  }
  return EFI_SUCCESS;
}

EFI_STATUS ParseFormSetIntoSetupData(FORMSET_ITEM *Item) {
  EFI_STATUS status = SplitCurrentLists();
  if (EFI_ERROR(status)) return status;
  const EFI_STATUS parse = ParseFormSet(Item);
  VOID *guidInfo = nullptr;
  VOID *variables = nullptr;
  VOID *pages = nullptr;
  status = CommitGuidInfoList(&guidInfo);
  if (!EFI_ERROR(status)) status = CommitVariableList(&variables);
  if (!EFI_ERROR(status)) status = CommitPageList(&pages);
  // The front-end's items point into the old lists until they are re-pointed.
  if (pages != nullptr) RebindPageItems(gSetupLists.Pages);
  FreePoolAndNull(&guidInfo);
  FreePoolAndNull(&variables);
  FreePoolAndNull(&pages);
  return EFI_ERROR(status) ? status : parse;
}

void GrowCachesForFormSet(EFI_HII_HANDLE HiiHandle, UINT32 OldVariableCount) {
  if (GetVariableCount() > OldVariableCount && LoadNewCacheEntries != nullptr) LoadNewCacheEntries(OldVariableCount);
  if (HiiHandle != nullptr) {
    ForEachPageOf(HiiHandle, [&](UINT32 index, PAGE_INFO *page) {
      if ((page->Flags & kPageFlagDefaultParent) != 0 && page->ParentPage == 0) page->ParentPage = gDefaultParentPage;
      BuildAdvancedPageItems(index, index + 1);
      if (ApplyPageDefaults != nullptr) ApplyPageDefaults(page, OldVariableCount);
    });
  }
  // The save review compares with the values setup was entered with: the new variables enter now,
  // with their defaults in, so that a change made to them later is listed.
  if (ExtendSetupEntryCache != nullptr) ExtendSetupEntryCache();
  if (!gMerge.Reselect) return;
  gMerge.Reselect = FALSE;
  UINT32 target = gDefaultParentPage;
  for (UINT32 index = 1; index < GetPageCount(); ++index) {
    PAGE_INFO *page = nullptr;
    if (!EFI_ERROR(GetPageInfo(index, &page)) && page->HiiHandle == gMerge.ReselectHandle &&
        page->FormId == gMerge.ReselectFormId) {
      target = index;
      break;
    }
  }
  GoToAdvancedPage(static_cast<UINT16>(target));
}

void FreeRetiredFormSetPackages() {
  for (UINTN at = 0; at < gRetiredPackageCount; ++at) FreePoolAndNull(&gRetiredPackages[at]);
  FreePoolAndNull(&gRetiredPackages);
  gRetiredPackageCount = 0;
}
