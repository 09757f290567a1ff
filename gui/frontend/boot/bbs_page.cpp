// The BBS menu page: one button per boot menu item; choosing one boots it at once (the item event
// handler does the boot and puts the screen back).
#include "data/attribute_table.h"
#include "data/theme/theme.h"
#include "engine/core/boot/boot_options.h"
#include "engine/core/popups/message_boxes.h"
#include "engine/forms/merge/formset_merge.h"
#include "engine/core/hii/engine_strings.h"
#include "gui/frontend/boot/boot_layout.h"
#include "gui/frontend/boot/boot_pages.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/popup_tree.h"
#include "gui/frontend/popups_actions.h"
#include "protocols/post_manager.h"

using namespace attribute_table;

ITEM_NODE *gBbsPageRoot = nullptr;

namespace {

constexpr UINT32 kKindBbsBack = 0x10070;
constexpr UINT32 kKindBbsList = 0x10072;

enum Row : UINT32 {
  kRowRoot = 60,
  kRowBackground,
  kRowBack,
  kRowTitle,
  kRowList,
  kRowHint,
  kRowItem,
};

enum Key : UINT32 {
  kKeyRoot = 31040,
  kKeyBackground,
  kKeyBack,
  kKeyTitle,
  kKeyList,
  kKeyHint,
};

constexpr LAYOUT_ROW kBbsLayout[] = {
    {nullptr, 0, 0, kWidgetPageContainer, 0, kRowRoot, kKeyRoot},
    {nullptr, 0, 0, kWidgetImage, kRowRoot, kRowBackground, kKeyBackground},
    {OnBbsPageBack, kStrBack, DISPLAY_STYLE_TEXT, kWidgetButton, kRowRoot, kRowBack, kKeyBack},
    {nullptr, kStrBbsTitle, DISPLAY_STYLE_TEXT, kWidgetStaticText, kRowRoot, kRowTitle, kKeyTitle},
    {nullptr, 0, EDIT_STYLE_OPTION_LIST, kWidgetVerticalList, kRowRoot, kRowList, kKeyList},
    {nullptr, kStrBbsPageHint, DISPLAY_STYLE_TEXT, kWidgetStaticText, kRowRoot, kRowHint, kKeyHint},
};
constexpr UINTN kBbsRowCount = sizeof(kBbsLayout) / sizeof(kBbsLayout[0]);

constexpr INT32 kListHeight = 520;

constexpr auto kBbsTable =
    AttributeTable(BootPageRootRun(kKeyRoot), BootPageBackgroundRun(kKeyBackground), BootPageBackRun(kKeyBack),
                   BootPageTitleRun(kKeyTitle),
                   Item(kKeyList, X(kBootPageX), Y(kBootPageBodyY), Width(kBootPageWidth), Height(kListHeight),
                        ListSpacing(theme::Space(3))),
                   BootPageHintRun(kKeyHint),
                   // Every item row has key 23; its look is then taken from the run of its device class.
                   DeviceRowRun(kBbsItemKey, kBootClassHardDisk, kBootPageWidth));

// The look of an item row by its option's device class (the keys are the Boot page's, in a table of
// this page's own).
constexpr auto kBbsDeviceRuns = AttributeTable(DeviceRowRun(kBootKeyFloppy, kBootClassFloppy, kBootPageWidth),
                                               DeviceRowRun(kBootKeyHardDisk, kBootClassHardDisk, kBootPageWidth),
                                               DeviceRowRun(kBootKeyCdrom, kBootClassCdrom, kBootPageWidth),
                                               DeviceRowRun(kBootKeyUsb, kBootClassUsb, kBootPageWidth));

const ATTRIBUTE_ROW *DeviceRun(UINT32 key) {
  for (const ATTRIBUTE_ROW *row = kBbsDeviceRuns.data(); row->ItemCode != 0; ++row) {
    if (row->ItemCode == key) return row;
  }
  return nullptr;
}

// An item row shows the icon of its option's device class.
void DressItemRows(ITEM_NODE *list) {
  for (ITEM_NODE *row = list->FirstChild; row != nullptr; row = row->Next) {
    const auto *record = NodeData<BOOT_ITEM_DATA>(row);
    const BOOT_OPTION_INFO *option = record != nullptr ? FindBootMenuItem(record->BootMenuIndex, nullptr) : nullptr;
    if (option == nullptr) continue;
    const ATTRIBUTE_ROW *run = DeviceRun(BootClassItemKey(BootOptionDeviceClass(option->OptionNumber)));
    if (run != nullptr) BuildNodeAttributeList(&row->Attributes, run);
  }
}

UINT32 BbsKind(const LAYOUT_ROW &row) {
  switch (row.Id) {
    case kRowRoot:
      return ITEM_KIND_ESC_ASKS_SAVE_2;
    case kRowBack:
      return kKindBbsBack;
    case kRowList:
      return kKindBbsList;
    default:
      return ITEM_KIND_POPUP_TEXT;
  }
}

void DressBbsNode(ITEM_NODE *node, const LAYOUT_ROW &row) {
  if (row.Id == kRowRoot) node->Interactive = 1;
}

// The items' names live in strings of the engine's package, one per row, reused at every build so
// that a run adds no strings for rows an earlier run made.
constexpr UINTN kReusedNameStrings = 64;
UINT16 gNameTokens[kReusedNameStrings] = {};

UINT16 NameToken(UINTN row, const CHAR16 *name) {
  UINT16 token = row < kReusedNameStrings ? gNameTokens[row] : 0;
  token = SetStringInAllLanguages(kEngineHiiHandleValue, token, name);
  if (token == kHiiStringFailed) return 0;
  if (row < kReusedNameStrings) gNameTokens[row] = token;
  return token;
}

ITEM_NODE *NewItemRow(UINT16 index, UINT16 token) {
  ITEM_NODE *node = NewFrontEndNode(ITEM_KIND_BOOT_ITEM, sizeof(BOOT_ITEM_DATA), kWidgetButton, kBbsItemKey);
  if (node == nullptr) return nullptr;
  auto *record = static_cast<BOOT_ITEM_DATA *>(node->Descriptor->Data);
  record->StringId = token;
  record->BootMenuIndex = index;
  node->DisplayStyle = DISPLAY_STYLE_TEXT;
  node->RowId = kRowItem;
  node->Interactive = 1;
  return node;
}

// One row per boot menu item that has a name; a hidden option has none and is left out, while
// each row keeps its own item index, so the rows after it still boot their own items.
void AppendItemRows(ITEM_NODE *list) {
  const UINT16 count = CountBootMenuItems();
  UINTN shown = 0;
  for (UINT16 i = 0; i < count; ++i) {
    const CHAR16 *name = GetBootMenuItemName(i, 1, FALSE);
    if (name == nullptr) continue;
    const UINT16 token = NameToken(shown, name);
    if (token == 0) continue;
    ITEM_NODE *row = NewItemRow(i, token);
    if (row == nullptr) return;
    AppendChildNode(list, row);
    ++shown;
  }
}

}  // namespace

void BuildBbsMenuPage() {
  ReleasePopupTree(&gBbsPageRoot);
  const LAYOUT_BUILD build = {kBbsLayout, kBbsRowCount, kBbsTable.data(), BbsKind, 0, DressBbsNode};
  gBbsPageRoot = BuildLayoutTree(build);
  if (gBbsPageRoot == nullptr) return;
  ITEM_NODE *list = FindNodeByRowId(gBbsPageRoot, kRowList);
  if (list != nullptr) AppendItemRows(list);
  BindNodeAttributes(gBbsPageRoot, kBbsTable.data());
  if (list != nullptr) DressItemRows(list);
  gPrebuiltPageRoots[kBbsPagePrebuiltSlot] = gBbsPageRoot;
}

void OnBbsPageBack(ITEM_DESCRIPTOR *, void *) {
  ShowConfirmation(EngineTemplate(kMsgBoxSaveAndExit), kActionSaveBbsOrder);
}
