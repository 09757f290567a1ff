// The BMP logo decoder on any bytes: no out-of-bounds access, and a success only with a picture of the
// size it reports.
#include <cstdlib>

#include "engine/core/base/pool.h"
#include "engine/core/logo/logo_decoders.h"
#include "tests/fuzz/fuzz_services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  UseFuzzServices();
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *pixels = nullptr;
  UINTN bytes = 0, width = 0, height = 0;
  if (DecodeBmpToBlt(data, size, &pixels, &bytes, &height, &width) == EFI_SUCCESS) {
    if (pixels == nullptr || bytes != width * height * 4 || width == 0 || height == 0) std::abort();
    volatile UINT8 last = pixels[width * height - 1].Red;  // the whole picture is there
    (void)last;
    FreePoolAndNull(&pixels);
  } else if (pixels != nullptr) {
    std::abort();
  }
  return 0;
}
