// The item trees while the build has no front-end: there are none.
#include "frontend.h"

ITEM_NODE *gActiveItemTree = nullptr;

void ShowItemTree(ITEM_NODE *, ITEM_NODE *) {}
void DetachItemWidgets(ITEM_NODE *) {}
void FreeItemTree(ITEM_NODE *) {}
