// The Password pop-up.
#include "gui/frontend/popups_password.h"

#include "data/attribute_table.h"
#include "data/theme/theme.h"
#include "engine/core/popups/message_boxes.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/item_questions.h"
#include "gui/frontend/password_check.h"
#include "gui/frontend/popup_look.h"
#include "gui/frontend/popup_tree.h"
#include "gui/frontend/popups_actions.h"
#include "gui/frontend/popups_message.h"
#include "gui/frontend/screens_calls.h"
#include "gui/toolkit/value_text.h"
#include "engine/forms/ifr/ifr_accessors.h"
#include "gui/toolkit/control.h"

using namespace attribute_table;

// Asks for the current password, a new one and its confirmation, and keeps the typed characters in
// gTexts, apart from the edit box widgets. OpenPasswordPopup builds the tree, creates and binds
// its widgets, points the three boxes at the engine's question and shows the result. Keys then
// arrive through PasswordPopupKeyInput, which finds the field by its descriptor's address. Ok
// checks the texts against the question, wipes them and goes to the page, a confirmation or a
// fresh pop-up. The question is held as a copied descriptor whose Data still points at the
// engine's record, so RebindPasswordPopupQuestion has to run when the records move.
ITEM_NODE *gPasswordPopupRoot = nullptr;

namespace {

constexpr UINT32 kKindPasswordRoot = 0x10140;
constexpr UINT32 kKindPopupText = 0x10030;
constexpr UINT32 kKindPasswordBox = 0x10141;

constexpr UINT16 kStrEnterPassword = 19;
constexpr UINT16 kStrEnterCurrent = 67;
constexpr UINT16 kStrCreateNew = 68;
constexpr UINT16 kStrConfirmNew = 69;
constexpr UINT16 kStrOk = 56;
constexpr UINT16 kStrCancel = 57;
constexpr UINT32 kDisplayStylePassword = 114;

// Row ids link children to parents in kPasswordLayout, and FindNodeByRowId uses them to find the
// boxes again.
enum Row : UINT32 {
  kRowRoot = 24,
  kRowPanel = 25,
  kRowAccent = 26,
  kRowTitle = 27,
  kRowList = 28,
  kRowCurrent = 29,
  kRowCurrentLabel = 30,
  kRowCurrentBox = 31,
  kRowNew = 32,
  kRowNewLabel = 33,
  kRowNewBox = 34,
  kRowConfirm = 35,
  kRowConfirmLabel = 36,
  kRowConfirmBox = 37,
  kRowOk = 38,
  kRowCancel = 39,
};

// Keys tie the layout rows to the looks in kPasswordTable. They are not a fixed distance from the
// row ids: row 33 has key 8201 but row 34 has key 8208, so a key cannot be worked out from an id.
enum Key : UINT32 {
  kKeyRoot = 8192,
  kKeyPanel = 8193,
  kKeyAccent = 8194,
  kKeyTitle = 8195,
  kKeyList = 8196,
  kKeyCurrent = 8197,
  kKeyCurrentLabel = 8198,
  kKeyCurrentBox = 8199,
  kKeyNew = 8200,
  kKeyNewLabel = 8201,
  kKeyNewBox = 8208,
  kKeyConfirm = 8209,
  kKeyConfirmLabel = 8210,
  kKeyConfirmBox = 8211,
  kKeyOk = 8212,
  kKeyCancel = 8213,
};

void Ok(ITEM_DESCRIPTOR *descriptor, void *) {
  PasswordPopupOk(descriptor);
}
void Cancel(ITEM_DESCRIPTOR *descriptor, void *) {
  PasswordPopupCancel(descriptor);
}

// The fifth column is the parent's id, the sixth the row's own id. The three field rows hang from
// the list rather than the root, which is what lets the others move up when the current-password
// row is hidden; the title and the buttons keep their fixed places.
constexpr LAYOUT_ROW kPasswordLayout[] = {
    {nullptr, 0, 0, kWidgetPopupContainer, 0, kRowRoot, kKeyRoot},
    {nullptr, 0, 0, kWidgetImage, kRowRoot, kRowPanel, kKeyPanel},
    {nullptr, 0, 0, kWidgetImage, kRowRoot, kRowAccent, kKeyAccent},
    {nullptr, kStrEnterPassword, DISPLAY_STYLE_TEXT, kWidgetStaticText, kRowRoot, kRowTitle, kKeyTitle},
    {nullptr, 0, 0, kWidgetVerticalList, kRowRoot, kRowList, kKeyList},
    {nullptr, 0, 0, kWidgetFlowContainer, kRowList, kRowCurrent, kKeyCurrent},
    {nullptr, kStrEnterCurrent, DISPLAY_STYLE_TEXT, kWidgetStaticText, kRowCurrent, kRowCurrentLabel, kKeyCurrentLabel},
    {nullptr, 0, kDisplayStylePassword, kWidgetEditBox, kRowCurrent, kRowCurrentBox, kKeyCurrentBox},
    {nullptr, 0, 0, kWidgetFlowContainer, kRowList, kRowNew, kKeyNew},
    {nullptr, kStrCreateNew, DISPLAY_STYLE_TEXT, kWidgetStaticText, kRowNew, kRowNewLabel, kKeyNewLabel},
    {nullptr, 0, kDisplayStylePassword, kWidgetEditBox, kRowNew, kRowNewBox, kKeyNewBox},
    {nullptr, 0, 0, kWidgetFlowContainer, kRowList, kRowConfirm, kKeyConfirm},
    {nullptr, kStrConfirmNew, DISPLAY_STYLE_TEXT, kWidgetStaticText, kRowConfirm, kRowConfirmLabel, kKeyConfirmLabel},
    {nullptr, 0, kDisplayStylePassword, kWidgetEditBox, kRowConfirm, kRowConfirmBox, kKeyConfirmBox},
    {Ok, kStrOk, DISPLAY_STYLE_TEXT, kWidgetButton, kRowRoot, kRowOk, kKeyOk},
    {Cancel, kStrCancel, DISPLAY_STYLE_TEXT, kWidgetButton, kRowRoot, kRowCancel, kKeyCancel},
};

bool IsBoxRow(UINT32 id) {
  return id == kRowCurrentBox || id == kRowNewBox || id == kRowConfirmBox;
}

// PreparePasswordPopup gives each box a copy of the question's descriptor, whose data is the
// engine's question record.
UINT32 PasswordKind(const LAYOUT_ROW &row) {
  // The box kind doubles as a mark for "not bound yet": AdoptQuestion replaces it with
  // ITEM_KIND_VALUE, and FreeUnboundBoxes frees only what still carries it.
  if (row.Id == kRowRoot) return kKindPasswordRoot;
  return IsBoxRow(row.Id) ? kKindPasswordBox : kKindPopupText;
}

void DressPasswordNode(ITEM_NODE *node, const LAYOUT_ROW &row) {
  if (row.Id == kRowRoot) node->Interactive = 1;
  if (!IsBoxRow(row.Id)) return;
  node->Interactive = 1;
  node->EditStyle = EDIT_STYLE_PLAIN;
}

// Geometry: a panel in the middle of the screen; labels left, boxes right, wide enough for the
// longest label of every language at 15 px.
constexpr INT32 kPanelX = 192;
// The margins are equal on both sides, 192 + 640 + 192 = 1024 and 248 + 272 + 248 = 768, so a
// change of width or height needs a matching change of the origin.
constexpr INT32 kPanelY = 248;
constexpr INT32 kPanelWidth = 640;
constexpr INT32 kPanelHeight = 272;
constexpr INT32 kInset = theme::Space(6);
constexpr INT32 kRowWidth = kPanelWidth - 2 * kInset;
constexpr INT32 kFieldRowHeight = theme::Space(10);
constexpr INT32 kLabelWidth = 260;
// The box takes what the label and one gap leave of the row, so a wider label narrows the box and
// the row still fits between the insets.
constexpr INT32 kBoxWidth = kRowWidth - kLabelWidth - theme::kGap;
constexpr INT32 kBoxHeight = theme::Space(8);
using popup_look::kButtonHeight;
using popup_look::kButtonWidth;
// Measured up from the panel's lower edge, so the buttons follow a change of the panel's height.
constexpr INT32 kButtonY = kPanelY + kPanelHeight - kInset - kButtonHeight;

template <typename K>
constexpr auto LabelRun(K key) {
  return Item(key, Width(kLabelWidth), Height(kBoxHeight), FontSize(theme::kFontBody), TextColor(theme::Text),
              DisabledTextColor(theme::TextDisabled), Attribute(ATTR_VERTICAL_ALIGNMENT, 1));
}
template <typename K>
constexpr auto BoxRun(K key) {
  return Item(key, Width(kBoxWidth), Height(kBoxHeight), FontSize(theme::kFontBody), TextColor(theme::Text),
              BoxFill(theme::Background), FocusedBoxFill(theme::Background), Border(theme::BorderStrong),
              FocusedBorder(theme::Accent), HoveredBorder(theme::Accent), ShowBorder(true), LabelX(theme::Space(2)));
}
template <typename K>
constexpr auto RowRun(K key) {
  return Item(key, Width(kRowWidth), Height(kFieldRowHeight), Layout(2, 0), Layout(3, 4), Layout(4, theme::kGap));
}
template <typename K>
constexpr auto ButtonRun(K key, INT32 x) {
  return popup_look::ButtonRun(key, x, kButtonY);
}

// Cancel ends one inset before the panel's right edge; Ok starts a further button width plus
// Space(4) to the left, which leaves Space(4) between the two. The list is exactly three field
// rows high.
constexpr auto kPasswordTable = AttributeTable(
    popup_look::ScrimRun(kKeyRoot), popup_look::PanelRun(kKeyPanel, kPanelX, kPanelY, kPanelWidth, kPanelHeight),
    popup_look::AccentRun(kKeyAccent, kPanelX, kPanelY, kPanelWidth),
    Item(kKeyTitle, X(kPanelX + kInset), Y(kPanelY + theme::Space(4)), Width(kRowWidth), Height(28),
         FontSize(theme::kFontTitle), TextColor(theme::Text)),
    Item(kKeyList, X(kPanelX + kInset), Y(kPanelY + theme::Space(14)), Width(kRowWidth), Height(3 * kFieldRowHeight)),
    RowRun(kKeyCurrent), LabelRun(kKeyCurrentLabel), BoxRun(kKeyCurrentBox), RowRun(kKeyNew), LabelRun(kKeyNewLabel),
    BoxRun(kKeyNewBox), RowRun(kKeyConfirm), LabelRun(kKeyConfirmLabel), BoxRun(kKeyConfirmBox),
    ButtonRun(kKeyOk, kPanelX + kPanelWidth - kInset - 2 * kButtonWidth - theme::Space(4)),
    ButtonRun(kKeyCancel, kPanelX + kPanelWidth - kInset - kButtonWidth));

// The position in this array is the field number: 0 current, 1 new, 2 confirmation. FieldOf
// returns it and gTexts.Field is indexed with it, so the order must not change alone.
constexpr UINT32 kBoxRows[kPasswordFieldCount] = {kRowCurrentBox, kRowNewBox, kRowConfirmBox};

PASSWORD_TEXTS gTexts = {};
// The question the pop-up works on: a copy of its value descriptor, kept for a reopening.
ITEM_DESCRIPTOR gQuestion = {};
bool gHaveQuestion = false;
// Where the question's record stands, to find it again when the setup data moves.
QUESTION_PLACE gQuestionPlace = {};
UINT64 gLastResult = kPasswordNothingDone;

// Returns the engine's own record, not a copy, or null while no question is held. Callers fetch it
// anew for each use because RebindPasswordPopupQuestion can change the pointer.
CONTROL_INFO *Question() {
  return gHaveQuestion ? static_cast<CONTROL_INFO *>(gQuestion.Data) : nullptr;
}

bool IsPasswordQuestion(const CONTROL_INFO *question) {
  return question != nullptr && question->ControlType == kControlTypePassword;
}

// The widgets of the boxes may still hold typed characters: they get an empty value before the
// tree goes (what the edit box keeps of its own text is the edit box's to wipe).
void EmptyBoxWidgets() {
  for (UINT32 row : kBoxRows) {
    ITEM_NODE *node = FindNodeByRowId(gPasswordPopupRoot, row);
    CControl *control = node != nullptr ? node->Widget : nullptr;
    if (control == nullptr) continue;
    // The widget owns the value block it is given.
    auto *empty = static_cast<CHAR16 *>(AllocateItemRecord(sizeof(CHAR16)));
    if (empty != nullptr) control->SetValue(empty, sizeof(CHAR16));
  }
}

// A box that was never bound still has its shared-kind descriptor, which the tree's release keeps:
// it goes here.
void FreeUnboundBoxes() {
  for (UINT32 row : kBoxRows) {
    ITEM_NODE *node = FindNodeByRowId(gPasswordPopupRoot, row);
    ITEM_DESCRIPTOR *descriptor = node != nullptr ? NodeDescriptor(node) : nullptr;
    // A bound box is skipped because its Data is the engine's question record, which must not be
    // freed here.
    if (descriptor == nullptr || descriptor->Kind != kKindPasswordBox) continue;
    FreeItemRecord(descriptor->Data);
    FreeItemRecord(descriptor->ValueText);
    FreeItemRecord(descriptor);
    // Cleared so that ReleasePopupTree, which runs next, does not meet a freed descriptor.
    node->Descriptor = nullptr;
  }
}

void FreeTree() {
  // The first two steps look the boxes up through the root, so they must come before the tree is
  // released.
  EmptyBoxWidgets();
  FreeUnboundBoxes();
  ReleasePopupTree(&gPasswordPopupRoot);
}

// Compares descriptor addresses, not contents, since all bound boxes share the question's
// contents. The descriptor of the new-password box gives 1; one that belongs to no box gives
// kPasswordFieldCount, which callers treat as "no field".
UINTN FieldOf(ITEM_NODE *root, ITEM_DESCRIPTOR *field) {
  if (root == nullptr || field == nullptr) return kPasswordFieldCount;
  for (UINTN i = 0; i < kPasswordFieldCount; ++i) {
    ITEM_NODE *node = FindNodeByRowId(gPasswordPopupRoot, kBoxRows[i]);
    if (node != nullptr && node->Descriptor == field) return i;
  }
  return kPasswordFieldCount;
}

// The row goes with its label and box, so that the new-password rows move up into its place
// rather than leaving a gap under the title.
void HideCurrentRow() {
  for (UINT32 row : {kRowCurrent, kRowCurrentLabel, kRowCurrentBox}) {
    ITEM_NODE *node = FindNodeByRowId(gPasswordPopupRoot, row);
    if (node == nullptr) continue;
    node->State = 0;
    if (node->Widget != nullptr) node->Widget->SetState(kControlHidden);
  }
}

// Gives a box's descriptor the question's contents; its own identity, cached value and (for an
// unbound box) record stay its own, and the record goes.
void AdoptQuestion(ITEM_DESCRIPTOR *box, const ITEM_DESCRIPTOR &question) {
  // A front-end record belongs to the box, and the assignment below overwrites the only pointer to
  // it kept here, so it is freed first.
  if (box->Origin == ITEM_ORIGIN_FRONTEND) FreeItemRecord(box->Data);
  // The question's copy comes with a null ValueText and a zero size; without saving these fields
  // the box would lose its own cached text.
  void *valueText = box->ValueText;
  const UINT32 valueSize = box->ValueSize;
  const UINT32 identity = box->Identity;
  *box = question;
  box->Kind = ITEM_KIND_VALUE;
  // The box must not share the question's Options pointer.
  box->Options = nullptr;
  box->ValueText = valueText;
  box->ValueSize = valueSize;
  box->Identity = identity;
}

void ShowPage() {
  ShowItemTree(gPageRootNode, gFocusItem);
}

}  // namespace

void BuildPasswordPopup() {
  // Typed texts go first, so a rebuilt pop-up never starts with characters meant for an earlier
  // opening.
  WipePasswordTexts(&gTexts);
  FreeTree();
  const LAYOUT_BUILD build = {
      kPasswordLayout,  sizeof(kPasswordLayout) / sizeof(kPasswordLayout[0]), kPasswordTable.data(), PasswordKind, 0,
      DressPasswordNode};
  gPasswordPopupRoot = BuildLayoutTree(build);
}

void PreparePasswordPopup(ITEM_NODE *root, ITEM_DESCRIPTOR *question) {
  if (root == nullptr || question == nullptr || question == kNoDescriptor) return;
  gQuestion = *question;
  // The cached text stays with the descriptor that was passed in; the kept copy must not hold a
  // second pointer to it.
  gQuestion.ValueText = nullptr;
  gQuestion.ValueSize = 0;
  gHaveQuestion = true;
  // Noted while the record is still in place, since the pointer alone cannot find the question
  // again after the setup data is parsed anew.
  gQuestionPlace = PlaceOfQuestion(static_cast<const CONTROL_INFO *>(gQuestion.Data));
  for (ITEM_NODE *node = root; node != nullptr; node = NextInSubtree(node, root)) {
    RaiseNodeState(node, kNodeStateEditData);
  }
  for (UINT32 row : kBoxRows) {
    ITEM_NODE *node = FindNodeByRowId(gPasswordPopupRoot, row);
    if (node == nullptr || NodeDescriptor(node) == nullptr) continue;
    const UINT32 kind = node->Descriptor->Kind;
    // Accepts a fresh box as well as one that is already bound, so the same tree can be prepared
    // again; a box of another kind is left alone.
    if (kind != kKindPasswordBox && kind != ITEM_KIND_VALUE) continue;
    // Each box keeps its own descriptor (its identity tells the boxes apart) with the question's
    // contents; the cached value stays the box's own.
    AdoptQuestion(node->Descriptor, gQuestion);
  }
  // Comes after the loop that raises the state of every node, the three hidden ones included, and
  // needs the widgets to exist already so that they can be hidden too.
  if (!PasswordExists(Question())) HideCurrentRow();
}

// The descriptor is copied before BuildPasswordPopup frees the old tree, so it may even belong to
// that tree. Widgets are created and bound before PreparePasswordPopup, which sets the state of
// the current-password row's widgets, and the tree is shown last. If the build yields no root, the
// current screen stays.
void OpenPasswordPopup(ITEM_DESCRIPTOR *question) {
  ITEM_DESCRIPTOR copy = {};
  if (question != nullptr && question != kNoDescriptor) copy = *question;
  BuildPasswordPopup();
  if (gPasswordPopupRoot == nullptr) return;
  CreateNodeWidgets(gPasswordPopupRoot);
  RunNodePass(gPasswordPopupRoot, kBindPass);
  PreparePasswordPopup(gPasswordPopupRoot, question != nullptr && question != kNoDescriptor ? &copy : nullptr);
  ShowItemTree(gPasswordPopupRoot, NodeDescriptor(gPasswordPopupRoot));
}

// Keys for an unknown descriptor, or without a password question, are dropped. A key for the
// confirmation box goes to gTexts.Field[2], and the question's storage width is passed along with
// it.
void PasswordPopupKeyInput(ITEM_NODE *root, ITEM_DESCRIPTOR *field, CHAR16 key, UINT32 action) {
  const UINTN index = FieldOf(root, field);
  CONTROL_INFO *question = Question();
  if (index >= kPasswordFieldCount || !IsPasswordQuestion(question)) return;
  PasswordTextKey(&gTexts.Field[index], GetControlStorageWidth(question), action, key);
}

// Not a mere test: kPasswordStored means the new password has been stored by the time this
// returns.
UINT64 CheckPasswordPopup(ITEM_NODE *root) {
  if (root == nullptr || !IsPasswordQuestion(Question())) return kPasswordNothingDone;
  gLastResult = CheckPasswordTexts(Question(), &gTexts);
  return gLastResult;
}

// The characters exist twice, in gTexts and in the widgets' values, so both are cleared.
void FreePasswordTexts(ITEM_NODE *) {
  WipePasswordTexts(&gTexts);
  EmptyBoxWidgets();
}

EFI_STATUS PasswordPopupOk(ITEM_DESCRIPTOR *) {
  const UINT64 result = CheckPasswordPopup(gPasswordPopupRoot);
  // After the check, which reads the texts, and before the switch, so that no branch shows another
  // screen while they are still held.
  FreePasswordTexts(gPasswordPopupRoot);
  switch (result) {
    case kPasswordStored:
      // The rows are refreshed before the page is shown again, so that it reflects the stored
      // password.
      RefreshPageRows(gCurrentPageNode);
      ShowPage();
      break;
    case kPasswordAskClear:
      ShowConfirmation(EngineTemplate(kMsgBoxClearOldPassword), kActionClearPassword);
      break;
    case kPasswordInvalid:
      // An invalid entry and a wrong current password carry the same retry action and differ only
      // in the message.
      ShowConfirmation(EngineTemplate(kMsgBoxInvalidPassword), kActionRetryPassword);
      break;
    case kPasswordWrongCurrent:
      ShowConfirmation(&gInvalidCurrentPasswordTemplate, kActionRetryPassword);
      break;
    default:
      // Nothing was stored: the pop-up stays, its fields emptied, for another try.
      if (gHaveQuestion) {
        ITEM_DESCRIPTOR question = gQuestion;
        OpenPasswordPopup(&question);
      }
      break;
  }
  return EFI_SUCCESS;
}

EFI_STATUS PasswordPopupCancel(ITEM_DESCRIPTOR *) {
  FreePasswordTexts(gPasswordPopupRoot);
  ShowPage();
  return EFI_SUCCESS;
}

// Works on the question kept from the last opening; without one, or if it is no password question,
// only the typed texts are wiped.
void ClearPopupPassword() {
  WipePasswordTexts(&gTexts);
  if (IsPasswordQuestion(Question())) StorePassword(Question(), u"");
}

void ReopenPasswordPopup() {
  // The question may have been released while the confirmation was open; the page is shown then
  // instead of a pop-up with nothing to edit.
  if (!gHaveQuestion) {
    ShowPage();
    return;
  }
  ITEM_DESCRIPTOR question = gQuestion;
  OpenPasswordPopup(&question);
}

// Once gHaveQuestion is false, Question() returns null, so late keys and checks do nothing.
void ReleasePasswordPopup() {
  WipePasswordTexts(&gTexts);
  FreeTree();
  gQuestion = {};
  gHaveQuestion = false;
  gQuestionPlace = {};
  gLastResult = kPasswordNothingDone;
}

void RebindPasswordPopupQuestion() {
  if (!gHaveQuestion) return;
  // Used only for comparison and never read through, as the record it points to may be gone.
  const void *old = gQuestion.Data;
  if (CONTROL_INFO *moved = QuestionAtPlace(gQuestionPlace)) {
    gQuestion.Data = moved;
    for (UINT32 row : kBoxRows) {
      ITEM_NODE *node = gPasswordPopupRoot != nullptr ? FindNodeByRowId(gPasswordPopupRoot, row) : nullptr;
      ITEM_DESCRIPTOR *box = node != nullptr ? NodeDescriptor(node) : nullptr;
      // Only boxes bound to the old record are moved; an unbound box has a record of its own.
      if (box != nullptr && box->Data == old) box->Data = moved;
    }
    return;
  }
  // The question went with its formset (or its record is a row's copy, which the rebind replaced):
  // nothing is left to store a password for.
  const bool shown = gPasswordPopupRoot != nullptr && gActiveItemTree == gPasswordPopupRoot;
  // The page becomes the active tree before the pop-up's tree is freed, so the screen is not left
  // on released nodes.
  if (shown) ShowPage();
  ReleasePasswordPopup();
}
