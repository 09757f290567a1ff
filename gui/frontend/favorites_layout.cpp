// The My Favorite page: its rows, its look and its buttons.
#include "gui/frontend/favorites_layout.h"

#include "data/art/gui_images.h"
#include "data/attribute_table.h"
#include "data/theme/theme.h"
#include "engine/forms/setup_data_lists.h"
#include "frontend.h"
#include "gui/frontend/advanced_frame_calls.h"
#include "gui/frontend/advanced_pages.h"
#include "gui/frontend/favorites.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/item_questions.h"
#include "gui/frontend/popup_tree.h"
#include "gui/toolkit/control.h"
#include "gui/toolkit/element.h"
#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/notify.h"
#include "gui/toolkit/value_text.h"

BOOLEAN gTreeMapExpanded = FALSE;

namespace {

using namespace attribute_table;

// Text ids in the engine's own package.
constexpr UINT32 kStrListTitle = 183;
constexpr UINT32 kStrTreeTitle = 189;
constexpr UINT32 kStrExit = 190;
constexpr UINT32 kStrExpandAll = 191;
constexpr UINT32 kStrHowTo = 192;
constexpr UINT32 kStrRecover = 547;
constexpr UINT32 kStrDeleteAll = 548;
constexpr UINT32 kStrCollapseAll = 950;

// Pictures of the expand-all button (normal, hover, focus) in each state.
constexpr UINT16 kExpandPictures[] = {gui_images::kTreeExpandAll, 523, 524};
constexpr UINT16 kCollapsePictures[] = {gui_images::kTreeCollapseAll, 526, 527};

// Row ids.
enum : UINT32 {
  kRowRoot = 36864,
  kRowHeader = 36865,
  kRowAccent = 36866,
  kRowTreePanel = 36867,
  kRowTreeTitle = 36868,
  kRowListTitle = 36869,
  kRowPages = 36870,
  kRowPageList = 36871,
  kRowTreeHolder = 36872,
  kRowListHolder = 36874,
  kRowList = 36875,
  kRowTreeButtons = 36876,
  kRowHelpHolder = 36877,
  kRowPageUp = 36878,
  kRowPageDown = 36879,
  kRowExpandAll = 36880,
  kRowExpandLabel = 36881,
  kRowButtons = 36887,
  kRowHowTo = 36888,
  kRowRecover = 36889,
  kRowDeleteAll = 36890,
  kRowExit = 36891,
  kRowFooter = 36899,
};

// Item keys.
enum : UINT32 {
  kKeyRoot = 38912,
  kKeyHeader = 38913,
  kKeyAccent = 38914,
  kKeyTreePanel = 38915,
  kKeyTreeTitle = 38916,
  kKeyListTitle = 38917,
  kKeyPages = 38918,
  kKeyListHolder = 38923,
  kKeyTreeButtons = 38926,
  kKeyHelpHolder = 38927,
  kKeyPageUp = 38928,
  kKeyPageDown = 38929,
  kKeyExpandAll = 38930,
  kKeyExpandLabel = 38931,
  kKeyButtons = 38937,
  kKeyRecover = 38939,
  kKeyDeleteAll = 38940,
  kKeyExit = 38941,
  kKeyFooter = 38944,
};

// The button's label alignment (centred in both directions with 1).
constexpr UINT32 kAttrLabelVerticalAlignment = 328;

constexpr UINT32 kKeyActionPageUp = 5;
constexpr UINT32 kKeyActionPageDown = 6;

void DoNothing(ITEM_DESCRIPTOR *, void *) {}
void OnPageUp(ITEM_DESCRIPTOR *, void *);
void OnPageDown(ITEM_DESCRIPTOR *, void *);
void OnExpandAll(ITEM_DESCRIPTOR *, void *);
void OnRecover(ITEM_DESCRIPTOR *, void *) {
  RecoverDefaultFavorites();
}
void OnDeleteAll(ITEM_DESCRIPTOR *, void *) {
  DeleteAllFavorites();
}
void OnExit(ITEM_DESCRIPTOR *, void *);

constexpr UINT32 kText = DISPLAY_STYLE_TEXT;

constexpr LAYOUT_ROW kLayout[] = {
    {DoNothing, 0, 0, kWidgetPageContainer, 0, kRowRoot, kKeyRoot},
    {nullptr, 0, 0, kWidgetImage, kRowRoot, kRowHeader, kKeyHeader},
    {nullptr, 0, 0, kWidgetImage, kRowRoot, kRowAccent, kKeyAccent},
    {nullptr, 0, 0, kWidgetImage, kRowRoot, kRowTreePanel, kKeyTreePanel},
    {nullptr, kStrTreeTitle, kText, kWidgetStaticText, kRowRoot, kRowTreeTitle, kKeyTreeTitle},
    {nullptr, kStrListTitle, kText, kWidgetStaticText, kRowRoot, kRowListTitle, kKeyListTitle},
    {nullptr, 0, 0, kWidgetPageContainer, kRowRoot, kRowPages, kKeyPages},
    {nullptr, 0, 0, kWidgetVerticalList, kRowPages, kRowPageList, kFavKeyPageList},
    {nullptr, 0, 0, kWidgetPageContainer, kRowRoot, kRowTreeHolder, kFavKeyTreeHolder},
    {nullptr, 0, 0, kWidgetPageContainer, kRowRoot, kRowTreeButtons, kKeyTreeButtons},
    {OnPageUp, 0, 0, kWidgetButton, kRowTreeButtons, kRowPageUp, kKeyPageUp},
    {OnPageDown, 0, 0, kWidgetButton, kRowTreeButtons, kRowPageDown, kKeyPageDown},
    {OnExpandAll, 0, 0, kWidgetButton, kRowTreeButtons, kRowExpandAll, kKeyExpandAll},
    {nullptr, kStrExpandAll, kText, kWidgetStaticText, kRowTreeButtons, kRowExpandLabel, kKeyExpandLabel},
    {nullptr, 0, 0, kWidgetPageContainer, kRowRoot, kRowListHolder, kKeyListHolder},
    {nullptr, 0, 0, kWidgetVerticalList, kRowListHolder, kRowList, kFavKeyFavoriteList},
    {nullptr, 0, 0, kWidgetPageContainer, kRowRoot, kRowHelpHolder, kKeyHelpHolder},
    {nullptr, 0, 0, kWidgetPageContainer, kRowRoot, kRowButtons, kKeyButtons},
    {OnRecover, kStrRecover, kText, kWidgetButton, kRowButtons, kRowRecover, kKeyRecover},
    {OnDeleteAll, kStrDeleteAll, kText, kWidgetButton, kRowButtons, kRowDeleteAll, kKeyDeleteAll},
    {OnExit, kStrExit, kText, kWidgetButton, kRowButtons, kRowExit, kKeyExit},
    {nullptr, 0, 0, kWidgetImage, kRowRoot, kRowFooter, kKeyFooter},
    {nullptr, kStrHowTo, kText, kWidgetStaticText, kRowHelpHolder, kRowHowTo, kFavKeyHowTo},
};
static_assert(sizeof(kLayout) / sizeof(kLayout[0]) == 23);

UINT32 KindOfRow(const LAYOUT_ROW &row) {
  if (row.Id == kRowRoot) return ITEM_KIND_POPUP_ROOT_2;
  if (row.Handler != nullptr) return ITEM_KIND_BUTTON;
  return ITEM_KIND_TEXT;
}

// Geometry on the 1024 x 768 design screen; children sit in their holder's frame.
constexpr INT32 kMargin = theme::kPageMargin;
// The two panels' titles sit in the header bar, so the panels start right below it.
constexpr INT32 kHeaderHeight = theme::Space(14);
constexpr INT32 kTitleHeight = theme::Space(7);
constexpr INT32 kTop = (kHeaderHeight - kTitleHeight) / 2;
constexpr INT32 kBodyTop = kHeaderHeight + theme::Space(4);
constexpr INT32 kPagesWidth = theme::Space(48);
constexpr INT32 kTreeX = kMargin + kPagesWidth + theme::Space(4);
constexpr INT32 kTreeWidth = theme::Space(108);
constexpr INT32 kListX = kTreeX + kTreeWidth + theme::Space(6);
constexpr INT32 kListWidth = theme::kDesignWidth - kListX - kMargin;
constexpr INT32 kBodyHeight = theme::Space(127);
constexpr INT32 kStripY = kBodyTop + kBodyHeight + theme::kGap;
constexpr INT32 kStripHeight = theme::Space(9);
constexpr INT32 kSmallButton = theme::Space(8);
constexpr INT32 kListHeight = theme::Space(87);
constexpr INT32 kHelpY = kBodyTop + kListHeight + theme::Space(3);
constexpr INT32 kHelpHeight = kStripY + kStripHeight - kHelpY;
constexpr INT32 kFooterY = theme::kDesignHeight - theme::Space(16);
// Wide enough for the longest translation of "Recover Default".
constexpr INT32 kButtonWidth = theme::Space(56);
constexpr INT32 kButtonHeight = theme::Space(9);
constexpr INT32 kButtonsY = kFooterY + theme::Space(4);

template <typename K>
constexpr auto Box(K key, INT32 x, INT32 y, INT32 w, INT32 h, UINT32 fill) {
  return Item(key, X(x), Y(y), Width(w), Height(h), Fill(fill), ShowFill(true));
}

template <typename K>
constexpr auto Holder(K key, INT32 x, INT32 y, INT32 w, INT32 h) {
  return Item(key, X(x), Y(y), Width(w), Height(h));
}

template <typename K>
constexpr auto Title(K key, INT32 x, INT32 w) {
  return Item(key, X(x), Y(kTop), Width(w), Height(kTitleHeight), FontSize(theme::kFontTitle), TextColor(theme::Text));
}

// A row of a list: text on the surface, the accent when focused.
template <typename K>
constexpr auto ListRow(K key, INT32 w) {
  return Item(key, Width(w), Height(theme::kRowHeight + theme::Space(2)), FontSize(theme::kFontBody),
              TextColor(theme::Text), FocusedTextColor(theme::TextOnAccent), FocusedFill(theme::Accent),
              HoveredFill(theme::BorderStrong), HorizontalInset(theme::Space(2)), Focusable(true));
}

template <typename K>
constexpr auto Button(K key, INT32 x, INT32 y, INT32 w, INT32 h) {
  return Item(key, X(x), Y(y), Width(w), Height(h), FontSize(theme::kFontBody), TextColor(theme::Text),
              FocusedTextColor(theme::TextOnAccent), BoxFill(theme::SurfaceRaised), FocusedBoxFill(theme::Accent),
              HoveredBoxFill(theme::BorderStrong), Border(theme::BorderStrong), FocusedBorder(theme::Accent),
              HoveredBorder(theme::Accent), ShowFill(true), ShowBorder(true), Focusable(true),
              Attribute(ATTR_CLASS_VALUE, 1), Attribute(kAttrLabelVerticalAlignment, 1));
}

// A small button that shows a picture instead of a text: light on its box, dark on the focus fill.
template <typename K>
constexpr auto PictureButton(K key, INT32 x, UINT16 normal, UINT16 hovered, UINT16 focused) {
  return Item(key, X(x), Y(0), Width(kSmallButton), Height(kSmallButton), BoxFill(theme::SurfaceRaised),
              FocusedBoxFill(theme::Accent), HoveredBoxFill(theme::BorderStrong), Border(theme::BorderStrong),
              FocusedBorder(theme::Accent), HoveredBorder(theme::Accent), ShowFill(true), ShowBorder(true),
              Focusable(true), Picture(normal), Attribute(ATTR_IMAGE_ID_HOVERED, hovered),
              Attribute(ATTR_IMAGE_ID_FOCUSED, focused));
}

constexpr auto MakeTable() {
  return AttributeTable(
      Box(kKeyRoot, 0, 0, theme::kDesignWidth, theme::kDesignHeight, theme::Background),
      Box(kKeyHeader, 0, 0, theme::kDesignWidth, kHeaderHeight, theme::Surface),
      Box(kKeyAccent, 0, kHeaderHeight, theme::kDesignWidth, 2, theme::Accent),
      Box(kKeyTreePanel, kTreeX - theme::Space(2), kBodyTop - theme::Space(1), kTreeWidth + theme::Space(4),
          kBodyHeight + theme::Space(2), theme::Surface),
      Title(kKeyTreeTitle, kMargin, kPagesWidth + kTreeWidth), Title(kKeyListTitle, kListX, kListWidth),
      Holder(kKeyPages, kMargin, kBodyTop, kPagesWidth, kBodyHeight),
      Item(kFavKeyPageList, X(0), Y(0), Width(kPagesWidth), Height(kBodyHeight), Layout(5, theme::Space(1))),
      ListRow(kFavKeyPageButton, kPagesWidth), Holder(kFavKeyTreeHolder, kTreeX, kBodyTop, kTreeWidth, kBodyHeight),
      Item(kFavKeyTreeGroup, X(0), Y(0), Width(kTreeWidth), Height(kBodyHeight), Layout(5, 0)),
      ListRow(kFavKeyTreeBranch, kTreeWidth), ListRow(kFavKeyTreeLeaf, kTreeWidth),
      Holder(kKeyTreeButtons, kTreeX, kStripY, kTreeWidth, kStripHeight),
      PictureButton(kKeyPageUp, 0, gui_images::kTreePageUp, gui_images::kTreePageUp, gui_images::kTreePageUpFocused),
      PictureButton(kKeyPageDown, kSmallButton + theme::kGap, gui_images::kTreePageDown, gui_images::kTreePageDown,
                    gui_images::kTreePageDownFocused),
      PictureButton(kKeyExpandAll, 2 * (kSmallButton + theme::kGap), kExpandPictures[0], kExpandPictures[1],
                    kExpandPictures[2]),
      Item(kKeyExpandLabel, X(3 * (kSmallButton + theme::kGap)), Y(theme::Space(1)), Width(theme::Space(40)),
           Height(theme::kRowHeight), FontSize(theme::kFontSmall), TextColor(theme::TextMuted)),
      Holder(kKeyListHolder, kListX, kBodyTop, kListWidth, kListHeight),
      Item(kFavKeyFavoriteList, X(0), Y(0), Width(kListWidth), Height(kListHeight), Layout(5, theme::Space(1)),
           BoxFill(theme::Surface), Border(theme::Border), ShowBorder(true)),
      ListRow(kFavKeyListRow, kListWidth), Holder(kKeyHelpHolder, kListX, kHelpY, kListWidth, kHelpHeight),
      Item(kFavKeyHowTo, X(0), Y(0), Width(kListWidth), Height(kHelpHeight), FontSize(theme::kFontSmall),
           TextColor(theme::TextMuted)),
      Box(kKeyFooter, 0, kFooterY, theme::kDesignWidth, 1, theme::Border),
      Holder(kKeyButtons, 0, kButtonsY, theme::kDesignWidth, kButtonHeight),
      Button(kKeyRecover, theme::kDesignWidth - kMargin - 3 * kButtonWidth - 2 * theme::Space(4), 0, kButtonWidth,
             kButtonHeight),
      Button(kKeyDeleteAll, theme::kDesignWidth - kMargin - 2 * kButtonWidth - theme::Space(4), 0, kButtonWidth,
             kButtonHeight),
      Button(kKeyExit, theme::kDesignWidth - kMargin - kButtonWidth, 0, kButtonWidth, kButtonHeight));
}

constexpr auto kTable = MakeTable();

ITEM_NODE *VisibleTreeGroup() {
  ITEM_NODE *holder = gMyFavoriteRoot != nullptr ? FindNodeByKey(gMyFavoriteRoot, kFavKeyTreeHolder) : nullptr;
  for (ITEM_NODE *group = holder != nullptr ? holder->FirstChild : nullptr; group != nullptr; group = group->Next) {
    CElement *element = NodeElement(group);
    if (element != nullptr && element->GetVisible()) return group;
  }
  return nullptr;
}

void SendToVisibleGroup(UINT32 action) {
  ITEM_NODE *group = VisibleTreeGroup();
  if (group != nullptr && group->Widget != nullptr) group->Widget->OnKey(action);
}

void OnPageUp(ITEM_DESCRIPTOR *, void *) {
  SendToVisibleGroup(kKeyActionPageUp);
}
void OnPageDown(ITEM_DESCRIPTOR *, void *) {
  SendToVisibleGroup(kKeyActionPageDown);
}

void SetButtonPictures(ITEM_NODE *button, const UINT16 (&pictures)[3]) {
  if (button == nullptr || button->Widget == nullptr) return;
  button->Widget->SetNormalImage(0, nullptr, pictures[0]);
  button->Widget->SetHoverImage(0, nullptr, pictures[1]);
  button->Widget->SetFocusImage(0, nullptr, pictures[2]);
}

void OnExpandAll(ITEM_DESCRIPTOR *, void *) {
  if (gMyFavoriteRoot == nullptr) return;
  gTreeMapExpanded = !gTreeMapExpanded;
  ITEM_NODE *group = VisibleTreeGroup();
  if (CElement *element = group != nullptr ? NodeElement(group) : nullptr) {
    element->Broadcast(gTreeMapExpanded ? NOTIFY_EXPAND : NOTIFY_COLLAPSE);
    element->SetX(0);
    element->SetY(0);
  }
  ITEM_NODE *label = FindNodeByKey(gMyFavoriteRoot, kKeyExpandLabel);
  if (auto *text = NodeData<TEXT_ITEM_DATA>(label)) {
    text->StringId = static_cast<UINT16>(gTreeMapExpanded ? kStrCollapseAll : kStrExpandAll);
    RaiseNodeState(label, kNodeStateValue);
  }
  SetButtonPictures(FindNodeByKey(gMyFavoriteRoot, kKeyExpandAll),
                    gTreeMapExpanded ? kCollapsePictures : kExpandPictures);
  ITEM_NODE *strip = FindNodeByKey(gMyFavoriteRoot, kKeyTreeButtons);
  if (strip != nullptr && NodeHasWidget(strip)) ProcessNodeStates(strip);
}

void OnExit(ITEM_DESCRIPTOR *, void *) {
  if (gPageRootNode != nullptr) ShowItemTree(gPageRootNode, gFocusItem);
}

// The top-level page above a page: the walk stops at the main page or at no parent, and after as
// many steps as there are pages, so a parent loop ends it too.
UINT16 TopLevelFormId(UINT16 pageIndex) {
  const UINT32 count = GetPageCount();
  PAGE_INFO *page = nullptr;
  if (EFI_ERROR(GetPageInfo(pageIndex, &page))) return 0;
  for (UINT32 step = 0; step < count; ++step) {
    PAGE_INFO *parent = nullptr;
    if (page->ParentPage == 0 || EFI_ERROR(GetPageInfo(page->ParentPage, &parent))) break;
    if (parent->FormId == 10001) break;
    page = parent;
  }
  return page->FormId;
}

// The value node of a row, by key or by kind.
ITEM_NODE *ValueNodeOf(ITEM_NODE *row) {
  for (ITEM_NODE *child = row->FirstChild; child != nullptr; child = child->Next) {
    const ITEM_DESCRIPTOR *d = NodeDescriptor(child);
    if (child->ItemKey == kKeyPromptButton || child->ItemKey == kKeyLinkButton ||
        (d != nullptr && d->Kind == ITEM_KIND_VALUE))
      return child;
  }
  return nullptr;
}

// The row in a page body that shows the favourite's question, found by identity.
ITEM_NODE *FindFavoriteRow(ITEM_NODE *body, const FAVORITE_ENTRY &identity, UINT16 pageIndex) {
  for (ITEM_NODE *n = body->FirstChild; n != nullptr; n = NextInSubtree(n, body)) {
    const ITEM_DESCRIPTOR *d = NodeDescriptor(n);
    if (d == nullptr || d->Origin != ITEM_ORIGIN_ENGINE || d->Kind != ITEM_KIND_QUESTION_ROW) continue;
    const auto *question = static_cast<const CONTROL_INFO *>(d->Data);
    if (question == nullptr || question->PageIndex != pageIndex) continue;
    if (!FavoriteMatches(identity, question, identity.FormId)) continue;
    if (ValueNodeOf(n) != nullptr) return n;
  }
  return nullptr;
}

}  // namespace

ITEM_NODE *BuildMyFavoriteLayout() {
  LAYOUT_BUILD build{};
  build.Rows = kLayout;
  build.RowCount = sizeof(kLayout) / sizeof(kLayout[0]);
  build.Attributes = kTable.data();
  build.KindOfRow = KindOfRow;
  return BuildLayoutTree(build);
}

const ATTRIBUTE_ROW *MyFavoriteAttributeTable() {
  return kTable.data();
}

void GoToFavoriteQuestion(FAVORITE_ITEM_DATA *record) {
  PAGE_INFO *page = nullptr;
  CONTROL_INFO *question = FindFavoriteQuestion(record->Identity, &page);
  if (question == nullptr) return;
  if (gPageRootNode != nullptr) ShowItemTree(gPageRootNode, nullptr);
  const UINT16 pageIndex = page->PageId;
  if (&SelectAdvancedTab != nullptr) SelectAdvancedTab(TopLevelFormId(pageIndex));
  GoToAdvancedPage(pageIndex);
  ITEM_NODE *body = FindPageBody(FindAdvancedPageNode(pageIndex));
  ITEM_NODE *row = body != nullptr ? FindFavoriteRow(body, record->Identity, pageIndex) : nullptr;
  ITEM_NODE *value = row != nullptr ? ValueNodeOf(row) : nullptr;
  CElement *element = value != nullptr ? NodeElement(value) : nullptr;
  if (element == nullptr) return;
  CGuiManager::Instance().SetFocus(element);
  ProcessNodeStates(body);
  element->NotifyOwningControl(NOTIFY_SHOW_ITEM);
}
