// My Favorite: the user's list of favourite setup questions ("MyFav"), the default favourites of a
// first start, the Setup Tree Map of every top-level page with its questions, and the favourite
// rows. Questions are named by their two identity words and the FormId of their page, never by a
// position in the control data, so that a list survives a formset parse that moves the records.
#pragma once

#include <cstddef>

#include "gui/frontend/item_tree.h"
#include "setup_data.h"
#include "uefi/base.h"

// ---------------------------------------------------------------------------------------------
// The stored list.

inline constexpr EFI_GUID kFavoritesVariableGuid = EfiGuid("4034591C-48EA-4CDC-864F-E7CB61CFD0F2");
inline constexpr const CHAR16 kFavoritesVariableName[] = u"MyFav";
inline constexpr const CHAR16 kDeleteAllVariableName[] = u"CheckFavDelAll";
inline constexpr UINT32 kFavoritesAttributes = 7;  // non-volatile, boot service, run time
inline constexpr UINT32 kDeleteAllAttributes = 3;  // non-volatile, boot service

#pragma pack(push, 1)
// One stored favourite; "MyFav" is an array of them with no header.
struct FAVORITE_ENTRY {
  UINT16 Ordinal;     // the question's first identity word (CONTROL_INFO ScanCount)
  UINT16 SecondWord;  // its second identity word
  UINT16 FormId;      // the page that holds it, in the main setup formset
};
#pragma pack(pop)
static_assert(sizeof(FAVORITE_ENTRY) == 6 && offsetof(FAVORITE_ENTRY, FormId) == 4);

// Entries the array holds beyond the stored ones before it has to grow.
inline constexpr UINTN kFavoriteSpareEntries = 100;

// State of the default-favourites pass.
inline constexpr UINT8 kDefaultsNotLooked = 0;
inline constexpr UINT8 kDefaultsCreatedHere = 1;
inline constexpr UINT8 kDefaultsStoredListExists = 2;

// The list as the save writes it (screens_calls.h): gFavoriteCount entries of 6 bytes.
extern UINT8 *gFavoriteEntries;
extern UINTN gFavoriteCount;
// Set by every change of the list and at start-up; the favourites tab rebuilds its page on it.
extern BOOLEAN gFavoritesChanged;
extern UINT8 gDefaultFavoritesState;

// The entries as records, null when no array exists.
FAVORITE_ENTRY *FavoriteEntries();

// Whether a question on a page of that FormId is the one an entry names.
bool FavoriteMatches(const FAVORITE_ENTRY &entry, const CONTROL_INFO *question, UINT16 formId);
// The entry naming a question on its page.
FAVORITE_ENTRY FavoriteEntryOf(const CONTROL_INFO *question, UINT16 formId);
// The question an entry names, found again by identity; null when its page or question is gone,
// or when the question is expanded per position. *page (may be null) gets the page.
CONTROL_INFO *FindFavoriteQuestion(const FAVORITE_ENTRY &entry, PAGE_INFO **page);

// Appends an entry unless an equal one exists; grows the array when it is full. False when the
// entry was already there or the pool is exhausted (the list unchanged).
bool AppendFavoriteEntry(const FAVORITE_ENTRY &entry);
// Removes the entry of index; later entries move down.
void RemoveFavoriteAt(UINTN index);

// The favourites of a first start (recover 0) or of "Recover Default" (recover 1).
void ApplyDefaultFavorites(UINTN recover);
// Reads "MyFav" when no array exists yet, then builds the My Favorite page and its list.
void LoadMyFavorites();
// Writes "CheckFavDelAll".
void WriteDeleteAllFlag(UINT8 value);
// Forgets the list, the page and the pass state (end of a run, tests).
void ResetFavorites();

// ---------------------------------------------------------------------------------------------
// Items.

// Item keys of the shapes built at run time.
inline constexpr UINT32 kFavKeyPageButton = 38920;
inline constexpr UINT32 kFavKeyTreeGroup = 38922;
inline constexpr UINT32 kFavKeyListRow = 38925;
inline constexpr UINT32 kFavKeyTreeBranch = 38942;
inline constexpr UINT32 kFavKeyTreeLeaf = 38943;
inline constexpr UINT32 kFavKeyPageList = 38919;
inline constexpr UINT32 kFavKeyTreeHolder = 38921;
inline constexpr UINT32 kFavKeyFavoriteList = 38924;
inline constexpr UINT32 kFavKeyHowTo = 38938;

// The record of a tree node and a favourite row: the question item, whether a tree node has
// children, and the question's identity so that the item can find it again after a parse.
struct FAVORITE_ITEM_DATA {
  QUESTION_ITEM_DATA Item;
  UINT8 HasChildren;
  FAVORITE_ENTRY Identity;
};

// The record of a tree group: the page it shows.
struct TREE_GROUP_DATA {
  PAGE_INFO *Page;
  UINT16 PageIndex;
  UINT16 FormId;
};

// The text id of a question: a subtitle's title, a text's prompt, otherwise the prompt.
UINT16 QuestionTextId(const CONTROL_INFO *question);
// Whether a page's FormId is one the tree map shows as a leaf below a submenu.
bool IsTreeMapLeafForm(UINT16 formId);

// The tree of one page's questions under parent, submenus nested. A submenu to a page already on
// the path from the top (A -> B -> A), to a page without a record, or to an excluded page is a
// leaf, and nesting stops at kTreeMapMaxDepth, so forms decide no stack depth.
inline constexpr UINTN kTreeMapMaxDepth = 16;
void BuildSetupTreeMap(ITEM_NODE *parent, UINT16 pageIndex);
// Frees what BuildSetupTreeMap put under parent (the nodes and their records).
void FreeTreeMapChildren(ITEM_NODE *parent);

// The My Favorite page's root, null before LoadMyFavorites built it.
extern ITEM_NODE *gMyFavoriteRoot;
// The favourites list node (key 38924) of the page; null without a page.
ITEM_NODE *FavoriteListNode();
// Appends one favourite row per entry whose question is found, under the list.
void FillFavoriteList();
// The tree group of a FormId under the holder, built when missing; null when the page is not a
// top-level page of the main formset or the pool is exhausted.
ITEM_NODE *FindOrBuildTreeGroup(UINT16 formId);

// Handlers.
void AddFavorite(ITEM_DESCRIPTOR *descriptor);
bool RemoveFavoriteEntry(const FAVORITE_ITEM_DATA *record);
void DeleteAllFavorites();
void RecoverDefaultFavorites();
void RemoveFocusedFavorite();
void ShowTreeGroup(UINT16 formId);
void ShowMyFavoritePage();

// The handler of the Advanced tab of the favourites page (FormId 10003): the page's body is made
// again from the entries when the list changed, then the page is shown.
void FavoritesTabHandler(ITEM_DESCRIPTOR *tab, void *value);

// After a formset parse moved the control data: the favourites tab's rows find their questions
// again by the identity they keep (never by position), and a row whose question is gone goes.
void RebindFavoritesPage();
// After a formset parse moved the control data: the tree groups are built again when next shown
// and the favourite rows are rebuilt from the entries, each question found by its identity.
void RebindFavoriteItems();
