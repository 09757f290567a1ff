// What the forms layer calls of modules this test binary may not link: the password encoding and
// the front-end's confirmations. None of the tests here reach them; each one reports that it did
// nothing. Weak, so that the real ones take their place when the library carries them.
#include "engine/core/password/password_encoding.h"
#include "frontend_confirm.h"

__attribute__((weak)) CHAR16 *EncodePassword(CHAR16 *, UINTN) {
  return nullptr;
}
__attribute__((weak)) EFI_STATUS ConfirmResetWithoutSaving() {
  return EFI_UNSUPPORTED;
}
__attribute__((weak)) EFI_STATUS ConfirmSaveAndExit() {
  return EFI_UNSUPPORTED;
}
__attribute__((weak)) EFI_STATUS ConfirmExitWithoutSaving() {
  return EFI_UNSUPPORTED;
}

// The item event handler of the run, which the binding hands to every widget; weak, so that the
// handler of the run takes its place once it is in the library.
__attribute__((weak)) void HandleItemEvent(void *, void *, void *) {}
