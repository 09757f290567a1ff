// The graphical pop-ups while the build has no front-end: none can be shown.
#include "engine/core/frontend_seam/seam_fallback.h"
#include "frontend.h"

VORN_SEAM_FALLBACK EFI_STATUS GuiShowMessageBox(CHAR16 *, CHAR16 *, UINT8, UINT8 *) {
  return EFI_NOT_FOUND;
}
VORN_SEAM_FALLBACK EFI_STATUS GuiRunMessageBox(const MSGBOX_TEMPLATE *, UINT8) {
  return EFI_NOT_FOUND;
}
VORN_SEAM_FALLBACK VOID *GuiShowEditBox(EFI_HII_HANDLE, UINT16, UINT16, CHAR16 *, UINTN) {
  return nullptr;
}
VORN_SEAM_FALLBACK void FillConfirmPopup(const MSGBOX_TEMPLATE *, UINT32) {}
