// The front-end's confirmations of a driver's action request while the build has no front-end:
// there is no pop-up to ask with, so no request is carried out.
#include "frontend_confirm.h"

EFI_STATUS ConfirmResetWithoutSaving() {
  return EFI_UNSUPPORTED;
}
EFI_STATUS ConfirmSaveAndExit() {
  return EFI_UNSUPPORTED;
}
EFI_STATUS ConfirmExitWithoutSaving() {
  return EFI_UNSUPPORTED;
}
