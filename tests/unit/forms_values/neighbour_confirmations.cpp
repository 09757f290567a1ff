// The front-end's confirmations as the value code's tests see them: each is recorded and agreed to.
#include "frontend_confirm.h"
#include "tests/unit/forms_values/neighbours.h"

using values_test::gNeighbours;

// --- Front-end ---------------------------------------------------------------------------------------------------
EFI_STATUS ConfirmResetWithoutSaving() {
  gNeighbours.Confirmations.push_back("reset");
  return EFI_SUCCESS;
}
EFI_STATUS ConfirmSaveAndExit() {
  gNeighbours.Confirmations.push_back("save and exit");
  return EFI_SUCCESS;
}
EFI_STATUS ConfirmExitWithoutSaving() {
  gNeighbours.Confirmations.push_back("exit");
  return EFI_SUCCESS;
}
