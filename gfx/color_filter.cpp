#include "gfx/color_filter.h"

#include <new>

namespace gfx {

namespace {

int32_t ToFixed(float v) {
  // Weights beyond +-32000 are meaningless for 8-bit channels; clamping keeps the sums in 64 bits.
  constexpr float kLimit = 32000.0f;
  if (!(v == v)) return 0;
  v = v < -kLimit ? -kLimit : (v > kLimit ? kLimit : v);
  float scaled = v * 65536.0f;
  return static_cast<int32_t>(scaled < 0 ? scaled - 0.5f : scaled + 0.5f);
}

uint32_t ClampChannel(int64_t fixed) {
  int64_t v = (fixed + 32768) >> 16;
  return v < 0 ? 0 : (v > 255 ? 255 : static_cast<uint32_t>(v));
}

}  // namespace

Ref<ColorMatrixFilter> ColorMatrixFilter::Make(const float (&matrix)[kCount]) {
  return Ref<ColorMatrixFilter>::Adopt(new (std::nothrow) ColorMatrixFilter(matrix));
}

ColorMatrixFilter::ColorMatrixFilter(const float (&matrix)[kCount]) {
  for (int32_t i = 0; i < kCount; ++i) {
    matrix_[i] = matrix[i];
    // The offsets are in channel units too.
    fixed_[i] = ToFixed(matrix[i]);
  }
}

Pixel ColorMatrixFilter::Filter(Pixel p) const {
  Color c = Unpremultiply(p);
  const int64_t in[4] = {RedOf(c), GreenOf(c), BlueOf(c), AlphaOf(c)};
  uint32_t out[4];
  for (int32_t row = 0; row < 4; ++row) {
    const int32_t *w = fixed_ + row * 5;
    int64_t sum = w[0] * in[0] + w[1] * in[1] + w[2] * in[2] + w[3] * in[3] + w[4];
    out[row] = ClampChannel(sum);
  }
  return Premultiply(PackArgb(out[3], out[0], out[1], out[2]));
}

void ColorMatrixFilter::FilterSpan(Pixel *pixels, int32_t count) const {
  // Runs of equal pixels are common (flat fills), so the last result is reused.
  Pixel lastIn = 0;
  Pixel lastOut = Filter(0);
  for (int32_t i = 0; i < count; ++i) {
    if (pixels[i] != lastIn) {
      lastIn = pixels[i];
      lastOut = Filter(lastIn);
    }
    pixels[i] = lastOut;
  }
}

}  // namespace gfx
