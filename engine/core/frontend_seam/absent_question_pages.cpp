// The pages of engine questions while the build has no front-end: no page node exists.
#include "engine/core/frontend_seam/seam_fallback.h"
#include "frontend.h"

VORN_SEAM_FALLBACK EFI_STATUS CloseCurrentForm() {
  return EFI_UNSUPPORTED;
}
VORN_SEAM_FALLBACK void RebindPageItems(OFFSET_LIST *) {}
VORN_SEAM_FALLBACK void RebindPopupQuestions() {}
