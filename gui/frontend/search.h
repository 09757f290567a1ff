// Search: a query typed in the Search pop-up is looked for in the English prompts of the main
// setup formset's questions, and every match is listed as a live question row whose value can be
// changed in place. Matching is a plain substring test after folding ASCII letters to upper case.
#pragma once

#include "gui/frontend/favorites.h"
#include "gui/frontend/item_tree.h"
#include "uefi/base.h"

// The query: the edit box holds at most 32 characters.
inline constexpr UINTN kSearchQueryChars = 32;
// Matches kept; a search that finds more lists the first ones.
inline constexpr UINTN kSearchMaxResults = 512;

// Whether a query may be searched: two characters or more, or one digit.
bool IsSearchableQuery(const CHAR16 *query);
// Folds 'a'-'z' to 'A'-'Z' in place.
void FoldToUpper(CHAR16 *text);
// Whether folded text holds folded query.
bool ContainsText(const CHAR16 *text, const CHAR16 *query);
// The no-match message: the format's first %s becomes the query (text only, so a % in the query
// is shown as typed); cut to outChars with its terminator.
void FormatSearchNotFound(const CHAR16 *format, const CHAR16 *query, CHAR16 *out, UINTN outChars);
// Whether a page of that FormId is left out of the search.
bool IsSearchExcludedForm(UINT16 formId);

// The search itself: the query is folded in place, and the matches (as favourite-shaped entries)
// replace the last ones. Returns the number of matches.
UINTN RunSearch(CHAR16 *query);
// The matches of the last search; null before the first.
const FAVORITE_ENTRY *SearchResults();
UINTN SearchResultCount();

// The pop-up.
void OpenSearchPopup();
// Builds the pop-up's tree with an empty query, without showing it; null when the pool is exhausted.
ITEM_NODE *BuildSearchPopup();
void ShowSearchResults();
void ClearSearchResults();
void CloseSearchPopup();
// The OK button and Enter in the edit box: validate, search, list, or say why nothing is listed.
void SubmitSearch();
// The pop-up's tree and its result list; null while it is closed.
extern ITEM_NODE *gSearchPopupRoot;
ITEM_NODE *SearchResultList();
// After a formset parse moved the control data: the result rows are made again, each question
// found by its identity.
void RebindSearchResults();
// Frees the pop-up and the results (end of a run, tests).
void ResetSearch();
