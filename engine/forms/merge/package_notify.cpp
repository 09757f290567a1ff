// The package-notification queue: notifications arrive at the HII database's task priority and are
// only queued; the main loops coalesce the queue and work it off, oldest first.
#include "engine/core/base/debug_print.h"
#include "engine/core/base/pool.h"
#include "engine/forms/ifr/setup_data_builder.h"
#include "engine/forms/merge/formset_merge.h"
#include "engine/forms/merge/merge_state.h"
#include "engine/forms/setup_data_lists.h"
#include "frontend.h"
#include "runtime/services.h"

PACKAGE_NOTIFY_QUEUE gPackageNotifyQueue;
BOOLEAN gPackageNotifyPending;

namespace {

bool IsRemove(const PACKAGE_NOTIFY_ENTRY *entry) {
  return entry->NotifyType == EFI_HII_DATABASE_NOTIFY_REMOVE_PACK;
}
bool IsAdd(const PACKAGE_NOTIFY_ENTRY *entry) {
  return entry->NotifyType == EFI_HII_DATABASE_NOTIFY_ADD_PACK;
}
bool IsNew(const PACKAGE_NOTIFY_ENTRY *entry) {
  return entry->NotifyType == EFI_HII_DATABASE_NOTIFY_NEW_PACK;
}

bool IsKnownHandle(EFI_HII_HANDLE handle) {
  return FindItemByHandle(handle) != nullptr;
}

// The newest entry of a handle and type older than `from` (exclusive), or null.
PACKAGE_NOTIFY_ENTRY *OlderEntry(PACKAGE_NOTIFY_ENTRY *from, EFI_HII_HANDLE handle, UINTN type) {
  for (PACKAGE_NOTIFY_ENTRY *at = from->Older; at != nullptr; at = at->Older) {
    if (at->HiiHandle == handle && at->NotifyType == type) return at;
  }
  return nullptr;
}

// Drops the entries of the entry's handle that are older than it. A newer one stays: a package
// list published again after its removal (a handle value can be reused) is not lost.
void DropOlderOfHandle(PACKAGE_NOTIFY_ENTRY *entry) {
  for (PACKAGE_NOTIFY_ENTRY *at = entry->Older; at != nullptr;) {
    PACKAGE_NOTIFY_ENTRY *older = at->Older;
    if (at->HiiHandle == entry->HiiHandle) UnlinkPackageNotifyEntry(at);
    at = older;
  }
}

// Takes the oldest entry out of the queue (the caller frees it); null when the queue is empty.
PACKAGE_NOTIFY_ENTRY *DetachOldest() {
  PACKAGE_NOTIFY_ENTRY *entry = gPackageNotifyQueue.Oldest;
  if (entry == nullptr) return nullptr;
  gPackageNotifyQueue.Oldest = entry->Newer;
  if (entry->Newer != nullptr) entry->Newer->Older = nullptr;
  if (gPackageNotifyQueue.Newest == entry) gPackageNotifyQueue.Newest = nullptr;
  --gPackageNotifyQueue.Count;
  entry->Older = entry->Newer = nullptr;
  return entry;
}

void DropAllOfHandle(PACKAGE_NOTIFY_ENTRY *entry) {
  RemovePackageNotifyEntries(kDropOthersOfHandle, nullptr, nullptr, entry);
  RemovePackageNotifyEntries(kDropEntry, nullptr, nullptr, entry);
}

// A package list that is not known yet but has a queued NEW ends in the state of its newest
// notification: removed (nothing to do), or present with the newest package, added once.
void FoldNewPackageLists() {
  for (PACKAGE_NOTIFY_ENTRY *entry = gPackageNotifyQueue.Newest; entry != nullptr;) {
    if (IsKnownHandle(entry->HiiHandle) ||
        OlderEntry(entry, entry->HiiHandle, EFI_HII_DATABASE_NOTIFY_NEW_PACK) == nullptr) {
      entry = entry->Older;
      continue;
    }
    // `entry` is the newest of its handle: every older one is folded into it.
    if (IsRemove(entry)) {
      DropAllOfHandle(entry);
      entry = gPackageNotifyQueue.Newest;
      continue;
    }
    RemovePackageNotifyEntries(kDropOthersOfHandle, nullptr, nullptr, entry);
    entry->NotifyType = EFI_HII_DATABASE_NOTIFY_NEW_PACK;
    entry = entry->Older;
  }
}

// A page whose formset went stays on the screen only until the queue is worked off: the list of
// the drivers' pages replaces it (an update, which comes as a removal and an addition, has shown
// the page again by then). That list has one row per formset, so it is shown again whenever one
// came or went while it was on the screen.
void ShowPageAfterFormSetChanges() {
  PAGE_INFO *shown = nullptr;
  const bool gone = !EFI_ERROR(GetPageInfo(gCurrentPageIndex, &shown)) && IsRemovedPageHandle(shown->HiiHandle);
  DebugPrint(0, "forms: formsets changed, page %d shown%a, drivers' list %d\n", gCurrentPageIndex,
             gone ? " (its formset went)" : "", gDefaultParentPage);
  if (gDefaultParentPage == 0) return;
  if (gone || gCurrentPageIndex == gDefaultParentPage) GoToAdvancedPage(gDefaultParentPage);
  // An update brings its formset back within the same queue; a formset that stays gone must not
  // pull the user back to the list when some other formset comes later.
  if (gone) gMerge.Reselect = FALSE;
}

}  // namespace

EFI_STATUS EFIAPI PackageListNotify(UINT8 PackageType, const EFI_GUID *PackageGuid,
                                    const EFI_HII_PACKAGE_HEADER *Package, EFI_HII_HANDLE Handle,
                                    EFI_HII_DATABASE_NOTIFY_TYPE NotifyType) {
  (void)PackageType;
  (void)PackageGuid;
  (void)Package;
  auto *entry = static_cast<PACKAGE_NOTIFY_ENTRY *>(EfiLibAllocateZeroPool(sizeof(PACKAGE_NOTIFY_ENTRY)));
  if (entry == nullptr) return EFI_OUT_OF_RESOURCES;
  entry->HiiHandle = Handle;
  entry->NotifyType = NotifyType;
  if (NotifyType == EFI_HII_DATABASE_NOTIFY_NEW_PACK || NotifyType == EFI_HII_DATABASE_NOTIFY_ADD_PACK) {
    entry->Package = GetFormsPackage(Handle, nullptr, &entry->Size);
  }
  entry->Older = gPackageNotifyQueue.Newest;
  if (gPackageNotifyQueue.Newest != nullptr) gPackageNotifyQueue.Newest->Newer = entry;
  gPackageNotifyQueue.Newest = entry;
  if (gPackageNotifyQueue.Oldest == nullptr) gPackageNotifyQueue.Oldest = entry;
  ++gPackageNotifyQueue.Count;
  gPackageNotifyPending = TRUE;
  return EFI_SUCCESS;
}

void UnlinkPackageNotifyEntry(PACKAGE_NOTIFY_ENTRY *Entry) {
  if (Entry == nullptr) return;
  if (Entry->Older != nullptr) Entry->Older->Newer = Entry->Newer;
  if (Entry->Newer != nullptr) Entry->Newer->Older = Entry->Older;
  if (gPackageNotifyQueue.Oldest == Entry) gPackageNotifyQueue.Oldest = Entry->Newer;
  if (gPackageNotifyQueue.Newest == Entry) gPackageNotifyQueue.Newest = Entry->Older;
  if (gPackageNotifyQueue.Count != 0) --gPackageNotifyQueue.Count;
  FreePoolAndNull(&Entry->Package);
  FreePoolAndNull(&Entry);
}

EFI_STATUS RemovePackageNotifyEntries(UINTN Mode, EFI_HII_HANDLE Handle, VOID *Reserved, PACKAGE_NOTIFY_ENTRY *Entry) {
  (void)Reserved;
  if (gPackageNotifyQueue.Count == 0 || Entry == nullptr) return EFI_INVALID_PARAMETER;
  if (Mode == kDropEntry) {
    UnlinkPackageNotifyEntry(Entry);
    return EFI_SUCCESS;
  }
  const EFI_HII_HANDLE handle = Handle != nullptr && Mode == kDropOthersOfHandle ? Handle : Entry->HiiHandle;
  bool dropped = false;
  for (PACKAGE_NOTIFY_ENTRY *at = gPackageNotifyQueue.Newest; at != nullptr;) {
    PACKAGE_NOTIFY_ENTRY *older = at->Older;
    const bool same =
        at != Entry && at->HiiHandle == handle && (Mode == kDropOthersOfHandle || at->NotifyType == Entry->NotifyType);
    if (same) {
      UnlinkPackageNotifyEntry(at);
      dropped = true;
    }
    at = older;
  }
  return dropped ? EFI_SUCCESS : EFI_NOT_FOUND;
}

EFI_STATUS CoalescePackageNotifications() {
  // One REMOVE and one ADD of a handle are enough: the newest of each stays.
  for (PACKAGE_NOTIFY_ENTRY *entry = gPackageNotifyQueue.Newest; entry != nullptr; entry = entry->Older) {
    if (IsRemove(entry) || IsAdd(entry))
      RemovePackageNotifyEntries(kDropOthersOfHandleAndType, nullptr, nullptr, entry);
  }
  // A queued NEW makes its package list known.
  FoldNewPackageLists();

  bool lastKnown = true;
  for (PACKAGE_NOTIFY_ENTRY *entry = gPackageNotifyQueue.Newest; entry != nullptr;) {
    PACKAGE_NOTIFY_ENTRY *older = entry->Older;
    const bool known = IsKnownHandle(entry->HiiHandle);
    lastKnown = known || IsNew(entry);
    if (IsRemove(entry) && known) {
      if (OlderEntry(entry, entry->HiiHandle, EFI_HII_DATABASE_NOTIFY_NEW_PACK) != nullptr) {
        DropAllOfHandle(entry);
        entry = gPackageNotifyQueue.Newest;
        continue;
      }
      DropOlderOfHandle(entry);
      older = entry->Older;
    } else if ((IsRemove(entry) || IsAdd(entry)) && !known) {
      UnlinkPackageNotifyEntry(entry);
    } else if (IsAdd(entry) && known) {
      if (gReuseState.Active && gReuseState.HiiHandle == entry->HiiHandle) {
        RemovePackageNotifyEntries(kDropOthersOfHandle, gReuseState.HiiHandle, nullptr, entry);
        older = entry->Older;
      } else {
        // An update (REMOVE then ADD): the entries older than the REMOVE are looked at next.
        PACKAGE_NOTIFY_ENTRY *remove = OlderEntry(entry, entry->HiiHandle, EFI_HII_DATABASE_NOTIFY_REMOVE_PACK);
        if (remove != nullptr) older = remove->Older;
      }
    }
    entry = older;
  }
  return lastKnown ? EFI_SUCCESS : EFI_NOT_FOUND;
}

EFI_STATUS ProcessPackageNotifications() {
  if (!IsSetupDataMerged()) return EFI_NOT_READY;
  // Notifications arrive at the HII database's raised priority: the queue is only touched at that
  // priority, and each entry is worked off after it has left the queue.
  EFI_TPL old = gBS->RaiseTPL(TPL_NOTIFY);
  gPackageNotifyPending = FALSE;
  if (gPackageNotifyQueue.Count != 0) CoalescePackageNotifications();
  gBS->RestoreTPL(old);
  bool formSetsChanged = false;
  for (;;) {
    old = gBS->RaiseTPL(TPL_NOTIFY);
    PACKAGE_NOTIFY_ENTRY *entry = DetachOldest();
    gBS->RestoreTPL(old);
    if (entry == nullptr) break;
    const EFI_HII_HANDLE handle = entry->HiiHandle;
    formSetsChanged = true;
    if (IsNew(entry)) {
      if (gReuseState.Active) FlushDynamicPageChanges();
      UINT8 *package = entry->Package;
      entry->Package = nullptr;
      AddDynamicFormSet(handle, package);
    } else if (IsRemove(entry)) {
      if (gReuseState.Active) FlushDynamicPageChanges();
      RemoveDynamicFormSet(handle);
      gReuseState.Active = TRUE;
      gReuseState.HiiHandle = handle;
    } else if (IsAdd(entry)) {
      FORMSET_ITEM *item = FindItemByHandle(handle);
      UINT8 *package = entry->Package;
      entry->Package = nullptr;
      if (item != nullptr && package != nullptr) {
        FreePoolAndNull(&item->Package);
        item->Package = package;
        GetFormSetClass(item);
        const UINT32 oldCount = GetVariableCount();
        const EFI_STATUS status = ParseFormSetIntoSetupData(item);
        GrowCachesForFormSet(handle, oldCount);
        item = FindItemByHandle(handle);
        if (status == EFI_SUCCESS && item != nullptr && !item->Counted) {
          item->Counted = TRUE;
          ++gDynamicPageCount;
          WriteDynamicPageCount();
        }
      } else if (item == nullptr) {
        AddDynamicFormSet(handle, package);
      } else {
        FreePoolAndNull(&package);
      }
      gReuseState.Active = FALSE;
      FlushDynamicPageChanges();
    }
    FreePoolAndNull(&entry->Package);
    FreePoolAndNull(&entry);
  }
  if (formSetsChanged) {
    // A formset that went for good leaves its questions behind without a handle: a pop-up over one
    // of them closes, as its page does.
    RebindPopupQuestions();
    ShowPageAfterFormSetChanges();
  }
  return EFI_SUCCESS;
}

void ClearPackageNotifications() {
  while (gPackageNotifyQueue.Oldest != nullptr) UnlinkPackageNotifyEntry(gPackageNotifyQueue.Oldest);
  gPackageNotifyQueue = {};
  gPackageNotifyPending = FALSE;
}
