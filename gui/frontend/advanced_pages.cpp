#include "gui/frontend/advanced_pages.h"

#include "data/art/gui_images.h"
#include "data/attribute_table.h"
#include "data/theme/theme.h"
#include "engine/core/base/pool.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/forms/browser/form_browser.h"
#include "engine/forms/conditions/conditions.h"
#include "engine/forms/ifr/ifr_walk.h"
#include "engine/forms/merge/formset_merge.h"
#include "engine/forms/setup_data_lists.h"
#include "engine/forms/storage/question.h"
#include "gui/frontend/advanced_frame.h"
#include "gui/frontend/board_info.h"
#include "gui/frontend/frame_calls.h"
#include "gui/frontend/frontend_calls.h"
#include "gui/frontend/hii_text.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/item_questions.h"
#include "gui/toolkit/animation.h"
#include "gui/toolkit/control.h"
#include "gui/toolkit/edit_data.h"
#include "gui/toolkit/element.h"
#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/notify.h"
#include "gui/toolkit/pointer_router.h"
#include "gui/toolkit/update_queue.h"
#include "gui/toolkit/value_text.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/widgets/list_box.h"
#include "gui/toolkit/widgets/page_container.h"
#include "gui/toolkit/widgets/static_text.h"
#include "protocols/image_set.h"

// What the binding and the question rows give, referred to weakly so that the pages build (without
// rows or widgets) in a build that does not carry them.
void ProcessNodeStates(ITEM_NODE *node) __attribute__((weak));
void ReleaseQuestionCopy(CONTROL_INFO *question) __attribute__((weak));
bool IsQuestionCopy(const CONTROL_INFO *question) __attribute__((weak));
void RefreshNodeStrings(ITEM_NODE *node) __attribute__((weak));
void RefreshSpecialRows(ITEM_NODE *pageNode, PAGE_INFO *page) __attribute__((weak));
ITEM_NODE *BuildQuestionRow(ITEM_NODE *parent, CONTROL_INFO *question) __attribute__((weak));
void ExpandSpecialQuestion(ITEM_NODE **cursor, CONTROL_INFO *question, SPECIAL_CONTROL_INFO *special, bool build)
    __attribute__((weak));
extern BOOLEAN gRowsRebuilt __attribute__((weak));
extern BOOLEAN gScreenChanged __attribute__((weak));
extern BOOLEAN gFavoritesNavigation __attribute__((weak));
extern UINT32 gFavoritesDepth __attribute__((weak));
extern ITEM_HANDLER gQuestionRowCallback __attribute__((weak));
extern const ATTRIBUTE_ROW *gQuestionRowAttributes __attribute__((weak));

UINT32 gCurrentPageIndex = 0;
UINT16 gDefaultParentPage = 0;
ITEM_NODE *gPreviousPageNode = nullptr;
UINT16 gCurrentFormId = kFormFirstPage;
UINT32 gLastNavigationKind = kNavigateDeeper;
BOOLEAN gTabSelectionInProgress = FALSE;
ITEM_DESCRIPTOR *gLastActivatedItem = nullptr;

namespace {

using namespace attribute_table;

// Pages that are never shown in the Advanced mode: the driver-health form of the platform's own
// formset (unless a driver opened setup on a page) and the form kept for the QV Mode page.
constexpr EFI_GUID kPlatformDriverFormSetGuid = EfiGuid("80E1202E-2697-4264-9CC9-80762C3E5863");
constexpr UINT16 kFormPlatformDriver = 1;
constexpr UINT16 kFormQvMode = 10005;
constexpr UINT16 kFormTimings = 10397;
constexpr UINT16 kFormPlainRows = 10076;

constexpr UINT8 kSubtitleOpcode = 0x02;
constexpr const CHAR16 kSeparatorPrompt[] = u":--:";
constexpr UINT32 kStrHelpText = 820;  // the help panel's run-time text
constexpr UINT32 kTwoLevelsUp = 2;    // ESC goes to a parent page index of at least this
constexpr UINT8 kPolledCountdown = 3;
constexpr UINT8 kManyReadoutCells = 255;

constexpr UINT32 kKeyPromptTypeSubtitle = 0x1000D;
// The prompts of tuning rows with readout cells, by variant (plain and one-of questions).
constexpr UINT32 kKeyReadoutPromptPlain = 0x10013;
constexpr UINT32 kKeyReadoutPromptOneOf = 0x10018;
constexpr UINT32 kKeyFixedHeading = 0x1001D;
constexpr UINT32 kKeyFixedPrompt = 0x1001E;
constexpr UINT32 kKeyFixedValue = 0x1001F;

// --- Geometry ---------------------------------------------------------------------------------
constexpr INT32 kPageW = 732;
constexpr INT32 kPageH = 492;  // the frame's page container, less a grid step
constexpr INT32 kBodyInset = theme::Space(3);
constexpr INT32 kRowW = kPageW - 2 * kBodyInset - theme::Space(4);  // clear of the scroll bar's lane
constexpr INT32 kRowH = 28;
constexpr INT32 kPromptW = 372;
constexpr INT32 kValueW = kRowW - kPromptW - theme::Space(2);
constexpr INT32 kValueTextX = theme::Space(2);
constexpr INT32 kValueColumnText = kPromptW + theme::Space(2) + kValueTextX;  // from the row's left
constexpr INT32 kArrowW = 12;  // the submenu arrow that leads a link row, and its gap to the prompt
constexpr INT32 kArrowGap = theme::Space(1);
// A tuning row with readouts: prompt, cells, value. The cells come out of the prompt's width, so
// that the value box stays in the column of every other row.
constexpr INT32 kRowGap = theme::Space(2);
constexpr INT32 kReadoutCellW = 76;
constexpr INT32 kReadoutWideCellW = 104;  // the one cell of a rail or of more than three channels
constexpr UINT32 kReadoutVariants = 5;    // 0-3: that many channels and a total; 4: one wide cell
constexpr INT32 ReadoutPromptWidth(UINT32 variant) {
  const INT32 cells =
      variant < 4 ? static_cast<INT32>(variant + 1) * (kReadoutCellW + kRowGap) : kReadoutWideCellW + kRowGap;
  return kPromptW - cells;
}
static_assert(ReadoutPromptWidth(1) >= 200 && ReadoutPromptWidth(4) >= 200, "the readout rows this board has");
static_assert(ReadoutPromptWidth(3) > 0, "four channels still leave the prompt a place");

static_assert(kKeyRowSubmenu == kKeyQuestionLinkRow, "expanded link rows wear the link row's look");

constexpr Attr GuiSet() {
  return PictureSet(gGuiImageSetGuid);
}
constexpr UINT16 kPicPageHeader = gui_images::kPageHeader;
constexpr UINT16 kPicSubmenuArrow = gui_images::kSubmenuArrow;
constexpr UINT16 kPicBackIcon = gui_images::kBackIcon;
constexpr UINT16 kPicSeparator = gui_images::kRowSeparator;
constexpr UINT32 ATTR_ROW_MODE = 407;
constexpr UINT32 kListBoxFill = ATTR_LIST_COLOUR_FIRST + 1;  // the open list's own box

#define VORN_PROMPT(key, colour)                                                           \
  Item(key, Width(kPromptW), Height(kRowH), FontSize(theme::kFontBody), TextColor(colour), \
       DisabledTextColor(theme::TextDisabled), Attribute(ATTR_TEXT_VERTICAL_ALIGN, 1))
#define VORN_PROMPT_BUTTON(key, width, ...)                                                                        \
  Item(key, Width(width), Height(kRowH), FontSize(theme::kFontBody), TextColor(theme::Text),                       \
       FocusedTextColor(theme::TextOnAccent), FocusedFill(theme::Accent), HoveredTextColor(theme::Accent),         \
       DisabledTextColor(theme::TextDisabled), Border(theme::Surface), DisabledBorder(theme::Surface),             \
       HoveredBorder(theme::Surface), BoxFill(theme::Surface), DisabledBoxFill(theme::Surface), ShowBorder(false), \
       Attribute(ATTR_CLASS_VALUE, 0), Focusable(true) __VA_OPT__(, ) __VA_ARGS__)
#define VORN_READOUT_PROMPT(key, variant)                                                                \
  Item((key) + (variant), Width(ReadoutPromptWidth(variant)), Height(kRowH), FontSize(theme::kFontBody), \
       TextColor(theme::Text), DisabledTextColor(theme::TextDisabled), Attribute(ATTR_TEXT_VERTICAL_ALIGN, 1))
#define VORN_READOUT_PROMPTS(key)                                                                                     \
  VORN_READOUT_PROMPT(key, 0), VORN_READOUT_PROMPT(key, 1), VORN_READOUT_PROMPT(key, 2), VORN_READOUT_PROMPT(key, 3), \
      VORN_READOUT_PROMPT(key, 4)
// A value field: a raised box whose text turns to the accent while the field has the focus, its text
// a grid step in from the box's edge.
#define VORN_VALUE(key, labelX, ...)                                                                           \
  Item(key, Width(kValueW), Height(kRowH - 2), FontSize(theme::kFontBody), TextColor(theme::Text),             \
       FocusedTextColor(theme::Accent), HoveredTextColor(theme::Text), DisabledTextColor(theme::TextDisabled), \
       Fill(theme::SurfaceRaised), HoveredFill(theme::BorderStrong), Border(theme::Border),                    \
       FocusedBorder(theme::Accent), DisabledBorder(theme::Border), BoxFill(theme::SurfaceRaised),             \
       FocusedBoxFill(theme::SurfaceRaised), DisabledBoxFill(theme::Surface), LabelX(labelX),                  \
       Focusable(true) __VA_OPT__(, ) __VA_ARGS__)
// A one-of's open list in the page's colours: readable rows on the raised surface, the row under the
// focus in the accent.
#define VORN_CHOICE_ROWS                                                                     \
  Attribute(kListBoxFill, theme::SurfaceRaised),                                             \
      Attribute(ATTR_ROW_COLOUR_FIRST + CListBox::kNormalText, theme::Text),                 \
      Attribute(ATTR_ROW_COLOUR_FIRST + CListBox::kNormalFill, theme::SurfaceRaised),        \
      Attribute(ATTR_ROW_COLOUR_FIRST + CListBox::kFocusedText, theme::TextOnAccent),        \
      Attribute(ATTR_ROW_COLOUR_FIRST + CListBox::kFocusedFill, theme::Accent),              \
      Attribute(ATTR_ROW_COLOUR_FIRST + CListBox::kHoveredText, theme::Text),                \
      Attribute(ATTR_ROW_COLOUR_FIRST + CListBox::kHoveredFill, theme::BorderStrong),        \
      Attribute(ATTR_ROW_COLOUR_FIRST + CListBox::kHoveredFocusedText, theme::TextOnAccent), \
      Attribute(ATTR_ROW_COLOUR_FIRST + CListBox::kHoveredFocusedFill, theme::Accent)

// A one-of's box shows the drop-down's chevron, drawn for the value box's size; the box fill is left
// to the element's own fill, which lies under the picture (the box's fill would cover it).
static_assert(kValueW == 312 && kRowH - 2 == 26, "the one-of box picture is drawn for the value box's size");
#define VORN_CHOICE_BOX GuiSet(), Picture(gui_images::kOneOfBoxPage), ShowFill(false)

constexpr auto kPageAttributes = AttributeTable(
    Item(kKeyPageNode, X(0), Y(0), Width(kPageW), Height(kPageH), Attribute(ATTR_NAVIGATION_MODE, kNavigatePassOn)),
    Item(kKeyPageHeader, X(0), Y(0), Width(kPageW), Height(2), GuiSet(), Picture(kPicPageHeader)),
    Item(kKeyPageBody, X(kBodyInset), Y(theme::Space(2)), Width(kPageW - 2 * kBodyInset),
         Height(kPageH - theme::Space(4)), Layout(1, theme::Space(1))),
    Item(kKeySubPageHeader, Width(kRowW), Height(32), Layout(4, theme::Space(2))),
    Item(kKeyBackIcon, Width(16), Height(16), GuiSet(), Picture(kPicBackIcon)),
    Item(kKeyBackButton, Width(kRowW - 24), Height(kRowH), FontSize(theme::kFontBody), TextColor(theme::Accent),
         FocusedTextColor(theme::TextOnAccent), FocusedFill(theme::Accent), HoveredFill(theme::SurfaceRaised),
         Attribute(ATTR_CLASS_VALUE, 0), Focusable(true)),
    Item(kKeyRowPlain, Width(kRowW), Height(kRowH), FocusedFill(theme::AccentDim), HoveredFill(theme::SurfaceRaised),
         Layout(4, theme::Space(2))),
    Item(kKeyRowHeading, Width(kRowW), Height(kRowH), Layout(4, theme::Space(2))),
    Item(kKeyRowDateTime, Width(kRowW), Height(kRowH), FocusedFill(theme::AccentDim), HoveredFill(theme::SurfaceRaised),
         Layout(4, theme::Space(2))),
    // A link row: its button is the row's focus and hover mark, so the row itself stays plain (a row
    // fill would show as a strip beside the button).
    Item(kKeyRowSubmenu, Width(kRowW), Height(kRowH), Layout(4, kArrowGap)),
    Item(kKeySubmenuArrow, Width(kArrowW), Height(kRowH), GuiSet(), Picture(kPicSubmenuArrow)),
    VORN_PROMPT(kKeyPromptPlain, theme::Text), VORN_PROMPT(kKeyPromptCheckBox, theme::Text),
    VORN_PROMPT(kKeyPromptOneOf, theme::Text), VORN_PROMPT(kKeyPromptTypeSubtitle, theme::Accent),
    VORN_PROMPT(kKeyPromptText, theme::TextMuted),
    Item(kKeyPromptSubtitle, Width(kRowW), Height(kRowH), FontSize(theme::kFontBody), TextColor(theme::Accent),
         Attribute(ATTR_TEXT_VERTICAL_ALIGN, 2)),
    // A link or command: plain text on the page until it has the focus; no frame around it. Alone or
    // beside the submenu arrow and its gap, it ends at the row's end. A command's text may hold a
    // second column after a tab (a driver's health): it starts where the values' texts start.
    VORN_PROMPT_BUTTON(kKeyPromptButton, kRowW, LabelTabStop(kValueColumnText)),
    VORN_PROMPT_BUTTON(kKeyLinkButton, kRowW - kArrowW - kArrowGap),
    Item(kKeySeparator, Width(kRowW), Height(9), GuiSet(), Picture(kPicSeparator)), VORN_VALUE(kKeyValueCheckBox, 0),
    VORN_VALUE(kKeyValueOneOf, kValueTextX, VORN_CHOICE_ROWS, VORN_CHOICE_BOX),
    VORN_VALUE(kKeyValuePassword, kValueTextX), VORN_VALUE(kKeyValueDate, kValueTextX),
    VORN_VALUE(kKeyValueTime, kValueTextX), VORN_VALUE(kKeyValueEdit, kValueTextX),
    // Centred in the row like its prompt, so that both texts share one line.
    Item(kKeyValueText, Width(kValueW), Height(kRowH), FontSize(theme::kFontBody), TextColor(theme::TextMuted),
         Attribute(ATTR_TEXT_VERTICAL_ALIGN, 1)),
    Item(kKeyFixedHeading, Width(kRowW), Height(kRowH), FontSize(theme::kFontBody), TextColor(theme::Accent)),
    Item(kKeyFixedPrompt, Width(kPromptW), Height(kRowH), FontSize(theme::kFontBody), TextColor(theme::Text)),
    Item(kKeyFixedValue, Width(kValueW), Height(kRowH), FontSize(theme::kFontBody), TextColor(theme::TextMuted)),
    Item(kKeyReadoutCellFirst, Width(kReadoutCellW), Height(kRowH), FontSize(theme::kFontSmall),
         TextColor(theme::Text)),
    Item(kKeyReadoutCellFirst + 1, Width(kReadoutCellW), Height(kRowH), FontSize(theme::kFontSmall),
         TextColor(theme::Text)),
    Item(kKeyReadoutCellFirst + 2, Width(kReadoutCellW), Height(kRowH), FontSize(theme::kFontSmall),
         TextColor(theme::Text)),
    Item(kKeyReadoutCellFirst + 3, Width(kReadoutCellW), Height(kRowH), FontSize(theme::kFontSmall),
         TextColor(theme::Text)),
    Item(kKeyReadoutCellSingle, Width(kReadoutWideCellW), Height(kRowH), FontSize(theme::kFontSmall),
         TextColor(theme::Text)),
    Item(kKeyReadoutCellAll, Width(kReadoutWideCellW), Height(kRowH), FontSize(theme::kFontSmall),
         TextColor(theme::Text)),
    VORN_READOUT_PROMPTS(kKeyReadoutPromptPlain), VORN_READOUT_PROMPTS(kKeyReadoutPromptOneOf),
    Item(kRowPageBody, Attribute(ATTR_ROW_MODE, 0)));

#undef VORN_PROMPT
#undef VORN_PROMPT_BUTTON
#undef VORN_READOUT_PROMPTS
#undef VORN_READOUT_PROMPT
#undef VORN_VALUE
#undef VORN_CHOICE_ROWS

// --- Small helpers ------------------------------------------------------------------------------

// The binding keeps the page shown now; without the binding there is none.
ITEM_NODE *CurrentPageNode() {
  return &gCurrentPageNode != nullptr ? gCurrentPageNode : nullptr;
}
void SetCurrentPageNode(ITEM_NODE *node) {
  if (&gCurrentPageNode != nullptr) gCurrentPageNode = node;
}

ITEM_NODE *PageContainerNode() {
  ITEM_NODE *frame = AdvancedFrameRoot();
  return frame != nullptr ? FindNodeByKey(frame, kKeyPageContainer) : nullptr;
}

}  // namespace

bool IsWithdrawn(const ITEM_NODE *node) {
  for (UINTN i = 0; gHiddenPageNodes != nullptr && i < gHiddenPageNodeCount; ++i) {
    if (gHiddenPageNodes[i] == node) return true;
  }
  return false;
}

namespace {

PAGE_INFO *PageAt(UINT32 index) {
  PAGE_INFO *page = nullptr;
  if (EFI_ERROR(GetPageInfo(index, &page))) return nullptr;
  return page;
}

bool PageFormSetIs(const PAGE_INFO *page, const EFI_GUID &guid) {
  const GUID_INFO *info = GetGuidInfo(page->GuidInfoIndex);
  return info != nullptr && GuidBytesEqual(&info->FormSetGuid, &guid);
}

// A node with its descriptor, appended to parent when there is one; null when the pool is exhausted.
ITEM_NODE *NewItemNode(ITEM_NODE *parent, UINT32 origin, UINT32 kind, void *data, UINT32 type, UINT32 key) {
  auto *node = AllocateItemRecord<ITEM_NODE>();
  ITEM_DESCRIPTOR *descriptor = node != nullptr ? NewItemDescriptor(origin, kind, data) : nullptr;
  if (descriptor == nullptr) {
    FreeItemRecord(node);
    return nullptr;
  }
  node->Descriptor = descriptor;
  node->ControlType = type;
  node->ItemKey = key;
  node->State = kNodeStateEditData;
  if (parent != nullptr) AppendChildNode(parent, node);
  return node;
}

// A node of an engine item: the page, its body, a row part.
ITEM_NODE *NewEngineNode(ITEM_NODE *parent, UINT32 kind, void *data, UINT32 type, UINT32 key) {
  return NewItemNode(parent, ITEM_ORIGIN_ENGINE, kind, data, type, key);
}

// A front-end node without a data record (pictures, the header row).
ITEM_NODE *NewPlainNode(ITEM_NODE *parent, UINT32 origin, UINT32 kind, UINT32 type, UINT32 key) {
  return NewItemNode(parent, origin, kind, nullptr, type, key);
}

// Frees a page tree made here: the per-position question copies of its rows, the records and
// descriptors, then the nodes.
void FreePageSubtree(ITEM_NODE *node) {
  if (node == nullptr) return;
  for (ITEM_NODE *at = node; at != nullptr && &IsQuestionCopy != nullptr && &ReleaseQuestionCopy != nullptr;
       at = NextInSubtree(at, node)) {
    ITEM_DESCRIPTOR *descriptor = NodeDescriptor(at);
    if (descriptor == nullptr || descriptor->Kind != ITEM_KIND_QUESTION_ROW ||
        descriptor->Origin != ITEM_ORIGIN_ENGINE) {
      continue;
    }
    auto *question = static_cast<CONTROL_INFO *>(descriptor->Data);
    if (question != nullptr && IsQuestionCopy(question)) {
      // Every part of the row points at the copy; none may keep it.
      for (ITEM_NODE *part = at; part != nullptr; part = NextInSubtree(part, at)) {
        if (ITEM_DESCRIPTOR *d = NodeDescriptor(part); d != nullptr && d->Data == question) d->Data = nullptr;
      }
      ReleaseQuestionCopy(question);
    }
  }
  FreeBuiltLayoutTree(node);
}

// A text button under `parent` whose record links to the page: the page's id, form and parent. Null
// (nothing left allocated) when the pool is exhausted.
PAGE_LINK_DATA *AppendPageLinkButton(ITEM_NODE *parent, UINT32 kind, const PAGE_INFO *page, UINT32 itemKey,
                                     UINT32 rowId) {
  auto *link = AllocateItemRecord<PAGE_LINK_DATA>();
  auto *button = link != nullptr ? AllocateItemRecord<ITEM_NODE>() : nullptr;
  ITEM_DESCRIPTOR *descriptor = button != nullptr ? NewItemDescriptor(ITEM_ORIGIN_FRONTEND, kind, link) : nullptr;
  if (descriptor == nullptr) {
    FreeItemRecord(button);
    FreeItemRecord(link);
    return nullptr;
  }
  link->PageIndex = page->PageId;
  link->FormId = page->FormId;
  link->ParentPageIndex = page->ParentPage;
  button->Descriptor = descriptor;
  button->ControlType = kWidgetButton;
  button->DisplayStyle = DISPLAY_STYLE_TEXT;
  button->EditStyle = EDIT_STYLE_PLAIN;
  button->ItemKey = itemKey;
  button->RowId = rowId;
  button->Interactive = 1;
  button->State = kNodeStateEditData;
  AppendChildNode(parent, button);
  return link;
}

bool SubPageHeader(ITEM_NODE *body, PAGE_INFO *page) {
  ITEM_NODE *row =
      NewPlainNode(body, ITEM_ORIGIN_FRONTEND, ITEM_KIND_QUESTION_ROW, kWidgetFlowContainer, kKeySubPageHeader);
  if (row == nullptr) return false;
  if (NewPlainNode(row, ITEM_ORIGIN_ENGINE, 0, kWidgetImage, kKeyBackIcon) == nullptr) return false;
  PAGE_LINK_DATA *link = AppendPageLinkButton(row, ITEM_KIND_BACK_BUTTON, page, kKeyBackButton, 0);
  if (link == nullptr) return false;
  link->Action.Handler = BackButtonHandler;
  link->Page = page;
  return true;
}

UINT8 ConditionStateOf(const CONTROL_INFO *question) {
  switch (EvaluateControlCondition(question)) {
    case 1:
    case 2:
      return kConditionHidden;
    case 3:
      return kConditionDisabled;
    default:
      return kConditionNormal;
  }
}

void SetCondition(ITEM_NODE *row, UINT8 state) {
  for (ITEM_NODE *node = row; node != nullptr; node = NextInSubtree(node, row)) {
    if (ITEM_DESCRIPTOR *descriptor = NodeDescriptor(node)) descriptor->ConditionState = state;
  }
}

bool PromptIs(const CONTROL_INFO *question, const CHAR16 *text) {
  const UINT16 token = IfrU16(question->QuestionOpcode, kIfrPromptOffset);
  CHAR16 *prompt = token != 0 ? HiiGetString(question->HiiHandle, token, nullptr) : nullptr;
  bool same = prompt != nullptr;
  for (UINTN i = 0; same; ++i) {
    if (prompt[i] != text[i]) same = false;
    if (text[i] == 0 || prompt[i] == 0) break;
  }
  FreePoolAndNull(&prompt);
  return same;
}

UINT32 PromptKeyOf(const CONTROL_INFO *question, bool subtitle) {
  switch (question->ControlType) {
    case kControlTypeRef:
    case kControlTypePassword:
    case kControlTypeAction:
      return kKeyPromptButton;
    case kControlTypeSubtitle:
      return kKeyPromptTypeSubtitle;
    case kControlTypeText:
      return kKeyPromptText;
    case kControlTypeCheckbox:
      return kKeyPromptCheckBox;
    case kControlTypeOneOf:
      return kKeyPromptOneOf;
    default:
      return subtitle ? kKeyPromptSubtitle : kKeyPromptPlain;
  }
}

// The readout cells of a tuning row: K + 1 cells for K up to 3, else one.
bool AddReadoutCells(ITEM_NODE *row, ITEM_NODE *prompt, CONTROL_INFO *question, UINT16 formId) {
  if (gBoardInfoProvider.IsDramReadoutItem == nullptr) return true;
  const UINT16 promptToken = IfrU16(question->QuestionOpcode, kIfrPromptOffset);
  UINT8 count = 0;
  if (!gBoardInfoProvider.IsDramReadoutItem(promptToken, &count)) return true;
  const UINT32 variant = count <= 3 ? count : kReadoutVariants - 1;
  if (prompt->ItemKey == kKeyPromptOneOf) prompt->ItemKey = kKeyReadoutPromptOneOf + variant;
  if (prompt->ItemKey == kKeyPromptPlain) prompt->ItemKey = kKeyReadoutPromptPlain + variant;
  const UINTN cells = count <= 3 ? count + 1u : 1u;
  for (UINTN k = 0; k < cells; ++k) {
    auto *record = AllocateItemRecord<READOUT_CELL_DATA>();
    if (record == nullptr) return false;
    record->PromptToken = promptToken;
    record->FormId = formId;
    record->CellIndex = count <= 3 ? static_cast<UINT8>(k) : count;
    record->Question = question;
    const UINT32 key = count <= 3 ? kKeyReadoutCellFirst + static_cast<UINT32>(k)
                                  : (count == kManyReadoutCells ? kKeyReadoutCellAll : kKeyReadoutCellSingle);
    ITEM_NODE *cell = NewEngineNode(nullptr, ITEM_KIND_READOUT_CELL, record, kWidgetLabeledImage, key);
    if (cell == nullptr) {
      FreeItemRecord(record);
      return false;
    }
    cell->DisplayStyle = 117;
    NodeDescriptor(cell)->ConditionState = NodeDescriptor(row)->ConditionState;
    NodeDescriptor(cell)->RefreshCountdown = kPolledCountdown;
    NodeDescriptor(cell)->RefreshReload = kPolledCountdown;
    // After the prompt, before the value.
    ITEM_NODE *value = prompt->Next;
    AppendChildNode(row, cell);
    if (value != nullptr) {
      RemoveChildNode(row, value);
      AppendChildNode(row, value);
    }
  }
  return true;
}

// Only a link to a page wears the submenu arrow. A command row (one of setup's actions, a boot
// override) is a reference to the page that holds it: it runs something and opens no page.
bool LeadsToAnotherPage(const CONTROL_INFO *question) {
  return question->ControlType == kControlTypeRef && question->DestPage != kNoDestPage &&
         question->DestPage != question->PageIndex;
}

// The Advanced pages' look of a question row made by the shared row builder: row and prompt keys,
// the submenu arrow, separators, the condition state, readout cells and the timed re-read.
bool DressQuestionRow(ITEM_NODE *row, CONTROL_INFO *question, UINT16 formId) {
  const bool subtitle = IfrOpCode(question->QuestionOpcode) == kSubtitleOpcode;
  const UINT16 type = question->ControlType;
  ITEM_NODE *prompt = row->FirstChild;
  ITEM_NODE *value = prompt != nullptr ? prompt->Next : nullptr;
  SetCondition(row, ConditionStateOf(question));

  if (subtitle || type == kControlTypeSubtitle || type == kControlTypeText) {
    row->ItemKey = kKeyRowHeading;
  } else if (type == kControlTypeDate || type == kControlTypeTime) {
    row->ItemKey = kKeyRowDateTime;
  } else if (type == kControlTypeRef || type == kControlTypePassword || type == kControlTypeAction) {
    row->ItemKey = kKeyRowSubmenu;  // a link: the prompt button is the row
  } else {
    row->ItemKey = kKeyRowPlain;
  }
  if (prompt != nullptr) {
    prompt->ItemKey = PromptKeyOf(question, subtitle);
    if (prompt->ItemKey == kKeyPromptButton) {
      prompt->ControlType = kWidgetButton;
      prompt->Interactive = 1;
    }
    if (formId == kFormPlainRows && (subtitle || type == kControlTypeText)) {
      prompt->ItemKey = subtitle ? kKeyFixedHeading : kKeyFixedPrompt;
    }
  }
  const bool separator = type == kControlTypeText && prompt != nullptr && PromptIs(question, kSeparatorPrompt);
  if (separator) {
    prompt->ControlType = kWidgetSeparator;
    prompt->ItemKey = kKeySeparator;
    prompt->DisplayStyle = 0;
  }
  // A password row is its prompt button alone: the value is never shown, and a value box beside
  // the row-wide button wrapped under it, into the next row.
  if ((separator || type == kControlTypePassword) && value != nullptr) {
    RemoveChildNode(row, value);
    FreePageSubtree(value);
    value = nullptr;
  }
  if (LeadsToAnotherPage(question)) {
    if (prompt != nullptr && prompt->ItemKey == kKeyPromptButton) prompt->ItemKey = kKeyLinkButton;
    ITEM_NODE *arrow = NewEngineNode(nullptr, ITEM_KIND_PROMPT, question, kWidgetImage, kKeySubmenuArrow);
    if (arrow == nullptr) return false;
    // The arrow leads the row.
    arrow->Parent = row;
    arrow->Next = row->FirstChild;
    if (row->FirstChild != nullptr) row->FirstChild->Previous = arrow;
    row->FirstChild = arrow;
    NodeDescriptor(arrow)->ConditionState = NodeDescriptor(row)->ConditionState;
  }
  if (value != nullptr) {
    if (formId == kFormPlainRows && type == kControlTypeText) value->ItemKey = kKeyFixedValue;
    ITEM_DESCRIPTOR *descriptor = NodeDescriptor(value);
    descriptor->RefreshCountdown = RefreshCountdownOf(question, formId);
    descriptor->RefreshReload = RefreshReloadOf(question, formId);
  }
  const bool readouts =
      (formId == kFormTuning || formId == kFormTimings) && (type == kControlTypeOneOf || type == kControlTypeString);
  return !readouts || prompt == nullptr || AddReadoutCells(row, prompt, question, formId);
}

// A control without a question opcode (inconsistency and no-submit checks) keeps its place in
// the page's row count as an empty hidden row.
bool HiddenRow(ITEM_NODE *body, CONTROL_INFO *control) {
  ITEM_NODE *row = NewEngineNode(body, ITEM_KIND_QUESTION_ROW, control, kWidgetFlowContainer, kKeyRowPlain);
  if (row == nullptr) return false;
  NodeDescriptor(row)->ConditionState = kConditionHidden;
  return true;
}

bool BuildPageRows(ITEM_NODE *body, PAGE_INFO *page) {
  UINT32 count = 0;
  if (EFI_ERROR(GetPageControlCount(page->PageId, &count))) return true;
  for (UINT32 c = 0; c < count; ++c) {
    CONTROL_INFO *control = nullptr;
    if (EFI_ERROR(GetPageControl(page->PageId, c, &control)) || control == nullptr) continue;
    if (control->QuestionOpcode == nullptr) {
      if (!HiddenRow(body, control)) return false;
      continue;
    }
    SPECIAL_CONTROL_INFO *special = nullptr;
    if (GetSpecialControlValue(control, &special) == kSpecialExpanded) {
      if (&ExpandSpecialQuestion != nullptr) {
        ITEM_NODE *cursor = body;
        ExpandSpecialQuestion(&cursor, control, special, true);
      }
      continue;
    }
    if (&BuildQuestionRow == nullptr) continue;
    ITEM_NODE *row = BuildQuestionRow(body, control);
    if (row == nullptr || !DressQuestionRow(row, control, page->FormId)) return false;
  }
  return true;
}

// The page node, its header picture and body; false when the pool ran out (what was made stays).
bool BuildOnePage(ITEM_NODE *container, PAGE_INFO *page, UINT16 mainIndex) {
  ITEM_NODE *node = NewEngineNode(nullptr, ITEM_KIND_PAGE, page, kWidgetPageContainer, kKeyPageNode);
  if (node == nullptr) return false;
  NodeDescriptor(node)->PageIndex = page->PageId;
  NodeDescriptor(node)->FormId = page->FormId;
  AppendChildNode(container, node);
  if (NewPlainNode(node, ITEM_ORIGIN_FRONTEND, 0, kWidgetImage, kKeyPageHeader) == nullptr) return false;
  ITEM_NODE *body = NewEngineNode(node, ITEM_KIND_PAGE_BODY, page, kWidgetVerticalList, kKeyPageBody);
  if (body == nullptr) return false;
  body->RowId = kRowPageBody;
  NodeDescriptor(body)->PageIndex = page->PageId;
  NodeDescriptor(body)->FormId = page->FormId;
  const bool built = (page->ParentPage == 0 || page->ParentPage == mainIndex || SubPageHeader(body, page)) &&
                     BuildPageRows(body, page);
  BindNodeAttributes(node, kPageAttributes.data());
  return built;
}

ITEM_NODE *TabNodeOf(UINT16 formId) {
  for (ITEM_NODE *tab = FirstAdvancedTab(); tab != nullptr; tab = tab->Next) {
    ITEM_DESCRIPTOR *descriptor = NodeDescriptor(tab);
    if (descriptor == nullptr || descriptor->Data == nullptr) continue;
    if (static_cast<PAGE_LINK_DATA *>(descriptor->Data)->FormId == formId) return tab;
  }
  return nullptr;
}

bool InFavorites() {
  return &gFavoritesNavigation != nullptr && gFavoritesNavigation;
}

// The tab a page hangs under remembers it as the page it shows.
void RecordInTab(PAGE_INFO *page) {
  UINT16 formId = kFormFavorites;
  if (!InFavorites()) {
    const UINT16 main = AdvancedMainPageIndex();
    PAGE_INFO *top = page;
    for (UINT32 guard = 0; top != nullptr && top->ParentPage != 0 && top->ParentPage != main; ++guard) {
      PAGE_INFO *parent = PageAt(top->ParentPage);
      if (parent == nullptr || parent == top || guard > GetPageCount()) break;
      top = parent;
    }
    if (top == nullptr) return;
    formId = top->FormId;
  }
  if (ITEM_NODE *tab = TabNodeOf(formId))
    static_cast<PAGE_LINK_DATA *>(NodeDescriptor(tab)->Data)->PageIndex = page->PageId;
}

void FocusElement(CElement *element) {
  if (element == nullptr) return;
  CGuiManager::Instance().SetFocus(element);
}

// The row of the remembered question, found by its two identity words; the sub-page header is not
// a question.
ITEM_NODE *RememberedRow(ITEM_NODE *pageNode) {
  ITEM_DESCRIPTOR *page = NodeDescriptor(pageNode);
  ITEM_NODE *body = FindNodeByKey(pageNode, kKeyPageBody);
  for (ITEM_NODE *row = body != nullptr ? body->FirstChild : nullptr; row != nullptr; row = row->Next) {
    ITEM_DESCRIPTOR *descriptor = NodeDescriptor(row);
    if (row->ItemKey == kKeySubPageHeader || descriptor == nullptr || descriptor->Origin != ITEM_ORIGIN_ENGINE)
      continue;
    const auto *question = static_cast<const CONTROL_INFO *>(descriptor->Data);
    if (question != nullptr && question->ScanCount == page->RememberedOrdinal &&
        question->SecondIdentityWord == page->RememberedSecondWord) {
      return row;
    }
  }
  return nullptr;
}

// A row takes no focus itself: its first control that does gets it.
CElement *FocusableOfRow(ITEM_NODE *row) {
  CElement *element = row != nullptr ? NodeElement(row) : nullptr;
  if (element == nullptr || element->GetFocusable()) return element;
  return element->FindFocusableForward(element->GetFirstChild());
}

// Whether the element holds the focus now: a grayed or hidden row's control is in no chain, so
// asking for its focus leaves the focus where it was, perhaps on the page left behind.
bool HoldsFocus(const CElement *element) {
  if (element == nullptr) return false;
  for (CFocusChain *chain : CGuiManager::Instance().focusChains) {
    if (chain != nullptr && chain->FocusedElement() == element) return true;
  }
  return false;
}

// A driver's form update withdraws the page's node and builds a new one, whose first showing returns
// the focus to the question the user was on (the one that changed) rather than to the first row. The
// withdrawn node's record may be gone with the old page list, so it is matched by the ids it keeps
// itself: its FormId, and the formset of the page that had its index. The newest match counts, once.
bool TakeOverRememberedQuestion(ITEM_NODE *pageNode) {
  ITEM_DESCRIPTOR *descriptor = NodeDescriptor(pageNode);
  const PAGE_INFO *page = descriptor != nullptr ? PageAt(descriptor->PageIndex) : nullptr;
  if (page == nullptr || descriptor->RememberedOrdinal != 0 || descriptor->RememberedSecondWord != 0) return false;
  for (UINTN i = gHiddenPageNodeCount; gHiddenPageNodes != nullptr && i > 0; --i) {
    ITEM_DESCRIPTOR *old = NodeDescriptor(gHiddenPageNodes[i - 1]);
    if (old == nullptr || old->FormId != page->FormId) continue;
    const PAGE_INFO *before = PageAt(old->PageIndex);
    if (before == nullptr || before->GuidInfoIndex != page->GuidInfoIndex) continue;
    if (old->RememberedOrdinal == 0 && old->RememberedSecondWord == 0) return false;
    descriptor->RememberedOrdinal = old->RememberedOrdinal;
    descriptor->RememberedSecondWord = old->RememberedSecondWord;
    old->RememberedOrdinal = old->RememberedSecondWord = 0;
    return true;
  }
  return false;
}

void FocusPage(ITEM_NODE *pageNode) {
  CElement *pageElement = NodeElement(pageNode);
  const bool rowsRebuilt = &gRowsRebuilt != nullptr && gRowsRebuilt;
  if (TakeOverRememberedQuestion(pageNode) || rowsRebuilt) {
    if (&gRowsRebuilt != nullptr) gRowsRebuilt = FALSE;
    CElement *element = FocusableOfRow(RememberedRow(pageNode));
    if (element != nullptr) FocusElement(element);
    // A remembered row that takes no focus (a subtitle, a grayed row) leaves the first row to take it.
    if (element != nullptr && HoldsFocus(element)) {
      for (CElement *up = element->GetParent(); up != nullptr; up = up->GetParent()) {
        if (up->GetOwnerView() == nullptr) continue;
        if (&CUpdateQueue::Instance != nullptr) CUpdateQueue::ProcessPending(CUpdateQueue::Instance());
        up->SendNotify(NOTIFY_SHOW_ITEM);
        break;
      }
      return;
    }
  }
  if (pageElement != nullptr) FocusElement(pageElement->FindFocusableForward(pageElement->GetFirstChild()));
}

void ShowHelpText(const CHAR16 *text);

// The item that holds the element FocusPage would focus first: what a page shown beneath something
// else gets the focus on once the frame is shown again.
ITEM_DESCRIPTOR *FirstFocusItem(ITEM_NODE *pageNode) {
  CElement *pageElement = NodeElement(pageNode);
  CElement *target = pageElement != nullptr ? pageElement->FindFocusableForward(pageElement->GetFirstChild()) : nullptr;
  for (CElement *e = target; e != nullptr && e != pageElement; e = e->GetParent()) {
    for (ITEM_NODE *node = pageNode; node != nullptr; node = NextInSubtree(node, pageNode)) {
      if (node != pageNode && NodeElement(node) == e) return NodeDescriptor(node);
    }
  }
  return nullptr;
}

// The second half of showing a page: focus, texts, widgets, visibility, the remembered question.
// takeFocus is false while something else is shown over the frame and keeps the keys; the page's
// first item is then the one the frame focuses when it is shown again.
void ShowPageNode(ITEM_NODE *pageNode, ITEM_DESCRIPTOR *focusItem, ITEM_NODE *statesOf, bool takeFocus = true) {
  ITEM_DESCRIPTOR *descriptor = NodeDescriptor(pageNode);
  auto *page = static_cast<PAGE_INFO *>(descriptor->Data);
  if (&gFocusItem != nullptr) gFocusItem = focusItem != nullptr ? focusItem : descriptor;
  gCurrentPageIndex = descriptor->PageIndex;
  if (&RefreshNodeStrings != nullptr) RefreshNodeStrings(pageNode);
  if (&RefreshSpecialRows != nullptr) RefreshSpecialRows(pageNode, page);
  if (&gScreenChanged != nullptr) gScreenChanged = TRUE;
  // The help of the page left behind goes; the focused question of this page brings its own.
  ShowHelpText(u"");
  if (!NodeHasWidget(pageNode) && &CreateNodeWidgets != nullptr && &RunNodePass != nullptr) {
    CreateNodeWidgets(pageNode);
    RunNodePass(pageNode, kBindPass);
    RunNodePass(pageNode, kValuePass);
  }
  // Rebuilt rows emptied the focus chains: the whole frame registers again, or its tabs and bars
  // would take no click until something else refreshed the frame.
  ITEM_NODE *frame = AdvancedFrameRoot();
  const bool rowsRebuilt = &gRowsRebuilt != nullptr && gRowsRebuilt;
  if (rowsRebuilt && statesOf != nullptr && frame != nullptr) statesOf = frame;
  if (&ProcessNodeStates != nullptr && statesOf != nullptr) ProcessNodeStates(statesOf);
  gPreviousPageNode = CurrentPageNode();
  SetCurrentPageNode(pageNode);
  if (CElement *element = NodeElement(pageNode)) {
    element->SetVisible(true);
    element->Raise();
  }
  gCurrentFormId = descriptor->FormId;
  if (takeFocus) {
    FocusPage(pageNode);
  } else if (ITEM_DESCRIPTOR *first = FirstFocusItem(pageNode); first != nullptr && &gFocusItem != nullptr) {
    gFocusItem = first;
  }
}

CPageContainer *PageWidget(ITEM_NODE *node) {
  if (node == nullptr || node->ControlType != kWidgetPageContainer || node->Widget == nullptr) return nullptr;
  return static_cast<CPageContainer *>(node->Widget);
}

// Where the help panel's text came from: the panel holds a copy in every language, so a language
// change fetches it again from here. No handle: the panel is empty or shows no question's help.
EFI_HII_HANDLE gHelpHiiHandle = nullptr;
EFI_STRING_ID gHelpToken = 0;

void ShowHelpText(const CHAR16 *text) {
  gHelpHiiHandle = nullptr;
  gHelpToken = 0;
  ITEM_NODE *frame = AdvancedFrameRoot();
  ITEM_NODE *panel = frame != nullptr ? FindNodeByKey(frame, kKeyHelpPanel) : nullptr;
  if (panel == nullptr) return;
  SetLabelTextInAllLanguages(kStrHelpText, text);
  if (ITEM_DESCRIPTOR *descriptor = NodeDescriptor(panel)) {
    if (descriptor->Data != nullptr) static_cast<TEXT_ITEM_DATA *>(descriptor->Data)->StringId = kStrHelpText;
  }
  if (&RefreshNodeStrings != nullptr) RefreshNodeStrings(panel);
  RaiseNodeState(panel, kNodeStateValue);
  if (&ProcessNodeStates != nullptr) ProcessNodeStates(panel);
}

// A question's help in the language of the moment; the source is kept for the next language change.
void ShowQuestionHelp(EFI_HII_HANDLE handle, EFI_STRING_ID token) {
  CHAR16 *help = HiiGetString(handle, token, nullptr);
  ShowHelpText(help);
  FreePoolAndNull(&help);
  gHelpHiiHandle = handle;
  gHelpToken = token;
}

void GoBackTo(const PAGE_LINK_DATA *link) {
  gLastNavigationKind = kNavigateBack;
  if (InFavorites() && gFavoritesDepth == 1) {
    if (PAGE_INFO *favorites = FindAdvancedFormPage(kFormFavorites)) GoToAdvancedPage(favorites->PageId);
    return;
  }
  GoToAdvancedPage(link->ParentPageIndex);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Building.

// The timed re-read of a value: the interval in page ticks (date and time by the fifth, others by
// the tenth, actions as stored); a non-zero interval gives at least one tick, so a one-second
// refresh is read again every tick instead of never.
UINT8 RefreshCountdownOf(const CONTROL_INFO *question, UINT16 formId) {
  const UINT32 interval = ControlRefreshInterval(question->Flags);
  if (interval == 0) {
    const bool polled = (question->Flags & kControlFlagInteractive) != 0 && formId == kFormMonitor &&
                        question->ControlType == kControlTypeOneOf;
    return polled ? kPolledCountdown : 0;
  }
  UINT32 ticks = interval;
  if (question->ControlType == kControlTypeDate || question->ControlType == kControlTypeTime) {
    ticks = interval / 5;
  } else if (question->ControlType != kControlTypeAction) {
    ticks = interval / 10;
  }
  if (ticks == 0) ticks = 1;
  return static_cast<UINT8>(ticks > 0xFF ? 0xFF : ticks);
}

UINT8 RefreshReloadOf(const CONTROL_INFO *question, UINT16 formId) {
  return ControlRefreshInterval(question->Flags) == 0 ? RefreshCountdownOf(question, formId) : 0;
}

void BuildAdvancedPageItems(UINT32 firstPage, UINT32 endPage) {
  ITEM_NODE *container = PageContainerNode();
  if (container == nullptr) return;
  UINT16 mainIndex = 0;
  const UINT32 sendFormPage = gSendFormPageIndex;
  for (UINT32 i = firstPage; i < endPage; ++i) {
    PAGE_INFO *page = PageAt(i);
    if (!PageHasFormSet(page)) continue;
    if (page->FormId == kFormPlatformDriver && PageFormSetIs(page, kPlatformDriverFormSetGuid) && sendFormPage == 0) {
      continue;
    }
    if (page->FormId == kFormQvMode) continue;
    if (page->FormId == kFormMain) {
      mainIndex = page->PageId;
      continue;
    }
    if (!BuildOnePage(container, page, mainIndex)) return;
  }
}

ITEM_NODE *FindAdvancedPageNode(UINT16 pageId) {
  ITEM_NODE *container = PageContainerNode();
  for (ITEM_NODE *node = container != nullptr ? container->FirstChild : nullptr; node != nullptr; node = node->Next) {
    ITEM_DESCRIPTOR *descriptor = NodeDescriptor(node);
    if (node->ItemKey != kKeyPageNode || descriptor == nullptr || IsWithdrawn(node)) continue;
    if (descriptor->PageIndex == pageId) return node;
  }
  return nullptr;
}

ITEM_NODE *FindAdvancedPageNodeByFormId(UINT16 formId) {
  ITEM_NODE *container = PageContainerNode();
  for (ITEM_NODE *node = container != nullptr ? container->FirstChild : nullptr; node != nullptr; node = node->Next) {
    ITEM_DESCRIPTOR *descriptor = NodeDescriptor(node);
    if (node->ItemKey == kKeyPageNode && descriptor != nullptr && descriptor->FormId == formId) return node;
  }
  return nullptr;
}

PAGE_INFO *FindAdvancedFormPage(UINT16 formId) {
  const UINT32 count = GetPageCount();
  for (UINT32 i = 0; i < count; ++i) {
    PAGE_INFO *page = PageAt(i);
    if (!PageHasFormSet(page) || page->FormId != formId) continue;
    if (GetGuidInfo(page->GuidInfoIndex) == nullptr || PageFormSetIs(page, kMainSetupFormSetGuid)) return page;
  }
  return nullptr;
}

bool AppendAdvancedTab(ITEM_NODE *tabBar, PAGE_INFO *page) {
  // A tab keeps the page it shows now in its record; it starts as its own page.
  PAGE_LINK_DATA *link = AppendPageLinkButton(tabBar, ITEM_KIND_PAGE_LINK, page, kKeyTab, kRowTab);
  if (link == nullptr) return false;
  link->Action.StringId = page->FormId;
  const GUID_INFO *info = GetGuidInfo(page->GuidInfoIndex);
  if (info != nullptr) link->Action.FormSetGuid = info->FormSetGuid;
  const bool favorites = page->FormId == kFormFavorites && &FavoritesTabHandler != nullptr;
  link->Action.Handler = favorites ? FavoritesTabHandler : AdvancedTabHandler;
  return true;
}

void ResetAdvancedNavigation() {
  SetCurrentPageNode(nullptr);
  gPreviousPageNode = nullptr;
  gCurrentFormId = kFormFirstPage;
  gTabSelectionInProgress = FALSE;
  gLastActivatedItem = nullptr;
  if (&gQuestionRowCallback != nullptr) gQuestionRowCallback = RowFocusCallback;
  if (&gQuestionRowAttributes != nullptr) gQuestionRowAttributes = kPageAttributes.data();
}

void ResetAdvancedNavigationCounters() {
  if (&gFavoritesDepth != nullptr) gFavoritesDepth = 0;
  gLastNavigationKind = kNavigateDeeper;
}

void ReleaseAdvancedPages() {
  ITEM_NODE *container = PageContainerNode();
  while (container != nullptr && container->FirstChild != nullptr) {
    ITEM_NODE *page = container->FirstChild;
    RemoveChildNode(container, page);
    FreePageSubtree(page);
  }
  SetCurrentPageNode(nullptr);
  gPreviousPageNode = nullptr;
  gLastActivatedItem = nullptr;
  gCurrentPageIndex = 0;
  gHelpHiiHandle = nullptr;
  gHelpToken = 0;
}

// ---------------------------------------------------------------------------------------------
// Moving between pages.

void HideAllAdvancedPages() {
  ITEM_NODE *container = PageContainerNode();
  for (ITEM_NODE *node = container != nullptr ? container->FirstChild : nullptr; node != nullptr; node = node->Next) {
    if (CElement *element = NodeElement(node)) element->SetVisible(false);
  }
}

void FinishPageTransitions() {
  if (CPageContainer *previous = PageWidget(gPreviousPageNode)) previous->FinishSlide();
  if (CPageContainer *current = PageWidget(CurrentPageNode())) current->FinishSlide();
}

void StartPageTransition() {
  CPageContainer *previous = PageWidget(gPreviousPageNode);
  if (previous != nullptr && previous != PageWidget(CurrentPageNode())) {
    previous->FinishSlide();
    previous->fadeOut = true;
    previous->StartSlideIn();
  }
  if (CPageContainer *current = PageWidget(CurrentPageNode())) {
    current->fadeOut = false;
    current->StartSlideIn();
  }
  // The animation pass runs in the loop's next pass, never inside the input that started the slide.
  CGuiManager::Instance().RequestPhase(kPhaseAnimate);
}

namespace {

// The tree that has the keys while it is shown over the frame (a pop-up, or a screen of its own),
// and its focused element; no tree while the frame itself is shown.
struct KeysOverFrame {
  ITEM_NODE *Tree;
  CElement *Focus;
};

KeysOverFrame FindKeysOverFrame() {
  ITEM_NODE *tree = gActiveItemTree;
  if (tree == nullptr || tree == AdvancedFrameRoot()) return {};
  CElement *focused = nullptr;
  for (CFocusChain *chain : CGuiManager::Instance().focusChains) {
    if (chain != nullptr && chain->FocusedElement() != nullptr) {
      focused = chain->FocusedElement();
      break;
    }
  }
  // Only a focus inside the shown tree is given back.
  const CElement *treeElement = NodeElement(tree);
  for (const CElement *e = focused; e != nullptr && treeElement != nullptr; e = e->GetParent()) {
    if (e == treeElement) return {tree, focused};
  }
  return {tree, nullptr};
}

}  // namespace

void GoToAdvancedPage(UINT16 pageId) {
  // A formset that comes or goes changes the page beneath an open pop-up (or another screen): the
  // page changes under it, and the keys stay with what is shown.
  const KeysOverFrame over = FindKeysOverFrame();
  FinishPageTransitions();
  ITEM_NODE *node = FindAdvancedPageNode(pageId);
  if (node == nullptr) {
    BuildAdvancedPageItems(pageId, pageId + 1u);
    node = FindAdvancedPageNode(pageId);
  }
  if (node == nullptr) return;
  if (InFavorites()) {
    if (gLastNavigationKind == kNavigateDeeper) ++gFavoritesDepth;
    if (gLastNavigationKind == kNavigateBack && gFavoritesDepth > 0) --gFavoritesDepth;
    gLastNavigationKind = kNavigateDeeper;
  }
  HideAllAdvancedPages();
  RecordInTab(static_cast<PAGE_INFO *>(NodeDescriptor(node)->Data));
  ShowPageNode(node, nullptr, AdvancedFrameRoot(), over.Tree == nullptr);
  // Rebuilt rows empty the focus chains: the tree over the frame registers again, its focus kept.
  if (over.Tree != nullptr && gActiveItemTree == over.Tree) {
    ProcessNodeStates(over.Tree);
    if (over.Focus != nullptr) CGuiManager::Instance().SetFocus(over.Focus);
  }
}

void AdvancedTabHandler(ITEM_DESCRIPTOR *tab, void *) {
  if (tab == nullptr || tab->Data == nullptr) return;
  if (&gFavoritesNavigation != nullptr) gFavoritesNavigation = FALSE;
  HideAllAdvancedPages();
  FinishPageTransitions();
  const auto *link = static_cast<const PAGE_LINK_DATA *>(tab->Data);
  ITEM_NODE *node = FindAdvancedPageNode(link->PageIndex);
  if (node == nullptr) {
    BuildAdvancedPageItems(link->PageIndex, link->PageIndex + 1u);
    node = FindAdvancedPageNode(link->PageIndex);
  }
  if (node == nullptr) return;
  const UINT16 formBefore = gCurrentFormId;
  ShowPageNode(node, tab, node);
  if (IsPageAnimationEnabled() && !gTabSelectionInProgress && gCurrentFormId != formBefore) StartPageTransition();
  gLastActivatedItem = tab;
}

void BackButtonHandler(ITEM_DESCRIPTOR *header, void *) {
  if (header == nullptr || header->Data == nullptr) return;
  GoBackTo(static_cast<const PAGE_LINK_DATA *>(header->Data));
}

BOOLEAN GoBackFromCurrentPage() {
  const PAGE_INFO *page = PageAt(gCurrentPageIndex);
  if (page == nullptr || page->ParentPage < kTwoLevelsUp || page->ParentPage == AdvancedMainPageIndex()) return FALSE;
  PAGE_LINK_DATA link = {};
  link.ParentPageIndex = page->ParentPage;
  GoBackTo(&link);
  return TRUE;
}

void RowFocusCallback(ITEM_DESCRIPTOR *descriptor, void *value) {
  if (descriptor == nullptr || descriptor->Origin != ITEM_ORIGIN_ENGINE) return;
  if (value != nullptr) {
    ShowHelpText(u"");
    return;
  }
  const auto *question = static_cast<const CONTROL_INFO *>(descriptor->Data);
  if (question == nullptr) return;
  ShowQuestionHelp(question->HiiHandle, question->HelpToken);
  ITEM_NODE *pageNode = FindAdvancedPageNode(static_cast<UINT16>(gCurrentPageIndex));
  if (ITEM_DESCRIPTOR *page = pageNode != nullptr ? NodeDescriptor(pageNode) : nullptr) {
    page->RememberedOrdinal = question->ScanCount;
    page->RememberedSecondWord = question->SecondIdentityWord;
  }
}

void RefreshHelpText() {
  if (gHelpHiiHandle == nullptr) return;
  ShowQuestionHelp(gHelpHiiHandle, gHelpToken);
}

void SelectAdvancedTab(UINT16 formId) {
  ITEM_NODE *tab = TabNodeOf(formId);
  if (tab == nullptr) return;
  gTabSelectionInProgress = TRUE;
  FocusElement(NodeElement(tab));
  if (&CUpdateQueue::Instance != nullptr) CUpdateQueue::ProcessPending(CUpdateQueue::Instance());
  gTabSelectionInProgress = FALSE;
}
