#include "gui/frontend/boot/held_screen.h"

#include "engine/core/screen/graphics_screen.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/setup_run.h"
#include "protocols/pointer_input.h"

void CHeldScreen::Save() {
  pixels_ = PoolBuffer();
  EFI_GRAPHICS_OUTPUT_PROTOCOL *gop = gSetupGraphicsOutput;
  if (gop == nullptr || gop->Mode == nullptr || gop->Mode->Info == nullptr) return;
  width_ = gop->Mode->Info->HorizontalResolution;
  height_ = gop->Mode->Info->VerticalResolution;
  pixels_ = PoolBuffer::Allocate(width_ * height_ * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL));
  if (!pixels_) return;
  const EFI_STATUS status = gop->Blt(gop, reinterpret_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL *>(pixels_.Data()),
                                     EfiBltVideoToBltBuffer, 0, 0, 0, 0, width_, height_, 0);
  // A copy the driver could not fill would paint garbage over the screen afterwards.
  if (EFI_ERROR(status)) pixels_ = PoolBuffer();
}

void CHeldScreen::Restore() {
  EFI_GRAPHICS_OUTPUT_PROTOCOL *gop = gSetupGraphicsOutput;
  if (gop == nullptr || !pixels_) {
    pixels_ = PoolBuffer();
    return;
  }
  UINT64 width = width_, height = height_;
  SetNearestGopMode(&width, &height);
  gop->Blt(gop, reinterpret_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL *>(pixels_.Data()), EfiBltBufferToVideo, 0, 0, 0, 0,
           width_, height_, 0);
  pixels_ = PoolBuffer();
}

void StopPointerForBoot() {
  if (gSetupPointer == nullptr) return;
  gSetupPointer->HideCursor();
  gSetupPointer->Stop();
}

void RestartPointerAfterBoot() {
  if (gSetupPointer == nullptr) return;
  gSetupPointer->SetCursorShape(kPointerCursorShapeSetup);
  gSetupPointer->ShowCursor();
}

void ShowCurrentPageAgain() {
  if (gPageRootNode != nullptr) ShowItemTree(gPageRootNode, gFocusItem);
}
