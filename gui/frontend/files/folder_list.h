// The drive list and folder list that the update tool and the user profile page share: the events a list box
// sends its handler, the folder list refilled from the page's current path while its widget keeps its place in
// the focus chain, a drive taken as the new path, and a folder entry walked into or named as a file.
#pragma once

#include "gui/frontend/files/folder_lines.h"
#include "gui/frontend/item_tree.h"
#include "uefi/base.h"

// What a list box asks of its handler: its rows (-1), ESC (-2), or the row of that index was chosen.
enum class LIST_EVENT : UINT8 { AsksOptions, Escape, Chosen };
struct LIST_CHOICE {
  LIST_EVENT Kind;
  UINT32 Index;  // the chosen row
};
LIST_CHOICE ReadListEvent(const void *event);

// A list box's rows are these strings, owned elsewhere; the list box counts them in 16 bits.
inline constexpr UINTN kListMaxRows = 0xFFFF;
void OfferListRows(ITEM_DESCRIPTOR *item, CHAR16 **rows, UINT64 count);
// The list record lets go of rows that someone else owns, so that releasing the tree frees none of them.
void ForgetListRows(ITEM_NODE *node);

// A page's folder list as the shared steps see it; the page makes one from its own state for each call.
struct FOLDER_BROWSER {
  ITEM_NODE *Root;   // the page's tree
  UINT32 ListRowId;  // the folder list's row
  CHAR16 *Path;      // PathChars characters, ending in '\' while it names a folder
  UINTN PathChars;
  const CHAR16 *Extension;  // the two forms of the file extension the list shows
  const CHAR16 *OtherExtension;
  UINTN LineChars;
  FOLDER_LINES *Rows;  // the folder list's rows, owned by the page
  // The page after its list took new rows on screen: the path line, the page shown with the list focused.
  void (*ShowRefilled)(ITEM_NODE *list);
  // The page's drive list: the rows it shows, the root path of each (in the same order) and their count.
  CHAR16 **DriveRows;
  CHAR16 *const *DriveRoots;
  UINT64 DriveCount;
  // ESC in the drive list leaves the page.
  void (*Leave)();
};

// Lists the current path and makes its entries the folder list's rows. A folder that cannot be listed changes
// nothing. The list's widget, when it has one, gets the new rows (a copy) before the old ones go; without one
// the list asks for them when its widget is made.
void RefillFolderList(const FOLDER_BROWSER &browser);

// The root of the drive of that index becomes the current path and the folder list is refilled; false when
// there is no such drive.
bool ChooseDrive(const FOLDER_BROWSER &browser, UINT64 index);

// The drive list's handler, the same on every page with a folder list: it offers the drive rows, leaves
// the page on ESC, and takes a chosen drive as the new path.
void OnDriveListEvent(const FOLDER_BROWSER &browser, ITEM_DESCRIPTOR *item, void *event);

// Entry `entry` of a fresh listing of the current path: ".." goes up a folder and a folder is entered (both
// refill the list); a file's whole path goes to `file` (PathChars characters). A row that is no longer there,
// or a name that does not fit the path, is no choice and changes nothing.
enum class FOLDER_ENTRY : UINT8 { None, Walked, File };
FOLDER_ENTRY TakeFolderEntry(const FOLDER_BROWSER &browser, UINT64 entry, CHAR16 *file);
