// Search: the query, the walk over the questions, the result rows and the Search pop-up.
#include "gui/frontend/popup_look.h"
#include "gui/frontend/search.h"

#include <cstring>

#include "data/art/gui_images.h"
#include "data/attribute_table.h"
#include "data/theme/theme.h"
#include "engine/core/base/pool.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/forms/conditions/conditions.h"
#include "engine/forms/ifr/ifr_accessors.h"
#include "engine/forms/setup_data_lists.h"
#include "engine/forms/storage/question.h"
#include "frontend.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/item_questions.h"
#include "gui/frontend/popup_tree.h"
#include "gui/frontend/screens_calls.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/control.h"
#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/value_text.h"

// Searches the prompts of the setup questions for a typed text and shows the matches as live
// question rows in a pop-up. OpenSearchPopup remembers the shown tree and builds the pop-up; Enter
// or OK leads to SubmitSearch, which runs the walk, builds the rows and reports an empty result.
// Matches are kept as identities, not pointers, and are looked up again whenever rows are built.
// The query buffer, result table, rows and tree are shared globals, which ResetSearch frees in a
// fixed order. CloseSearchPopup puts the remembered tree back before it calls ResetSearch.
ITEM_NODE *gSearchPopupRoot = nullptr;

namespace {

using namespace attribute_table;

// Forms left out of the search, as the board's forms need them (repeats kept as listed).
constexpr UINT16 kExcludedForms[] = {10076, 10005, 10075, 10257, 10039, 10025, 10022, 10023, 10024,
                                     10039, 10075, 10255, 10027, 10028, 10271, 10042, 10065, 10066,
                                     10071, 10068, 10069, 10050, 10051, 10052, 10053};

constexpr const CHAR16 kEnglish[] = u"en-US";
constexpr UINT16 kNoPrompt = 0xFFFF;
constexpr UINT16 kScanEsc = 0x17;
constexpr UINT32 kKeyActionEnter = 9;
// The button's label alignment (centred in both directions with 1).
constexpr UINT32 kAttrLabelVerticalAlignment = 328;
// Size of the not-found message in characters, terminator included; a longer text is cut.
constexpr UINTN kNotFoundChars = 100;

// Kinds of the pop-up's root (closes) and of its two panels (close on ESC).
constexpr UINT32 kKindSearchRoot = 0x1004D;
constexpr UINT32 kKindSearchPanel = 0x1004C;

// Text ids in the engine's own package.
constexpr UINT32 kStrSearch = 194;
constexpr UINT32 kStrOk = 196;
constexpr UINT32 kStrExit = 197;
constexpr UINT32 kStrNote = 198;
constexpr UINT16 kStrTooShort = 951;
constexpr UINT16 kStrNotFoundTitle = 952;
constexpr UINT16 kStrNotFound = 953;

// The result table and the rows made from it.
FAVORITE_ENTRY *gResults = nullptr;
UINTN gResultCount = 0;
// One node per built row. The count can be lower than gResultCount, because a question that is no
// longer found gets no row.
ITEM_NODE **gResultRows = nullptr;
UINTN gResultRowCount = 0;

// The query buffer of the open pop-up, and what was shown when it opened.
CHAR16 *gQuery = nullptr;
// These three point to nodes and a descriptor that belong to other screens; they are put back on
// close and never freed here.
ITEM_NODE *gSavedTree = nullptr;
ITEM_NODE *gSavedPageNode = nullptr;
ITEM_DESCRIPTOR *gSavedFocus = nullptr;
// Set by the search handler, so that OK, whose Enter to the edit box already searched, does not
// search and report a second time.
bool gSearchedByEnter = false;

// Whether a question is one the search looks at: an ordinary one-of, checkbox, numeric or string.
bool IsSearchedQuestion(const CONTROL_INFO *question) {
  switch (question->ControlType) {
    case kControlTypeOneOf:
    case kControlTypeCheckbox:
    case kControlTypeNumeric:
    case kControlTypeString:
      break;
    default:
      return false;
  }
  // The opcode test comes first, and ReadPrompt relies on it because it reads the prompt token
  // from that opcode.
  return question->QuestionOpcode != nullptr && GetSpecialControlValue(question, nullptr) == kSpecialOrdinary;
}

bool IsSearchedPage(const PAGE_INFO *page) {
  // Leaves out pages without a form set, form id or controls, before the costlier GUID and
  // exclusion checks.
  if (!PageHasFormSet(page) || page->FormId == 0 || page->ControlCount == 0) return false;
  const GUID_INFO *guid = GetGuidInfo(page->GuidInfoIndex);
  if (guid == nullptr || !GuidBytesEqual(&guid->FormSetGuid, &kMainSetupFormSetGuid)) return false;
  return !IsSearchExcludedForm(page->FormId);
}

// The English prompt, else the prompt in the current language; null when neither is readable.
CHAR16 *ReadPrompt(const CONTROL_INFO *question) {
  // Token 0 means no text. Token 0xFFFF is still tried in English but not in the current language.
  // The caller owns the returned text and frees it.
  const UINT16 prompt = GetIfrPromptToken(question->QuestionOpcode);
  if (prompt == 0) return nullptr;
  CHAR16 *text = HiiGetString(question->HiiHandle, prompt, kEnglish);
  if (text == nullptr && prompt != kNoPrompt) text = HiiGetString(question->HiiHandle, prompt, nullptr);
  return text;
}

bool EnsureResultTable() {
  // The old results go even if the new table cannot be allocated; the count is then 0 and matches
  // the null table.
  FreePoolAndNull(&gResults);
  gResultCount = 0;
  gResults = static_cast<FAVORITE_ENTRY *>(EfiLibAllocateZeroPool(kSearchMaxResults * sizeof(FAVORITE_ENTRY)));
  return gResults != nullptr;
}

UINT8 ConditionStateOf(const CONTROL_INFO *question) {
  // Any answer other than suppress or gray-out counts as normal. The state is worked out when the
  // row is built, so it reflects the settings at that moment.
  switch (EvaluateControlCondition(question)) {
    case COND_SUPPRESS:
      return kConditionHidden;
    case COND_GRAYOUT:
      return kConditionDisabled;
    default:
      return kConditionNormal;
  }
}

// ----------------------------------------------------------------------------------------------
// The pop-up's layout.

enum : UINT32 {
  // Numbered 0 to 11 in the same order as the rows of kLayout.
  kRowRoot = 0,
  kRowShade,
  kRowPanelImage,
  kRowPanel,
  kRowTitle,
  kRowEdit,
  kRowOk,
  kRowExit,
  kRowNote,
  kRowLine,
  kRowResults,
  kRowResultList,
};

enum : UINT32 {
  // Attribute keys 12 to 23, clear of the row ids 0 to 11; kTable has an entry for each.
  kKeyRoot = 12,
  kKeyShade,
  kKeyPanelImage,
  kKeyPanel,
  kKeyTitle,
  kKeyEdit,
  kKeyOk,
  kKeyExit,
  kKeyNote,
  kKeyLine,
  kKeyResults,
  kKeyResultList,
};

void OnClose(ITEM_DESCRIPTOR *, void *) {
  CloseSearchPopup();
}
void OnCloseOnEsc(ITEM_DESCRIPTOR *descriptor, void *);
void OnSearchEnter(ITEM_DESCRIPTOR *, void *) {
  // The flag is set before the search, so that OnOk sees it when its own Enter to the edit box has
  // come through here.
  gSearchedByEnter = true;
  SubmitSearch();
}
void OnOk(ITEM_DESCRIPTOR *, void *);

constexpr UINT32 kText = DISPLAY_STYLE_TEXT;

// Activating the root or Exit closes the pop-up at once, while the two panels use OnCloseOnEsc and
// close for that key alone. Result rows are not listed here; ShowSearchResults adds them under
// kRowResultList.
constexpr LAYOUT_ROW kLayout[] = {
    {OnClose, 0, 0, kWidgetPageContainer, 0, kRowRoot, kKeyRoot},
    {nullptr, 0, 0, kWidgetImage, kRowRoot, kRowShade, kKeyShade},
    {nullptr, 0, 0, kWidgetImage, kRowRoot, kRowPanelImage, kKeyPanelImage},
    {OnCloseOnEsc, 0, 0, kWidgetPageContainer, kRowRoot, kRowPanel, kKeyPanel},
    {nullptr, kStrSearch, kText, kWidgetStaticText, kRowPanel, kRowTitle, kKeyTitle},
    {OnSearchEnter, 0, kText, kWidgetEditBox, kRowPanel, kRowEdit, kKeyEdit},
    {OnOk, kStrOk, kText, kWidgetButton, kRowPanel, kRowOk, kKeyOk},
    {OnClose, kStrExit, kText, kWidgetButton, kRowPanel, kRowExit, kKeyExit},
    {nullptr, kStrNote, kText, kWidgetStaticText, kRowPanel, kRowNote, kKeyNote},
    {nullptr, 0, 0, kWidgetSeparator, kRowPanel, kRowLine, kKeyLine},
    {OnCloseOnEsc, 0, 0, kWidgetPageContainer, kRowRoot, kRowResults, kKeyResults},
    {nullptr, 0, 0, kWidgetVerticalList, kRowResults, kRowResultList, kKeyResultList},
};
static_assert(sizeof(kLayout) / sizeof(kLayout[0]) == 12);

UINT32 KindOfRow(const LAYOUT_ROW &row) {
  switch (row.Id) {
    case kRowRoot:
      return kKindSearchRoot;
    case kRowPanel:
    case kRowResults:
      return kKindSearchPanel;
    case kRowTitle:
    case kRowNote:
      return ITEM_KIND_POPUP_TEXT;
    case kRowEdit:
      // Must be the same kind that BuildSearchPopup passes to SetItemTextBuffer, which ties the
      // query buffer to the edit box by kind.
      return ITEM_KIND_EDIT_TEXT_4;
    case kRowOk:
    case kRowExit:
      return ITEM_KIND_BUTTON;
    default:
      return ITEM_KIND_TEXT;
  }
}

void DressNode(ITEM_NODE *node, const LAYOUT_ROW &row) {
  // The build gives its nodes the option-list edit style; the query field needs the plain one in
  // its place.
  if (row.Id == kRowEdit) node->EditStyle = EDIT_STYLE_PLAIN;
}

// Geometry on the 1024 x 768 design screen.
constexpr INT32 kPanelWidth = theme::Space(150);
constexpr INT32 kPanelX = (theme::kDesignWidth - kPanelWidth) / 2;
constexpr INT32 kPanelY = theme::Space(16);
constexpr INT32 kInset = theme::Space(6);
constexpr INT32 kInner = kPanelWidth - 2 * kInset;
constexpr INT32 kTitleHeight = theme::Space(8);
// Counted from the panel's top, as are the note and line positions below, since these parts are
// the panel's children.
constexpr INT32 kEditY = kInset + kTitleHeight + theme::kGap;
constexpr INT32 kFieldHeight = theme::Space(9);
constexpr INT32 kButtonWidth = theme::Space(28);
// What the two buttons and their gaps leave over, so that the field, OK and Exit together fill the
// inner width exactly.
constexpr INT32 kEditWidth = kInner - 2 * (kButtonWidth + theme::kGap);
constexpr INT32 kNoteY = kEditY + kFieldHeight + theme::Space(3);
constexpr INT32 kNoteHeight = theme::Space(14);
constexpr INT32 kLineY = kNoteY + kNoteHeight + theme::kGap;
// Follows from the parts above it: a taller note or title pushes the line, the panel's end and the
// results down by itself.
constexpr INT32 kPanelHeight = kLineY + 1 + kInset;
// On the screen again, not in the panel: the results are a separate panel below the first,
// reaching to Space(12) above the screen's foot.
constexpr INT32 kResultsY = kPanelY + kPanelHeight + theme::Space(3);
constexpr INT32 kResultsHeight = theme::kDesignHeight - kResultsY - theme::Space(12);

template <typename K>
constexpr auto Button(K key, INT32 x) {
  return Item(key, X(x), Y(kEditY), Width(kButtonWidth), Height(kFieldHeight), FontSize(theme::kFontBody),
              TextColor(theme::Text), FocusedTextColor(theme::TextOnAccent), BoxFill(theme::SurfaceRaised),
              FocusedBoxFill(theme::Accent), HoveredBoxFill(theme::BorderStrong), Border(theme::BorderStrong),
              FocusedBorder(theme::Accent), HoveredBorder(theme::Accent), ShowFill(true), ShowBorder(true),
              Focusable(true), Attribute(ATTR_CLASS_VALUE, 1), Attribute(kAttrLabelVerticalAlignment, 1));
}

// Result rows: the question rows of the Advanced pages, a prompt on the left and its value on
// the right.
constexpr INT32 kRowWidth = kPanelWidth - theme::Space(8);
constexpr INT32 kRowHeight = theme::kRowHeight + theme::Space(3);
constexpr INT32 kValueWidth = theme::Space(56);
// Of a 568-wide row the value box takes 224, leaving 568 - 224 - 24 = 320 for the prompt; the 24
// covers the gap between them and some spare room.
constexpr INT32 kPromptWidth = kRowWidth - kValueWidth - theme::Space(6);

template <typename K>
constexpr auto Prompt(K key) {
  return Item(key, Width(kPromptWidth), Height(kRowHeight), FontSize(theme::kFontBody), TextColor(theme::Text),
              DisabledTextColor(theme::TextDisabled), HorizontalInset(theme::Space(2)));
}

// A value box; its text stands a grid step in from the edge (the check box's halves fill it).
template <typename K, typename... More>
constexpr auto Value(K key, INT32 labelX = theme::Space(2), More... more) {
  return Item(key, Width(kValueWidth), Height(kRowHeight - 2), FontSize(theme::kFontBody), TextColor(theme::Text),
              FocusedTextColor(theme::Accent), HoveredTextColor(theme::Text), DisabledTextColor(theme::TextDisabled),
              Fill(theme::SurfaceRaised), HoveredFill(theme::BorderStrong), Border(theme::Border),
              FocusedBorder(theme::Accent), DisabledBorder(theme::Border), BoxFill(theme::SurfaceRaised),
              FocusedBoxFill(theme::SurfaceRaised), DisabledBoxFill(theme::Surface), LabelX(labelX), Focusable(true),
              more...);
}
// A one-of's box shows the drop-down's chevron, drawn for the value box's size; the box fill is left
// to the element's own fill, which lies under the picture (the box's fill would cover it).
static_assert(kValueWidth == 224 && kRowHeight - 2 == 34, "the one-of box picture is drawn for the value box's size");

constexpr auto MakeTable() {
  // Holds the keys of the question rows as well as those of kLayout, because ShowSearchResults
  // binds the whole tree, new rows included, to this one table.
  return AttributeTable(
      Item(kKeyRoot, X(0), Y(0), Width(theme::kDesignWidth), Height(theme::kDesignHeight)),
      popup_look::ScrimRun(kKeyShade), popup_look::AccentRun(kKeyPanelImage, kPanelX, kPanelY, kPanelWidth),
      popup_look::PanelRun(kKeyPanel, kPanelX, kPanelY, kPanelWidth, kPanelHeight),
      Item(kKeyTitle, X(kInset), Y(kInset), Width(kInner), Height(kTitleHeight), FontSize(theme::kFontTitle),
           TextColor(theme::Text)),
      Item(kKeyEdit, X(kInset), Y(kEditY), Width(kEditWidth), Height(kFieldHeight), FontSize(theme::kFontBody),
           TextColor(theme::Text), BoxFill(theme::Background), Border(theme::BorderStrong),
           FocusedBorder(theme::Accent), ShowBorder(true), LabelX(theme::Space(2)), Focusable(true)),
      Button(kKeyOk, kInset + kEditWidth + theme::kGap),
      Button(kKeyExit, kInset + kEditWidth + kButtonWidth + 2 * theme::kGap),
      Item(kKeyNote, X(kInset), Y(kNoteY), Width(kInner), Height(kNoteHeight), FontSize(theme::kFontSmall),
           TextColor(theme::TextMuted)),
      Item(kKeyLine, X(kInset), Y(kLineY), Width(kInner), Height(1), TextColor(theme::Border), Fill(theme::Border),
           ShowFill(true)),
      Item(kKeyResults, X(kPanelX), Y(kResultsY), Width(kPanelWidth), Height(kResultsHeight), Fill(theme::Surface),
           ShowFill(true)),
      Item(kKeyResultList, X(theme::Space(2)), Y(theme::Space(2)), Width(kPanelWidth - theme::Space(4)),
           Height(kResultsHeight - theme::Space(4)), Layout(5, theme::Space(1))),
      Item(kKeyQuestionRow, Width(kRowWidth), Height(kRowHeight), FocusedFill(theme::AccentDim),
           HoveredFill(theme::SurfaceRaised), Layout(4, theme::Space(2))),
      Prompt(kKeyPromptPlain), Prompt(kKeyPromptCheckBox), Prompt(kKeyPromptOneOf), Prompt(kKeyPromptText),
      Value(kKeyValueCheckBox, 0),
      Value(kKeyValueOneOf, theme::Space(2), PictureSet(gGuiImageSetGuid), Picture(gui_images::kOneOfBoxSearch),
            ShowFill(false)),
      Value(kKeyValuePassword), Value(kKeyValueDate), Value(kKeyValueTime), Value(kKeyValueEdit),
      Item(kKeyValueText, Width(kValueWidth), Height(kRowHeight), FontSize(theme::kFontBody),
           TextColor(theme::TextMuted)));
}

constexpr auto kTable = MakeTable();

ITEM_NODE *EditNode() {
  // Looks the field up afresh at each call, so no pointer to it outlives the tree; null when no
  // pop-up is open.
  return gSearchPopupRoot != nullptr ? FindNodeByRowId(gSearchPopupRoot, kRowEdit) : nullptr;
}

// Shows a message over the tree that was active when the pop-up opened, then the pop-up again.
void ShowMessage(CHAR16 *title, CHAR16 *text) {
  // Kept for comparison: the global may be null or hold another tree by the time the message box
  // returns.
  ITEM_NODE *popup = gSearchPopupRoot;
  gPageRootNode = gSavedTree;
  UINT8 answer = 0;
  GuiShowMessageBox(title, text, kMessageBoxOk, &answer);
  if (popup == nullptr || popup != gSearchPopupRoot) return;  // the pop-up went meanwhile
  ShowItemTree(popup, NodeDescriptor(EditNode()));
  // The page root was switched to the saved tree for the message, so it must point to the pop-up
  // again.
  gPageRootNode = popup;
  gCurrentPageNode = popup;
}

void ShowEngineMessage(UINT16 titleId, CHAR16 *text) {
  CHAR16 empty[] = u"";
  // Id 0 asks for an empty title, as the too-short message does. The title is freed here; the text
  // stays the caller's.
  CHAR16 *title = titleId != 0 ? HiiGetString(EngineControlHandle(), titleId, nullptr) : nullptr;
  ShowMessage(title != nullptr ? title : empty, text);
  FreePoolAndNull(&title);
}

void OnOk(ITEM_DESCRIPTOR *, void *) {
  ITEM_NODE *edit = EditNode();
  // An Enter typed in the edit box earlier leaves the flag set, so it is cleared before it is used
  // as a test.
  gSearchedByEnter = false;
  // The edit box stores its text on Enter, and its commit runs the search handler.
  if (edit != nullptr && edit->Widget != nullptr) edit->Widget->OnKey(kKeyActionEnter);
  // Runs when the Enter did not reach the search handler, for example because the edit box has no
  // widget.
  if (!gSearchedByEnter) SubmitSearch();
  gSearchedByEnter = false;
}

void OnCloseOnEsc(ITEM_DESCRIPTOR *descriptor, void *) {
  ITEM_NODE *node = gSearchPopupRoot != nullptr ? FindNodeByDescriptor(descriptor, gSearchPopupRoot) : nullptr;
  // The last key is kept by the widget, so without a node or widget nothing can be told and the
  // pop-up stays open.
  if (node == nullptr || node->Widget == nullptr) return;
  if (node->Widget->GetLastKeyScanCode() == kScanEsc) CloseSearchPopup();
}

bool SearchMayOpen() {
  // Search opens over the Advanced frame or the QV Mode page and nothing else. With the pop-up
  // itself active this gives false, so a second one cannot replace the saved tree with the pop-up.
  ITEM_NODE *active = gActiveItemTree;
  if (active == nullptr) return false;
  // The address test is for the weak symbol of a screen the build lacks, the value test for a
  // screen not built yet.
  if (&gAdvancedFrameRoot != nullptr && gAdvancedFrameRoot != nullptr && active == gAdvancedFrameRoot) return true;
  return &gQvModePageRoot != nullptr && gQvModePageRoot != nullptr && active == gQvModePageRoot;
}

void FreeRowArray() {
  // Frees the array alone; the rows in it have to be gone already, or have never been stored.
  FreePoolAndNull(&gResultRows);
  gResultRowCount = 0;
}

}  // namespace

// ----------------------------------------------------------------------------------------------
// The query and the walk.

// "Your Search '%s' ..." with the query in place of the one %s, cut to the buffer.
void FormatSearchNotFound(const CHAR16 *format, const CHAR16 *query, CHAR16 *out, UINTN outChars) {
  UINTN n = 0;
  bool placed = false;
  // One place stays reserved for the terminator, so outChars must be at least 1. With format "'%s'
  // none", query "FAN" and room for 6, the result is "'FAN'": five characters and the terminator.
  for (const CHAR16 *c = format; *c != 0 && n + 1 < outChars; ++c) {
    if (!placed && c[0] == u'%' && c[1] == u's') {
      for (const CHAR16 *q = query; *q != 0 && n + 1 < outChars; ++q) out[n++] = *q;
      placed = true;
      // Skips the percent sign here and the letter through the loop's own step. A second %s is
      // copied as it stands.
      ++c;
      continue;
    }
    out[n++] = *c;
  }
  out[n] = 0;
}

bool IsSearchableQuery(const CHAR16 *query) {
  if (query == nullptr || query[0] == 0) return false;
  // Two characters or more are accepted whatever they are; a single one must be a digit. So "7"
  // can be searched, while "a" gets the too-short message.
  if (query[1] != 0) return true;
  return query[0] >= u'0' && query[0] <= u'9';
}

void FoldToUpper(CHAR16 *text) {
  for (; text != nullptr && *text != 0; ++text) {
    // Folds a to z in place and leaves letters outside that range, such as accented ones, as they
    // are. Null is accepted.
    if (*text >= u'a' && *text <= u'z') *text = static_cast<CHAR16>(*text - u'a' + u'A');
  }
}

bool ContainsText(const CHAR16 *text, const CHAR16 *query) {
  // The comparison is exact, so RunSearch folds both texts first. An empty query matches any text.
  if (query[0] == 0) return true;
  for (; *text != 0; ++text) {
    UINTN i = 0;
    while (query[i] != 0 && text[i] == query[i]) ++i;
    // The inner loop ends at the query's end, which is a match, or at a difference, including the
    // end of the text. For "CPU FAN" and "FAN" it succeeds at offset 4.
    if (query[i] == 0) return true;
  }
  return false;
}

bool IsSearchExcludedForm(UINT16 formId) {
  for (UINT16 id : kExcludedForms) {
    if (id == formId) return true;
  }
  return false;
}

UINTN RunSearch(CHAR16 *query) {
  if (!EnsureResultTable()) return 0;
  // Folds the caller's buffer itself, not a copy, so the not-found message later quotes the query
  // in capitals.
  FoldToUpper(query);
  const UINT32 pages = GetPageCount();
  // Both loops test the limit: the inner one stops within a page, the outer one keeps the walk
  // from going on to further pages.
  for (UINT32 p = 0; p < pages && gResultCount < kSearchMaxResults; ++p) {
    PAGE_INFO *page = nullptr;
    if (EFI_ERROR(GetPageInfo(p, &page)) || !IsSearchedPage(page)) continue;
    for (UINT32 i = 0; i < page->ControlCount && gResultCount < kSearchMaxResults; ++i) {
      CONTROL_INFO *question = nullptr;
      // A page or control that cannot be read is skipped, and the walk goes on with the next.
      if (EFI_ERROR(GetPageControl(p, i, &question)) || !IsSearchedQuestion(question)) continue;
      CHAR16 *prompt = ReadPrompt(question);
      if (prompt == nullptr) continue;
      FoldToUpper(prompt);
      // Stores an identity made from the question and its form, which FindFavoriteQuestion can
      // resolve later.
      if (ContainsText(prompt, query)) gResults[gResultCount++] = FavoriteEntryOf(question, page->FormId);
      FreePoolAndNull(&prompt);
    }
  }
  return gResultCount;
}

const FAVORITE_ENTRY *SearchResults() {
  // Null before the first search and after a close. The table belongs to this module, and the next
  // search replaces it, so callers should not keep the pointer.
  return gResults;
}

UINTN SearchResultCount() {
  return gResultCount;
}

// ----------------------------------------------------------------------------------------------
// Rows and the pop-up.

ITEM_NODE *SearchResultList() {
  return gSearchPopupRoot != nullptr ? FindNodeByRowId(gSearchPopupRoot, kRowResultList) : nullptr;
}

void ClearSearchResults() {
  ITEM_NODE *list = SearchResultList();
  for (UINTN i = 0; i < gResultRowCount; ++i) {
    ITEM_NODE *row = gResultRows[i];
    if (row == nullptr) continue;
    // Widgets go first, then the link to the list, then the row: freeing the row earlier would
    // leave the list and the screen with pointers to freed memory.
    if (NodeHasWidget(row)) DetachItemWidgets(row);
    if (list != nullptr) RemoveChildNode(list, row);
    FreeQuestionRow(row);
  }
  FreeRowArray();
}

void ShowSearchResults() {
  ClearSearchResults();
  ITEM_NODE *list = SearchResultList();
  // The old rows are already cleared at this point, so a search without matches leaves an empty
  // list.
  if (list == nullptr || gResultCount == 0) return;
  // NOLINTNEXTLINE(bugprone-sizeof-expression): an array of pointers
  gResultRows = static_cast<ITEM_NODE **>(EfiLibAllocateZeroPool(gResultCount * sizeof(ITEM_NODE *)));
  if (gResultRows == nullptr) return;
  for (UINTN i = 0; i < gResultCount; ++i) {
    // Found again by identity: the control data may have moved since the search.
    CONTROL_INFO *question = FindFavoriteQuestion(gResults[i], nullptr);
    if (question == nullptr) continue;
    ITEM_NODE *row = BuildQuestionRow(list, question);
    // A failed build ends the loop, and the rows built so far are still shown; a question that is
    // not found merely skips its entry.
    if (row == nullptr) break;
    row->Descriptor->RowCallback = nullptr;
    row->Descriptor->ConditionState = ConditionStateOf(question);
    gResultRows[gResultRowCount++] = row;
  }
  BindNodeAttributes(gSearchPopupRoot, kTable.data());
  // If the pop-up is on screen, the new rows need widgets now, then binding, then values.
  // Otherwise the nodes wait until the tree is shown.
  if (NodeHasWidget(list)) {
    CreateNodeWidgets(list);
    RunNodePass(list, kBindPass);
    RunNodePass(list, kValuePass);
    gScreenChanged = TRUE;
  }
}

ITEM_NODE *BuildSearchPopup() {
  // Frees what an earlier pop-up left and clears the saved tree and focus, which is why
  // OpenSearchPopup stores those after this call.
  ResetSearch();
  gQuery = static_cast<CHAR16 *>(EfiLibAllocateZeroPool((kSearchQueryChars + 1) * sizeof(CHAR16)));
  if (gQuery == nullptr) return nullptr;
  // The buffer starts zeroed, so the query is empty and terminated. The size passed includes the
  // terminator.
  SetItemTextBuffer(ITEM_KIND_EDIT_TEXT_4, gQuery, kSearchQueryChars + 1);
  LAYOUT_BUILD build{};
  build.Rows = kLayout;
  build.RowCount = sizeof(kLayout) / sizeof(kLayout[0]);
  build.Attributes = kTable.data();
  build.KindOfRow = KindOfRow;
  build.EditStyle = EDIT_STYLE_OPTION_LIST;
  build.DressNode = DressNode;
  gSearchPopupRoot = BuildLayoutTree(build);
  // Also unhooks and frees the query buffer, so a failed build leaves nothing behind.
  if (gSearchPopupRoot == nullptr) ResetSearch();
  return gSearchPopupRoot;
}

void RebindSearchResults() {
  // Makes the rows anew from the stored identities, without a new search; does nothing before the
  // first search, when there is no table.
  if (gSearchPopupRoot != nullptr && gResults != nullptr) ShowSearchResults();
}

void OpenSearchPopup() {
  if (!SearchMayOpen()) return;
  // Read before the build and stored after it, since BuildSearchPopup resets the saved values. A
  // failed build leaves the present screen in place.
  ITEM_NODE *saved = gActiveItemTree;
  ITEM_DESCRIPTOR *focus = gFocusItem;
  ITEM_NODE *pageNode = gCurrentPageNode;
  if (BuildSearchPopup() == nullptr) return;
  gSavedTree = saved;
  gSavedFocus = focus;
  gSavedPageNode = pageNode;
  ShowItemTree(gSearchPopupRoot, NodeDescriptor(EditNode()));
}

void SubmitSearch() {
  if (gSearchPopupRoot == nullptr || gQuery == nullptr) return;
  // A query that is too short ends here, before RunSearch, so the results of the previous search
  // stay on screen.
  if (!IsSearchableQuery(gQuery)) {
    CHAR16 *text = HiiGetString(EngineControlHandle(), kStrTooShort, nullptr);
    CHAR16 fallback[] = u"A query requires a minimum of two characters.";
    // The fallback is a local array because the message takes a writable text. The pointer freed
    // below is the one from HiiGetString, never this array.
    ShowEngineMessage(0, text != nullptr ? text : fallback);
    FreePoolAndNull(&text);
    return;
  }
  RunSearch(gQuery);
  ShowSearchResults();
  // Shows the pop-up again with the focus on the query field, then makes it the current page as
  // well, which opening it did not do.
  ShowItemTree(gSearchPopupRoot, NodeDescriptor(EditNode()));
  gPageRootNode = gSearchPopupRoot;
  gCurrentPageNode = gSearchPopupRoot;
  // The rows speak for themselves; just an empty result goes on to the message.
  if (gResultCount != 0) return;
  CHAR16 *format = HiiGetString(EngineControlHandle(), kStrNotFound, nullptr);
  CHAR16 message[kNotFoundChars];
  FormatSearchNotFound(format != nullptr ? format : u"Your Search '%s' did not match any results.", gQuery, message,
                       kNotFoundChars);
  FreePoolAndNull(&format);
  ShowEngineMessage(kStrNotFoundTitle, message);
}

void CloseSearchPopup() {
  if (gSearchPopupRoot == nullptr) return;
  // Copied to locals because ResetSearch clears the saved values at the end.
  ITEM_NODE *tree = gSavedTree;
  ITEM_DESCRIPTOR *focus = gSavedFocus;
  // With the table gone, a call of RebindSearchResults while the old page is being shown does
  // nothing.
  FreePoolAndNull(&gResults);
  gResultCount = 0;
  gPageRootNode = tree;
  gCurrentPageNode = gSavedPageNode;
  // The old tree is shown before ResetSearch releases the pop-up, so the tree on screen is not the
  // one being freed.
  if (tree != nullptr) ShowItemTree(tree, focus);
  if (gCurrentPageNode != nullptr) {
    // Refreshes the texts and states of the page below, which may be out of date after a value was
    // changed in a result row.
    RefreshNodeStrings(gCurrentPageNode);
    ProcessNodeStates(gCurrentPageNode);
  }
  CGuiManager::Instance().ResetPointerHover();
  ResetSearch();
}

void ResetSearch() {
  // Order matters from here on: the widgets go first, then the result rows while their list can
  // still be found, then the tree.
  if (gSearchPopupRoot != nullptr && NodeHasWidget(gSearchPopupRoot)) DetachItemWidgets(gSearchPopupRoot);
  ClearSearchResults();
  if (gSearchPopupRoot != nullptr) ReleasePopupTree(&gSearchPopupRoot);
  // Takes the buffer away from the edit kind before the memory is freed. Each pointer is cleared
  // as it goes, so the function can be called repeatedly or with nothing open.
  if (gQuery != nullptr) SetItemTextBuffer(ITEM_KIND_EDIT_TEXT_4, nullptr, 0);
  FreePoolAndNull(&gQuery);
  FreePoolAndNull(&gResults);
  gResultCount = 0;
  gSavedTree = nullptr;
  gSavedPageNode = nullptr;
  gSavedFocus = nullptr;
}
