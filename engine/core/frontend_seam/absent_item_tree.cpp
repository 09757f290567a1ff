// Showing item trees while the build has no binding of trees to widgets: no tree is shown.
#include "engine/core/frontend_seam/seam_fallback.h"
#include "frontend.h"

VORN_SEAM_FALLBACK ITEM_NODE *gActiveItemTree = nullptr;

VORN_SEAM_FALLBACK void ShowItemTree(ITEM_NODE *, ITEM_DESCRIPTOR *) {}
VORN_SEAM_FALLBACK void DetachItemWidgets(ITEM_NODE *) {}
