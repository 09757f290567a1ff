// The image-set stand-in: the GUI's pictures by set GUID and id.
#include "board/base/image_set.h"

#include <cstring>

#include "board/base/trace.h"
#include "gui/toolkit/compositor.h"
#include "runtime/services.h"

namespace board {
namespace {

bool IsGuiSet(const EFI_GUID *set) {
  return set != nullptr && std::memcmp(set, &gGuiImageSetGuid, sizeof(EFI_GUID)) == 0;
}

// The graphical setup opens the GUI's set around each run and closes it after; tests look for both.
EFI_STATUS EFIAPI OpenSet(const EFI_GUID *set) {
  if (!IsGuiSet(set)) return EFI_NOT_FOUND;
  Trace("image set opened");
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI CloseSet(const EFI_GUID *set) {
  if (!IsGuiSet(set)) return EFI_NOT_FOUND;
  Trace("image set closed");
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetImage(const EFI_GUID *set, UINT16 id, VOID **data, UINTN *size) {
  if (set == nullptr || data == nullptr || size == nullptr) return EFI_INVALID_PARAMETER;
  if (!IsGuiSet(set)) return EFI_NOT_FOUND;
  for (UINTN i = 0; i < gBoardPictureCount; ++i) {
    if (gBoardPictures[i].Id != id) continue;
    *data = const_cast<UINT8 *>(gBoardPictures[i].Data);
    *size = gBoardPictures[i].Size;
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

// The numbered series have no artwork on this board: every one is reported missing, and the GUI
// then shows its placeholder.
EFI_STATUS EFIAPI GetImageVariant(const EFI_GUID *set, UINT16 id, UINTN kind, UINTN index, VOID **data, UINTN *size) {
  (void)id;
  (void)kind;
  (void)index;
  if (set == nullptr || data == nullptr || size == nullptr) return EFI_INVALID_PARAMETER;
  return EFI_NOT_FOUND;
}

IMAGE_SET_PROTOCOL gProtocol = {{}, OpenSet, GetImage, CloseSet, GetImageVariant};
EFI_HANDLE gHandle = nullptr;

}  // namespace

const IMAGE_SET_PROTOCOL &ImageSetProtocol() {
  return gProtocol;
}

EFI_STATUS StartImageSet() {
  gHandle = nullptr;
  return gBS->InstallProtocolInterface(&gHandle, &gImageSetProtocolGuid, EFI_NATIVE_INTERFACE, &gProtocol);
}

}  // namespace board
