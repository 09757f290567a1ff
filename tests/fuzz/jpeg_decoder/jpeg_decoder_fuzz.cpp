// Both JPEG decoders (the engine's logo decoder and the graphics layer's RGB decoder) on any bytes: no
// out-of-bounds access, no signed overflow.
#include <cstdlib>

#include "engine/core/base/pool.h"
#include "engine/core/logo/jpeg_core.h"
#include "engine/core/logo/logo_decoders.h"
#include "tests/fuzz/fuzz_services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  UseFuzzServices();
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *pixels = nullptr;
  UINTN bytes = 0, width = 0, height = 0;
  if (DecodeJpegToBlt(data, size, &pixels, &bytes, &height, nullptr, &width) == EFI_SUCCESS) {
    if (pixels == nullptr || width == 0 || height == 0 || bytes < width * height * 4) std::abort();
    FreePoolAndNull(&pixels);
  } else if (pixels != nullptr) {
    std::abort();
  }
  {
    jpeg::RgbPicture picture;
    if (jpeg::DecodeRgb(std::span<const uint8_t>(data, size), &picture) == jpeg::Result::kOk && !picture.Pixels) {
      std::abort();
    }
  }
  return 0;
}
