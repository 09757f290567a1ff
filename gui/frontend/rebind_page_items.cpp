// After the engine re-parsed a formset, every item of the front-end that names a question points
// to the new records: the Advanced pages by their rows, the favourites tab, the My Favorite page
// and the search results by the identity of each question, and the pop-ups by the place of theirs.
#include "frontend.h"
#include "gui/frontend/favorites.h"
#include "gui/frontend/frontend_calls.h"
#include "gui/frontend/item_questions.h"
#include "gui/frontend/search.h"

void RebindPopupQuestions() {
  if (auto list = &RebindListPopupQuestion) list();
  if (auto password = &RebindPasswordPopupQuestion) password();
}

void RebindPageItems(OFFSET_LIST *) {
  RebindAdvancedPageItems();
  // The favourites tab goes after the Advanced pages, whose walk goes by position.
  RebindFavoritesPage();
  RebindFavoriteItems();
  RebindSearchResults();
  RebindPopupQuestions();
}
