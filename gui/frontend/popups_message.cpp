// The Confirmation pop-up, the modal message box and the progress box.
#include <initializer_list>

#include "gui/frontend/popup_look.h"
#include "gui/frontend/popups_message.h"

#include <cstring>

#include "data/attribute_table.h"
#include "data/theme/theme.h"
#include "engine/core/base/pool.h"
#include "engine/core/base/print.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/screen/text_utils.h"
#include "engine/forms/merge/formset_merge.h"
#include "frontend.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/popup_tree.h"
#include "gui/frontend/popups_actions.h"
#include "gui/frontend/popups_list.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/element.h"
#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/value_text.h"
#include "runtime/services.h"
#include "string_ids.h"

using namespace attribute_table;

UINT32 gMessageBoxAnswer = kMessageBoxAnswerCancel;
ITEM_NODE *gConfirmationPopupRoot = nullptr;
ITEM_NODE *gMessageBoxRoot = nullptr;

ITEM_NODE *ConfirmationPopupRoot() {
  return gConfirmationPopupRoot;
}

namespace {

// --- Confirmation pop-up ------------------------------------------------------------------------
constexpr UINT32 kKindPopupRoot = 0x10100;
constexpr UINT32 kKindPopupText = 0x10030;
constexpr UINT32 kKindMessageBoxRoot = 0x10120;
constexpr UINT32 kKindPercentage = 0x10121;
// The edit style of the message box's progress node.
constexpr UINT32 kEditStyleProgress = 212;

constexpr UINT16 kStrOk = 56;
constexpr UINT16 kStrCancel = 57;
constexpr UINT16 kStrYes = 58;
constexpr UINT16 kStrNo = 59;
constexpr UINT16 kStrProgressTitle = 118;
constexpr UINT16 kStrProgressMessage = 119;

enum ConfirmKey : UINT32 {
  kConfirmKeyRoot = 4096,
  kConfirmKeyBand = 4097,
  kConfirmKeyAccent = 4098,
  kConfirmKeyTitle = 4099,
  kConfirmKeyMessage = 4100,
};

constexpr INT32 kButtonWidth = 130;
constexpr INT32 kButtonHeight = 35;
constexpr INT32 kOkX = 520;
constexpr INT32 kOkAloneX = 480;
constexpr INT32 kCancelX = kOkX + kButtonWidth + theme::Space(4);
// The band of a question; the buttons sit this far above its bottom edge.
constexpr INT32 kBandY = 229;
constexpr INT32 kBandHeight = 350;
constexpr INT32 kButtonRise = 45;
// The band of the key list, centred on the screen: room for every hot key, a line each, in every
// language at the message's size.
constexpr INT32 kTallBandHeight = 448;
constexpr INT32 kTallBandY = (theme::kDesignHeight - kTallBandHeight) / 2;
constexpr INT32 kTextX = 225;
constexpr INT32 kTextWidth = 600;
constexpr UINT32 kBandFill = 0xFF2B2C2D;
constexpr UINT32 kWhite = 0xFFFFFFFF;

void ConfirmOk(ITEM_DESCRIPTOR *descriptor, void *) {
  RunConfirmedAction(descriptor);
}
void ConfirmCancel(ITEM_DESCRIPTOR *descriptor, void *) {
  CancelConfirmedAction(descriptor);
}

constexpr LAYOUT_ROW kConfirmationLayout[] = {
    {nullptr, 0, 0, kWidgetPopupContainer, 0, kConfirmRowRoot, kConfirmKeyRoot},
    {nullptr, 0, 0, kWidgetImage, kConfirmRowRoot, 63, kConfirmKeyBand},
    {nullptr, 0, 0, kWidgetImage, kConfirmRowRoot, 64, kConfirmKeyAccent},
    {nullptr, 0, DISPLAY_STYLE_TEXT, kWidgetStaticText, kConfirmRowRoot, kConfirmRowTitle, kConfirmKeyTitle},
    {nullptr, 0, DISPLAY_STYLE_TEXT, kWidgetStaticText, kConfirmRowRoot, kConfirmRowMessage, kConfirmKeyMessage},
    {ConfirmOk, kStrOk, DISPLAY_STYLE_TEXT, kWidgetButton, kConfirmRowRoot, kConfirmRowOk, kConfirmKeyOk},
    {ConfirmCancel, kStrCancel, DISPLAY_STYLE_TEXT, kWidgetButton, kConfirmRowRoot, kConfirmRowCancel,
     kConfirmKeyCancel},
};

UINT32 ConfirmationKind(const LAYOUT_ROW &row) {
  return row.Id == kConfirmRowRoot ? kKindPopupRoot : kKindPopupText;
}

// The root takes the keys of the pop-up (ESC); texts and buttons are what their rows make them.
void DressConfirmationNode(ITEM_NODE *node, const LAYOUT_ROW &row) {
  if (row.Id == kConfirmRowRoot) node->Interactive = 1;
}

// Buttons: the raised surface, the accent when focused; every look keeps 4.5:1 for its text.
template <typename Key>
constexpr auto ButtonRun(Key key, INT32 x, INT32 y) {
  return Item(key, X(x), Y(y), Width(kButtonWidth), Height(kButtonHeight), FontSize(theme::kFontBody),
              TextColor(theme::Text), FocusedTextColor(theme::TextOnAccent), HoveredTextColor(theme::Text),
              BoxFill(theme::SurfaceRaised), FocusedBoxFill(theme::Accent), HoveredBoxFill(theme::BorderStrong),
              Border(theme::BorderStrong), FocusedBorder(theme::Accent), HoveredBorder(theme::Accent), ShowFill(true),
              ShowBorder(true), Attribute(ATTR_CLASS_VALUE, 1), Attribute(ATTR_VERTICAL_ALIGNMENT, 1));
}

// The Ok button's x comes first in its run, so the Ok-only box can move it; the title, the message
// and the buttons follow the band.
constexpr auto MakeConfirmationTable(INT32 okX, INT32 bandY, INT32 bandHeight) {
  const INT32 buttonY = bandY + bandHeight - kButtonRise;
  return AttributeTable(
      popup_look::ScrimRun(kConfirmKeyRoot),
      Item(kConfirmKeyBand, X(0), Y(bandY), Width(theme::kDesignWidth), Height(bandHeight), Fill(kBandFill),
           ShowFill(true)),
      Item(kConfirmKeyAccent, X(0), Y(bandY), Width(theme::kDesignWidth), Height(2), Fill(theme::Accent),
           ShowFill(true)),
      Item(kConfirmKeyTitle, X(kTextX), Y(bandY + 10), Width(kTextWidth), Height(28), FontSize(18), TextColor(kWhite)),
      Item(kConfirmKeyMessage, X(kTextX), Y(bandY + 50), Width(kTextWidth), Height(buttonY - bandY - 62), FontSize(14),
           TextColor(kWhite), Attribute(ATTR_VERTICAL_ALIGNMENT, 0)),
      ButtonRun(kConfirmKeyOk, okX, buttonY), ButtonRun(kConfirmKeyCancel, kCancelX, buttonY));
}

constexpr auto kConfirmationTable = MakeConfirmationTable(kOkX, kBandY, kBandHeight);
constexpr auto kConfirmationOkOnlyTable = MakeConfirmationTable(kOkAloneX, kBandY, kBandHeight);
constexpr auto kConfirmationTallTable = MakeConfirmationTable(kOkAloneX, kTallBandY, kTallBandHeight);

// What the Confirmation pop-up shows now, so that a box opened inside another can put the outer
// box back as it was.
struct CONFIRM_FILL {
  UINT16 TitleToken;
  UINT16 MessageToken;
  UINT16 OkToken;
  UINT16 CancelToken;
  UINT32 Action;
  BOOLEAN OkOnly;
  BOOLEAN Tall;
};

CONFIRM_FILL gConfirmFill = {};

UINT16 StoreText(UINT16 token, const CHAR16 *text);

// A row's label keeps its previous text when it is given an empty one, and the pop-up serves one box
// after another: an empty text (a box without a message) is shown as one blank, or the message of the
// box before would stay in it.
UINT16 gBlankToken = 0;

UINT16 ShownToken(UINT16 token) {
  CHAR16 *text = token != 0 ? HiiGetString(kEngineHiiHandleValue, token, nullptr) : nullptr;
  const bool empty = text == nullptr || text[0] == 0;
  FreePoolAndNull(&text);
  if (!empty) return token;
  if (gBlankToken == 0) gBlankToken = StoreText(0, u" ");
  return gBlankToken != 0 ? gBlankToken : token;
}

void SetConfirmText(UINT32 rowId, UINT16 token) {
  ITEM_NODE *node = FindNodeByRowId(gConfirmationPopupRoot, rowId);
  auto *data = NodeData<TEXT_ITEM_DATA>(node);
  if (data == nullptr) return;
  data->StringId = ShownToken(token);
  RaiseNodeState(node, kNodeStateValue);
}

// The tall band shows the key list, which asks nothing: it has the Ok button alone.
const ATTRIBUTE_ROW *ConfirmationTable(bool okOnly, bool tall) {
  if (tall) return kConfirmationTallTable.data();
  return okOnly ? kConfirmationOkOnlyTable.data() : kConfirmationTable.data();
}

void BuildConfirmation(bool okOnly, bool tall = false) {
  okOnly = okOnly && !tall;
  ReleasePopupTree(&gConfirmationPopupRoot);
  const LAYOUT_BUILD build = {kConfirmationLayout,
                              sizeof(kConfirmationLayout) / sizeof(kConfirmationLayout[0]),
                              ConfirmationTable(okOnly, tall),
                              ConfirmationKind,
                              0,
                              DressConfirmationNode};
  gConfirmationPopupRoot = BuildLayoutTree(build);
  gConfirmFill.OkOnly = okOnly;
  gConfirmFill.Tall = tall;
  // The Ok-only boxes have no Cancel node at all, so neither focus nor pointer can reach one.
  if (gConfirmationPopupRoot != nullptr && (okOnly || tall)) {
    DropLeafNode(FindNodeByRowId(gConfirmationPopupRoot, kConfirmRowCancel));
  }
}

bool IsConfirmationBuilt() {
  const ITEM_DESCRIPTOR *root = gConfirmationPopupRoot != nullptr ? NodeDescriptor(gConfirmationPopupRoot) : nullptr;
  return root != nullptr && root->Kind == kKindPopupRoot;
}

// The action code lives with the pop-up: its Ok and Cancel nodes carry it out.
void ApplyConfirmFill(const CONFIRM_FILL &fill) {
  if (!IsConfirmationBuilt()) return;
  SetConfirmText(kConfirmRowTitle, fill.TitleToken);
  SetConfirmText(kConfirmRowMessage, fill.MessageToken);
  SetConfirmText(kConfirmRowOk, fill.OkToken);
  SetConfirmText(kConfirmRowCancel, fill.CancelToken);
  gConfirmFill.TitleToken = fill.TitleToken;
  gConfirmFill.MessageToken = fill.MessageToken;
  gConfirmFill.OkToken = fill.OkToken;
  gConfirmFill.CancelToken = fill.CancelToken;
  gConfirmFill.Action = fill.Action;
}

void ShowCurrentPage() {
  ShowItemTree(gPageRootNode, gFocusItem);
}

// --- Message box (progress) ---------------------------------------------------------------------
enum MessageBoxRow : UINT32 {
  kBoxRowRoot = 69,
  kBoxRowPanel = 70,
  kBoxRowAccent = 71,
  kBoxRowTitle = 72,
  kBoxRowMessage = 73,
  kBoxRowProgress = 74,
  kBoxRowPercentage = 75,
};
enum MessageBoxKey : UINT32 {
  kBoxKeyRoot = 4096,
  kBoxKeyPanel = 4097,
  kBoxKeyAccent = 4098,
  kBoxKeyTitle = 4099,
  kBoxKeyMessage = 4100,
  kBoxKeyProgress = 4101,
  kBoxKeyPercentage = 4102,
};

constexpr LAYOUT_ROW kMessageBoxLayout[] = {
    {nullptr, 0, 0, kWidgetPageContainer, 0, kBoxRowRoot, kBoxKeyRoot},
    {nullptr, 0, 0, kWidgetImage, kBoxRowRoot, kBoxRowPanel, kBoxKeyPanel},
    {nullptr, 0, 0, kWidgetImage, kBoxRowRoot, kBoxRowAccent, kBoxKeyAccent},
    {nullptr, 0, DISPLAY_STYLE_TEXT, kWidgetStaticText, kBoxRowRoot, kBoxRowTitle, kBoxKeyTitle},
    {nullptr, 0, DISPLAY_STYLE_TEXT, kWidgetStaticText, kBoxRowRoot, kBoxRowMessage, kBoxKeyMessage},
    {nullptr, 0, DISPLAY_STYLE_TEXT, kWidgetStaticText, kBoxRowRoot, kBoxRowProgress, kBoxKeyProgress},
    {nullptr, 0, DISPLAY_STYLE_INT64, kWidgetProgressBar, kBoxRowRoot, kBoxRowPercentage, kBoxKeyPercentage},
};

UINT32 MessageBoxKind(const LAYOUT_ROW &row) {
  if (row.Id == kBoxRowRoot) return kKindMessageBoxRoot;
  return row.Id == kBoxRowPercentage ? kKindPercentage : kKindPopupText;
}

void DressMessageBoxNode(ITEM_NODE *node, const LAYOUT_ROW &row) {
  if (row.Id == kBoxRowRoot) node->Interactive = 1;
  if (row.Id != kBoxRowPercentage) return;
  node->EditStyle = kEditStyleProgress;
  // The percentage kind has no record of the builder's: the bar's percent is kept in one of ours.
  ITEM_DESCRIPTOR *descriptor = NodeDescriptor(node);
  if (descriptor != nullptr && descriptor->Data == nullptr)
    descriptor->Data = AllocateItemRecord(sizeof(PERCENT_ITEM_DATA));
}

constexpr INT32 kBoxY = 279;
constexpr INT32 kBoxHeight = 210;
constexpr auto kMessageBoxTable = AttributeTable(
    popup_look::ScrimRun(kBoxKeyRoot),
    Item(kBoxKeyPanel, X(0), Y(kBoxY), Width(theme::kDesignWidth), Height(kBoxHeight), Fill(kBandFill), ShowFill(true)),
    Item(kBoxKeyAccent, X(0), Y(kBoxY), Width(theme::kDesignWidth), Height(2), Fill(theme::Accent), ShowFill(true)),
    Item(kBoxKeyTitle, X(kTextX), Y(kBoxY + 10), Width(kTextWidth), Height(28), FontSize(18), TextColor(kWhite)),
    Item(kBoxKeyMessage, X(kTextX), Y(kBoxY + 50), Width(kTextWidth), Height(64), FontSize(14), TextColor(kWhite),
         Attribute(ATTR_VERTICAL_ALIGNMENT, 0)),
    Item(kBoxKeyProgress, X(kTextX), Y(kBoxY + 122), Width(kTextWidth), Height(24), FontSize(14),
         TextColor(theme::TextMuted)),
    Item(kBoxKeyPercentage, X(kTextX), Y(kBoxY + 158), Width(kTextWidth), Height(theme::Space(3)),
         Fill(theme::SurfaceRaised), BoxFill(theme::Accent), ShowFill(true)));

UINTN gProgressDots = 0;
UINT16 gProgressLineToken = 0;
// The reusable engine strings of the message-box stand-ins.
UINT16 gMessageBoxTitleToken = 0;
UINT16 gMessageBoxMessageToken = 0;
UINT16 gMessageTextToken = 0;

constexpr UINTN kMaxProgressDots = 3;
constexpr UINTN kProgressLineChars = 32;
constexpr UINTN kShownPercentCap = 99;

bool IsMessageBoxBuilt() {
  const ITEM_DESCRIPTOR *root = gMessageBoxRoot != nullptr ? NodeDescriptor(gMessageBoxRoot) : nullptr;
  return root != nullptr && root->Kind == kKindMessageBoxRoot;
}

void SetBoxText(UINT32 rowId, UINT16 token) {
  ITEM_NODE *node = FindNodeByRowId(gMessageBoxRoot, rowId);
  auto *data = NodeData<TEXT_ITEM_DATA>(node);
  if (data == nullptr) return;
  data->StringId = token;
  RaiseNodeState(node, kNodeStateValue);
}

void SetPercent(UINTN percent) {
  ITEM_NODE *node = FindNodeByRowId(gMessageBoxRoot, kBoxRowPercentage);
  auto *data = NodeData<PERCENT_ITEM_DATA>(node);
  if (data == nullptr) return;
  data->Percent = static_cast<UINT32>(percent > 100 ? 100 : percent);
  RaiseNodeState(node, kNodeStateValue);
}

POINTER_INPUT_PROTOCOL *PointerInput() {
  CPointerEventSource *source = CGuiManager::Instance().pointerSource;
  return source != nullptr ? source->Input : nullptr;
}

void SetCursorShown(bool shown) {
  if (POINTER_INPUT_PROTOCOL *input = PointerInput(); input != nullptr && input->SetCursorState != nullptr) {
    input->SetCursorState(shown ? kPointerCursorNormal : kPointerCursorHidden);
  }
  if (CElement *cursor = CCompositor::Instance().CursorElement(); cursor != nullptr) cursor->SetVisible(shown);
}

// One pass of the GUI loop, so the box is drawn while the caller's work goes on. An enclosing modal
// loop must not end because of it.
void RunOnePass() {
  CGuiManager &manager = CGuiManager::Instance();
  const bool outerEnd = manager.modalEnd;
  const UINT8 pumpOnce = gGuiPumpOnce;
  gGuiPumpOnce = 1;
  manager.RunModal();
  gGuiPumpOnce = pumpOnce;
  manager.modalEnd = outerEnd;
}

UINT16 StoreText(UINT16 token, const CHAR16 *text) {
  const UINT16 stored = SetStringInAllLanguages(kEngineHiiHandleValue, token, text != nullptr ? text : u"");
  return stored == kHiiStringFailed ? token : stored;
}

// A box opens over whatever is shown. When a page was opened from the box's own Ok (the Start page,
// say), the box stayed in sight under it; shown again from there, it would hide that page and open
// over the screen before it. So a box that is not the tree in front is taken out of sight first.
void OpenConfirmationOverScreen() {
  if (gActiveItemTree != gConfirmationPopupRoot) {
    if (CElement *element = NodeElement(gConfirmationPopupRoot)) element->SetVisible(false);
  }
  ShowItemTree(gConfirmationPopupRoot, nullptr);
}

// The engine's slot functions, kept while the front-end's stand in for them.
struct ENGINE_DIALOG_SLOTS {
  bool Saved;
  POST_SHOW_MESSAGE_BOX ShowMessageBox;
  POST_INIT_PROGRESS_BAR InitProgressBar;
  POST_ADVANCE_PROGRESS_BAR AdvanceProgressBar;
  POST_SHOW_OPTIONS_LIST ShowOptionsList;
  POST_SHOW_PROGRESS_BOX ShowProgressBox;
};
ENGINE_DIALOG_SLOTS gEngineSlots = {};

}  // namespace

// --- Confirmation pop-up ------------------------------------------------------------------------

void BuildConfirmationPopup() {
  BuildConfirmation(false);
}

void FillConfirmPopup(const MSGBOX_TEMPLATE *msgTemplate, UINT32 action) {
  if (msgTemplate == nullptr || !IsConfirmationBuilt()) return;
  // A question after the key list gets the ordinary band back.
  if (gConfirmFill.Tall) BuildConfirmation(gConfirmFill.OkOnly);
  ApplyConfirmFill({msgTemplate->TitleToken, msgTemplate->MessageToken, kStrOk, kStrCancel, action, FALSE, FALSE});
}

void ShowConfirmPopup(const MSGBOX_TEMPLATE *msgTemplate, UINT32 action) {
  FillConfirmPopup(msgTemplate, action);
  OpenConfirmationOverScreen();
}

void ShowTallConfirmPopup(const MSGBOX_TEMPLATE *msgTemplate, UINT32 action) {
  if (msgTemplate == nullptr || !IsConfirmationBuilt()) return;
  if (!gConfirmFill.Tall) BuildConfirmation(false, true);
  ApplyConfirmFill({msgTemplate->TitleToken, msgTemplate->MessageToken, kStrOk, kStrCancel, action, FALSE, TRUE});
  ShowItemTree(gConfirmationPopupRoot, nullptr);
}

UINT32 ConfirmPopupAction() {
  return IsConfirmationBuilt() ? gConfirmFill.Action : 0;
}

EFI_STATUS GuiRunMessageBox(const MSGBOX_TEMPLATE *msgTemplate, UINT8 type) {
  CGuiManager &manager = CGuiManager::Instance();
  // Showing the box takes the focus, and a focused editor commits when it loses it; a value it
  // refuses opens a box of its own, which rebuilds the Confirmation pop-up. That happens first, so
  // that this box never holds a tree the inner one freed.
  manager.ClearFocusChains();
  // Everything one box level shares with the others, kept so that a box opened inside this one
  // leaves this one as it found it.
  const BOOLEAN outerModal = gModalPopupActive;
  const UINT32 outerAnswer = gMessageBoxAnswer;
  const bool outerEnd = manager.modalEnd;
  ITEM_NODE *outerTree = gActiveItemTree;
  // A box over the Confirmation pop-up (a modal box, or a confirmation that waits for its Ok) is
  // built in the same tree: that pop-up comes back as it was, with its texts and its action.
  const bool outerIsBox = outerTree != nullptr && outerTree == gConfirmationPopupRoot;
  const CONFIRM_FILL outerFill = gConfirmFill;

  gModalPopupActive = TRUE;
  gMessageBoxAnswer = kMessageBoxAnswerCancel;
  const UINT8 buttons = type & kMsgBoxButtonMask;
  const UINT16 title = msgTemplate != nullptr ? msgTemplate->TitleToken : 0;
  const UINT16 message = msgTemplate != nullptr ? msgTemplate->MessageToken : 0;
  const bool ordinaryBuilt = IsConfirmationBuilt() && !gConfirmFill.OkOnly && !gConfirmFill.Tall;
  if (buttons == MSGBOX_TYPE_OK) {
    BuildConfirmation(true);
    ApplyConfirmFill({title, message, kStrOk, kStrCancel, kActionMessageBox, TRUE, FALSE});
  } else if (buttons == MSGBOX_TYPE_YES_NO) {
    if (!ordinaryBuilt) BuildConfirmation(false);
    ApplyConfirmFill({title, message, kStrYes, kStrNo, kActionMessageBox, FALSE, FALSE});
  } else {
    if (!ordinaryBuilt) BuildConfirmation(false);
    ApplyConfirmFill({title, message, kStrOk, kStrCancel, kActionMessageBox, FALSE, FALSE});
  }
  OpenConfirmationOverScreen();
  manager.leftHeld = false;
  manager.RunModal();
  const UINT32 answer = gMessageBoxAnswer;

  // The inner loop's end must not end the outer one.
  manager.modalEnd = outerEnd;
  gMessageBoxAnswer = outerAnswer;
  gModalPopupActive = outerModal;
  if (buttons == MSGBOX_TYPE_OK || outerFill.OkOnly != gConfirmFill.OkOnly || outerFill.Tall != gConfirmFill.Tall) {
    BuildConfirmation(outerFill.OkOnly, outerFill.Tall);
  }
  if (outerIsBox) {
    ApplyConfirmFill(outerFill);
    ShowItemTree(gConfirmationPopupRoot, nullptr);
  } else if (outerTree != nullptr && outerTree != gPageRootNode && outerModal) {
    ShowItemTree(outerTree, nullptr);
  } else {
    ShowCurrentPage();
  }
  return answer;
}

EFI_STATUS GuiShowMessageBox(CHAR16 *title, CHAR16 *text, UINT8 type, UINT8 *answer) {
  gMessageBoxTitleToken = StoreText(gMessageBoxTitleToken, title);
  gMessageBoxMessageToken = StoreText(gMessageBoxMessageToken, text);
  const MSGBOX_TEMPLATE box = {0, gMessageBoxTitleToken, kEngineHiiHandleValue, gMessageBoxMessageToken};
  const EFI_STATUS result = GuiRunMessageBox(&box, type);
  if (answer != nullptr) *answer = static_cast<UINT8>(result);
  return EFI_SUCCESS;
}

EFI_STATUS GuiMessageBoxTextMessage(UINT16 titleToken, CHAR16 *message, UINT8 type, UINT8 *answer) {
  gMessageTextToken = StoreText(gMessageTextToken, message);
  const MSGBOX_TEMPLATE box = {0, titleToken, kEngineHiiHandleValue, gMessageTextToken};
  const EFI_STATUS result = GuiRunMessageBox(&box, type);
  if (answer != nullptr) *answer = static_cast<UINT8>(result);
  return EFI_SUCCESS;
}

EFI_STATUS GuiMessageBoxTokens(UINT16 titleToken, UINT16 messageToken, UINT8 type, UINT8 *answer) {
  const MSGBOX_TEMPLATE box = {0, titleToken, kEngineHiiHandleValue, messageToken};
  const EFI_STATUS result = GuiRunMessageBox(&box, type);
  if (answer != nullptr) *answer = static_cast<UINT8>(result);
  return EFI_SUCCESS;
}

// --- Message box and progress -------------------------------------------------------------------

void BuildMessageBox() {
  ReleasePopupTree(&gMessageBoxRoot);
  const LAYOUT_BUILD build = {kMessageBoxLayout,
                              sizeof(kMessageBoxLayout) / sizeof(kMessageBoxLayout[0]),
                              kMessageBoxTable.data(),
                              MessageBoxKind,
                              0,
                              DressMessageBoxNode};
  gMessageBoxRoot = BuildLayoutTree(build);
}

void SetMessageBoxTexts(const MSGBOX_TEMPLATE *msgTemplate, UINT16 progressToken) {
  if (msgTemplate == nullptr || !IsMessageBoxBuilt()) return;
  SetBoxText(kBoxRowTitle, msgTemplate->TitleToken);
  SetBoxText(kBoxRowMessage, msgTemplate->MessageToken);
  SetBoxText(kBoxRowProgress, progressToken);
}

void FormatProgressLine(CHAR16 *buffer, UINTN capacity, UINTN percent, UINTN dots) {
  if (buffer == nullptr || capacity == 0) return;
  const UINTN shown = percent < kShownPercentCap ? percent : kShownPercentCap;
  CHAR16 line[kProgressLineChars] = {};
  // The line in the display language; the dots still fit, as the line is cut short enough for them.
  CHAR16 *format = HiiGetString(kEngineHiiHandleValue, STR_PROGRESS_LINE, nullptr);
  SPrint(line, kProgressLineChars - kMaxProgressDots, format != nullptr ? format : u"Progress: %d%%",
         static_cast<UINT32>(shown));
  FreePoolAndNull(&format);
  if (percent >= 100) {
    UINTN at = 0;
    while (line[at] != 0) ++at;
    for (UINTN i = 0; i < dots && i < kMaxProgressDots; ++i) line[at++] = u'.';
    line[at] = 0;
  }
  UINTN i = 0;
  for (; i + 1 < capacity && line[i] != 0; ++i) buffer[i] = line[i];
  buffer[i] = 0;
}

EFI_STATUS RunProgressBox(UINT8 action, CHAR16 *title, CHAR16 *message, CHAR16 *, UINTN percent, VOID **handle) {
  switch (action) {
    case PROGRESS_BOX_OPEN: {
      gModalPopupActive = TRUE;
      StoreText(kStrProgressTitle, title);
      StoreText(kStrProgressMessage, message);
      if (!IsMessageBoxBuilt()) BuildMessageBox();
      gProgressLineToken = StoreText(gProgressLineToken, u"");
      const MSGBOX_TEMPLATE box = {0, kStrProgressTitle, kEngineHiiHandleValue, kStrProgressMessage};
      SetMessageBoxTexts(&box, gProgressLineToken);
      SetPercent(percent);
      gProgressDots = 0;
      SetCursorShown(false);
      ShowItemTree(gMessageBoxRoot, nullptr);
      RunOnePass();
      return EFI_SUCCESS;
    }
    case PROGRESS_BOX_UPDATE: {
      // A refused update changes nothing, not even the modal flag.
      if (handle == nullptr) return EFI_INVALID_PARAMETER;
      gModalPopupActive = TRUE;
      RaiseNodeState(FindNodeByRowId(gMessageBoxRoot, kBoxRowPercentage), kNodeStateEditData);
      StoreText(kStrProgressTitle, title);
      StoreText(kStrProgressMessage, message);
      SetPercent(percent);
      CHAR16 line[kProgressLineChars];
      FormatProgressLine(line, kProgressLineChars, percent, gProgressDots);
      if (percent >= 100) gProgressDots = (gProgressDots + 1) % (kMaxProgressDots + 1);
      gProgressLineToken = StoreText(gProgressLineToken, line);
      const MSGBOX_TEMPLATE box = {0, kStrProgressTitle, kEngineHiiHandleValue, kStrProgressMessage};
      SetMessageBoxTexts(&box, gProgressLineToken);
      ShowItemTree(gMessageBoxRoot, nullptr);
      RunOnePass();
      return EFI_SUCCESS;
    }
    case PROGRESS_BOX_CLOSE:
      SetCursorShown(true);
      gModalPopupActive = FALSE;
      ShowCurrentPage();
      return EFI_SUCCESS;
    default:
      return EFI_SUCCESS;
  }
}

EFI_STATUS EFIAPI GuiShowProgressBox(UINT8 action, CHAR16 *title, CHAR16 *message, CHAR16 *legend, UINTN percent,
                                     VOID **handle, POPUP_KEY *keyOut) {
  if (keyOut != nullptr) *keyOut = POPUP_KEY{};
  if (gST == nullptr || gST->ConOut == nullptr) return EFI_NOT_READY;
  const UINT8 pumpOnce = gGuiPumpOnce;
  gGuiPumpOnce = 1;
  const EFI_STATUS status = RunProgressBox(action, title, message, legend, percent, handle);
  gGuiPumpOnce = pumpOnce;
  return status;
}

EFI_STATUS EFIAPI GuiShowMessageBoxSlot(CHAR16 *title, CHAR16 *message, UINT8 type, UINT8 *answer) {
  return GuiShowMessageBox(title, message, type, answer);
}

// The graphical setup draws no POST progress bar: slots 8 and 9 accept and do nothing.
EFI_STATUS EFIAPI GuiProgressBarStub(UINTN, UINTN, UINTN, UINTN, UINTN) {
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI GuiAdvanceProgressBarStub() {
  return EFI_SUCCESS;
}

void InstallGraphicalDialogs(POST_MANAGER_PROTOCOL *postManager) {
  if (postManager == nullptr) return;
  if (!gEngineSlots.Saved) {
    gEngineSlots = {true,
                    postManager->ShowMessageBox,
                    postManager->InitProgressBar,
                    postManager->AdvanceProgressBar,
                    postManager->ShowOptionsList,
                    postManager->ShowProgressBox};
  }
  postManager->ShowMessageBox = GuiShowMessageBoxSlot;
  postManager->InitProgressBar = GuiProgressBarStub;
  postManager->AdvanceProgressBar = GuiAdvanceProgressBarStub;
  postManager->ShowOptionsList = GuiShowOptionsListSlot;
  postManager->ShowProgressBox = GuiShowProgressBox;
}

void RestoreEngineDialogs(POST_MANAGER_PROTOCOL *postManager) {
  if (postManager == nullptr || !gEngineSlots.Saved) return;
  postManager->ShowMessageBox = gEngineSlots.ShowMessageBox;
  postManager->InitProgressBar = gEngineSlots.InitProgressBar;
  postManager->AdvanceProgressBar = gEngineSlots.AdvanceProgressBar;
  postManager->ShowOptionsList = gEngineSlots.ShowOptionsList;
  postManager->ShowProgressBox = gEngineSlots.ShowProgressBox;
  gEngineSlots = {};
}

void ReleaseMessagePopups() {
  ReleasePopupTree(&gConfirmationPopupRoot);
  ReleasePopupTree(&gMessageBoxRoot);
  gConfirmFill = {};
  gModalPopupActive = FALSE;
  gMessageBoxAnswer = kMessageBoxAnswerCancel;
  gProgressDots = 0;
  gProgressLineToken = 0;
  gMessageBoxTitleToken = 0;
  gMessageBoxMessageToken = 0;
  gMessageTextToken = 0;
  gBlankToken = 0;
}
