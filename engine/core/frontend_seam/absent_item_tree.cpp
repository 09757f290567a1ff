// Showing item trees while the build has no binding of trees to widgets: no tree is shown.
#include "frontend.h"

ITEM_NODE *gActiveItemTree = nullptr;

void ShowItemTree(ITEM_NODE *, ITEM_DESCRIPTOR *) {}
void DetachItemWidgets(ITEM_NODE *) {}
