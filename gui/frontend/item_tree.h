// The screen model of the graphical front-end. Every screen (a page, a pop-up, the Advanced-mode
// frame, an engine setup page) is a tree of ITEM_NODEs; each node carries an ITEM_DESCRIPTOR that
// says what the item is (an engine question or a part of one, or a front-end item of some kind)
// and, once the tree is shown, the widget that draws it. Builders make the nodes from a static
// layout table or from the engine's page and question records and dress them from a static
// attribute table; the binding (item_binding.h) turns them into widgets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gui/toolkit/attributes.h"
#include "setup_data.h"
#include "uefi/base.h"

class CControl;
class CElement;
struct ITEM_DESCRIPTOR;

// Every item handler of the front-end: a data record's Handler and ValueHandler, a question row's
// RowCallback. Called with the item's descriptor and the event's value (null when there is none).
using ITEM_HANDLER = void (*)(ITEM_DESCRIPTOR *descriptor, void *value);

// ---------------------------------------------------------------------------------------------
// Layout tables.

// One row of a build-time screen layout table. A table has no terminating row: its builder walks
// a fixed count, which a table that loses rows at run time keeps beside it (RemoveLayoutRows).
struct LAYOUT_ROW {
  ITEM_HANDLER Handler;  // called when the item is activated; null when none
  UINT32 StringId;       // the item's text in the engine's own package; 0 = none
  UINT32 DisplayStyle;   // DISPLAY_STYLE_*; list containers hold EDIT_STYLE_OPTION_LIST here; 0 = none
  UINT32 ControlType;    // kWidget*
  UINT32 ParentId;       // 0 for the root
  UINT32 Id;             // unique within the table
  UINT32 ItemKey;        // the attribute table's item code, and FindNodeByKey's key
};
static_assert(sizeof(LAYOUT_ROW) == 32 && offsetof(LAYOUT_ROW, ItemKey) == 28);

// ---------------------------------------------------------------------------------------------
// Widget classes by control type (the control factory makes them, item_binding.h).
inline constexpr UINT32 kWidgetStaticText = 1001;
inline constexpr UINT32 kWidgetButton = 1002;
inline constexpr UINT32 kWidgetCheckBox = 1003;
inline constexpr UINT32 kWidgetListBox = 1004;
inline constexpr UINT32 kWidgetImage = 1005;
inline constexpr UINT32 kWidgetEditBox = 1006;
inline constexpr UINT32 kWidgetWindow = 1007;  // a bare element, the size of the screen, holding widgets
inline constexpr UINT32 kWidgetDropDown = 1008;
inline constexpr UINT32 kWidgetGauge = 1009;
inline constexpr UINT32 kWidgetDateEditor = 1010;
inline constexpr UINT32 kWidgetTimeEditor = 1011;
inline constexpr UINT32 kWidgetProgressBar = 1012;
inline constexpr UINT32 kWidgetListItem = 1013;
inline constexpr UINT32 kWidgetMultiLineEditBox = 1014;
inline constexpr UINT32 kWidgetClock = 1015;
inline constexpr UINT32 kWidgetLineChart = 1016;
inline constexpr UINT32 kWidgetLabeledImage = 1017;
inline constexpr UINT32 kWidgetSeparator = 1018;
inline constexpr UINT32 kWidgetAnimatedImage = 1019;
inline constexpr UINT32 kWidgetIconButton = 1020;
inline constexpr UINT32 kWidgetToggleSwitch = 1021;
inline constexpr UINT32 kWidgetIconTextItem = 1022;
inline constexpr UINT32 kWidgetPageContainer = 2001;
inline constexpr UINT32 kWidgetVerticalList = 2002;
inline constexpr UINT32 kWidgetHorizontalList = 2003;
inline constexpr UINT32 kWidgetFlowContainer = 2004;
inline constexpr UINT32 kWidgetSlidingPanel = 2005;
inline constexpr UINT32 kWidgetOrderedContainer = 2006;
inline constexpr UINT32 kWidgetDragList = 2007;
inline constexpr UINT32 kWidgetTreeNode = 2008;
inline constexpr UINT32 kWidgetFanCurveChart = 2009;
inline constexpr UINT32 kWidgetPopupContainer = 2010;
inline constexpr UINT32 kWidgetSetupPageContainer = 2011;

// Page-like containers carry their item's identity as element id.
constexpr bool IsPageLikeWidget(UINT32 controlType) {
  return controlType == kWidgetPageContainer || controlType == kWidgetPopupContainer ||
         controlType == kWidgetSetupPageContainer;
}

// ---------------------------------------------------------------------------------------------
// Item origins and kinds.
inline constexpr UINT32 ITEM_ORIGIN_ENGINE = 4096;
inline constexpr UINT32 ITEM_ORIGIN_FRONTEND = 4097;

// Engine kinds (Data is the question's CONTROL_INFO unless said otherwise).
inline constexpr UINT32 ITEM_KIND_PROMPT = 0x10000;
inline constexpr UINT32 ITEM_KIND_HELP = 0x10001;
inline constexpr UINT32 ITEM_KIND_VALUE = 0x10002;
inline constexpr UINT32 ITEM_KIND_READOUT_CELL = 0x10005;  // Data: READOUT_CELL_DATA
inline constexpr UINT32 ITEM_KIND_PAGE = 0x10010;          // Data: PAGE_INFO
inline constexpr UINT32 ITEM_KIND_PAGE_BODY = 0x10011;     // Data: PAGE_INFO
inline constexpr UINT32 ITEM_KIND_QUESTION_ROW = 0x10012;  // has a RowCallback

// Front-end kinds that the shared value text and the event dispatch know by name.
inline constexpr UINT32 ITEM_KIND_ACTION = 0x10003;  // also 0x1000A-0x1000D, 0x10026: buttons
inline constexpr UINT32 ITEM_KIND_PAGE_LINK = 0x10004;
inline constexpr UINT32 ITEM_KIND_TEXT = 0x10013;
inline constexpr UINT32 ITEM_KIND_FRAME_ROOT = 0x10014;
inline constexpr UINT32 ITEM_KIND_BUTTON = 0x10015;
inline constexpr UINT32 ITEM_KIND_NO_VALUE = 0x10017;
inline constexpr UINT32 ITEM_KIND_BACK_BUTTON = 0x10018;
inline constexpr UINT32 ITEM_KIND_TICK = 0x10019;  // and 0x1001A
inline constexpr UINT32 ITEM_KIND_TICK_2 = 0x1001A;
inline constexpr UINT32 ITEM_KIND_POPUP_ROOT = 0x1001B;  // and 0x1001C, 0x10100, 0x10140
inline constexpr UINT32 ITEM_KIND_POPUP_ROOT_2 = 0x1001C;
inline constexpr UINT32 ITEM_KIND_POPUP_ROOT_3 = 0x10100;
inline constexpr UINT32 ITEM_KIND_POPUP_ROOT_4 = 0x10140;
inline constexpr UINT32 ITEM_KIND_LIST = 0x1001E;  // and 0x10029, 0x1002A
inline constexpr UINT32 ITEM_KIND_LIST_2 = 0x10029;
inline constexpr UINT32 ITEM_KIND_LIST_SELECTED = 0x1002A;
inline constexpr UINT32 ITEM_KIND_EDIT_TEXT = 0x1001F;  // and 0x10039, 0x1003A, 0x1004B
inline constexpr UINT32 ITEM_KIND_EDIT_TEXT_2 = 0x10039;
inline constexpr UINT32 ITEM_KIND_EDIT_TEXT_3 = 0x1003A;
inline constexpr UINT32 ITEM_KIND_EDIT_TEXT_4 = 0x1004B;
inline constexpr UINT32 ITEM_KIND_YEAR = 0x10020;
inline constexpr UINT32 ITEM_KIND_MONTH = 0x10021;
inline constexpr UINT32 ITEM_KIND_DAY = 0x10022;
inline constexpr UINT32 ITEM_KIND_HOUR = 0x10023;
inline constexpr UINT32 ITEM_KIND_MINUTE = 0x10024;
inline constexpr UINT32 ITEM_KIND_SECOND = 0x10025;
inline constexpr UINT32 ITEM_KIND_NEVER_FOCUSED_BUTTON = 0x10026;
inline constexpr UINT32 ITEM_KIND_FOCUS_BUTTON = 0x10027;
inline constexpr UINT32 ITEM_KIND_HOVER_BUTTON = 0x10028;
inline constexpr UINT32 ITEM_KIND_POPUP_TEXT = 0x10030;
inline constexpr UINT32 ITEM_KIND_ORDER_LIST = 0x10031;
inline constexpr UINT32 ITEM_KIND_FAN_CHART = 0x10038;
inline constexpr UINT32 ITEM_KIND_ADDRESS_OCTET = 0x1003B;  // 0x1003B-0x1004A: four octets per address
inline constexpr UINT32 ITEM_KIND_ADDRESS_OCTET_LAST = 0x1004A;
inline constexpr UINT32 ITEM_KIND_ESC_ASKS_SAVE = 0x10050;  // and 0x10071
inline constexpr UINT32 ITEM_KIND_ESC_ASKS_SAVE_2 = 0x10071;
inline constexpr UINT32 ITEM_KIND_BOOT_ORDER_LIST = 0x10053;
inline constexpr UINT32 ITEM_KIND_BOOT_PRIORITY = 0x10054;
inline constexpr UINT32 ITEM_KIND_BOOT_ITEM = 0x10073;
inline constexpr UINT32 ITEM_KIND_FIXED_SETUP = 0x10080;  // "Setup"; 0x10081-0x10083 the other fixed texts
inline constexpr UINT32 ITEM_KIND_FIXED_BOOT = 0x10081;
inline constexpr UINT32 ITEM_KIND_FIXED_BOOT_ORDER = 0x10082;
inline constexpr UINT32 ITEM_KIND_FIXED_BBS_PRIORITIES = 0x10083;
inline constexpr UINT32 ITEM_KIND_NO_TEXT = 0x10084;
inline constexpr UINT32 ITEM_KIND_MESSAGE_TEXT = 0x10121;
inline constexpr UINT32 ITEM_KIND_SHARED = 0x10141;  // descriptors shared between trees; never freed with one
inline constexpr UINT32 ITEM_KIND_QUESTION_ITEM = 0x41001;
inline constexpr UINT32 ITEM_KIND_CHOICE = 0x41002;
inline constexpr UINT32 ITEM_KIND_TOGGLE = 0x41003;  // and 0x41004
inline constexpr UINT32 ITEM_KIND_TOGGLE_2 = 0x41004;
inline constexpr UINT32 ITEM_KIND_ESC_HANDLER = 0x41006;  // 0x41006-0x41008, 0x1004C, 0x1004D

// Row id and edit style of the List pop-up's list box, whose entries come from the option list
// being shown.
inline constexpr UINT32 kListPopupListRowId = 21;

// ---------------------------------------------------------------------------------------------
// Front-end data records (origin 4097), zero-filled; the kind fixes the shape.

struct TEXT_ITEM_DATA {
  UINT16 StringId;
  ITEM_HANDLER Handler;
};

struct ACTION_ITEM_DATA {
  UINT64 StringId;       // or the FormId of a page link
  EFI_GUID FormSetGuid;  // a page link's formset; else zero
  ITEM_HANDLER Handler;
};

// The back button of a sub-page header (kind 0x10018), and the frame's page links that carry the
// same page record.
struct PAGE_LINK_DATA {
  ACTION_ITEM_DATA Action;
  PAGE_INFO *Page;
  UINT16 PageIndex;
  UINT16 FormId;
  UINT16 ParentPageIndex;
};

struct LIST_ITEM_DATA {
  CHAR16 **Strings;  // Count texts
  UINT16 Count;
  UINT16 Selected;
  ITEM_HANDLER ValueHandler;
};

// A drop-down of the front-end's own. The ids are used when TitleId or StringIds is set, else the
// strings.
struct CHOICE_ITEM_DATA {
  UINT16 TitleId;
  UINT16 *StringIds;  // Count ids in the engine's package
  CHAR16 *Title;
  CHAR16 **Strings;  // Count texts
  UINT16 Count;
  UINT16 Selected;
  ITEM_HANDLER Handler;
};

struct TOGGLE_ITEM_DATA {
  UINT16 Value;  // 0 or 1
  ITEM_HANDLER Handler;
};

// A front-end item ruled by an engine question's condition; StringId is read in that question's
// HII package.
struct QUESTION_ITEM_DATA {
  UINT16 StringId;
  CONTROL_INFO *Question;
  ITEM_HANDLER ValueHandler;
};

struct BOOT_ITEM_DATA {
  UINT64 StringId;  // added to the engine's package
  UINT32 BootMenuIndex;
};

// Data of an engine readout cell (kind 0x10005).
struct READOUT_CELL_DATA {
  UINT16 PromptToken;
  UINT16 FormId;
  UINT8 CellIndex;
  CONTROL_INFO *Question;
};

// The options of an engine one-of question, rebuilt from the question (item_questions.h).
struct OPTION_VECTOR_ENTRY {
  UINT16 StringId;
  UINT64 Value;
};

struct OPTION_VECTOR {
  UINT16 Count;
  OPTION_VECTOR_ENTRY *Entries;
  EFI_HII_HANDLE HiiHandle;  // of the option strings
};

// ---------------------------------------------------------------------------------------------
// Descriptors and nodes.

inline constexpr UINT8 kConditionNormal = 0;
inline constexpr UINT8 kConditionDisabled = 1;  // grayed or read-only
inline constexpr UINT8 kConditionHidden = 2;

struct ITEM_DESCRIPTOR {
  UINT32 Origin;           // ITEM_ORIGIN_*
  UINT32 Kind;             // ITEM_KIND_*
  OPTION_VECTOR *Options;  // engine one-of questions; owned
  // Engine origin: the CONTROL_INFO or PAGE_INFO (or READOUT_CELL_DATA); front-end origin: the
  // kind's data record.
  void *Data;
  UINT8 ConditionState;  // kCondition*: the last state given to the widget
  void *ValueText;       // the last value given to the widget; owned
  UINT32 ValueSize;
  UINT8 RefreshCountdown;    // page ticks left until a timed re-read of the question
  UINT8 RefreshReload;       // 0: derived from the question's refresh interval
  ITEM_HANDLER RowCallback;  // question rows: called on event 3
  // Advanced page nodes: the question last focused on the page (its ordinal and second identity
  // word), so that the focus returns to it, and the engine page the node shows.
  UINT64 RememberedOrdinal;
  UINT64 RememberedSecondWord;
  UINT16 PageIndex;
  UINT16 FormId;
  // The item's identity: a page-like container's element id. A serial number, given on first use
  // (DescriptorIdentity), so that no two live descriptors share one.
  UINT32 Identity;
};

// State levels of a node: what ProcessNodeStates redoes for it. A level, not a set of bits: code
// raises the field (RaiseNodeState) and never lowers it.
inline constexpr UINT8 kNodeStateNone = 0;
inline constexpr UINT8 kNodeStateCondition = 1;
inline constexpr UINT8 kNodeStateValue = 2;     // value text and condition
inline constexpr UINT8 kNodeStateEditData = 4;  // edit-style data, value, focusability, condition
inline constexpr UINT8 kNodeStateRecreate = 8;  // the widgets of the subtree are made again

struct ITEM_NODE {
  // The item's descriptor; kNoDescriptor marks a node without one (no value text, no condition,
  // neither origin).
  ITEM_DESCRIPTOR *Descriptor;
  UINT32 DisplayStyle;  // DISPLAY_STYLE_*; 0 = the widget gets no value text
  UINT32 EditStyle;     // EDIT_STYLE_*; 0 = none
  UINT32 ControlType;   // kWidget*
  // The widget, null until CreateNodeWidgets runs or after the widgets were detached. A kWidgetWindow
  // node has a bare element instead (Window). Both belong to the widget hierarchy: plain pointers.
  CControl *Widget;
  CElement *Window;
  ATTRIBUTE_NODE *Attributes;  // in the order of the table rows; owned
  UINT8 State;                 // kNodeState*
  UINT8 Interactive;           // 1 = the widget reports events to the item event handler
  UINT32 ItemKey;
  UINT32 RowId;
  ITEM_NODE *Parent;
  ITEM_NODE *FirstChild;
  ITEM_NODE *Next;
  ITEM_NODE *Previous;
};

inline ITEM_DESCRIPTOR *const kNoDescriptor = reinterpret_cast<ITEM_DESCRIPTOR *>(UINTPTR_MAX);

// The node's descriptor, or null for a node without one.
inline ITEM_DESCRIPTOR *NodeDescriptor(const ITEM_NODE *node) {
  return node->Descriptor == kNoDescriptor ? nullptr : node->Descriptor;
}
inline bool NodeHasWidget(const ITEM_NODE *node) {
  return node->Widget != nullptr || node->Window != nullptr;
}
// The main element of the node's widget (the window itself for kWidgetWindow); null without one.
CElement *NodeElement(const ITEM_NODE *node);
// Raises the node's State to `level` when it holds less.
inline void RaiseNodeState(ITEM_NODE *node, UINT8 level) {
  if (node->State < level) node->State = level;
}

// The pre-order successor of node within root's subtree (each node before its children, children
// in order); null after the last. Walks by links, so no depth limit applies.
inline ITEM_NODE *NextInSubtree(const ITEM_NODE *node, const ITEM_NODE *root) {
  if (node->FirstChild != nullptr) return node->FirstChild;
  while (node != nullptr && node != root) {
    if (node->Next != nullptr) return node->Next;
    node = node->Parent;
  }
  return nullptr;
}

// The descriptor's identity, given on first use; never 0.
UINT32 DescriptorIdentity(ITEM_DESCRIPTOR *descriptor);

// ---------------------------------------------------------------------------------------------
// Allocation. Nodes, descriptors and data records are zero-filled pool blocks, so that the free
// operations below can release what any builder made. Null when the pool is exhausted.
void *AllocateItemRecord(UINTN size);
template <typename T>
T *AllocateItemRecord() {
  return static_cast<T *>(AllocateItemRecord(sizeof(T)));
}
void FreeItemRecord(void *record);
// A descriptor with its origin, kind and data record.
ITEM_DESCRIPTOR *NewItemDescriptor(UINT32 origin, UINT32 kind, void *data);
// An unlinked front-end node of the kind, with a zeroed data record of recordSize (none for 0), its
// widget type and item key, ready for its widget. Null, with nothing left allocated, when the pool is out.
ITEM_NODE *NewFrontEndNode(UINT32 kind, UINTN recordSize, UINT32 controlType, UINT32 key);

// ---------------------------------------------------------------------------------------------
// Tree operations.

// Links child after the parent's last child (or as its first child); returns the former last
// child, or null.
ITEM_NODE *AppendChildNode(ITEM_NODE *parent, ITEM_NODE *child);
// Unlinks child from its siblings; the removed node keeps its own fields.
void RemoveChildNode(ITEM_NODE *parent, ITEM_NODE *child);
// Depth first, each node before its children, the root itself not tested; null when none.
ITEM_NODE *FindNodeByKey(ITEM_NODE *root, UINT32 key);
// The same walk with the root included, comparing descriptor pointers.
ITEM_NODE *FindNodeByDescriptor(const ITEM_DESCRIPTOR *descriptor, ITEM_NODE *root);
// Forgets the widgets of the node and its subtree; nothing is released.
void ClearNodeWidgetPointers(ITEM_NODE *node);
// Releases what a tree built at run time holds (attribute records, data records, descriptors, the
// cached values and option vectors) and forgets the widgets; the nodes stay to their builder.
// Nodes of the List pop-up's list box and shared descriptors (kind 0x10141) keep their descriptor.
void FreeItemTree(ITEM_NODE *root);
// Children first; frees page descriptors (kind 0x10010), the attribute records, then the node.
void FreeDynamicItemTree(ITEM_NODE *node);
// Removes the rows with the given ids from a layout table (rows after each move up, the freed
// last row is zero-filled) and recounts the rows before the first row of id 0. EFI_UNSUPPORTED
// for a null or empty table.
EFI_STATUS RemoveLayoutRows(LAYOUT_ROW *rows, UINT64 *rowCount, const UINT32 *ids, UINTN idCount);

// ---------------------------------------------------------------------------------------------
// Attribute lists.

// Appends a record of id, length and a copy of the value (at most 16 bytes) at the list's end.
// False when the pool is exhausted.
bool AppendAttributeRecord(ATTRIBUTE_NODE **head, UINT32 id, UINT16 length, const void *value);
// Frees the old list, then appends one record per row of the run up to its row of id 0, each
// copied by its id's rule (ids of sizes and positions scaled by the screen factors); unknown ids
// are dropped.
void BuildNodeAttributeList(ATTRIBUTE_NODE **head, const ATTRIBUTE_ROW *run);
// For root and every node below it: State becomes 4, and a node whose ItemKey has a run in the
// table gets its list rebuilt from that run.
void BindNodeAttributes(ITEM_NODE *root, const ATTRIBUTE_ROW *table);
// Frees the records up to a null link or a record of id 0; the caller clears or replaces head.
void FreeNodeAttributeList(ATTRIBUTE_NODE **head);

// ---------------------------------------------------------------------------------------------
// Building from a layout table.

// How a builder dresses the nodes it makes: the kind and data record of each row, and extras.
struct LAYOUT_BUILD {
  const LAYOUT_ROW *Rows;
  UINTN RowCount;
  const ATTRIBUTE_ROW *Attributes;  // null: no attribute table
  // The kind of a row's item; null gives ITEM_KIND_TEXT for every row.
  UINT32 (*KindOfRow)(const LAYOUT_ROW &row);
  // The edit style of every node (a screen's list nodes all have one); 0 = none.
  UINT32 EditStyle;
  // Called for each node after the defaults are set (edit styles, Interactive, record fields of
  // the builder's own); null when the defaults do.
  void (*DressNode)(ITEM_NODE *node, const LAYOUT_ROW &row);
};

// Builds a tree from a layout table: one node, one descriptor (origin 4097) and one data record
// per row, the record's shape by the row's kind (TEXT_ITEM_DATA unless the kind says otherwise),
// the row's string id and handler in it; State 4; Interactive when the row has a handler; each row
// appended to the first row with its ParentId. Returns the root (the first row whose ParentId is 0)
// or null when the pool is exhausted (nothing is kept then). The tree is released with
// FreeBuiltLayoutTree.
ITEM_NODE *BuildLayoutTree(const LAYOUT_BUILD &build);
// Releases a tree made by BuildLayoutTree: FreeItemTree, then the nodes.
void FreeBuiltLayoutTree(ITEM_NODE *root);
// The data record size of a front-end kind, as the layout builder allocates it (0: the kind has
// no record).
UINTN FrontEndRecordSize(UINT32 kind);
// Whether a front-end kind's record is an ACTION_ITEM_DATA (or begins with one).
bool IsActionKind(UINT32 kind);
