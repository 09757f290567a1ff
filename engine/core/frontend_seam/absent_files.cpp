// The front-end's volume list and user-profile page while the build has no front-end.
#include "engine/core/frontend_seam/seam_fallback.h"
#include "frontend.h"

VORN_SEAM_FALLBACK EFI_STATUS ScanFileSystems() {
  return EFI_UNSUPPORTED;
}
VORN_SEAM_FALLBACK UINTN GetUsbVolumeCount() {
  return 0;
}
VORN_SEAM_FALLBACK EFI_STATUS FreeFileSystemList() {
  return EFI_SUCCESS;
}
VORN_SEAM_FALLBACK void OpenUserProfilePage() {}
