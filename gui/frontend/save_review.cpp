// The save review and Last Modified pop-ups.
#include "gui/frontend/save_review.h"

#include <cstring>

#include "data/attribute_table.h"
#include "data/theme/theme.h"
#include "engine/core/base/pool.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/forms/save/save.h"
#include "frontend.h"
#include "gui/frontend/change_log.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/popup_look.h"
#include "gui/frontend/popup_tree.h"
#include "gui/frontend/popups_actions.h"
#include "gui/frontend/screens_calls.h"
#include "gui/toolkit/element.h"
#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/value_text.h"
#include "runtime/services.h"

using namespace attribute_table;

// Builds, fills and shows two pop-ups that share one look and one set of row ids: the review of
// changed settings before a save, and the list of the last saved changes. A build frees the old
// tree, makes a new one and hangs a fill callback on its list; ShowReviewPopup then shows the tree
// and sizes the panel to its lines. The review's fill also builds the pending log, which
// SaveReviewOk later writes or clears, so the fill has to run before Ok for the log to match the
// list. Each list record owns its lines, and FreeReviewTree frees them before the nodes.
ITEM_NODE *gSaveReviewPopupRoot = nullptr;
ITEM_NODE *gLastModifiedPopupRoot = nullptr;

namespace {

constexpr EFI_GUID kFavoritesGuid = gBiosEventLogGuid;
constexpr const CHAR16 kFavoritesName[] = u"MyFav";
// Bytes in one favourite; WriteFavorites multiplies the entry count by this, so 3 favourites make
// an 18-byte variable.
constexpr UINTN kFavoriteEntryBytes = 6;
constexpr UINT32 kVariableAttributes = 0x7;

constexpr UINT32 kKindPopupRoot = 0x10100;
constexpr UINT32 kKindPopupText = 0x10030;
constexpr UINT32 kKindList = 0x1001E;
constexpr UINT32 kListStyle = 106;
constexpr UINT32 kAllOnes = 0xFFFFFFFF;

constexpr UINT16 kStrSaveAndReset = 43;
constexpr UINT16 kStrSaveAndResetQ = 45;
constexpr UINT16 kStrLastModified = 505;
constexpr UINT16 kStrLastModifiedHelp = 506;
constexpr UINT16 kStrOk = 56;
constexpr UINT16 kStrCancel = 57;
constexpr UINT16 kStrNoChanges = 782;
constexpr const CHAR16 kNoChangesFallback[] = u"You have not made any changes to the BIOS settings.";

// Row ids used by both layouts, which lets Build, FitPanel and FreeReviewTree find a part without
// knowing which pop-up they hold.
enum Row : UINT32 {
  kRowRoot = 40960,
  kRowPanel = 40961,
  kRowAccent = 40962,
  kRowBody = 40963,
  kRowTitle = 40964,
  kRowSeparator = 40965,
  kRowMessage = 40966,
  kRowList = 40967,
  kRowFirstButton = 40968,
  kRowSecondButton = 40969,
};

// Attribute keys of the review. They are a separate numbering from the row ids, though the values
// overlap: 40970 is no row id, but 40969 is both a row here and a key of the other pop-up.
enum ReviewKey : UINT32 {
  kReviewKeyRoot = 40970,
  kReviewKeyPanel = 40971,
  kReviewKeyAccent = 40972,
  kReviewKeyBody = 40973,
  kReviewKeyTitle = 40974,
  kReviewKeySeparator = 40975,
  kReviewKeyMessage = 40976,
  kReviewKeyList = 40977,
  kReviewKeyOk = 40978,
  kReviewKeyCancel = 40979,
};

// These numbers overlap the review's keys (40970 is the panel here and the root there), so each
// tree must be built with its own attribute table.
enum LastModifiedKey : UINT32 {
  kLogKeyRoot = 40969,
  kLogKeyPanel = 40970,
  kLogKeyAccent = 40971,
  kLogKeyBody = 40972,
  kLogKeyTitle = 40973,
  kLogKeySeparator = 40974,
  kLogKeyMessage = 40975,
  kLogKeyList = 40976,
  kLogKeyCancel = 40977,
};

// Adapts SaveReviewOk to the two-argument handler a layout row takes; the status is dropped.
void Ok(ITEM_DESCRIPTOR *descriptor, void *) {
  SaveReviewOk(descriptor);
}
void Cancel(ITEM_DESCRIPTOR *descriptor, void *) {
  ReturnToPage(descriptor);
}

// Each row gives its handler, text id, style, widget, parent row, own row id and attribute key.
// The panel, accent, body and buttons are all children of the root, not of the panel, which is why
// FitPanel has to move each of them.
constexpr LAYOUT_ROW kReviewLayout[] = {
    {nullptr, 0, EDIT_STYLE_OPTION_LIST, kWidgetPopupContainer, 0, kRowRoot, kReviewKeyRoot},
    {nullptr, 0, EDIT_STYLE_OPTION_LIST, kWidgetImage, kRowRoot, kRowPanel, kReviewKeyPanel},
    {nullptr, 0, EDIT_STYLE_OPTION_LIST, kWidgetImage, kRowRoot, kRowAccent, kReviewKeyAccent},
    {nullptr, 0, EDIT_STYLE_OPTION_LIST, kWidgetFlowContainer, kRowRoot, kRowBody, kReviewKeyBody},
    {nullptr, kStrSaveAndReset, DISPLAY_STYLE_TEXT, kWidgetStaticText, kRowBody, kRowTitle, kReviewKeyTitle},
    {nullptr, kStrSaveAndResetQ, DISPLAY_STYLE_TEXT, kWidgetStaticText, kRowBody, kRowMessage, kReviewKeyMessage},
    {nullptr, 0, EDIT_STYLE_OPTION_LIST, kWidgetSeparator, kRowBody, kRowSeparator, kReviewKeySeparator},
    {nullptr, 0, kListStyle, kWidgetListBox, kRowBody, kRowList, kReviewKeyList},
    {Ok, kStrOk, DISPLAY_STYLE_TEXT, kWidgetButton, kRowRoot, kRowFirstButton, kReviewKeyOk},
    {Cancel, kStrCancel, DISPLAY_STYLE_TEXT, kWidgetButton, kRowRoot, kRowSecondButton, kReviewKeyCancel},
};

// The one button is Cancel, and it takes the first-button row id; a lookup of the second button
// finds no node in this tree.
constexpr LAYOUT_ROW kLastModifiedLayout[] = {
    {nullptr, 0, EDIT_STYLE_OPTION_LIST, kWidgetPopupContainer, 0, kRowRoot, kLogKeyRoot},
    {nullptr, 0, EDIT_STYLE_OPTION_LIST, kWidgetImage, kRowRoot, kRowPanel, kLogKeyPanel},
    {nullptr, 0, EDIT_STYLE_OPTION_LIST, kWidgetImage, kRowRoot, kRowAccent, kLogKeyAccent},
    {nullptr, 0, EDIT_STYLE_OPTION_LIST, kWidgetFlowContainer, kRowRoot, kRowBody, kLogKeyBody},
    {nullptr, kStrLastModified, DISPLAY_STYLE_TEXT, kWidgetStaticText, kRowBody, kRowTitle, kLogKeyTitle},
    {nullptr, kStrLastModifiedHelp, DISPLAY_STYLE_TEXT, kWidgetStaticText, kRowBody, kRowMessage, kLogKeyMessage},
    {nullptr, 0, EDIT_STYLE_OPTION_LIST, kWidgetSeparator, kRowBody, kRowSeparator, kLogKeySeparator},
    {nullptr, 0, kListStyle, kWidgetListBox, kRowBody, kRowList, kLogKeyList},
    {Cancel, kStrCancel, DISPLAY_STYLE_TEXT, kWidgetButton, kRowRoot, kRowFirstButton, kLogKeyCancel},
};

// Texts and buttons are pop-up texts; the rows without a text (images, the body, the line) get
// the same kind and show nothing, having no display style.
UINT32 ReviewKind(const LAYOUT_ROW &row) {
  // Build hands this to the layout builder as its kind callback. The list needs its own kind
  // because ListRecord checks for it before it treats a descriptor's data as a list record.
  if (row.Id == kRowRoot) return kKindPopupRoot;
  return row.Id == kRowList ? kKindList : kKindPopupText;
}

void DressReviewNode(ITEM_NODE *node, const LAYOUT_ROW &row) {
  // Marks just the root and the list as interactive; the other rows keep what the builder gave
  // them.
  if (row.Id == kRowRoot || row.Id == kRowList) node->Interactive = 1;
}

// A wide panel: a change line holds up to 99 characters, shown in the small face. The table gives
// the tallest panel; once shown, the panel takes the height of what it lists (FitPanel).
constexpr INT32 kPanelWidth = 800;
constexpr INT32 kPanelHeight = 560;
// Centres the panel on the design screen: with 1024 x 768, (1024 - 800) / 2 = 112 across and (768
// - 560) / 2 = 104 down.
constexpr INT32 kPanelX = (theme::kDesignWidth - kPanelWidth) / 2;
constexpr INT32 kPanelY = (theme::kDesignHeight - kPanelHeight) / 2;
constexpr INT32 kInset = theme::Space(6);
constexpr INT32 kBodyWidth = kPanelWidth - 2 * kInset;
using popup_look::kButtonHeight;
using popup_look::kButtonWidth;
// In design units and for the tallest panel; FitPanel works out the shown position again from the
// fitted height.
constexpr INT32 kButtonY = kPanelY + kPanelHeight - kInset - kButtonHeight;
constexpr INT32 kListHeight = 15 * theme::kRowHeight;
constexpr INT32 kBodyTop = theme::Space(4);        // from the panel's top to the title
constexpr INT32 kListToButtons = theme::Space(6);  // from the list's foot to the buttons
// The lowest panel still holds the title, the message, one line and the buttons with room about them.
constexpr INT32 kMinPanelHeight = 200;
// Checks at compile time that the tallest panel, less its margins and buttons, leaves at least
// half of the nominal list height.
static_assert(kButtonY - kPanelY - kBodyTop - kListToButtons >= kListHeight / 2, "the tallest panel keeps its list");

template <typename K>
constexpr auto ButtonRun(K key, INT32 x) {
  return popup_look::ButtonRun(key, x, kButtonY);
}

// Ok stands left of Cancel, with Space(4) between them and Cancel's right edge on the inset.
constexpr INT32 kOkX = kPanelX + kPanelWidth - kInset - 2 * kButtonWidth - theme::Space(4);
constexpr INT32 kCancelX = kPanelX + kPanelWidth - kInset - kButtonWidth;

// Both pop-ups share the look; only their keys differ.
template <typename K>
constexpr auto Frame(K root, K panel, K accent, K body, K title, K message, K separator, K list) {
  // The runs can differ in type, so they travel in a tuple. Its order is title, message,
  // separator, list after the four frame parts, and the structured bindings of both table makers
  // rely on that order.
  return std::tuple{
      popup_look::ScrimRun(root),
      popup_look::PanelRun(panel, kPanelX, kPanelY, kPanelWidth, kPanelHeight),
      popup_look::AccentRun(accent, kPanelX, kPanelY, kPanelWidth),
      Item(body, X(kPanelX + kInset), Y(kPanelY + kBodyTop), Width(kBodyWidth),
           Height(kButtonY - kPanelY - theme::Space(8)), Layout(5, theme::Space(2))),
      Item(title, Width(kBodyWidth), Height(28), FontSize(theme::kFontTitle), TextColor(theme::Text)),
      Item(message, Width(kBodyWidth), AutoHeight(true), FontSize(theme::kFontBody), TextColor(theme::TextMuted)),
      Item(separator, Width(kBodyWidth), Height(1), TextColor(theme::Border), Fill(theme::Border), ShowFill(true)),
      Item(list, Width(kBodyWidth), Height(kListHeight), FontSize(theme::kFontSmall), TextColor(theme::Text),
           FocusedTextColor(theme::TextOnAccent), FocusedFill(theme::Accent), BoxFill(theme::Background),
           FocusedBoxFill(theme::Background), HoveredBoxFill(theme::Background),
           HoveredFocusedBoxFill(theme::Background), Border(theme::Border), ShowBorder(true))};
}

constexpr auto MakeReviewTable() {
  const auto [root, panel, accent, body, title, message, separator, list] =
      Frame(kReviewKeyRoot, kReviewKeyPanel, kReviewKeyAccent, kReviewKeyBody, kReviewKeyTitle, kReviewKeyMessage,
            kReviewKeySeparator, kReviewKeyList);
  return AttributeTable(root, panel, accent, body, title, message, separator, list, ButtonRun(kReviewKeyOk, kOkX),
                        ButtonRun(kReviewKeyCancel, kCancelX));
}
constexpr auto MakeLastModifiedTable() {
  const auto [root, panel, accent, body, title, message, separator, list] =
      Frame(kLogKeyRoot, kLogKeyPanel, kLogKeyAccent, kLogKeyBody, kLogKeyTitle, kLogKeyMessage, kLogKeySeparator,
            kLogKeyList);
  return AttributeTable(root, panel, accent, body, title, message, separator, list, ButtonRun(kLogKeyCancel, kCancelX));
}

// Built at compile time with static storage, since Build passes on a pointer into the table's
// data.
constexpr auto kReviewTable = MakeReviewTable();
constexpr auto kLastModifiedTable = MakeLastModifiedTable();

// The lines a list record holds are the fill's: freed before new ones and before the tree goes.
void FreeListLines(LIST_ITEM_DATA *list) {
  // A null record is accepted, as is a record without lines. The strings go before the array that
  // points to them, and the count returns to 0 so that a second call frees nothing twice.
  if (list == nullptr) return;
  for (UINTN i = 0; list->Strings != nullptr && i < list->Count; ++i) FreePoolAndNull(&list->Strings[i]);
  FreePoolAndNull(&list->Strings);
  list->Count = 0;
  list->Selected = 0;
}

CHAR16 *CopyText(const CHAR16 *text) {
  // The size includes the terminator, so a text of 3 characters takes 8 bytes. The caller owns the
  // copy, and gets null when the pool is exhausted; the text itself must not be null.
  const UINTN bytes = (StrLen(text) + 1) * sizeof(CHAR16);
  auto *copy = static_cast<CHAR16 *>(EfiLibAllocatePool(bytes));
  if (copy != nullptr) std::memcpy(copy, text, bytes);
  return copy;
}

CHAR16 *NoChangesLine() {
  // Either way the result is pool memory, as FreeListLines will free it; the constant fallback
  // therefore has to be copied and cannot be stored directly.
  CHAR16 *text = HiiGetString(kEngineHiiHandleValue, kStrNoChanges, nullptr);
  return text != nullptr ? text : CopyText(kNoChangesFallback);
}

// Gives the list `count` lines; count 0 gives it the one no-changes line.
void StoreLines(LIST_ITEM_DATA *list, CHAR16 **lines, UINTN count) {
  // Takes ownership of the array and its strings, which become the record's. The old lines go
  // first, or their pointers would be lost when the record is overwritten.
  FreeListLines(list);
  if (count == 0) {
    // An array without lines may still have been allocated (SaveReviewFill asks for one slot more
    // than it needs), so it is freed before a one-slot array replaces it.
    FreePoolAndNull(&lines);
    lines = static_cast<CHAR16 **>(EfiLibAllocateZeroPool(sizeof(CHAR16 *)));
    if (lines == nullptr) return;
    lines[0] = NoChangesLine();
    // If even this text cannot be had, the record holds an empty array with count 0, which
    // FreeListLines later frees as usual.
    count = lines[0] != nullptr ? 1 : 0;
  }
  list->Strings = lines;
  list->Count = static_cast<UINT16>(count);
  list->Selected = 0;
}

bool IsFillRequest(const void *value) {
  // Reads the first 32 bits of the value; anything but all ones, or a null pointer, is no request
  // for lines, and the fills then leave the record alone.
  return value != nullptr && *static_cast<const UINT32 *>(value) == kAllOnes;
}

LIST_ITEM_DATA *ListRecord(ITEM_DESCRIPTOR *descriptor) {
  // Null and the kNoDescriptor marker are ruled out before Kind is read, and Kind before Data is
  // cast, since other kinds may hold other data there.
  if (descriptor == nullptr || descriptor == kNoDescriptor || descriptor->Kind != kKindList) return nullptr;
  return static_cast<LIST_ITEM_DATA *>(descriptor->Data);
}

void FreeReviewTree(ITEM_NODE **root) {
  // The lines are reached through the list's node, so they have to be freed while the tree still
  // stands.
  if (*root != nullptr) FreeListLines(NodeData<LIST_ITEM_DATA>(FindNodeByRowId(*root, kRowList)));
  ReleasePopupTree(root);
}

ITEM_NODE *Build(ITEM_NODE **root, const LAYOUT_ROW *rows, UINTN count, const ATTRIBUTE_ROW *table, ITEM_HANDLER fill) {
  // Each root variable owns at most one tree; the old one, with its lines, is released before its
  // pointer is overwritten.
  FreeReviewTree(root);
  const LAYOUT_BUILD build = {rows, count, table, ReviewKind, EDIT_STYLE_OPTION_LIST, DressReviewNode};
  *root = BuildLayoutTree(build);
  auto *list = NodeData<LIST_ITEM_DATA>(FindNodeByRowId(*root, kRowList));
  // The list gets its fill callback here because a layout row has room for the activation handler
  // alone. Without it the list would have no source for its lines.
  if (list != nullptr) list->ValueHandler = fill;
  return *root;
}

// The widget's element of a row; null for a row the pop-up lacks (Last Modified has one button).
CElement *RowElement(ITEM_NODE *root, UINT32 rowId) {
  ITEM_NODE *node = FindNodeByRowId(root, rowId);
  return node != nullptr ? NodeElement(node) : nullptr;
}

INT32 ScaledY(INT32 design) {
  // Converts design units to screen pixels and cuts the fraction: 24 at a scale of 1.40625 is
  // 33.75 and gives 33.
  return static_cast<INT32>(static_cast<float>(design) * gScaleY);
}

// Where the body's lowest part (the list that closes it) ends, below the body's top.
INT32 BodyContentBottom(ITEM_NODE *root, CElement *body) {
  INT32 bottom = 0;
  // The node is used without a null check; FitPanel calls this after it has found the body's
  // element, which proves that the node exists.
  ITEM_NODE *bodyNode = FindNodeByRowId(root, kRowBody);
  for (ITEM_NODE *child = bodyNode->FirstChild; child != nullptr; child = child->Next) {
    CElement *part = NodeElement(child);
    // Hidden children and those without an element take no room. The result is 0 when no child
    // counts.
    if (part == nullptr || !part->GetVisible()) continue;
    // Both positions are absolute, so their difference is measured from the body's top: a list at
    // 200 that is 96 high, in a body at 120, ends at 176.
    const INT32 end = part->GetAbsoluteY() + part->GetHeight() - body->GetAbsoluteY();
    if (end > bottom) bottom = end;
  }
  return bottom;
}

// The panel as tall as its title, message, list and buttons need, between the lowest panel that
// holds them and the table's tallest one (where the list scrolls), centred on the screen again. The
// list box has already taken its rows' height. The parts keep their distances to the panel's edges.
void FitPanel(ITEM_NODE *root) {
  CElement *panel = RowElement(root, kRowPanel);
  CElement *accent = RowElement(root, kRowAccent);
  CElement *body = RowElement(root, kRowBody);
  // Without these elements there is nothing to measure, and the layout from the table stays as it
  // is.
  if (panel == nullptr || accent == nullptr || body == nullptr) return;
  // The children must be placed for their present sizes before their lower ends are measured.
  body->Relayout();
  const INT32 tallest = ScaledY(kPanelHeight);
  const INT32 lowest = ScaledY(kMinPanelHeight);
  const INT32 buttonHeight = ScaledY(kButtonHeight);
  const INT32 content = BodyContentBottom(root, body);
  // Adds up from top to bottom: the space above the title, the content, the gap to the buttons,
  // the buttons and the lower inset, all in pixels.
  INT32 height = ScaledY(kBodyTop) + content + ScaledY(kListToButtons) + buttonHeight + ScaledY(kInset);
  // Limits the height to the two bounds. Beyond the upper one the body gets less room than its
  // content asked for.
  if (height > tallest) height = tallest;
  if (height < lowest) height = lowest;
  // Centres again with the final height: at scale 1, a panel 300 high starts at (768 - 300) / 2 =
  // 234.
  const INT32 top = (ScaledY(theme::kDesignHeight) - height) / 2;
  const INT32 buttonY = top + height - ScaledY(kInset) - buttonHeight;
  panel->SetY(top);
  panel->SetHeight(height);
  accent->SetY(top);
  body->SetY(top + ScaledY(kBodyTop));
  // Reads the body's Y back, so it must follow SetY. The body then ends at the gap above the
  // buttons.
  body->SetHeight(buttonY - ScaledY(kListToButtons) - body->GetY());
  for (UINT32 row : {kRowFirstButton, kRowSecondButton}) {
    if (CElement *button = RowElement(root, row)) button->SetY(buttonY);
  }
}

void WriteFavorites() {
  // The symbol is weak: its address is null when no screen defines it, and that has to be tested
  // before its value is read. A null value means there are no favourites to write.
  if (&gFavoriteEntries == nullptr || gFavoriteEntries == nullptr) return;
  // UEFI takes the name and GUID as non-const pointers, hence the casts. With a count of 0 the
  // size is 0, which makes SetVariable delete the variable.
  gRT->SetVariable(const_cast<CHAR16 *>(kFavoritesName), const_cast<EFI_GUID *>(&kFavoritesGuid), kVariableAttributes,
                   gFavoriteCount * kFavoriteEntryBytes, gFavoriteEntries);
}

}  // namespace

ITEM_NODE *BuildSaveReviewPopup() {
  return Build(&gSaveReviewPopupRoot, kReviewLayout, sizeof(kReviewLayout) / sizeof(kReviewLayout[0]),
               kReviewTable.data(), SaveReviewFill);
}

ITEM_NODE *BuildLastModifiedPopup() {
  return Build(&gLastModifiedPopupRoot, kLastModifiedLayout,
               sizeof(kLastModifiedLayout) / sizeof(kLastModifiedLayout[0]), kLastModifiedTable.data(),
               LastModifiedFill);
}

void ShowReviewPopup(ITEM_NODE *root, ITEM_DESCRIPTOR *focus) {
  if (root == nullptr) return;
  // The tree has to be shown first, because FitPanel measures and moves the elements of its
  // widgets.
  ShowItemTree(root, focus);
  FitPanel(root);
}

void SaveReviewFill(ITEM_DESCRIPTOR *descriptor, void *value) {
  LIST_ITEM_DATA *list = ListRecord(descriptor);
  // Other calls of the handler end here, before the pending log is touched.
  if (list == nullptr || !IsFillRequest(value)) return;
  // The pending log is rebuilt at every fill, so a review opened twice logs its changes once.
  BuildChangeLog();
  const UINTN count = ChangeLineCount();
  // One slot more than the lines, so that the request is never for 0 bytes.
  auto **lines = static_cast<CHAR16 **>(EfiLibAllocateZeroPool((count + 1) * sizeof(CHAR16 *)));
  UINTN copied = 0;
  for (UINTN i = 0; lines != nullptr && i < count; ++i) {
    // The record needs its own copies because the change lines are cleared at the end of this
    // function. A failed copy does not advance the index, so the stored lines have no gaps: with 5
    // changes and one failure, 4 lines follow each other.
    lines[copied] = CopyText(ChangeLine(i));
    if (lines[copied] != nullptr) ++copied;
  }
  StoreLines(list, lines, copied);
  ClearChangeLines();
}

void LastModifiedFill(ITEM_DESCRIPTOR *descriptor, void *value) {
  LIST_ITEM_DATA *list = ListRecord(descriptor);
  if (list == nullptr || !IsFillRequest(value)) return;
  UINTN count = 0;
  // The array and its strings pass to the record through StoreLines; an empty log shows the
  // no-changes line.
  CHAR16 **lines = ReadLastModifiedLog(&count);
  StoreLines(list, lines, count);
}

EFI_STATUS SaveReviewOk(ITEM_DESCRIPTOR *) {
  // Applies when the page under the pop-up is the QV Mode page. Its pending choices have to reach
  // the settings and the cache before the save below.
  if (&gQvModePageRoot != nullptr && gQvModePageRoot != nullptr && gPageRootNode == gQvModePageRoot) {
    // Weak functions: their address is null when the build has no such screen, and calling them
    // then would jump to null.
    if (CommitTuningProfile != nullptr) CommitTuningProfile();
    if (WriteBootOrderToCache != nullptr) WriteBootOrderToCache();
  }
  // Favourites and the start-page order are written on their own, ahead of the settings, and stay
  // written if the save is refused.
  WriteFavorites();
  if (SaveStartPageOrder != nullptr) SaveStartPageOrder();
  if (!SaveChangesNoConfirm()) {
    // Nothing was saved: no log of it, no reset, and the changes are still there to mend.
    ClearPendingLog();
    ReturnToPage(nullptr);
    ReportFailedSave();
    return EFI_SUCCESS;
  }
  // Writes the log that the list's fill prepared, once the save has gone through. Then the main
  // loop is told to quit and the reset is requested.
  WritePendingLog();
  CGuiManager::Instance().quit = true;
  gResetRequired = TRUE;
  return EFI_SUCCESS;
}

EFI_STATUS ReturnToPage(ITEM_DESCRIPTOR *) {
  // Uses the global page root and focus, not its argument, so SaveReviewOk can call it with null.
  ShowItemTree(gPageRootNode, gFocusItem);
  return EFI_SUCCESS;
}

void ReleaseSaveReview() {
  // Frees both trees with their list lines, then what the change log still holds.
  FreeReviewTree(&gSaveReviewPopupRoot);
  FreeReviewTree(&gLastModifiedPopupRoot);
  ReleaseChangeLog();
}
