// What the forms layer calls of modules this test binary does not link: the password encoding
// and the front-end's confirmations. None of the tests here reach them; each one reports that it
// did nothing.
#include "engine/core/password/password_encoding.h"
#include "frontend_confirm.h"

CHAR16 *EncodePassword(CHAR16 *, UINTN) {
  return nullptr;
}
EFI_STATUS ConfirmResetWithoutSaving() {
  return EFI_UNSUPPORTED;
}
EFI_STATUS ConfirmSaveAndExit() {
  return EFI_UNSUPPORTED;
}
EFI_STATUS ConfirmExitWithoutSaving() {
  return EFI_UNSUPPORTED;
}

// The item event handler of the run, which the binding hands to every widget; weak, so that the
// handler of the run takes its place once it is in the library.
__attribute__((weak)) void HandleItemEvent(void *, void *, void *) {}
