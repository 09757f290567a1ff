// The Advanced-mode pages while the build has no front-end: none is built or shown.
#include "engine/core/frontend_seam/seam_fallback.h"
#include "frontend.h"

VORN_SEAM_FALLBACK UINT32 gCurrentPageIndex = 0;
VORN_SEAM_FALLBACK UINT16 gDefaultParentPage = 0;

VORN_SEAM_FALLBACK ITEM_NODE *FindAdvancedPageNode(UINT16) {
  return nullptr;
}
VORN_SEAM_FALLBACK void BuildAdvancedPageItems(UINT32, UINT32) {}
VORN_SEAM_FALLBACK void GoToAdvancedPage(UINT16) {}
