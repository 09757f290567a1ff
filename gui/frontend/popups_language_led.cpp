// The Language and LED pop-ups.
#include "gui/frontend/popups_language_led.h"

#include <cstring>

#include "data/attribute_table.h"
#include "data/theme/theme.h"
#include "engine/core/base/pool.h"
#include "engine/core/boot/language_list_calls.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/forms/cache/variable_cache.h"
#include "engine/forms/setup_data_lists.h"
#include "gui/frontend/hii_text.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/popup_tree.h"
#include "gui/frontend/screens_calls.h"
#include "gui/toolkit/element.h"
#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/value_text.h"
#include "gui/toolkit/widgets/list_box.h"
#include "protocols/post_manager.h"
#include "protocols/setup_bridge.h"
#include "runtime/services.h"
#include "setup_data.h"

using namespace attribute_table;

ITEM_NODE *gLanguagePopupRoot = nullptr;
ITEM_NODE *gLedPopupRoot = nullptr;

namespace {

constexpr UINT32 kRowRoot = 0;
constexpr UINT32 kRowList = 1;
constexpr UINT32 kKeyRoot = 2;
constexpr UINT32 kKeyList = 3;
constexpr UINT32 kKindRoot = ITEM_KIND_POPUP_ROOT_3;
constexpr UINT32 kKindList = ITEM_KIND_LIST_SELECTED;

constexpr LAYOUT_ROW kLanguageLayout[] = {
    {nullptr, 0, 0, kWidgetPageContainer, 0, kRowRoot, kKeyRoot},
    {LanguageListHandler, 0, DISPLAY_STYLE_OPTION, kWidgetListBox, kRowRoot, kRowList, kKeyList},
};
constexpr LAYOUT_ROW kLedLayout[] = {
    {nullptr, 0, 0, kWidgetPageContainer, 0, kRowRoot, kKeyRoot},
    {LedListHandler, 0, DISPLAY_STYLE_OPTION, kWidgetListBox, kRowRoot, kRowList, kKeyList},
};

// The focus look: the accent, and the same at 0x99 and 0x66 alpha for the hovered and idle marks.
constexpr UINT32 kListText = 0xFFFFFFFF;
constexpr UINT32 kFocusFill = theme::Accent;
constexpr UINT32 kHoverFill = 0x99000000 | (theme::Accent & 0x00FFFFFF);
constexpr UINT32 kMarkFill = 0x66000000 | (theme::Accent & 0x00FFFFFF);

// The list box's state colours: normal, focused and hovered, each text then fill.
constexpr UINT32 kListColourNormalText = ATTR_LIST_COLOUR_FIRST;
constexpr UINT32 kListColourNormalFill = ATTR_LIST_COLOUR_FIRST + 1;
constexpr UINT32 kListColourFocusedText = ATTR_LIST_COLOUR_FIRST + 2;
constexpr UINT32 kListColourFocusedFill = ATTR_LIST_COLOUR_FIRST + 3;
constexpr UINT32 kListColourHoveredText = ATTR_LIST_COLOUR_FIRST + 4;
constexpr UINT32 kListColourHoveredFill = ATTR_LIST_COLOUR_FIRST + 5;

template <INT32 W, INT32 H>
constexpr auto PopupTable() {
  return AttributeTable(
      Item(kKeyRoot, X(0), Y(0), Width(W), Height(H)),
      Item(kKeyList, X(0), Y(0), Width(W), Height(H), FontSize(theme::kFontBody), TextColor(kListText),
           FocusedTextColor(theme::TextOnAccent), FocusedFill(kFocusFill), HoveredFill(kHoverFill),
           Number(kListColourNormalText, kListText), Number(kListColourNormalFill, theme::SurfaceRaised),
           Number(kListColourFocusedText, theme::TextOnAccent), Number(kListColourFocusedFill, kFocusFill),
           Number(kListColourHoveredText, kListText), Number(kListColourHoveredFill, kMarkFill),
           BoxFill(theme::SurfaceRaised), FocusedBoxFill(theme::SurfaceRaised), HoveredBoxFill(theme::SurfaceRaised),
           HoveredFocusedBoxFill(theme::SurfaceRaised), Border(theme::Accent), ShowBorder(true), Focusable(true)));
}

constexpr auto kLanguageTable = PopupTable<250, 300>();
constexpr auto kLedTable = PopupTable<160, 300>();

// Rows hold their texts in 40-byte strings, cut to fit.
constexpr UINTN kRowChars = 20;
constexpr UINTN kMaxLanguageRows = 32;
constexpr UINTN kLedRows = 2;
constexpr UINT16 kStrLedOff = 553;
constexpr UINT16 kStrLedOn = 552;
constexpr const CHAR16 kSetupName[] = u"Setup";
constexpr UINTN kSetupSize = 451;
constexpr const CHAR16 kLedDataName[] = u"SetupLedData";
// The language question's value: a position in the language list, two bytes wide.
constexpr UINTN kLanguageValueWidth = 2;
// The engine's variable list has the language variable only from its second entry on.
constexpr UINTN kLanguageVariableEntries = 2;

// The rows' texts and the pointers the list record hands out.
struct ListTexts {
  CHAR16 Text[kMaxLanguageRows][kRowChars] = {};
  CHAR16 *Rows[kMaxLanguageRows] = {};
};
ListTexts gLanguageTexts;
ListTexts gLedTexts;
// The shared buffer the LED texts are read into.
CHAR16 *gReadBuffer = nullptr;
UINTN gReadBufferSize = 0;

void CopyRowText(ListTexts *texts, UINTN row, const CHAR16 *text) {
  CHAR16 *out = texts->Text[row];
  UINTN i = 0;
  for (; text != nullptr && text[i] != 0 && i + 1 < kRowChars; ++i) out[i] = text[i];
  out[i] = 0;
  texts->Rows[row] = out;
}

UINT32 ListValue(const void *value) {
  UINT32 word = 0;
  if (value != nullptr) std::memcpy(&word, value, sizeof(word));
  return word;
}
constexpr UINT32 kFillRequest = 0xFFFFFFFF;

LIST_ITEM_DATA *ListRecord(ITEM_DESCRIPTOR *descriptor) {
  if (descriptor == nullptr || descriptor->Kind != kKindList) return nullptr;
  return static_cast<LIST_ITEM_DATA *>(descriptor->Data);
}

UINT32 PopupKind(const LAYOUT_ROW &row) {
  return row.Id == kRowRoot ? kKindRoot : kKindList;
}

// Takes down the pop-up's old tree and builds the new one over the current screen.
ITEM_NODE *OpenPopup(ITEM_NODE **root, const LAYOUT_ROW *layout, const ATTRIBUTE_ROW *table) {
  if (*root != nullptr) {
    CGuiManager &manager = CGuiManager::Instance();
    manager.ClearFocusChains();
    manager.ResetPointerHover();
    ReleasePopupTree(root);
  }
  const LAYOUT_BUILD build = {layout, 2, table, PopupKind, EDIT_STYLE_OPTION_LIST, nullptr};
  *root = BuildLayoutTree(build);
  if (*root == nullptr) return nullptr;
  ShowItemTree(*root, nullptr);
  if (ITEM_NODE *list = FindNodeByRowId(*root, kRowList)) {
    if (CElement *element = NodeElement(list)) CGuiManager::Instance().SetFocus(element);
  }
  if (CElement *element = NodeElement(*root)) element->Raise();
  return *root;
}

bool FrameIsPageRoot() {
  return &gAdvancedFrameRoot != nullptr && gAdvancedFrameRoot != nullptr && gPageRootNode == gAdvancedFrameRoot;
}

// The screen under the pop-up again, with its texts and states brought up to date.
void ShowPageUnderneath() {
  if (gPageRootNode == nullptr) return;
  ITEM_DESCRIPTOR *focus = gFocusItem;
  if (FrameIsPageRoot() && &gLastActivatedItem != nullptr && gLastActivatedItem != nullptr) focus = gLastActivatedItem;
  ShowItemTree(gPageRootNode, focus);
  RefreshPrebuiltPages();
  ProcessNodeStates(gPageRootNode);
}

SETUP_BRIDGE_PROTOCOL *Bridge() {
  VOID *interface = nullptr;
  if (gBS == nullptr || EFI_ERROR(gBS->LocateProtocol(&gSetupBridgeProtocolGuid, nullptr, &interface))) {
    return nullptr;
  }
  return static_cast<SETUP_BRIDGE_PROTOCOL *>(interface);
}

// The working cache's bytes of a variable found through the bridge, when it holds at least `need`.
UINT8 *FindCached(const CHAR16 *name, UINTN need) {
  SETUP_BRIDGE_PROTOCOL *bridge = Bridge();
  VOID *data = nullptr;
  UINTN size = 0;
  if (bridge == nullptr || EFI_ERROR(bridge->FindVariable(name, &gSetupVariableGuid, &data, &size))) return nullptr;
  if (data == nullptr || size < need) return nullptr;
  return static_cast<UINT8 *>(data);
}

// The language variable's bytes in the working cache (the current language code).
PoolPtr<UINT8> CachedLanguage(UINTN *size) {
  *size = 0;
  auto *bytes = static_cast<UINT8 *>(CopyCachedVariable(kVarLanguage, size));
  if (bytes == nullptr) *size = 0;
  return PoolPtr<UINT8>(bytes);
}

bool CodeMatches(const CHAR8 *code, const UINT8 *value, UINTN size) {
  if (code == nullptr || value == nullptr || size == 0) return false;
  for (UINTN i = 0; i < size; ++i) {
    const auto c = static_cast<UINT8>(code[i]);
    if (c != value[i]) return false;
    if (c == 0) return true;
  }
  return true;
}

void FillLanguageList(LIST_ITEM_DATA *list) {
  UINTN count = 0;
  const LANGUAGE_INFO *languages = LinkedLanguageList(&count);
  if (count > kMaxLanguageRows) count = kMaxLanguageRows;
  for (UINTN i = 0; i < count; ++i) CopyRowText(&gLanguageTexts, i, languages[i].Name);
  list->Strings = gLanguageTexts.Rows;
  list->Count = static_cast<UINT16>(count);
  list->Selected = 0;
  UINTN size = 0;
  const PoolPtr<UINT8> current = CachedLanguage(&size);
  const OFFSET_LIST *variables = gSetupLists.Variables;
  if (!current || variables == nullptr || variables->Count < kLanguageVariableEntries) return;
  for (UINTN i = 0; i < count; ++i) {
    if (CodeMatches(languages[i].AsciiCode, current.get(), size)) {
      list->Selected = static_cast<UINT16>(i);
      return;
    }
  }
}

void ApplyLanguage(UINT32 row) {
  UINTN beforeSize = 0;
  const PoolPtr<UINT8> before = CachedLanguage(&beforeSize);
  UINT16 position = static_cast<UINT16>(row);
  SetCachedValue(kVarLanguage, 0, kLanguageValueWidth, &position);
  SetCachedValueQuiet(kVarLanguage, 0, kLanguageValueWidth, &position);
  UINTN afterSize = 0;
  const PoolPtr<UINT8> after = CachedLanguage(&afterSize);
  const bool changed =
      after && (!before || beforeSize != afterSize || std::memcmp(before.get(), after.get(), afterSize) != 0);
  if (changed) {
    // Every later text read comes in the new language, and the next page refresh rebuilds them all.
    ForgetPlatformLanguage();
    gLanguageChanged = TRUE;
  }
  ShowPageUnderneath();
}

}  // namespace

ITEM_NODE *OpenLanguagePopup() {
  return OpenPopup(&gLanguagePopupRoot, kLanguageLayout, kLanguageTable.data());
}

ITEM_NODE *OpenLedPopup() {
  return OpenPopup(&gLedPopupRoot, kLedLayout, kLedTable.data());
}

void LedHotKey() {
  // The lighting buttons of the frame and of the QV Mode page.
  constexpr UINT32 kFrameLightingKey = 0x7816;
  constexpr UINT32 kQvLightingKey = 0xB817;
  constexpr INT32 kBelowGap = 3;
  ITEM_NODE *button = nullptr;
  if (&gAdvancedFrameRoot != nullptr && gAdvancedFrameRoot != nullptr && gActiveItemTree == gAdvancedFrameRoot) {
    button = FindNodeByKey(gAdvancedFrameRoot, kFrameLightingKey);
  } else if (&gQvModePageRoot != nullptr && gQvModePageRoot != nullptr && gActiveItemTree == gQvModePageRoot) {
    button = FindNodeByKey(gQvModePageRoot, kQvLightingKey);
  } else {
    return;
  }
  ITEM_NODE *popup = OpenLedPopup();
  CElement *anchor = button != nullptr ? NodeElement(button) : nullptr;
  CElement *element = popup != nullptr ? NodeElement(popup) : nullptr;
  if (anchor == nullptr || element == nullptr) return;
  element->SetX(anchor->GetAbsoluteX());
  element->SetY(anchor->GetAbsoluteY() + anchor->GetHeight() + kBelowGap);
}

void LanguageListHandler(ITEM_DESCRIPTOR *descriptor, void *value) {
  LIST_ITEM_DATA *list = ListRecord(descriptor);
  if (list == nullptr) return;
  const UINT32 row = ListValue(value);
  if (value == nullptr || row == kFillRequest) return FillLanguageList(list);
  if (row >= list->Count) return;
  ApplyLanguage(row);
}

void LedListHandler(ITEM_DESCRIPTOR *descriptor, void *value) {
  LIST_ITEM_DATA *list = ListRecord(descriptor);
  if (list == nullptr) return;
  UINT8 *led = FindCached(kLedDataName, kLedDataSize);
  if (FindCached(kSetupName, kSetupSize) == nullptr || led == nullptr) {
    // Without the variables the list stays empty and a choice changes nothing.
    list->Count = 0;
    list->Strings = nullptr;
    return;
  }
  const UINT32 row = ListValue(value);
  if (value == nullptr || row == kFillRequest) {
    const UINT16 ids[kLedRows] = {kStrLedOff, kStrLedOn};
    for (UINTN i = 0; i < kLedRows; ++i) {
      const bool read =
          !EFI_ERROR(HiiGetStringIntoBuffer(kEngineHiiHandleValue, ids[i], &gReadBufferSize, &gReadBuffer));
      CopyRowText(&gLedTexts, i, read ? gReadBuffer : u"");
    }
    list->Strings = gLedTexts.Rows;
    list->Count = kLedRows;
    list->Selected = led[kLedRunByte] != 0 ? 1 : 0;
    return;
  }
  if (row >= kLedRows) return;
  led[kLedRunByte] = static_cast<UINT8>(row);
  led[kLedSleepByte] = static_cast<UINT8>(row);
  ShowPageUnderneath();
}

void ReleaseLanguageLedPopups() {
  ReleasePopupTree(&gLanguagePopupRoot);
  ReleasePopupTree(&gLedPopupRoot);
  gLanguageTexts = ListTexts();
  gLedTexts = ListTexts();
  FreePoolAndNull(&gReadBuffer);
  gReadBufferSize = 0;
}
