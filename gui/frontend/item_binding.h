// Binding item trees to widgets and keeping the widgets in step with the engine. ShowItemTree makes
// a tree the screen: the control factory creates the missing widgets, the bind pass gives each its
// item, attributes and event handler, the value pass its edit data, value, focusability and
// condition. Later changes reach the widgets through the nodes' State levels (ProcessNodeStates)
// and the refresh operations that re-read values and conditions. What each widget is given is
// derived from the item's descriptor by the item values below.
#pragma once

#include "gui/frontend/item_tree.h"
#include "runtime/memory.h"
#include "uefi/base.h"

class CControl;
class CElement;

// ---------------------------------------------------------------------------------------------
// Screen globals (one instance each; reset by ResetItemBinding when a run of the setup ends).

extern ITEM_NODE *gActiveItemTree;             // the tree shown now
extern ITEM_DESCRIPTOR *gLastShownDescriptor;  // the descriptor of the root shown last
extern BOOLEAN gScreenChanged;                 // the screen's widgets are new or another tree was shown
inline constexpr UINT32 kNoPageTimer = 0xFFFFFFFF;
extern UINT32 gPageTimerIndex;       // the element timer of the page tick, or kNoPageTimer
extern BOOLEAN gPageTimerStarted;    // the page timer was set up in this run
extern ITEM_NODE *gPageRootNode;     // the page being shown
extern ITEM_NODE *gCurrentPageNode;  // the engine page node inside it
extern ITEM_DESCRIPTOR *gFocusItem;  // the item to focus when the page is shown again
// Set while a screen switch showed the input overlay (the overlay comes with the four trees that
// take typed input and goes with any other).
extern BOOLEAN gOverlayShownBySwitch;
// Set when the language question got a new value: the next RefreshCurrentPage rebuilds every text.
extern BOOLEAN gLanguageChanged;

// The trees that take typed input through the on-screen input overlay (the Confirmation,
// Password and List pop-ups and the Start page); their builders enter their roots here.
inline constexpr UINTN kInputOverlayTreeCount = 4;
extern ITEM_NODE *gInputOverlayTrees[kInputOverlayTreeCount];
// The pre-built Start, Boot and BBS menu pages, refreshed when the language changes; their
// builders enter their roots here.
inline constexpr UINTN kPrebuiltPageCount = 3;
extern ITEM_NODE *gPrebuiltPageRoots[kPrebuiltPageCount];

// The page tick: one second at the timer service's 100 ms tick.
inline constexpr UINT32 kPageTickPeriod = 10;

// Forgets the screen globals and the page timer at the end of a run of the graphical setup, so
// that a second run starts afresh.
void ResetItemBinding();

// ---------------------------------------------------------------------------------------------
// Showing trees.

// Makes root the screen: creates its widgets on first show, applies the State levels, moves the
// page tick to it and gives the focus to focusItem's widget when given.
void ShowItemTree(ITEM_NODE *root, ITEM_DESCRIPTOR *focusItem);
// The widget of a node's control type, made with parentElement as its parent; null for a type
// without a widget. The parent holds the widget.
CControl *ControlFactory(ITEM_NODE *node, CElement *parentElement);
// Creates the missing widgets of the node and its subtree.
void CreateNodeWidgets(ITEM_NODE *node);
inline constexpr UINT32 kBindPass = 1;
inline constexpr UINT32 kValuePass = 2;
// Runs RunBindPass (pass 1) or RunValuePass (pass 2) on the node and its subtree; window nodes are
// skipped, their children are not.
void RunNodePass(ITEM_NODE *node, UINT32 pass);
void RunBindPass(ITEM_NODE *node);
void RunValuePass(ITEM_NODE *node);
// Applies and clears the State levels of the subtree.
void ProcessNodeStates(ITEM_NODE *node);
// The node's widget leaves its parent element; the node and its subtree forget their widgets.
void DetachItemWidgets(ITEM_NODE *node);

// ---------------------------------------------------------------------------------------------
// Refresh.

// Re-reads the values of a subtree and raises the State levels that need repainting.
void RefreshNodeStrings(ITEM_NODE *node);
// The three steps of the value pass for one node.
void RefreshNodeValue(ITEM_NODE *node);
void RefreshNodeFocusable(ITEM_NODE *node);
void RefreshNodeCondition(ITEM_NODE *node);
// RefreshNodeStrings on the pre-built Start, Boot and BBS menu pages when their widgets exist, then
// RefreshFrontEndTexts.
void RefreshPrebuiltPages();
// The condition-driven refresh of an engine page.
void RefreshQuestionRow(ITEM_NODE *row, bool valuesToo);
void RefreshPageRows(ITEM_NODE *node);
void RefreshCurrentPage();
// The page body of a page node: the node itself when it is a body, else the first body below it
// whose element is visible or which has no widget; null when none.
ITEM_NODE *FindPageBody(ITEM_NODE *node);
// State at least 4 for every node with an edit style and item key 0x1000A (one-of values).
void MarkOneOfValues(ITEM_NODE *node);
// State at least 4 for every node with an edit style and item key 0x10012, and 2 for its parent.
void MarkEditedRow(ITEM_NODE *node);

// ---------------------------------------------------------------------------------------------
// Item values, conditions and edit data.

// The value of an item as its widget shows it, as a new pool block the caller owns (the message
// box text is copied too); an empty buffer when the item has none. Texts are UCS-2 and their size
// counts the terminator.
PoolBuffer GetItemValue(ITEM_DESCRIPTOR *descriptor);
// kConditionNormal, kConditionDisabled or kConditionHidden.
UINT8 GetItemConditionState(ITEM_DESCRIPTOR *descriptor);
// The edit-style record of a node (edit_data.h) as a new pool block for the widget to own, or null.
void *BuildEditStyleData(ITEM_NODE *node);
// Whether the node's widget takes the focus.
bool IsNodeFocusable(const ITEM_NODE *node);
// The breadcrumb of an engine page: the titles from the top level down, separated by "\". Null for
// page index 0. The caller resets gPagePathDepth first.
PoolPtr<CHAR16> BuildPagePathTitle(UINT16 pageIndex);
// The depth counter of BuildPagePathTitle, shared with the favourites navigation.
extern UINT32 gPagePathDepth;
// Favourites navigation: the favourites page stands in for the top level, and only this many
// levels below it are shown.
extern BOOLEAN gFavoritesNavigation;
extern UINT32 gFavoritesDepth;

// Sources of values of front-end items that other modules own; null (or 0) while the module has
// none. The date-and-time pop-up's time, the text buffers of the edit kinds, the Start page order
// list, the message box's text.
extern EFI_TIME *gDateTimePopupTime;
struct ITEM_TEXT_BUFFER {
  CHAR16 *Text;
  UINT16 CharLimit;  // characters, terminator included
};
// The text buffer of an edit kind (0x1001F, 0x10039, 0x1003A, 0x1004B), or one with a null Text.
ITEM_TEXT_BUFFER ItemTextBuffer(UINT32 kind);
void SetItemTextBuffer(UINT32 kind, CHAR16 *text, UINT16 charLimit);
extern UINT16 *gStartOrderList;
extern UINT16 gStartOrderCount;
extern const CHAR16 *gMessageBoxText;
// The record of the message box's progress bar (kind 0x10121): the percent it shows. The bar's value
// is this percent; a node of the kind without the record shows the message text.
struct PERCENT_ITEM_DATA {
  UINT32 Percent;
};
// The List pop-up's current option list: string ids in its HII package.
extern const UINT16 *gListPopupStringIds;
extern UINT16 gListPopupCount;
extern EFI_HII_HANDLE gListPopupHiiHandle;
// The board-information provider's text of one readout cell (prompt token, cell index), as a new
// pool string the caller owns, or null; entered by the provider when it starts. Null: no readouts.
using READOUT_CELL_TEXT_SOURCE = CHAR16 *(*)(UINT16 promptToken, UINT8 cellIndex);
extern READOUT_CELL_TEXT_SOURCE gReadoutCellTextSource;
// The four IPv4 addresses of the network page, four octets each (IP, mask, gateway, DNS).
extern UINT8 gNetworkAddressOctets[16];
