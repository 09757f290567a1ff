// The graphical pop-ups while the build has no front-end: none can be shown.
#include "frontend.h"

EFI_STATUS GuiShowMessageBox(CHAR16 *, CHAR16 *, UINT8, UINT8 *) {
  return EFI_NOT_FOUND;
}
EFI_STATUS GuiRunMessageBox(const MSGBOX_TEMPLATE *, UINT8) {
  return EFI_NOT_FOUND;
}
VOID *GuiShowEditBox(EFI_HII_HANDLE, UINT16, UINT16, CHAR16 *, UINTN) {
  return nullptr;
}
void FillConfirmPopup(const MSGBOX_TEMPLATE *, UINT32) {}
