// The Advanced-mode pages while the build has no front-end: none is built or shown.
#include "frontend.h"

UINT32 gCurrentPageIndex = 0;
UINT16 gDefaultParentPage = 0;

ITEM_NODE *FindAdvancedPageNode(UINT16) {
  return nullptr;
}
void BuildAdvancedPageItems(UINT32, UINT32) {}
void GoToAdvancedPage(UINT16) {}
