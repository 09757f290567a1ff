// The blurred backdrop behind translucent panels: a 21-pixel box blur of the screen's colours,
// in place, whose result is opaque. Running sums make its cost independent of the window.
#pragma once

#include <cstdint>

#include "gfx/bitmap.h"

namespace gfx {

inline constexpr int32_t kBoxBlurWindow = 21;

// Blurs the top-left width x height pixels of the bitmap (clamped to its size). Edge pixels repeat
// beyond the borders. False, changing nothing, when the working buffers cannot be allocated.
bool BoxBlur(Bitmap &bitmap, int32_t width, int32_t height);

}  // namespace gfx
