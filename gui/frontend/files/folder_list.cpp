// The drive and folder lists shared by the update tool and the user profile page.
#include "gui/frontend/files/folder_list.h"

#include <cstring>

#include "engine/core/base/ucs2_string.h"
#include "gui/frontend/files/volume_files.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/popup_tree.h"

namespace {

constexpr UINT32 kListAsksOptions = 0xFFFFFFFF;
constexpr UINT32 kListEscape = 0xFFFFFFFE;

}  // namespace

LIST_CHOICE ReadListEvent(const void *event) {
  // A call without an event counts as a request for the rows.
  const UINT32 value = event != nullptr ? *static_cast<const UINT32 *>(event) : kListAsksOptions;
  if (value == kListAsksOptions) return {LIST_EVENT::AsksOptions, 0};
  if (value == kListEscape) return {LIST_EVENT::Escape, 0};
  return {LIST_EVENT::Chosen, value};
}

void OfferListRows(ITEM_DESCRIPTOR *item, CHAR16 **rows, UINT64 count) {
  auto *list = item != nullptr ? static_cast<LIST_ITEM_DATA *>(item->Data) : nullptr;
  if (list == nullptr) return;
  // The clamp comes before the narrowing: 65536 rows cast straight to 16 bits would count as 0.
  list->Count = static_cast<UINT16>(count < kListMaxRows ? count : kListMaxRows);
  list->Strings = rows;
}

void ForgetListRows(ITEM_NODE *node) {
  auto *list = NodeData<LIST_ITEM_DATA>(node);
  if (list == nullptr) return;
  list->Strings = nullptr;
  list->Count = 0;
}

void RefillFolderList(const FOLDER_BROWSER &browser) {
  DIRECTORY_LISTING *listing = ListDirectory(&gFileSystemList, browser.Path, browser.Extension, browser.OtherExtension);
  if (listing == nullptr) return;
  FOLDER_LINES lines = MakeFolderLines(*listing, kListMaxRows, browser.LineChars);
  // The lines hold their own formatted text, so the listing can go before they are shown.
  FreeDirectoryListing(listing);
  // Leaving before the swap keeps the page's present rows when there is no array for new ones.
  if (lines.Lines == nullptr) return;
  // The old rows are set aside, not freed: the list record may still point at them until the
  // widget is refreshed or ForgetListRows has cleared it. Only then does the release at the end
  // run.
  FOLDER_LINES old = *browser.Rows;
  *browser.Rows = lines;
  ITEM_NODE *list = FindNodeByRowId(browser.Root, browser.ListRowId);
  if (list != nullptr && NodeHasWidget(list)) {
    RaiseNodeState(list, kNodeStateEditData);
    if (browser.ShowRefilled != nullptr) browser.ShowRefilled(list);
  } else {
    ForgetListRows(list);
  }
  ReleaseFolderLines(&old);
}

bool ChooseDrive(const FOLDER_BROWSER &browser, UINT64 index) {
  const CHAR16 *const *roots = browser.DriveRoots;
  if (roots == nullptr || index >= browser.DriveCount || roots[index] == nullptr) return false;
  // With an empty name and suffix the join is a bounded copy of the root. One that is too long is
  // refused before anything is written, so the current path survives.
  if (!JoinFolderPath(browser.Path, browser.PathChars, roots[index], u"", u"")) return false;
  RefillFolderList(browser);
  return true;
}

void OnDriveListEvent(const FOLDER_BROWSER &browser, ITEM_DESCRIPTOR *item, void *event) {
  const LIST_CHOICE choice = ReadListEvent(event);
  switch (choice.Kind) {
    case LIST_EVENT::AsksOptions:
      OfferListRows(item, browser.DriveRows, browser.DriveCount);
      return;
    case LIST_EVENT::Escape:
      if (browser.Leave != nullptr) browser.Leave();
      return;
    case LIST_EVENT::Chosen:
      // The index fits DriveRoots because the rows offered above stand in the same order. A
      // refused drive needs no handling, as path and list are then unchanged.
      ChooseDrive(browser, choice.Index);
      return;
  }
}

FOLDER_ENTRY TakeFolderEntry(const FOLDER_BROWSER &browser, UINT64 entry, CHAR16 *file) {
  DIRECTORY_LISTING *listing = ListDirectory(&gFileSystemList, browser.Path, browser.Extension, browser.OtherExtension);
  if (listing == nullptr) return FOLDER_ENTRY::None;
  // This test guards the flags and names below, which are indexed only when the entry exists in
  // the fresh listing.
  const bool exists = entry < listing->Count;
  const bool folder = exists && listing->DirectoryFlags[entry] != 0;
  const bool up = folder && StrCmp(listing->Names[entry], u"..") == 0;
  // A folder's new path is also built in file, since browser.Path is a source of the join and
  // cannot be its target. From "fs0:\", the folder "EFI" gives "fs0:\EFI\", ready for the next
  // name.
  const bool fits = exists && !up &&
                    JoinFolderPath(file, browser.PathChars, browser.Path, listing->Names[entry], folder ? u"\\" : u"");
  FreeDirectoryListing(listing);
  // This case has to come before the test of fits, which is false for ".." because no path was
  // joined for it.
  if (up) {
    GoUpOneFolder(browser.Path);
  } else if (!fits) {
    return FOLDER_ENTRY::None;
  } else if (!folder) {
    return FOLDER_ENTRY::File;
  } else {
    std::memcpy(browser.Path, file, browser.PathChars * sizeof(CHAR16));
  }
  // After a walk file names no file, so the folder path built there is cleared.
  file[0] = 0;
  RefillFolderList(browser);
  return FOLDER_ENTRY::Walked;
}
