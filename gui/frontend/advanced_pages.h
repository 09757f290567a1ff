// The pages of the Advanced-mode frame: one node tree per engine setup page, built on first visit
// (or with the frame) from the engine's page and control records, and the moves between pages:
// the tabs, submenu questions, the back button of a sub-page and ESC. Per tab the sub-page last
// shown under it is kept, per page the question last focused, and a depth counter for pages
// reached from the My Favorite tab.
#pragma once

#include "frontend.h"
#include "gui/frontend/item_tree.h"
#include "uefi/base.h"

// Item keys of the page trees.
inline constexpr UINT32 kKeyBackButton = 30746;
inline constexpr UINT32 kKeyPageNode = 30748;
inline constexpr UINT32 kKeyPageHeader = 30749;
inline constexpr UINT32 kKeyPageBody = 30750;
inline constexpr UINT32 kKeyReadoutCellFirst = 30783;  // 30783 + k for k = 0..3
inline constexpr UINT32 kKeyReadoutCellSingle = 30787;
inline constexpr UINT32 kKeyReadoutCellAll = 30788;
inline constexpr UINT32 kKeySeparator = 30789;
inline constexpr UINT32 kKeySubmenuArrow = 30790;
inline constexpr UINT32 kKeyBackIcon = 30791;
// The prompt button of a row that the submenu arrow leads: narrower by the arrow and its gap than
// the button of a command or password row, so that both focus marks end where the value boxes end.
inline constexpr UINT32 kKeyLinkButton = 30792;
inline constexpr UINT32 kKeyRowPlain = 0x10000;
inline constexpr UINT32 kKeyRowHeading = 0x10020;  // subtitles and texts
inline constexpr UINT32 kKeyRowDateTime = 0x10021;
inline constexpr UINT32 kKeyRowSubmenu = 0x10022;
inline constexpr UINT32 kRowPageBody = 28700;

// How the last move between pages was made.
enum AdvancedNavigation : UINT32 {
  kNavigateDeeper = 0,
  kNavigateBack = 1,
  kNavigateFavoritesTab = 2,
};

// Navigation state, shared with the favourites and search pages.
extern ITEM_NODE *gPreviousPageNode;
extern UINT16 gCurrentFormId;
extern UINT32 gLastNavigationKind;
extern BOOLEAN gTabSelectionInProgress;
extern ITEM_DESCRIPTOR *gLastActivatedItem;

// BuildAdvancedPageItems, FindAdvancedPageNode and GoToAdvancedPage are declared in frontend.h.
// The first countdown of a value node's timed re-read on a page of that FormId, in page ticks.
UINT8 RefreshCountdownOf(const CONTROL_INFO *question, UINT16 formId);
// Its reload: only the monitor page's polled one-ofs have one of their own; a question with a refresh
// interval has none, so that each due tick re-reads it from its storage.
UINT8 RefreshReloadOf(const CONTROL_INFO *question, UINT16 formId);
// The first child of the page container with that FormId, withdrawn nodes included.
ITEM_NODE *FindAdvancedPageNodeByFormId(UINT16 formId);
// A page node whose formset went during the run (it is on the hidden-page list).
bool IsWithdrawn(const ITEM_NODE *node);
void HideAllAdvancedPages();
void AdvancedTabHandler(ITEM_DESCRIPTOR *tab, void *value);
void BackButtonHandler(ITEM_DESCRIPTOR *header, void *value);
// A question row's focus notice: without a value it shows the question's help and remembers the
// question on its page; with one it empties the help panel.
void RowFocusCallback(ITEM_DESCRIPTOR *descriptor, void *value);
// After a language change: the help panel shows the help of the question it showed, fetched again in
// the new language. An empty panel stays empty.
void RefreshHelpText();
void SelectAdvancedTab(UINT16 formId);
void FinishPageTransitions();
void StartPageTransition();
// ESC on a page: back to its parent as the back button goes; FALSE on a top-level page (the caller
// then asks whether to quit).
BOOLEAN GoBackFromCurrentPage();
// The page of the main setup formset with that FormId (or a page of a formset without a GUID
// record); NULL when none is live.
PAGE_INFO *FindAdvancedFormPage(UINT16 formId);

// The frame's builder calls these.
// A tab for a top-level page under the tab bar; false when the pool is exhausted.
bool AppendAdvancedTab(ITEM_NODE *tabBar, PAGE_INFO *page);
// The navigation state as a run starts.
void ResetAdvancedNavigation();
// The favourites depth and the last navigation kind, after the frame's pages are built.
void ResetAdvancedNavigationCounters();
// Frees the page trees of the run (they hang under the frame's page container).
void ReleaseAdvancedPages();
