// The Boot page: one button per "BootOrder" entry in a drag list. Each row carries the option
// number it was made for, so the dragged order is always the stored order rearranged, whatever the
// working cache's copy of "BootOrder" holds.
#include <cstring>

#include "data/attribute_table.h"
#include "data/theme/theme.h"
#include "engine/core/base/pool.h"
#include "engine/core/base/variable.h"
#include "engine/core/boot/boot_options.h"
#include "engine/core/popups/message_boxes.h"
#include "gui/frontend/boot/boot_layout.h"
#include "gui/frontend/boot/boot_pages.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/popup_tree.h"
#include "gui/frontend/popups_actions.h"
#include "gui/toolkit/widgets/drag_list_container.h"
#include "uefi/global_variable.h"

using namespace attribute_table;

// The item event handler's working copy of the boot priorities (item_events.h, whose event codes
// this file gets from the widgets' own header instead).
extern UINT16 *gWorkingBootOrder;
extern UINTN gWorkingBootOrderCount;

ITEM_NODE *gBootPageRoot = nullptr;
UINT16 *gBootPageOrder = nullptr;
UINTN gBootPageOrderSize = 0;

namespace {

constexpr UINT32 kKindBootBack = 0x10051;
constexpr UINT32 kKindBootListHolder = 0x10052;

enum Row : UINT32 {
  kRowRoot = 40,
  kRowBackground,
  kRowBack,
  kRowTitle,
  kRowHolder,
  kRowOrderTitle,
  kRowOrderList,
  kRowHint,
  // Every option row shares this id: rows are told apart by their option numbers.
  kRowOption,
};

enum Key : UINT32 {
  kKeyRoot = 31020,
  kKeyBackground,
  kKeyBack,
  kKeyTitle,
  kKeyHolder,
  kKeyOrderTitle,
  kKeyOrderList,
  kKeyHint,
};

void BootOrderDragged(ITEM_DESCRIPTOR *descriptor, void *value);

constexpr LAYOUT_ROW kBootLayout[] = {
    {nullptr, 0, 0, kWidgetPageContainer, 0, kRowRoot, kKeyRoot},
    {nullptr, 0, 0, kWidgetImage, kRowRoot, kRowBackground, kKeyBackground},
    {OnBootPageBack, kStrBack, DISPLAY_STYLE_TEXT, kWidgetButton, kRowRoot, kRowBack, kKeyBack},
    {nullptr, kStrBootTitle, DISPLAY_STYLE_TEXT, kWidgetStaticText, kRowRoot, kRowTitle, kKeyTitle},
    {nullptr, 0, 0, kWidgetVerticalList, kRowRoot, kRowHolder, kKeyHolder},
    {nullptr, kStrBootOrderTitle, DISPLAY_STYLE_TEXT, kWidgetStaticText, kRowHolder, kRowOrderTitle, kKeyOrderTitle},
    {BootOrderDragged, 0, EDIT_STYLE_OPTION_LIST, kWidgetDragList, kRowHolder, kRowOrderList, kKeyOrderList},
    {nullptr, kStrBootPageHint, DISPLAY_STYLE_TEXT, kWidgetStaticText, kRowRoot, kRowHint, kKeyHint},
};
constexpr UINTN kBootRowCount = sizeof(kBootLayout) / sizeof(kBootLayout[0]);

constexpr INT32 kListHeight = 8 * (kDeviceRowHeight + theme::Space(2));

constexpr auto kBootTable = AttributeTable(
    BootPageRootRun(kKeyRoot), BootPageBackgroundRun(kKeyBackground), BootPageBackRun(kKeyBack),
    BootPageTitleRun(kKeyTitle),
    Item(kKeyHolder, X(kBootPageX), Y(kBootPageBodyY), Width(kBootPageWidth), Height(kListHeight + 40),
         ListSpacing(theme::Space(3))),
    Item(kKeyOrderTitle, Width(kBootPageWidth), Height(24), FontSize(theme::kFontBody), TextColor(theme::TextMuted)),
    Item(kKeyOrderList, Width(kBootPageWidth), Height(kListHeight), DragListAxis(CDragListAxisVertical), ListStart(0),
         ListSpacing(theme::Space(2))),
    BootPageHintRun(kKeyHint), DeviceRowRun(kBootKeyFloppy, kBootClassFloppy, kBootPageWidth),
    DeviceRowRun(kBootKeyHardDisk, kBootClassHardDisk, kBootPageWidth),
    DeviceRowRun(kBootKeyCdrom, kBootClassCdrom, kBootPageWidth),
    DeviceRowRun(kBootKeyUsb, kBootClassUsb, kBootPageWidth));

UINT32 BootKind(const LAYOUT_ROW &row) {
  switch (row.Id) {
    case kRowRoot:
      return ITEM_KIND_ESC_ASKS_SAVE;
    case kRowBack:
      return kKindBootBack;
    case kRowHolder:
      return kKindBootListHolder;
    case kRowOrderList:
      return ITEM_KIND_BOOT_ORDER_LIST;
    default:
      return ITEM_KIND_POPUP_TEXT;
  }
}

void DressBootNode(ITEM_NODE *node, const LAYOUT_ROW &row) {
  if (row.Id == kRowRoot || row.Id == kRowOrderList) node->Interactive = 1;
}

// One option row: a button that carries its option number, with the icon of its device class.
ITEM_NODE *NewOptionRow(UINT16 number) {
  ITEM_NODE *node = NewFrontEndNode(ITEM_KIND_BOOT_PRIORITY, sizeof(ACTION_ITEM_DATA), kWidgetButton,
                                    BootClassItemKey(BootOptionDeviceClass(number)));
  if (node == nullptr) return nullptr;
  static_cast<ACTION_ITEM_DATA *>(node->Descriptor->Data)->StringId = number;
  node->DisplayStyle = DISPLAY_STYLE_TEXT;
  node->RowId = kRowOption;
  node->Interactive = 1;
  return node;
}

ITEM_NODE *OrderListNode() {
  return gBootPageRoot != nullptr ? FindNodeByRowId(gBootPageRoot, kRowOrderList) : nullptr;
}

CDragListContainer *OrderListWidget() {
  ITEM_NODE *list = OrderListNode();
  // Made by the control factory for this control type.
  return list != nullptr && list->ControlType == kWidgetDragList ? static_cast<CDragListContainer *>(list->Widget)
                                                                 : nullptr;
}

// The rows' widgets learn their option numbers, which they keep however the list's value reads.
void AssignRowOptions() {
  ITEM_NODE *list = OrderListNode();
  CDragListContainer *widget = OrderListWidget();
  if (list == nullptr || widget == nullptr) return;
  for (ITEM_NODE *row = list->FirstChild; row != nullptr; row = row->Next) {
    const auto *record = NodeData<ACTION_ITEM_DATA>(row);
    if (record != nullptr && row->Widget != nullptr) {
      widget->SetRowOption(row->Widget->GetElement(), static_cast<UINT16>(record->StringId));
    }
  }
}

// The rows in the order shown now, as option numbers: the order the confirmation's Ok stores.
void BootOrderDragged(ITEM_DESCRIPTOR *, void *) {
  // The QV Mode page's working priorities are not what the user edits here.
  FreePoolAndNull(&gWorkingBootOrder);
  gWorkingBootOrderCount = 0;
  CDragListContainer *widget = OrderListWidget();
  if (widget == nullptr) return;
  UINTN count = 0;
  for (CElement *row = widget->List()->GetFirstChild(); row != nullptr; row = row->GetNextSibling()) ++count;
  if (count == 0) return;
  auto *order = static_cast<UINT16 *>(EfiLibAllocateZeroPool(count * sizeof(UINT16)));
  if (order == nullptr) return;  // the last dragged order stays
  UINTN k = 0;
  for (CElement *row = widget->List()->GetFirstChild(); row != nullptr && k < count; row = row->GetNextSibling()) {
    order[k++] = static_cast<UINT16>(row->GetId());
  }
  FreePoolAndNull(&gBootPageOrder);
  gBootPageOrder = order;
  gBootPageOrderSize = count * sizeof(UINT16);
}

// A device path's first node, when the path holds a whole node header.
bool FirstNode(const BOOT_OPTION_INFO *option, UINT8 *type, UINT8 *subType) {
  if (option == nullptr || option->FilePath == nullptr || option->FilePathSize < sizeof(EFI_DEVICE_PATH_PROTOCOL)) {
    return false;
  }
  *type = option->FilePath->Type;
  *subType = option->FilePath->SubType;
  return true;
}

}  // namespace

UINT32 BootOptionDeviceClass(UINT16 number) {
  // A number the order names without an option record (the OS may write either) is a hard disk.
  const BOOT_OPTION_INFO *option = &FindBootOption != nullptr ? FindBootOption(number) : nullptr;
  UINT8 type = 0, subType = 0;
  if (!FirstNode(option, &type, &subType)) return kBootClassHardDisk;
  if ((type & 0x7F) == BBS_DEVICE_PATH && subType == BBS_BBS_DP) {
    switch (BbsDeviceTypeOf(option)) {
      case kBootClassFloppy:
        return kBootClassFloppy;
      case kBootClassCdrom:
        return kBootClassCdrom;
      case kBootClassUsb:
        return kBootClassUsb;
      default:
        return kBootClassHardDisk;
    }
  }
  if (type == MEDIA_DEVICE_PATH && subType == MEDIA_CDROM_DP) return kBootClassCdrom;
  return kBootClassHardDisk;
}

UINT32 BootClassItemKey(UINT32 deviceClass) {
  switch (deviceClass) {
    case kBootClassFloppy:
      return kBootKeyFloppy;
    case kBootClassCdrom:
      return kBootKeyCdrom;
    case kBootClassUsb:
      return kBootKeyUsb;
    default:
      return kBootKeyHardDisk;
  }
}

EFI_STATUS FillBootPageOrder() {
  ITEM_NODE *list = OrderListNode();
  if (list == nullptr) return EFI_NOT_FOUND;
  while (ITEM_NODE *row = list->FirstChild) {
    DetachItemWidgets(row);
    RemoveChildNode(list, row);
    row->Parent = nullptr;
    FreeBuiltLayoutTree(row);
  }
  FreePoolAndNull(&gBootPageOrder);
  gBootPageOrderSize = 0;
  UINTN size = 0;
  auto *order = static_cast<UINT16 *>(
      GetVariableAlloc(u"BootOrder", const_cast<EFI_GUID *>(&gEfiGlobalVariableGuid), nullptr, &size));
  if (order == nullptr) return EFI_NOT_FOUND;
  EFI_STATUS status = EFI_SUCCESS;
  for (UINTN i = 0; i < size / sizeof(UINT16); ++i) {
    UINT16 number = 0;
    std::memcpy(&number, reinterpret_cast<const UINT8 *>(order) + i * sizeof(UINT16), sizeof(number));
    ITEM_NODE *row = NewOptionRow(number);
    if (row == nullptr) {
      status = EFI_OUT_OF_RESOURCES;
      break;
    }
    AppendChildNode(list, row);
  }
  FreePoolAndNull(&order);
  return status;
}

void BuildBootPage() {
  ReleasePopupTree(&gBootPageRoot);
  FreePoolAndNull(&gBootPageOrder);
  gBootPageOrderSize = 0;
  const LAYOUT_BUILD build = {kBootLayout, kBootRowCount, kBootTable.data(), BootKind, 0, DressBootNode};
  gBootPageRoot = BuildLayoutTree(build);
  if (gBootPageRoot == nullptr) return;
  BindNodeAttributes(gBootPageRoot, kBootTable.data());
  // Without "BootOrder" the page shows no option.
  FillBootPageOrder();
  BindNodeAttributes(gBootPageRoot, kBootTable.data());
  gPrebuiltPageRoots[kBootPagePrebuiltSlot] = gBootPageRoot;
}

void OnBootPageBack(ITEM_DESCRIPTOR *, void *) {
  ShowConfirmation(EngineTemplate(kMsgBoxSaveAndExit), kActionSaveBootOrder);
}

void ShowBootPage(ITEM_DESCRIPTOR *, void *) {
  if (gBootPageRoot == nullptr) return;
  if (!NodeHasWidget(gBootPageRoot)) {
    CreateNodeWidgets(gBootPageRoot);
    RunNodePass(gBootPageRoot, kBindPass);
  }
  AssignRowOptions();
  gPageRootNode = gBootPageRoot;
  ShowItemTree(gBootPageRoot, nullptr);
}
