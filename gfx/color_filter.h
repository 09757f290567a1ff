// The 4x5 colour matrix filter: each output channel is a weighted sum of the input's red, green,
// blue and alpha (0-255, not premultiplied) plus an offset, in rows R, G, B, A of five numbers.
#pragma once

#include <cstdint>

#include "gfx/color.h"
#include "gfx/ref.h"

namespace gfx {

class ColorMatrixFilter final : public RefCounted {
 public:
  static constexpr int32_t kCount = 20;

  static Ref<ColorMatrixFilter> Make(const float (&matrix)[kCount]);

  Pixel Filter(Pixel p) const;
  void FilterSpan(Pixel *pixels, int32_t count) const;
  const float *Matrix() const { return matrix_; }

 private:
  explicit ColorMatrixFilter(const float (&matrix)[kCount]);

  float matrix_[kCount];
  // The same weights in 16.16 fixed point, so pixels are filtered in integers.
  int32_t fixed_[kCount];
};

}  // namespace gfx
