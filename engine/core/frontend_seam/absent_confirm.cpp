// The front-end's confirmations of a driver's action request while the build has no front-end:
// there is no pop-up to ask with, so no request is carried out.
#include "engine/core/frontend_seam/seam_fallback.h"
#include "frontend_confirm.h"

VORN_SEAM_FALLBACK EFI_STATUS ConfirmResetWithoutSaving() {
  return EFI_UNSUPPORTED;
}
VORN_SEAM_FALLBACK EFI_STATUS ConfirmSaveAndExit() {
  return EFI_UNSUPPORTED;
}
VORN_SEAM_FALLBACK EFI_STATUS ConfirmExitWithoutSaving() {
  return EFI_UNSUPPORTED;
}
