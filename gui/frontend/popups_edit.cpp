// The Edit box pop-up.
#include "gui/frontend/popups_edit.h"

#include "data/attribute_table.h"
#include "data/theme/theme.h"
#include "engine/core/base/pool.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/forms/merge/formset_merge.h"
#include "frontend.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/popup_look.h"
#include "gui/frontend/popup_tree.h"
#include "gui/frontend/popups_message.h"
#include "gui/toolkit/control.h"
#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/value_text.h"
#include "protocols/post_manager.h"

using namespace attribute_table;

ITEM_NODE *gEditBoxPopupRoot = nullptr;

namespace {

constexpr UINT32 kKindPopupRoot = 0x10100;
constexpr UINT32 kKindText = 0x10013;
constexpr UINT32 kKindButton = 0x10015;
constexpr UINT32 kKindEditText = 0x1001F;

constexpr UINT16 kStrTitle = 503;
constexpr UINT16 kStrPrompt = 504;
constexpr UINT16 kStrOk = 56;
constexpr UINT16 kStrCancel = 57;
constexpr UINT32 kActionEnter = 9;

enum Row : UINT32 {
  kRowRoot = 36864,
  kRowPanel = 36865,
  kRowAccent = 36866,
  kRowTitle = 36868,
  kRowPrompt = 36869,
  kRowEdit = 36870,
  kRowOk = 36871,
  kRowCancel = 36872,
};
enum Key : UINT32 {
  kKeyRoot = 40960,
  kKeyPanel = 40961,
  kKeyAccent = 40962,
  kKeyTitle = 40964,
  kKeyPrompt = 40965,
  kKeyEdit = 40966,
  kKeyOk = 40967,
  kKeyCancel = 40968,
};

void Close(ITEM_DESCRIPTOR *descriptor, void *) {
  EditBoxPopupClose(descriptor);
}
void Ok(ITEM_DESCRIPTOR *descriptor, void *) {
  EditBoxPopupOk(descriptor);
}

constexpr LAYOUT_ROW kEditBoxLayout[] = {
    {nullptr, 0, 0, kWidgetPopupContainer, 0, kRowRoot, kKeyRoot},
    {nullptr, 0, 0, kWidgetImage, kRowRoot, kRowPanel, kKeyPanel},
    {nullptr, 0, 0, kWidgetImage, kRowRoot, kRowAccent, kKeyAccent},
    {nullptr, kStrTitle, DISPLAY_STYLE_TEXT, kWidgetStaticText, kRowRoot, kRowTitle, kKeyTitle},
    {nullptr, kStrPrompt, DISPLAY_STYLE_TEXT, kWidgetStaticText, kRowRoot, kRowPrompt, kKeyPrompt},
    {Close, 0, DISPLAY_STYLE_TEXT, kWidgetEditBox, kRowRoot, kRowEdit, kKeyEdit},
    {Ok, kStrOk, DISPLAY_STYLE_TEXT, kWidgetButton, kRowRoot, kRowOk, kKeyOk},
    {Close, kStrCancel, DISPLAY_STYLE_TEXT, kWidgetButton, kRowRoot, kRowCancel, kKeyCancel},
};

UINT32 EditBoxKind(const LAYOUT_ROW &row) {
  switch (row.Id) {
    case kRowRoot:
      return kKindPopupRoot;
    case kRowEdit:
      return kKindEditText;
    case kRowOk:
    case kRowCancel:
      return kKindButton;
    default:
      return kKindText;
  }
}

void DressEditBoxNode(ITEM_NODE *node, const LAYOUT_ROW &row) {
  if (row.Id == kRowRoot) node->Interactive = 1;
  if (row.Id == kRowEdit) node->EditStyle = EDIT_STYLE_PLAIN;
}

constexpr INT32 kPanelX = 192;
constexpr INT32 kPanelY = 264;
constexpr INT32 kPanelWidth = 640;
constexpr INT32 kPanelHeight = 240;
constexpr INT32 kInset = theme::Space(6);
constexpr INT32 kInnerWidth = kPanelWidth - 2 * kInset;
using popup_look::kButtonHeight;
using popup_look::kButtonWidth;
constexpr INT32 kButtonY = kPanelY + kPanelHeight - kInset - kButtonHeight;

template <typename K>
constexpr auto ButtonRun(K key, INT32 x) {
  return popup_look::ButtonRun(key, x, kButtonY);
}

constexpr auto kEditBoxTable = AttributeTable(
    popup_look::ScrimRun(kKeyRoot), popup_look::PanelRun(kKeyPanel, kPanelX, kPanelY, kPanelWidth, kPanelHeight),
    popup_look::AccentRun(kKeyAccent, kPanelX, kPanelY, kPanelWidth),
    Item(kKeyTitle, X(kPanelX + kInset), Y(kPanelY + theme::Space(4)), Width(kInnerWidth), Height(28),
         FontSize(theme::kFontTitle), TextColor(theme::Text)),
    Item(kKeyPrompt, X(kPanelX + kInset), Y(kPanelY + theme::Space(13)), Width(kInnerWidth), Height(24),
         FontSize(theme::kFontBody), TextColor(theme::TextMuted)),
    Item(kKeyEdit, X(kPanelX + kInset), Y(kPanelY + theme::Space(20)), Width(kInnerWidth), Height(theme::Space(8)),
         FontSize(theme::kFontBody), TextColor(theme::Text), BoxFill(theme::Background),
         FocusedBoxFill(theme::Background), Border(theme::BorderStrong), FocusedBorder(theme::Accent),
         HoveredBorder(theme::Accent), ShowBorder(true)),
    ButtonRun(kKeyOk, kPanelX + kPanelWidth - kInset - 2 * kButtonWidth - theme::Space(4)),
    ButtonRun(kKeyCancel, kPanelX + kPanelWidth - kInset - kButtonWidth));

CHAR16 *gEditBuffer = nullptr;
UINTN gEditBufferChars = 0;
// A caller's title and prompt go into strings of their own, so that 503 and 504 keep their texts.
UINT16 gTitleToken = 0;
UINT16 gPromptToken = 0;

void FreeTree() {
  ReleasePopupTree(&gEditBoxPopupRoot);
}

// The caller's string copied into one of the pop-up's own strings; the token shown.
UINT16 CallerText(EFI_HII_HANDLE handle, UINT16 id, UINT16 *token, UINT16 fallback) {
  if (handle == nullptr) return fallback;
  CHAR16 *text = HiiGetString(handle, id, nullptr);
  const UINT16 stored = SetStringInAllLanguages(kEngineHiiHandleValue, *token, text != nullptr ? text : u"");
  FreePoolAndNull(&text);
  if (stored == kHiiStringFailed) return fallback;
  *token = stored;
  return stored;
}

void SetTextToken(UINT32 rowId, UINT16 token) {
  auto *data = NodeData<TEXT_ITEM_DATA>(FindNodeByRowId(gEditBoxPopupRoot, rowId));
  if (data != nullptr) data->StringId = token;
}

}  // namespace

CHAR16 *EditBoxTextBuffer(UINTN *capacityChars) {
  if (capacityChars != nullptr) *capacityChars = gEditBuffer != nullptr ? gEditBufferChars : 0;
  return gEditBuffer;
}

void BuildEditBoxPopup() {
  FreeTree();
  const LAYOUT_BUILD build = {
      kEditBoxLayout,  sizeof(kEditBoxLayout) / sizeof(kEditBoxLayout[0]), kEditBoxTable.data(), EditBoxKind, 0,
      DressEditBoxNode};
  gEditBoxPopupRoot = BuildLayoutTree(build);
}

VOID *GuiShowEditBox(EFI_HII_HANDLE handle, UINT16 titleId, UINT16 promptId, CHAR16 *buffer, UINTN bufferSize) {
  if (buffer == nullptr || bufferSize == 0) return nullptr;
  CGuiManager &manager = CGuiManager::Instance();
  const BOOLEAN outerModal = gModalPopupActive;
  const bool outerEnd = manager.modalEnd;
  CHAR16 *outerBuffer = gEditBuffer;
  const UINTN outerChars = gEditBufferChars;
  gEditBuffer = buffer;
  gEditBufferChars = bufferSize;
  // The caller's text may fill its buffer: it ends inside it from here on.
  buffer[bufferSize - 1] = 0;
  gModalPopupActive = TRUE;

  BuildEditBoxPopup();
  SetTextToken(kRowTitle, CallerText(handle, titleId, &gTitleToken, kStrTitle));
  SetTextToken(kRowPrompt, CallerText(handle, promptId, &gPromptToken, kStrPrompt));
  SetItemTextBuffer(kKindEditText, buffer, static_cast<UINT16>(bufferSize > 0xFFFF ? 0xFFFF : bufferSize));
  ITEM_NODE *edit = FindNodeByRowId(gEditBoxPopupRoot, kRowEdit);
  ShowItemTree(gEditBoxPopupRoot, edit != nullptr ? NodeDescriptor(edit) : nullptr);
  manager.leftHeld = false;
  manager.RunModal();

  manager.modalEnd = outerEnd;
  gModalPopupActive = outerModal;
  gEditBuffer = outerBuffer;
  gEditBufferChars = outerChars;
  SetItemTextBuffer(kKindEditText, outerBuffer, static_cast<UINT16>(outerChars > 0xFFFF ? 0xFFFF : outerChars));
  FreeTree();
  ShowItemTree(gPageRootNode, gFocusItem);
  return nullptr;
}

EFI_STATUS EditBoxPopupClose(ITEM_DESCRIPTOR *) {
  if (gModalPopupActive) CGuiManager::Instance().modalEnd = true;
  return EFI_SUCCESS;
}

EFI_STATUS EditBoxPopupOk(ITEM_DESCRIPTOR *descriptor) {
  ITEM_NODE *edit = FindNodeByRowId(gEditBoxPopupRoot, kRowEdit);
  CControl *control = edit != nullptr ? edit->Widget : nullptr;
  // The edit field hands its text over on Enter and closes the pop-up through its handler.
  if (control != nullptr) control->OnKey(kActionEnter);
  return EditBoxPopupClose(descriptor);
}

void ReleaseEditBoxPopup() {
  FreeTree();
  gEditBuffer = nullptr;
  gEditBufferChars = 0;
  gTitleToken = 0;
  gPromptToken = 0;
}
