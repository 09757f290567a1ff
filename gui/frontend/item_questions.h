// Engine questions as items: the widget, display and edit style of a question's value, the rows of
// a question, the questions that the engine expands into one row per position (boot priorities,
// driver order, legacy device groups, language, drive security, driver health, boot overrides),
// the page lookups by FormId, the timed re-read of questions on each page tick, and re-pointing
// the items when the engine re-merges its forms.
#pragma once

#include "gui/frontend/item_tree.h"
#include "setup_data.h"
#include "uefi/base.h"

// The main setup formset, whose pages are the tabs and pages of the Advanced mode.
inline constexpr EFI_GUID kMainSetupFormSetGuid = EfiGuid("7B59104A-C00D-4158-87FF-F04D6396A915");

// Item keys of the question rows and their parts (the attribute runs of the Advanced pages are
// keyed by them).
inline constexpr UINT32 kKeyQuestionRow = 0x10000;
// A row of one position of an expanded reference (a driver's page, a boot override): its prompt
// button fills the row and marks its focus, so the row itself has no focus fill.
inline constexpr UINT32 kKeyQuestionLinkRow = 0x10022;
inline constexpr UINT32 kKeyPromptPlain = 0x10001;
inline constexpr UINT32 kKeyPromptButton = 0x10002;  // also the value of submenus and actions
inline constexpr UINT32 kKeyValueCheckBox = 0x10004;
inline constexpr UINT32 kKeyPromptSubtitle = 0x10005;
inline constexpr UINT32 kKeyPromptText = 0x10006;
inline constexpr UINT32 kKeyValueText = 0x10007;
inline constexpr UINT32 kKeyPromptCheckBox = 0x10009;
inline constexpr UINT32 kKeyValueOneOf = 0x1000A;
inline constexpr UINT32 kKeyPromptOneOf = 0x1000B;
inline constexpr UINT32 kKeyValuePassword = 0x1000C;
inline constexpr UINT32 kKeyValueDate = 0x1000F;
inline constexpr UINT32 kKeyValueTime = 0x10010;
inline constexpr UINT32 kKeySubPageHeader = 0x10011;
inline constexpr UINT32 kKeyValueEdit = 0x10012;  // numeric and string edit boxes

// GetSpecialControlValue's answers.
inline constexpr UINT16 kSpecialOrdinary = 0xFFFE;
inline constexpr UINT16 kSpecialExpanded = 0xFFFF;

// Page flags of the pages that a driver-page list (special kind 14) lists.
inline constexpr UINT32 kPageFlagDriverPage = 0x20;

// Mark words of the expanded questions.
extern BOOLEAN gRowsRebuilt;       // RefreshSpecialRows rebuilt rows; read and cleared by the navigation
extern BOOLEAN gDeleteOptionPage;  // the page shown holds a boot or driver option deletion question

// The question-row handler called on event 3 (the row's focus notice); the Advanced pages set it.
extern ITEM_HANDLER gQuestionRowCallback;
// The question-row attribute table of the Advanced pages, used when rows are rebuilt; null: none.
extern const ATTRIBUTE_ROW *gQuestionRowAttributes;

// The value node's widget, styles, key and flags by the question's control type.
void MapQuestionControl(ITEM_NODE *valueNode, const CONTROL_INFO *question);
// Rebuilds the descriptor's option vector from its one-of question; the old one is freed. False
// when the engine has no option list for it or the pool is exhausted (no vector then).
bool BuildOneOfOptionVector(ITEM_DESCRIPTOR *descriptor);
// The row of one question (a flow container with its prompt and, except for submenus and
// subtitles, its value), appended to parent. Null when the pool is exhausted.
ITEM_NODE *BuildQuestionRow(ITEM_NODE *parent, CONTROL_INFO *question);
// One item per position of an expanded question. build: new rows under *cursor; otherwise the
// rows starting at *cursor are re-pointed to fresh copies and *cursor moves past them.
void ExpandSpecialQuestion(ITEM_NODE **cursor, CONTROL_INFO *question, SPECIAL_CONTROL_INFO *special, bool build);
// The prompt of a position of an expanded question from the formset's prompt text: its one number
// conversion (%d, %u, %x or %X, with an optional width, zero-padded when it starts with 0) becomes
// the number; everything else, further conversions included, is copied as text, within outChars.
void FormatPositionPrompt(const CHAR16 *format, UINTN number, CHAR16 *out, UINTN outChars);
// The title of the legacy device group at that ordinal among the boot options that are shown and
// BBS (by the group's device type: "Hard Drive BBS Priorities" and the like); 0 past the last.
UINT16 LegacyGroupTitleId(UINT16 ordinal);
// The prompt of a per-position item by its special kind.
void SetSpecialItemPrompt(ITEM_NODE *row, CONTROL_INFO *copy, bool rebinding);
// A driver-health line ("name     status") with a tab in place of the blanks that join its two parts,
// so that the page shows the status in its value column; a line without a status stays as it is.
void TabBeforeHealthStatus(CHAR16 *line);
// The first live page of the main setup formset (or without a GUID record) with that FormId.
PAGE_INFO *FindSetupPageByFormId(UINT16 formId);
// The first live page with the link's FormId and (no GUID record or) formset GUID.
PAGE_INFO *FindPageForLink(const ACTION_ITEM_DATA *link);
// Points a question row, its parts and its readout cells to the question's record (a fresh copy
// for a row of an expanded question, whose earlier copy is released).
void RepointQuestionRow(ITEM_NODE *row, CONTROL_INFO *question);
// The timed refresh of one page tick for the node and its subtree; *refreshed is set when a
// value was re-read.
void TickQuestionRefresh(ITEM_NODE *node, bool *refreshed);
// Where a question record stands in the setup data: its page and place on it, with what names it.
// A holder outside the page rows (an open pop-up) finds the record again by it after the engine
// re-parsed the setup data, which moves the records.
struct QUESTION_PLACE {
  EFI_HII_HANDLE HiiHandle;
  UINT16 PageIndex;
  UINT16 QuestionId;
  UINT32 Slot;
  bool Known;  // false for a per-position copy and a record on no page
};
QUESTION_PLACE PlaceOfQuestion(const CONTROL_INFO *question);
// The record now at that place, or NULL when the question is no longer there (its formset went,
// or the place holds another question).
CONTROL_INFO *QuestionAtPlace(const QUESTION_PLACE &place);
// After the engine re-parsed a formset, the Advanced page nodes point to the new records; the
// front-end's RebindPageItems (frontend.h) runs it.
void RebindAdvancedPageItems();
// The page ticks between timed re-reads of a question (0: never); a question with any refresh
// interval is re-read at least every tick.
UINT8 QuestionRefreshTicks(const ITEM_DESCRIPTOR *descriptor);
// Rebuilds the rows of the expanded questions of a page.
void RefreshSpecialRows(ITEM_NODE *pageNode, PAGE_INFO *page);

// Row handlers that fill the Confirmation pop-up with "Load Previous Values" (action 4), "Load
// Optimized Defaults" (action 5) or "Save & Exit Setup" (action 1) and show it.
inline constexpr UINT32 kConfirmActionSaveAndExit = 1;
inline constexpr UINT32 kConfirmActionLoadPrevious = 4;
inline constexpr UINT32 kConfirmActionLoadDefaults = 5;
void OnLoadPreviousValuesRow(ITEM_DESCRIPTOR *descriptor, void *value);
void OnLoadOptimizedDefaultsRow(ITEM_DESCRIPTOR *descriptor, void *value);
void OnSaveAndExitRow(ITEM_DESCRIPTOR *descriptor, void *value);

// Per-position copies of questions: a CONTROL_INFO header with its own copy of the question's
// opcode bytes. Owned by the row that shows it; released with ReleaseQuestionCopy.
bool IsQuestionCopy(const CONTROL_INFO *question);
void ReleaseQuestionCopy(CONTROL_INFO *question);
// Frees a row made by BuildQuestionRow with its children, descriptors and question copy.
void FreeQuestionRow(ITEM_NODE *row);
