// The engine's JPEG entry: the shared baseline decoder into block-transfer pixels.
#include "engine/core/base/pool.h"
#include "engine/core/logo/jpeg_core.h"
#include "engine/core/logo/logo_decoders.h"

namespace {

EFI_STATUS ToStatus(jpeg::Result result) {
  switch (result) {
    case jpeg::Result::kOk:
      return EFI_SUCCESS;
    case jpeg::Result::kNoMemory:
      return EFI_OUT_OF_RESOURCES;
    case jpeg::Result::kUnsupported:
      break;
  }
  return EFI_UNSUPPORTED;
}

// Packs the first `width` pixels of each of the first `height` rows to the buffer's start. Every
// row moves towards the start, so moving them in order never overwrites one not yet moved.
void CropInPlace(EFI_GRAPHICS_OUTPUT_BLT_PIXEL *pixels, UINTN workWidth, UINTN width, UINTN height) {
  for (UINTN row = 1; row < height; ++row) {
    __builtin_memmove(pixels + row * width, pixels + row * workWidth, width * sizeof(*pixels));
  }
}

}  // namespace

EFI_STATUS DecodeJpegToBlt(const VOID *Image, UINTN ImageSize, EFI_GRAPHICS_OUTPUT_BLT_PIXEL **Buffer,
                           UINTN *BufferSize, UINTN *Height, VOID * /*Scratch*/, UINTN *Width) {
  if (Image == nullptr || Buffer == nullptr || BufferSize == nullptr || Height == nullptr || Width == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  const std::span<const UINT8> data(static_cast<const UINT8 *>(Image), ImageSize);
  jpeg::Header header;
  if (jpeg::Parse(data, jpeg::Dialect::kEngine, &header) != jpeg::Result::kOk) return EFI_UNSUPPORTED;

  const UINTN rowBytes = UINTN{header.WorkWidth} * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL);
  const UINTN workSize = rowBytes * header.WorkHeight;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *pixels = *Buffer;
  const bool allocated = pixels == nullptr;
  if (allocated) {
    pixels = static_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL *>(EfiLibAllocatePool(workSize));
    if (pixels == nullptr) return EFI_OUT_OF_RESOURCES;
  } else if (*BufferSize < workSize) {
    *BufferSize = workSize;
    return EFI_BUFFER_TOO_SMALL;
  }
  __builtin_memset(pixels, 0, workSize);

  const EFI_STATUS status =
      ToStatus(jpeg::Decode(data, header, jpeg::PixelFormat::kBgr0, reinterpret_cast<UINT8 *>(pixels), rowBytes));
  if (EFI_ERROR(status)) {
    if (allocated) FreePoolAndNull(&pixels);
    return status;
  }
  UINTN size = workSize;
  if (header.Width % jpeg::kWorkAlignment != 0) {
    CropInPlace(pixels, header.WorkWidth, header.Width, header.Height);
    size = UINTN{header.Width} * header.Height * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL);
  }
  *Buffer = pixels;
  *BufferSize = size;
  *Height = header.Height;
  *Width = header.Width;
  return EFI_SUCCESS;
}
