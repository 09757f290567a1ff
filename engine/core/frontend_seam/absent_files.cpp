// The front-end's volume list and user-profile page while the build has no front-end.
#include "frontend.h"

EFI_STATUS ScanFileSystems() {
  return EFI_UNSUPPORTED;
}
UINTN GetUsbVolumeCount() {
  return 0;
}
EFI_STATUS FreeFileSystemList() {
  return EFI_SUCCESS;
}
void OpenUserProfilePage() {}
