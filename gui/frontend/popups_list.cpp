// The List pop-up.
#include <initializer_list>

#include "gui/frontend/popups_list.h"

#include <cstring>

#include "data/attribute_table.h"
#include "data/theme/theme.h"
#include "engine/core/base/pool.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/forms/merge/formset_merge.h"
#include "frontend.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/item_questions.h"
#include "gui/frontend/popup_look.h"
#include "gui/frontend/popup_tree.h"
#include "gui/toolkit/value_text.h"
#include "gui/frontend/popups_actions.h"
#include "gui/frontend/popups_message.h"
#include "gui/frontend/screens_calls.h"
#include "gui/toolkit/element.h"
#include "gui/toolkit/gui_manager.h"
#include "setup_data.h"

using namespace attribute_table;

ITEM_NODE *gListPopupRoot = nullptr;

namespace {

constexpr UINT32 kKindListRoot = 0x10160;
constexpr UINT32 kKindPopupText = 0x10030;
constexpr UINT32 kKindList = 0x1001E;
constexpr UINT16 kStrTitle = 120;
constexpr UINT16 kStrLegend = 75;
constexpr UINT16 kStrOk = 56;
constexpr UINT16 kStrCancel = 57;
constexpr UINT16 kNoToken = 0xFFFF;
constexpr UINTN kControlDataSize = 64;
constexpr UINT32 kListStyle = 106;

enum Row : UINT32 {
  kRowRoot = 17,
  kRowPanel = 18,
  kRowBody = 24,
  kRowTitle = 20,
  kRowLegend = 27,
  kRowSeparator = 26,
  kRowListHolder = 25,
  kRowButtons = 28,
  kRowOk = 22,
  kRowCancel = 23,
};
enum Key : UINT32 {
  kKeyRoot = 16385,
  kKeyPanel = 16386,
  kKeyBody = 24,
  kKeyTitle = 16388,
  kKeyLegend = 16394,
  kKeySeparator = 16393,
  kKeyListHolder = 16392,
  kKeyList = 16384,
  kKeyButtons = 16395,
  kKeyOk = 16389,
  kKeyCancel = 16390,
};

void Ok(ITEM_DESCRIPTOR *descriptor, void *) {
  ListPopupOk(descriptor);
}
void Cancel(ITEM_DESCRIPTOR *descriptor, void *) {
  ListPopupCancel(descriptor);
}

constexpr LAYOUT_ROW kListLayout[] = {
    {nullptr, 0, EDIT_STYLE_OPTION_LIST, kWidgetPopupContainer, 0, kRowRoot, kKeyRoot},
    {nullptr, 0, EDIT_STYLE_OPTION_LIST, kWidgetImage, kRowRoot, kRowPanel, kKeyPanel},
    {nullptr, 0, EDIT_STYLE_OPTION_LIST, kWidgetFlowContainer, kRowRoot, kRowBody, kKeyBody},
    {nullptr, kStrTitle, DISPLAY_STYLE_TEXT, kWidgetStaticText, kRowBody, kRowTitle, kKeyTitle},
    {nullptr, kStrLegend, DISPLAY_STYLE_TEXT, kWidgetStaticText, kRowBody, kRowLegend, kKeyLegend},
    {nullptr, 0, EDIT_STYLE_OPTION_LIST, kWidgetSeparator, kRowBody, kRowSeparator, kKeySeparator},
    {nullptr, 0, EDIT_STYLE_OPTION_LIST, kWidgetPageContainer, kRowBody, kRowListHolder, kKeyListHolder},
    {nullptr, 0, kListStyle, kWidgetListBox, kRowListHolder, kListPopupListRow, kKeyList},
    {nullptr, 0, EDIT_STYLE_OPTION_LIST, kWidgetPageContainer, kRowListHolder, kRowButtons, kKeyButtons},
    {Ok, kStrOk, DISPLAY_STYLE_TEXT, kWidgetButton, kRowButtons, kRowOk, kKeyOk},
    {Cancel, kStrCancel, DISPLAY_STYLE_TEXT, kWidgetButton, kRowButtons, kRowCancel, kKeyCancel},
};

UINT32 ListKind(const LAYOUT_ROW &row) {
  if (row.Id == kRowRoot) return kKindListRoot;
  if (row.Id == kListPopupListRow) return kKindList;
  return kKindPopupText;
}

// Every node of the list reports events; the list box's descriptor is the pop-up's own for the run
// (the tree's release keeps a list box's descriptor), so the builder's goes.
void DressListNode(ITEM_NODE *node, const LAYOUT_ROW &row);

// A centred panel: title, legend, a line, the list and the buttons from the top down. The body
// flows its children downward, each as wide as the body.
constexpr INT32 kPanelWidth = 560;
constexpr INT32 kPanelHeight = 392;
constexpr INT32 kPanelX = (theme::kDesignWidth - kPanelWidth) / 2;
constexpr INT32 kPanelY = (theme::kDesignHeight - kPanelHeight) / 2;
constexpr INT32 kInset = theme::Space(6);
constexpr INT32 kBodyWidth = kPanelWidth - 2 * kInset;
constexpr INT32 kListHeight = 10 * theme::kRowHeight + theme::Space(2);
using popup_look::kButtonHeight;
using popup_look::kButtonWidth;
constexpr INT32 kButtonsY = kListHeight + theme::Space(4);

template <typename K>
constexpr auto ButtonRun(K key, INT32 x) {
  return popup_look::ButtonRun(key, x, 0);
}

constexpr auto kListTable = AttributeTable(
    popup_look::ScrimRun(kKeyRoot), popup_look::PanelRun(kKeyPanel, kPanelX, kPanelY, kPanelWidth, kPanelHeight),
    Item(kKeyBody, X(kPanelX + kInset), Y(kPanelY + theme::Space(4)), Width(kBodyWidth),
         Height(kPanelHeight - theme::Space(8)), Layout(5, theme::Space(2))),
    Item(kKeyTitle, Width(kBodyWidth), Height(28), FontSize(theme::kFontTitle), TextColor(theme::Text)),
    Item(kKeyLegend, Width(kBodyWidth), AutoHeight(true), FontSize(theme::kFontSmall), TextColor(theme::TextMuted)),
    Item(kKeySeparator, Width(kBodyWidth), Height(1), TextColor(theme::Border), Fill(theme::Border), ShowFill(true)),
    Item(kKeyListHolder, Width(kBodyWidth), Height(kButtonsY + kButtonHeight)),
    Item(kKeyList, X(0), Y(0), Width(kBodyWidth), Height(kListHeight), FontSize(theme::kFontBody),
         TextColor(theme::Text), FocusedTextColor(theme::TextOnAccent), DisabledTextColor(theme::TextDisabled),
         FocusedFill(theme::Accent), BoxFill(theme::Background), FocusedBoxFill(theme::Background),
         HoveredBoxFill(theme::Background), HoveredFocusedBoxFill(theme::Background), Border(theme::Border),
         ShowBorder(true)),
    Item(kKeyButtons, X(0), Y(kButtonsY), Width(kBodyWidth), Height(kButtonHeight)),
    ButtonRun(kKeyOk, kBodyWidth - 2 * kButtonWidth - theme::Space(4)),
    ButtonRun(kKeyCancel, kBodyWidth - kButtonWidth));

// How the running list ended.
enum class ListOutcome { None, Ok, Chosen };

struct LIST_STATE {
  UINT16 *Tokens;  // of the shown rows, owned
  UINT8 *Attributes;
  UINTN Count;
  EFI_HII_HANDLE Handle;
  ListOutcome Outcome;
  BOOLEAN Running;
};

LIST_STATE gList = {};
LIST_ITEM_DATA gListRecord = {};
ITEM_DESCRIPTOR gListDescriptor = {};
ITEM_DESCRIPTOR gKeptQuestion = {};
bool gHaveKeptQuestion = false;
// Where an engine question's record stands, to find it again when the setup data moves.
QUESTION_PLACE gKeptPlace = {};
UINT16 gTitleToken = 0;
UINT16 gLegendToken = 0;

void DressListNode(ITEM_NODE *node, const LAYOUT_ROW &row) {
  node->Interactive = 1;
  if (row.Id != kListPopupListRow) return;
  ITEM_DESCRIPTOR *built = NodeDescriptor(node);
  if (built != nullptr) {
    FreeItemRecord(built->Data);
    FreeItemRecord(built);
  }
  FreeItemRecord(gListDescriptor.ValueText);
  const UINT32 identity = gListDescriptor.Identity;
  gListDescriptor = {};
  gListDescriptor.Origin = ITEM_ORIGIN_FRONTEND;
  gListDescriptor.Kind = kKindList;
  gListDescriptor.Identity = identity;
  gListRecord = {};
  gListRecord.ValueHandler = ListPopupValue;
  gListDescriptor.Data = &gListRecord;
  node->Descriptor = &gListDescriptor;
}

void FreeListState() {
  gListPopupStringIds = nullptr;
  gListPopupCount = 0;
  gListPopupHiiHandle = nullptr;
  FreePoolAndNull(&gList.Tokens);
  FreePoolAndNull(&gList.Attributes);
  gList.Count = 0;
}

bool IsSelectable(UINTN row) {
  return row < gList.Count && gList.Attributes[row] != POPUP_ITEM_NOT_SELECTABLE;
}

bool IsHidden(UINT8 attribute) {
  return attribute == POPUP_ITEM_HIDDEN || attribute == POPUP_ITEM_HIDDEN_HOT_KEY;
}

// A caller's title or legend in one of the pop-up's own strings; 0xFFFF and a missing string give
// an empty text.
UINT16 CopyCallerText(EFI_HII_HANDLE handle, UINT16 token, UINT16 *own) {
  CHAR16 *text = token != kNoToken ? HiiGetString(handle, token, nullptr) : nullptr;
  const UINT16 stored = SetStringInAllLanguages(kEngineHiiHandleValue, *own, text != nullptr ? text : u"");
  FreePoolAndNull(&text);
  if (stored != kHiiStringFailed) *own = stored;
  return *own;
}

void ShowPageWithFocus(bool frameFocus) {
  if (frameFocus && &gAdvancedFrameRoot != nullptr && gAdvancedFrameRoot != nullptr &&
      gPageRootNode == gAdvancedFrameRoot && &gLastActivatedItem != nullptr && gLastActivatedItem != nullptr) {
    ShowItemTree(gPageRootNode, gLastActivatedItem);
    return;
  }
  ShowItemTree(gPageRootNode, frameFocus ? gFocusItem : nullptr);
}

void EndList(ListOutcome outcome) {
  FreeListState();
  if (gModalPopupActive && gList.Running) {
    gListPopupAnswer = 0;
    gList.Outcome = outcome;
    CGuiManager::Instance().modalEnd = true;
  }
}

}  // namespace

void BuildListPopup() {
  ReleasePopupTree(&gListPopupRoot);
  const LAYOUT_BUILD build = {
      kListLayout,  sizeof(kListLayout) / sizeof(kListLayout[0]), kListTable.data(), ListKind, EDIT_STYLE_OPTION_LIST,
      DressListNode};
  gListPopupRoot = BuildLayoutTree(build);
}

void SetListPopupTexts(UINT16 titleToken, UINT16 legendToken) {
  const ITEM_DESCRIPTOR *root = gListPopupRoot != nullptr ? NodeDescriptor(gListPopupRoot) : nullptr;
  if (root == nullptr || root->Kind != kKindListRoot) return;
  for (auto [row, token] : {std::pair{kRowTitle, titleToken}, std::pair{kRowLegend, legendToken}}) {
    ITEM_NODE *node = FindNodeByRowId(gListPopupRoot, row);
    auto *data = NodeData<TEXT_ITEM_DATA>(node);
    if (data == nullptr) continue;
    data->StringId = token;
    RaiseNodeState(node, kNodeStateValue);
  }
}

void BindListPopupQuestion(ITEM_NODE *root, ITEM_DESCRIPTOR *question) {
  if (root == nullptr || question == nullptr || question == kNoDescriptor) return;
  if (question != &gKeptQuestion) {
    gKeptQuestion = *question;
    gKeptQuestion.ValueText = nullptr;
    gKeptQuestion.ValueSize = 0;
    gHaveKeptQuestion = true;
    gKeptPlace = gKeptQuestion.Origin == ITEM_ORIGIN_ENGINE
                     ? PlaceOfQuestion(static_cast<const CONTROL_INFO *>(gKeptQuestion.Data))
                     : QUESTION_PLACE{};
  }
  ITEM_NODE *list = FindNodeByRowId(root, kListPopupListRow);
  if (list == nullptr || list->Descriptor != &gListDescriptor) return;
  // The list's descriptor takes the question's contents (its data is the engine's question record);
  // its identity and cached value stay its own.
  void *valueText = gListDescriptor.ValueText;
  const UINT32 valueSize = gListDescriptor.ValueSize;
  const UINT32 identity = gListDescriptor.Identity;
  gListDescriptor = gKeptQuestion;
  gListDescriptor.Kind = ITEM_KIND_VALUE;
  gListDescriptor.Options = nullptr;
  gListDescriptor.ValueText = valueText;
  gListDescriptor.ValueSize = valueSize;
  gListDescriptor.Identity = identity;
}

namespace {

// The panel is sized for an empty legend; a legend of several lines (the boot menu's three) makes the
// panel and its body that much taller, kept centred, so that the buttons stay inside the panel.
void FitPanelToLegend(ITEM_NODE *root) {
  CElement *panel = NodeElement(FindNodeByRowId(root, kRowPanel));
  CElement *body = NodeElement(FindNodeByRowId(root, kRowBody));
  CElement *legend = NodeElement(FindNodeByRowId(root, kRowLegend));
  if (panel == nullptr || body == nullptr || legend == nullptr || legend->GetHeight() <= 0) return;
  const INT32 grow = legend->GetHeight();
  panel->SetY(panel->GetY() - grow / 2);
  panel->SetHeight(panel->GetHeight() + grow);
  body->SetY(body->GetY() - grow / 2);
  body->SetHeight(body->GetHeight() + grow);
}

}  // namespace

UINT16 RunOptionsListPopup(EFI_HII_HANDLE handle, POPUP_LIST_DATA *request) {
  FreeListState();
  gListPopupAnswer = 0;
  gListPopupChosenRow = 0;
  gList.Outcome = ListOutcome::None;
  const UINTN shown = request != nullptr ? request->ItemCount - request->HiddenCount : 0;
  if (request == nullptr || request->ItemCount == 0 || request->HiddenCount >= request->ItemCount) {
    // Nothing to show: the notice comes up and the caller goes on without waiting for it.
    ShowConfirmation(&gNoValidFileTemplate, kActionNoValidFile);
    return 0;
  }
  gList.Tokens = static_cast<UINT16 *>(EfiLibAllocateZeroPool(shown * sizeof(UINT16)));
  gList.Attributes = static_cast<UINT8 *>(EfiLibAllocateZeroPool(shown));
  if (gList.Tokens == nullptr || gList.Attributes == nullptr) {
    FreeListState();
    return 0;
  }
  for (UINTN i = 0; i < shown; ++i) {
    gList.Tokens[i] = request->Items[i].ItemToken;
    gList.Attributes[i] = request->Items[i].Attribute;
  }
  gList.Count = shown;
  gList.Handle = handle;
  // The list box's entries are these rows' texts.
  gListPopupStringIds = gList.Tokens;
  gListPopupCount = static_cast<UINT16>(shown);
  gListPopupHiiHandle = handle;

  CGuiManager &manager = CGuiManager::Instance();
  const BOOLEAN outerModal = gModalPopupActive;
  const bool outerEnd = manager.modalEnd;
  gModalPopupActive = TRUE;
  BuildListPopup();
  if (gListPopupRoot != nullptr) {
    CreateNodeWidgets(gListPopupRoot);
    RunNodePass(gListPopupRoot, kBindPass);
    if (gHaveKeptQuestion) BindListPopupQuestion(gListPopupRoot, &gKeptQuestion);
    SetListPopupTexts(CopyCallerText(handle, request->TitleToken, &gTitleToken),
                      CopyCallerText(handle, request->LegendToken, &gLegendToken));
    ITEM_NODE *list = FindNodeByRowId(gListPopupRoot, kListPopupListRow);
    ShowItemTree(gListPopupRoot, list != nullptr ? NodeDescriptor(list) : nullptr);
    FitPanelToLegend(gListPopupRoot);
    manager.leftHeld = false;
    gList.Running = TRUE;
    // A row shown but not selectable is no answer: the list goes on as if it had not been chosen.
    do {
      gListPopupAnswer = 0;
      manager.RunModal();
    } while (gListPopupAnswer == 1 && !IsSelectable(gListPopupChosenRow) && gList.Tokens != nullptr);
    gList.Running = FALSE;
    if (gListPopupAnswer == 1) gList.Outcome = ListOutcome::Chosen;
  }
  manager.modalEnd = outerEnd;
  gModalPopupActive = outerModal;
  const UINT16 chosen = gListPopupAnswer == 1 ? gListPopupChosenRow : 0;
  FreeListState();
  return chosen;
}

EFI_STATUS GuiShowOptionsList(EFI_HII_HANDLE handle, UINT16 titleToken, UINT16 legendToken, POPUP_MENU_ITEM *items,
                              UINT16 count, UINT16 *selection) {
  if (items == nullptr || selection == nullptr) return EFI_INVALID_PARAMETER;
  auto *controlData = static_cast<CONTROL_INFO *>(EfiLibAllocateZeroPool(kControlDataSize));
  auto *copies = static_cast<POPUP_MENU_ITEM *>(EfiLibAllocateZeroPool((count + 1u) * sizeof(POPUP_MENU_ITEM)));
  if (controlData == nullptr || copies == nullptr) {
    FreePoolAndNull(&controlData);
    FreePoolAndNull(&copies);
    return EFI_OUT_OF_RESOURCES;
  }
  const EFI_HII_HANDLE listHandle = handle != nullptr ? handle : kEngineHiiHandleValue;
  controlData->HiiHandle = listHandle;
  controlData->Flags = kControlFlagCreatable;
  POPUP_LIST_DATA request = {titleToken, count, copies, legendToken, controlData, 0};

  // Shown items first in the caller's order; unusable ones (token 1) become hidden; hidden last.
  UINT16 copied = 0;
  for (UINT16 i = 0; i < count; ++i) {
    if (IsHidden(items[i].Attribute)) continue;
    if (items[i].ItemToken == kPopupUnusableItemToken) {
      items[i].Attribute = POPUP_ITEM_HIDDEN;
      continue;
    }
    copies[copied++] = items[i];
  }
  for (UINT16 i = 0; i < count; ++i) {
    if (!IsHidden(items[i].Attribute)) continue;
    copies[copied++] = items[i];
    ++request.HiddenCount;
  }

  const UINT16 row = RunOptionsListPopup(listHandle, &request);
  const ListOutcome outcome = gList.Outcome;
  EFI_STATUS status = EFI_UNSUPPORTED;
  if (gListPopupAnswer == 1 && row < copied) {
    *selection = row;
    for (UINT16 i = 0; i < count; ++i) {
      if (items[i].ItemToken == copies[row].ItemToken) {
        *selection = i;
        break;
      }
    }
    status = EFI_SUCCESS;
  } else if (request.ItemCount > request.HiddenCount && outcome != ListOutcome::Ok) {
    status = EFI_ABORTED;
  }
  FreePoolAndNull(&controlData);
  FreePoolAndNull(&copies);
  return status;
}

EFI_STATUS EFIAPI GuiShowOptionsListSlot(EFI_HII_HANDLE handle, UINT16 titleToken, UINT16 legendToken,
                                         POPUP_MENU_ITEM *items, UINT16 count, UINT16 *selection) {
  const EFI_STATUS status = GuiShowOptionsList(handle, titleToken, legendToken, items, count, selection);
  // A chosen row ends the list without its buttons, which are what bring the page back: the caller gets
  // its answer with the page under the list shown again, as after Ok or Cancel.
  if (gList.Outcome == ListOutcome::Chosen && gPageRootNode != nullptr) ShowPageWithFocus(true);
  return status;
}

const UINT16 *ListPopupTokens(UINTN *count, EFI_HII_HANDLE *handle) {
  if (count != nullptr) *count = gList.Tokens != nullptr ? gList.Count : 0;
  if (handle != nullptr) *handle = gList.Handle;
  return gList.Tokens;
}

void ListPopupChoose(UINT32 row) {
  if (!gModalPopupActive || !gList.Running || !IsSelectable(row)) return;
  gListPopupChosenRow = static_cast<UINT16>(row);
  gListPopupAnswer = 1;
  CGuiManager::Instance().modalEnd = true;
}

void ListPopupValue(ITEM_DESCRIPTOR *, void *value) {
  // The list asks for its lines with all ones; the List pop-up's lines come from its tokens.
  if (value == nullptr) return;
  const UINT32 row = *static_cast<const UINT32 *>(value);
  if (row == 0xFFFFFFFF) return;
  ListPopupChoose(row);
}

void ClearListPopupPending() {
  FreeListState();
  gListPopupChosenRow = 0;
}

EFI_STATUS ListPopupOk(ITEM_DESCRIPTOR *) {
  EndList(ListOutcome::Ok);
  ShowItemTree(gPageRootNode, nullptr);
  return EFI_SUCCESS;
}

EFI_STATUS ListPopupCancel(ITEM_DESCRIPTOR *) {
  EndList(ListOutcome::None);
  gModalPopupActive = FALSE;
  ShowPageWithFocus(true);
  return EFI_SUCCESS;
}

void ReleaseListPopup() {
  FreeListState();
  ReleasePopupTree(&gListPopupRoot);
  FreeItemRecord(gListDescriptor.ValueText);
  gListDescriptor = {};
  gListRecord = {};
  gListPopupAnswer = 0;
  gList = {};
  gKeptQuestion = {};
  gHaveKeptQuestion = false;
  gKeptPlace = {};
  gTitleToken = 0;
  gLegendToken = 0;
}

void RebindListPopupQuestion() {
  // A front-end item's record is its own and does not move.
  if (!gHaveKeptQuestion || gKeptQuestion.Origin != ITEM_ORIGIN_ENGINE) return;
  const void *old = gKeptQuestion.Data;
  const bool bound = gListDescriptor.Origin == ITEM_ORIGIN_ENGINE && gListDescriptor.Data == old;
  if (CONTROL_INFO *moved = QuestionAtPlace(gKeptPlace)) {
    gKeptQuestion.Data = moved;
    if (bound) gListDescriptor.Data = moved;
    return;
  }
  gKeptQuestion = {};
  gHaveKeptQuestion = false;
  gKeptPlace = {};
  if (bound) {
    // The list box goes back to a record of its own until it is bound again.
    gListDescriptor.Origin = ITEM_ORIGIN_FRONTEND;
    gListDescriptor.Kind = kKindList;
    gListRecord = {};
    gListRecord.ValueHandler = ListPopupValue;
    gListDescriptor.Data = &gListRecord;
  }
  if (gList.Running) ListPopupCancel(nullptr);
}
