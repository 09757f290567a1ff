// The My Favorite page as a layout table with its attribute table: the tree map's page list, tree
// groups and buttons, the favourites list, the help text and the bottom buttons.
#pragma once

#include "gui/frontend/item_tree.h"

// Builds the page's fixed rows; null when the pool is exhausted.
ITEM_NODE *BuildMyFavoriteLayout();
// The page's attribute table; run-time rows are dressed from it too.
const ATTRIBUTE_ROW *MyFavoriteAttributeTable();
// Whether the tree map shows every branch open.
extern BOOLEAN gTreeMapExpanded;
// Goes to a favourite's question: its tab, its page, and the focus on its value.
struct FAVORITE_ITEM_DATA;
void GoToFavoriteQuestion(FAVORITE_ITEM_DATA *record);
