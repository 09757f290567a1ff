#include "gfx/mask_filter.h"

#include <new>

#include "gfx/array.h"
#include "gfx/color.h"
#include "gfx/math.h"

namespace gfx {

namespace {

// Radius to standard deviation, the conventional mapping for blur radii.
constexpr float kRadiusToSigma = 0.57735f;
constexpr float kSigmaBias = 0.5f;
// Three successive box passes of this width approximate a Gaussian of deviation sigma.
constexpr float kBoxPerSigma = 1.8799712f;  // 3 * sqrt(2 * pi) / 4

struct BoxPass {
  int32_t before;  // pixels of the window before the output pixel
  int32_t after;   // and after it
};

// One box pass over `count` samples `stride` apart, reading from a copy of the line so the
// output can be written in place. Samples beyond the line are 0.
void BoxLine(uint8_t *line, size_t stride, int32_t count, const uint8_t *copy, BoxPass pass) {
  const int32_t size = pass.before + pass.after + 1;
  const uint32_t reciprocal = (1u << 24) / static_cast<uint32_t>(size) + 1;
  uint32_t sum = 0;
  for (int32_t i = 0; i <= pass.after && i < count; ++i) sum += copy[i];
  for (int32_t x = 0; x < count; ++x) {
    line[static_cast<size_t>(x) * stride] = static_cast<uint8_t>((sum * reciprocal + (1u << 23)) >> 24);
    int32_t in = x + pass.after + 1;
    int32_t out = x - pass.before;
    if (in < count) sum += copy[in];
    if (out >= 0) sum -= copy[out];
  }
}

void BoxPasses(Mask &mask, int32_t boxSize, uint8_t *scratch) {
  BoxPass passes[3];
  int32_t half = boxSize / 2;
  if (boxSize & 1) {
    passes[0] = passes[1] = passes[2] = {half, half};
  } else {
    // An even box has no centre pixel: one leans left, one right, and a wider one sits centred.
    passes[0] = {half, half - 1};
    passes[1] = {half - 1, half};
    passes[2] = {half, half};
  }
  const int32_t width = mask.bounds.Width();
  const int32_t height = mask.bounds.Height();
  for (int32_t y = 0; y < height; ++y) {
    uint8_t *row = mask.coverage + mask.rowBytes * static_cast<size_t>(y);
    for (const BoxPass &pass : passes) {
      __builtin_memcpy(scratch, row, static_cast<size_t>(width));
      BoxLine(row, 1, width, scratch, pass);
    }
  }
  for (int32_t x = 0; x < width; ++x) {
    uint8_t *column = mask.coverage + x;
    for (const BoxPass &pass : passes) {
      for (int32_t y = 0; y < height; ++y) scratch[y] = column[mask.rowBytes * static_cast<size_t>(y)];
      BoxLine(column, mask.rowBytes, height, scratch, pass);
    }
  }
}

}  // namespace

Ref<BlurMaskFilter> BlurMaskFilter::Make(float radius, BlurStyle style) {
  if (!(radius > 0)) return nullptr;
  return Ref<BlurMaskFilter>::Adopt(new (std::nothrow) BlurMaskFilter(radius, style));
}

BlurMaskFilter::BlurMaskFilter(float radius, BlurStyle style) : radius_(radius), style_(style) {
  // Radii beyond a few hundred pixels are no use on a screen and would only cost time.
  constexpr float kMaxRadius = 256;
  float sigma = (radius < kMaxRadius ? radius : kMaxRadius) * kRadiusToSigma + kSigmaBias;
  boxSize_ = FloorToInt(sigma * kBoxPerSigma + 0.5f);
  if (boxSize_ < 1) boxSize_ = 1;
}

int32_t BlurMaskFilter::Margin() const {
  return 3 * (boxSize_ / 2 + 1);
}

bool BlurMaskFilter::Apply(Mask &mask) const {
  const int32_t width = mask.bounds.Width();
  const int32_t height = mask.bounds.Height();
  if (width <= 0 || height <= 0 || !mask.coverage) return true;
  const size_t longest = static_cast<size_t>(width > height ? width : height);
  const bool keepsShape = style_ != BlurStyle::kNormal;
  const size_t shapeBytes = keepsShape ? mask.rowBytes * static_cast<size_t>(height) : 0;
  uint8_t *scratch = AllocateArray<uint8_t>(longest + shapeBytes);
  if (!scratch) return false;
  uint8_t *shape = scratch + longest;
  if (keepsShape) __builtin_memcpy(shape, mask.coverage, shapeBytes);

  if (boxSize_ > 1) BoxPasses(mask, boxSize_, scratch);

  if (keepsShape) {
    for (int32_t y = 0; y < height; ++y) {
      uint8_t *blur = mask.coverage + mask.rowBytes * static_cast<size_t>(y);
      const uint8_t *src = shape + mask.rowBytes * static_cast<size_t>(y);
      for (int32_t x = 0; x < width; ++x) {
        uint32_t b = blur[x];
        uint32_t s = src[x];
        switch (style_) {
          case BlurStyle::kSolid:
            b = s + MulDiv255(b, 255 - s);
            break;
          case BlurStyle::kOuter:
            b = MulDiv255(b, 255 - s);
            break;
          case BlurStyle::kInner:
            b = MulDiv255(b, s);
            break;
          case BlurStyle::kNormal:
            break;
        }
        blur[x] = static_cast<uint8_t>(b);
      }
    }
  }
  FreeArray(scratch);
  return true;
}

}  // namespace gfx
