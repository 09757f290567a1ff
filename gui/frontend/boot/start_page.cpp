// The Start page: five image buttons in a drag list, in the order "FPLayoutOrder" keeps.
#include <cstring>

#include "data/attribute_table.h"
#include "data/theme/theme.h"
#include "engine/core/base/debug_print.h"
#include "engine/core/base/pool.h"
#include "engine/core/base/variable.h"
#include "engine/core/boot/launcher.h"
#include "gui/frontend/boot/boot_layout.h"
#include "gui/frontend/boot/boot_pages.h"
#include "gui/frontend/boot/held_screen.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/popup_tree.h"
#include "gui/frontend/setup_run.h"
#include "gui/toolkit/gui_manager.h"
#include "runtime/services.h"
#include "uefi/runtime_services.h"

using namespace attribute_table;

ITEM_NODE *gStartPageRoot = nullptr;

namespace {

// The shell our volume carries, else a file of that name on any file system.
constexpr EFI_GUID kShellFile = EfiGuid("C57AD6B7-0515-40A8-9D21-551652854E37");
constexpr const CHAR16 *kShellFileName = u"shell.efi";
constexpr UINT32 kOrderAttributes =
    EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

// Kinds of the Start page's own items.
constexpr UINT32 kKindStartRoot = 0x10037;
constexpr UINT32 kKindEnterSetup = 0x10032;
constexpr UINT32 kKindLeave = 0x10033;
constexpr UINT32 kKindShell = 0x10034;
constexpr UINT32 kKindBootPage = 0x10035;
constexpr UINT32 kKindBbsPage = 0x10036;

enum Row : UINT32 {
  kRowBackground = 1,
  kRowButtons = 2,
  kRowFooter = 3,
  kRowTitle = 4,
  kRowEnterSetup = 5,
  kRowLeave = 6,
  kRowShell = 7,
  kRowBootPage = 8,
  kRowBbsPage = 9,
  kRowRoot = 10,
};
static_assert(kRowEnterSetup == kStartFirstButtonRow && kRowBbsPage == kStartFirstButtonRow + kStartButtonCount - 1);

enum Key : UINT32 {
  kKeyRoot = 31000,
  kKeyBackground,
  kKeyButtons,
  kKeyFooter,
  kKeyTitle,
  kKeyEnterSetup,
  kKeyLeave,
  kKeyShell,
  kKeyBootPage,
  kKeyBbsPage,
};

constexpr LAYOUT_ROW kStartLayout[] = {
    {nullptr, 0, 0, kWidgetPageContainer, 0, kRowRoot, kKeyRoot},
    {nullptr, 0, 0, kWidgetImage, kRowRoot, kRowBackground, kKeyBackground},
    {nullptr, 0, EDIT_STYLE_OPTION_LIST, kWidgetDragList, kRowRoot, kRowButtons, kKeyButtons},
    {nullptr, kStrStartFooter, DISPLAY_STYLE_TEXT, kWidgetStaticText, kRowRoot, kRowFooter, kKeyFooter},
    {nullptr, kStrStartTitle, DISPLAY_STYLE_TEXT, kWidgetStaticText, kRowRoot, kRowTitle, kKeyTitle},
    {EnterSetupFromStart, kStrStartEnterSetup, DISPLAY_STYLE_TEXT, kWidgetButton, kRowButtons, kRowEnterSetup,
     kKeyEnterSetup},
    {LeaveFromStart, kStrStartLeave, DISPLAY_STYLE_TEXT, kWidgetButton, kRowButtons, kRowLeave, kKeyLeave},
    {RunEfiShellFromStart, kStrStartShell, DISPLAY_STYLE_TEXT, kWidgetButton, kRowButtons, kRowShell, kKeyShell},
    {ShowBootPage, kStrStartBootPage, DISPLAY_STYLE_TEXT, kWidgetButton, kRowButtons, kRowBootPage, kKeyBootPage},
    {ShowBbsMenuPage, kStrStartBbsPage, DISPLAY_STYLE_TEXT, kWidgetButton, kRowButtons, kRowBbsPage, kKeyBbsPage},
};
constexpr UINTN kStartRowCount = sizeof(kStartLayout) / sizeof(kStartLayout[0]);

// Five tiles across the middle of the screen, the title above and the hint below.
constexpr INT32 kTileWidth = 168;
constexpr INT32 kTileHeight = 136;
constexpr INT32 kTileGap = theme::Space(4);
constexpr INT32 kStripWidth = 5 * kTileWidth + 4 * kTileGap;
constexpr INT32 kStripHeight = kTileHeight + theme::Space(4);
constexpr INT32 kStripX = (theme::kDesignWidth - kStripWidth) / 2;
constexpr INT32 kStripY = 300;

// A tile: its picture above its name, the picture dark on the focused tile's accent fill.
constexpr UINT32 kIconAbove = 3;
constexpr UINT32 kAttrTextWidth = 351;  // the width of a tile whose picture is above its name
// The pictures leave room around their 48-pixel marks, so the tile has margins above and below.
constexpr INT32 kTileIconSize = 96;

constexpr auto TileRun(Key key, UINT16 icon, UINT16 focusedIcon) {
  return Item(key, Guid(ATTR_ICON_SET_FIRST, gGuiImageSetGuid), Number(ATTR_ICON_ID_FIRST, icon),
              Guid(ATTR_ICON_SET_FIRST + 1, gGuiImageSetGuid), Number(ATTR_ICON_ID_FIRST + 1, focusedIcon),
              Guid(ATTR_ICON_SET_FIRST + 2, gGuiImageSetGuid), Number(ATTR_ICON_ID_FIRST + 2, icon),
              Number(kAttrIconSize, kTileIconSize), Number(kAttrIconMode, kIconAbove),
              Number(kAttrTextWidth, kTileWidth), Width(kTileWidth), Height(kTileHeight), FontSize(theme::kFontBody),
              TextColor(theme::Text), FocusedTextColor(theme::TextOnAccent), BoxFill(theme::SurfaceRaised),
              FocusedBoxFill(theme::Accent), HoveredBoxFill(theme::BorderStrong), Border(theme::BorderStrong),
              FocusedBorder(theme::Accent), HoveredBorder(theme::Accent), ShowFill(true), ShowBorder(true),
              Attribute(ATTR_CLASS_VALUE, 1), Attribute(ATTR_VERTICAL_ALIGNMENT, 1));
}

constexpr auto kStartTable = AttributeTable(
    Item(kKeyRoot, X(0), Y(0), Width(theme::kDesignWidth), Height(theme::kDesignHeight), Fill(theme::Background),
         ShowFill(true)),
    Item(kKeyBackground, X(0), Y(0), Width(theme::kDesignWidth), Height(theme::kDesignHeight), BootPagePictureSet(),
         Picture(kBootPageBackgroundPicture)),
    Item(kKeyTitle, X(kStripX), Y(kStripY - 96), Width(kStripWidth), Height(40), FontSize(28), TextColor(theme::Text)),
    Item(kKeyButtons, X(kStripX), Y(kStripY), Width(kStripWidth), Height(kStripHeight),
         DragListAxis(CDragListAxisHorizontal), ListStart(0), ListSpacing(kTileGap)),
    TileRun(kKeyEnterSetup, gui_images::kStartSetup, gui_images::kStartSetupFocused),
    TileRun(kKeyLeave, gui_images::kStartLeave, gui_images::kStartLeaveFocused),
    TileRun(kKeyShell, gui_images::kStartShell, gui_images::kStartShellFocused),
    TileRun(kKeyBootPage, gui_images::kStartOrder, gui_images::kStartOrderFocused),
    TileRun(kKeyBbsPage, gui_images::kStartMenu, gui_images::kStartMenuFocused),
    Item(kKeyFooter, X(kStripX), Y(kStripY + kStripHeight + theme::Space(6)), Width(kStripWidth), Height(24),
         FontSize(theme::kFontBody), TextColor(theme::TextMuted)));

UINT32 StartKind(const LAYOUT_ROW &row) {
  switch (row.Id) {
    case kRowRoot:
      return kKindStartRoot;
    case kRowButtons:
      return ITEM_KIND_ORDER_LIST;
    case kRowEnterSetup:
      return kKindEnterSetup;
    case kRowLeave:
      return kKindLeave;
    case kRowShell:
      return kKindShell;
    case kRowBootPage:
      return kKindBootPage;
    case kRowBbsPage:
      return kKindBbsPage;
    default:
      return ITEM_KIND_POPUP_TEXT;
  }
}

// The drag list reports its order and the root takes the keys that pass the buttons.
void DressStartNode(ITEM_NODE *node, const LAYOUT_ROW &row) {
  if (row.Id == kRowButtons || row.Id == kRowRoot) node->Interactive = 1;
}

// Relinks the drag list's buttons in the order array's sequence.
void ApplyStartOrder(ITEM_NODE *root) {
  ITEM_NODE *strip = FindNodeByRowId(root, kRowButtons);
  if (strip == nullptr || gStartOrderList == nullptr) return;
  ITEM_NODE *buttons[kStartButtonCount] = {};
  for (UINT16 k = 0; k < kStartButtonCount; ++k) {
    buttons[k] = FindNodeByRowId(strip, gStartOrderList[k]);
    if (buttons[k] == nullptr || buttons[k]->Parent != strip) return;
  }
  for (ITEM_NODE *button : buttons) RemoveChildNode(strip, button);
  for (ITEM_NODE *button : buttons) AppendChildNode(strip, button);
}

void ShowPage(ITEM_NODE *root) {
  if (root == nullptr) return;
  gPageRootNode = root;
  ShowItemTree(root, nullptr);
}

}  // namespace

bool ParseStartPageOrder(const void *bytes, UINTN size, UINT16 order[kStartButtonCount]) {
  if (bytes == nullptr || size != kStartButtonCount * sizeof(UINT16)) return false;
  UINT16 stored[kStartButtonCount];
  std::memcpy(stored, bytes, sizeof(stored));
  bool seen[kStartButtonCount] = {};
  for (UINT16 row : stored) {
    if (row < kStartFirstButtonRow || row >= kStartFirstButtonRow + kStartButtonCount) return false;
    bool &once = seen[row - kStartFirstButtonRow];
    if (once) return false;
    once = true;
  }
  std::memcpy(order, stored, sizeof(stored));
  return true;
}

void ReadStartPageOrder() {
  FreePoolAndNull(&gStartOrderList);
  gStartOrderCount = 0;
  UINT16 order[kStartButtonCount];
  for (UINT16 k = 0; k < kStartButtonCount; ++k) order[k] = static_cast<UINT16>(kStartFirstButtonRow + k);
  UINTN size = 0;
  VOID *stored = GetVariableAlloc(kStartLayoutOrderName, &kStartLayoutOrderGuid, nullptr, &size);
  if (stored != nullptr) ParseStartPageOrder(stored, size, order);
  FreePoolAndNull(&stored);
  gStartOrderList = static_cast<UINT16 *>(EfiLibAllocateZeroPool(sizeof(order)));
  if (gStartOrderList == nullptr) return;  // the buttons stay in table order and nothing is saved
  std::memcpy(gStartOrderList, order, sizeof(order));
  gStartOrderCount = kStartButtonCount;
}

void BuildStartPage() {
  ReleasePopupTree(&gStartPageRoot);
  // The run's start has read the order already, unless a save has written and dropped it since.
  if (gStartOrderList == nullptr) ReadStartPageOrder();
  const LAYOUT_BUILD build = {kStartLayout, kStartRowCount, kStartTable.data(), StartKind, 0, DressStartNode};
  gStartPageRoot = BuildLayoutTree(build);
  if (gStartPageRoot == nullptr) return;
  ApplyStartOrder(gStartPageRoot);
  BindNodeAttributes(gStartPageRoot, kStartTable.data());
  gInputOverlayTrees[kStartPageOverlaySlot] = gStartPageRoot;
  gPrebuiltPageRoots[kStartPagePrebuiltSlot] = gStartPageRoot;
}

void SaveStartPageOrder() {
  if (gStartOrderList == nullptr) return;
  gRT->SetVariable(const_cast<CHAR16 *>(kStartLayoutOrderName), const_cast<EFI_GUID *>(&kStartLayoutOrderGuid),
                   kOrderAttributes, gStartOrderCount * sizeof(UINT16), gStartOrderList);
  FreePoolAndNull(&gStartOrderList);
  gStartOrderCount = 0;
}

void EnterSetupFromStart(ITEM_DESCRIPTOR *, void *) {
  StartFrontEnd();
}

void LeaveFromStart(ITEM_DESCRIPTOR *, void *) {
  CGuiManager::Instance().quit = true;
}

void RunEfiShellFromStart(ITEM_DESCRIPTOR *, void *) {
  CHeldScreen screen;
  screen.Save();
  StopPointerForBoot();
  EFI_STATUS status = LaunchFvApplication(&kShellFile);
  if (EFI_ERROR(status)) status = LaunchFilePath(kShellFileName);
  DebugPrint(0, "Start page: the shell returned %r\n", status);
  RestartPointerAfterBoot();
  screen.Restore();
  ShowCurrentPageAgain();
}

void ShowBbsMenuPage(ITEM_DESCRIPTOR *, void *) {
  ShowPage(gBbsPageRoot);
}
