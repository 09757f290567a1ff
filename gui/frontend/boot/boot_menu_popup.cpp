#include "gui/frontend/boot/boot_menu_popup.h"

#include <cstring>

#include "data/attribute_table.h"
#include "data/theme/theme.h"
#include "engine/core/base/pool.h"
#include "engine/core/boot/boot_options.h"
#include "engine/core/boot/launcher.h"
#include "engine/core/boot/order_lists_calls.h"
#include "frontend.h"
#include "gui/frontend/boot/boot_layout.h"
#include "gui/frontend/boot/held_screen.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/popup_look.h"
#include "gui/frontend/popup_tree.h"
#include "gui/frontend/popups_message.h"
#include "gui/toolkit/value_text.h"
#include "protocols/post_manager.h"

using namespace attribute_table;

ITEM_NODE *gBootMenuPopupRoot = nullptr;

namespace {

constexpr UINT32 kAskForLines = 0xFFFFFFFF;
constexpr UINT32 kListStyle = DISPLAY_STYLE_OPTION;

enum Row : UINT32 {
  kRowRoot = 80,
  kRowScrim,
  kRowPanel,
  kRowBody,
  kRowTitle,
  kRowSeparator,
  kRowList,
  kRowCancel,
};

enum Key : UINT32 {
  kKeyRoot = 31060,
  kKeyScrim,
  kKeyPanel,
  kKeyBody,
  kKeyTitle,
  kKeySeparator,
  kKeyList,
  kKeyCancel,
};

constexpr LAYOUT_ROW kPopupLayout[] = {
    {nullptr, 0, EDIT_STYLE_OPTION_LIST, kWidgetPopupContainer, 0, kRowRoot, kKeyRoot},
    {nullptr, 0, EDIT_STYLE_OPTION_LIST, kWidgetImage, kRowRoot, kRowScrim, kKeyScrim},
    {nullptr, 0, EDIT_STYLE_OPTION_LIST, kWidgetImage, kRowRoot, kRowPanel, kKeyPanel},
    {nullptr, 0, EDIT_STYLE_OPTION_LIST, kWidgetFlowContainer, kRowRoot, kRowBody, kKeyBody},
    {nullptr, kStrBootMenuTitle, DISPLAY_STYLE_TEXT, kWidgetStaticText, kRowBody, kRowTitle, kKeyTitle},
    {nullptr, 0, EDIT_STYLE_OPTION_LIST, kWidgetSeparator, kRowBody, kRowSeparator, kKeySeparator},
    {OnBootMenuChosen, 0, kListStyle, kWidgetListBox, kRowBody, kRowList, kKeyList},
    {ReturnToPageRoot, kStrCancel, DISPLAY_STYLE_TEXT, kWidgetButton, kRowBody, kRowCancel, kKeyCancel},
};
constexpr UINTN kPopupRowCount = sizeof(kPopupLayout) / sizeof(kPopupLayout[0]);

constexpr INT32 kPanelWidth = 520;
constexpr INT32 kPanelHeight = 400;
constexpr INT32 kPanelX = (theme::kDesignWidth - kPanelWidth) / 2;
constexpr INT32 kPanelY = (theme::kDesignHeight - kPanelHeight) / 2;
constexpr INT32 kInset = theme::Space(6);
constexpr INT32 kBodyWidth = kPanelWidth - 2 * kInset;
constexpr INT32 kLineHeight = 23;  // the list box's row for the body font
constexpr UINT16 kMostLinesShown = 10;
constexpr INT32 kListFrame = 6;  // the list box's border and inner margin, top and bottom together
constexpr INT32 kListHeight = kMostLinesShown * kLineHeight + kListFrame;
constexpr INT32 kButtonWidth = 130;
constexpr INT32 kButtonHeight = 35;

constexpr auto kPopupTable = AttributeTable(
    Item(kKeyRoot, X(0), Y(0), Width(theme::kDesignWidth), Height(theme::kDesignHeight)),
    popup_look::ScrimRun(kKeyScrim),
    Item(kKeyPanel, X(kPanelX), Y(kPanelY), Width(kPanelWidth), Height(kPanelHeight), Fill(theme::SurfaceRaised),
         ShowFill(true), Border(theme::BorderStrong), ShowBorder(true)),
    Item(kKeyBody, X(kPanelX + kInset), Y(kPanelY + theme::Space(4)), Width(kBodyWidth),
         Height(kPanelHeight - theme::Space(8)), Layout(5, theme::Space(3))),
    Item(kKeyTitle, Width(kBodyWidth), Height(28), FontSize(theme::kFontTitle), TextColor(theme::Text)),
    Item(kKeySeparator, Width(kBodyWidth), Height(1), Fill(theme::Border), ShowFill(true)),
    Item(kKeyList, Width(kBodyWidth), Height(kListHeight), FontSize(theme::kFontBody), TextColor(theme::Text),
         FocusedTextColor(theme::TextOnAccent), DisabledTextColor(theme::TextDisabled), FocusedFill(theme::Accent),
         BoxFill(theme::Background), FocusedBoxFill(theme::Background), HoveredBoxFill(theme::Background),
         HoveredFocusedBoxFill(theme::Background), Border(theme::Border), ShowBorder(true)),
    Item(kKeyCancel, X(kBodyWidth - kButtonWidth), Width(kButtonWidth), Height(kButtonHeight),
         FontSize(theme::kFontBody), TextColor(theme::Text), FocusedTextColor(theme::TextOnAccent),
         BoxFill(theme::SurfaceRaised), FocusedBoxFill(theme::Accent), HoveredBoxFill(theme::BorderStrong),
         Border(theme::BorderStrong), FocusedBorder(theme::Accent), HoveredBorder(theme::Accent), ShowFill(true),
         ShowBorder(true), Attribute(ATTR_CLASS_VALUE, 1), Attribute(ATTR_VERTICAL_ALIGNMENT, 1)));

UINT32 PopupKind(const LAYOUT_ROW &row) {
  switch (row.Id) {
    case kRowRoot:
      return ITEM_KIND_POPUP_ROOT_3;
    case kRowList:
      return ITEM_KIND_LIST;
    default:
      return ITEM_KIND_POPUP_TEXT;
  }
}

void DressPopupNode(ITEM_NODE *node, const LAYOUT_ROW &row) {
  if (row.Id == kRowRoot || row.Id == kRowList || row.Id == kRowCancel) node->Interactive = 1;
}

BOOT_MENU_LINES gLines = {};

void FreeLines() {
  FreePoolAndNull(&gLines.Names);
  FreePoolAndNull(&gLines.Items);
  gLines.Count = 0;
}

bool ItemDisabled(UINT16 index) {
  return &IsBootMenuItemDisabled != nullptr && IsBootMenuItemDisabled(index, 1, FALSE, FALSE);
}

// Boots the item of the chosen line with the screen and the pointer held around the boot.
void BootLine(UINT32 line) {
  if (line >= gLines.Count) return;
  const UINT16 item = gLines.Items[line];
  CHeldScreen screen;
  screen.Save();
  StopPointerForBoot();
  LaunchBootMenuItem(item, 1);
  RestartPointerAfterBoot();
  screen.Restore();
  ShowCurrentPageAgain();
}

// Writes a 32-bit design value, scaled, into the node's attribute record of that id.
void SetScaledAttribute(ITEM_NODE *node, UINT32 id, INT32 designValue, float scale) {
  const auto value = static_cast<INT32>(static_cast<float>(designValue) * scale);
  for (ATTRIBUTE_NODE *record = node != nullptr ? node->Attributes : nullptr; record != nullptr;
       record = record->Next) {
    if (record->Id == id && record->Length >= sizeof(value)) std::memcpy(record->Value, &value, sizeof(value));
  }
}

// The panel holds the lines there are (up to ten, the list scrolls beyond), so no empty space is
// left under the Cancel button.
void FitPanelToLines(ITEM_NODE *root) {
  const UINT16 lines = gLines.Count < kMostLinesShown ? gLines.Count : kMostLinesShown;
  const INT32 list = lines * kLineHeight + kListFrame;
  const INT32 panel = kPanelHeight - kListHeight + list - theme::Space(6);
  const INT32 top = (theme::kDesignHeight - panel) / 2;
  SetScaledAttribute(FindNodeByRowId(root, kRowList), ATTR_HEIGHT, list, gScaleY);
  SetScaledAttribute(FindNodeByRowId(root, kRowPanel), ATTR_HEIGHT, panel, gScaleY);
  SetScaledAttribute(FindNodeByRowId(root, kRowPanel), ATTR_Y, top, gScaleY);
  SetScaledAttribute(FindNodeByRowId(root, kRowBody), ATTR_HEIGHT, panel - theme::Space(8), gScaleY);
  SetScaledAttribute(FindNodeByRowId(root, kRowBody), ATTR_Y, top + theme::Space(4), gScaleY);
}

}  // namespace

const BOOT_MENU_LINES &BootMenuLines() {
  return gLines;
}

bool CollectBootMenuLines() {
  FreeLines();
  const UINT16 count = CountBootMenuItems();
  if (count == 0) return true;
  gLines.Names = static_cast<CHAR16 **>(EfiLibAllocateZeroPool(count * sizeof(CHAR16 *)));
  gLines.Items = static_cast<UINT16 *>(EfiLibAllocateZeroPool(count * sizeof(UINT16)));
  if (gLines.Names == nullptr || gLines.Items == nullptr) {
    FreeLines();
    return false;
  }
  for (UINT16 i = 0; i < count; ++i) {
    if (ItemDisabled(i)) continue;
    // A hidden option has no name: it is not listed, and the lines after it keep their own items.
    const CHAR16 *name = GetBootMenuItemName(i, 1, FALSE);
    if (name == nullptr) continue;
    gLines.Names[gLines.Count] = const_cast<CHAR16 *>(name);
    gLines.Items[gLines.Count] = i;
    ++gLines.Count;
  }
  return true;
}

void BuildBootMenuPopup() {
  ReleasePopupTree(&gBootMenuPopupRoot);
  const LAYOUT_BUILD build = {kPopupLayout, kPopupRowCount,         kPopupTable.data(),
                              PopupKind,    EDIT_STYLE_OPTION_LIST, DressPopupNode};
  gBootMenuPopupRoot = BuildLayoutTree(build);
}

void OpenBootMenuPopup() {
  CollectBootMenuLines();
  if (gLines.Count == 0) {
    UINT8 answer = 0;
    GuiMessageBoxTokens(kStrBootMenuTitle, kStrNoBootableDevice, MSGBOX_TYPE_OK, &answer);
    return;
  }
  BuildBootMenuPopup();
  if (gBootMenuPopupRoot == nullptr) return;
  FitPanelToLines(gBootMenuPopupRoot);
  ShowItemTree(gBootMenuPopupRoot, nullptr);
}

void OnBootMenuChosen(ITEM_DESCRIPTOR *descriptor, void *value) {
  if (value == nullptr) return;
  const UINT32 line = *static_cast<const UINT32 *>(value);
  if (line == kAskForLines) {
    CollectBootMenuLines();
    auto *list = descriptor != nullptr ? static_cast<LIST_ITEM_DATA *>(descriptor->Data) : nullptr;
    if (list == nullptr) return;
    list->Strings = gLines.Names;
    list->Count = gLines.Count;
    return;
  }
  BootLine(line);
}

EFI_STATUS ReturnToPageRoot() {
  if (gPageRootNode != nullptr) ShowItemTree(gPageRootNode, nullptr);
  return EFI_SUCCESS;
}

void ReturnToPageRoot(ITEM_DESCRIPTOR *, void *) {
  ReturnToPageRoot();
}

void ReleaseBootMenuPopup() {
  ReleasePopupTree(&gBootMenuPopupRoot);
  FreeLines();
}
