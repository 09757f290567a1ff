// Internal: writes coverage into a bitmap with one colour source, through the canvas clip. All
// blending is source-over on premultiplied pixels, in integers, with fast paths for opaque and
// empty runs.
#pragma once

#include <cstdint>

#include "gfx/bitmap.h"
#include "gfx/color_filter.h"
#include "gfx/mask_filter.h"
#include "gfx/raster.h"
#include "gfx/shader.h"

namespace gfx {

// Pixels handled per step when a source or a clip mask needs a scratch row; small enough for the stack.
inline constexpr int32_t kChunk = 128;
// Spans up to this long are blended pixel by pixel, without setting up vector registers.
inline constexpr int32_t kShortSpan = 3;

class Blitter final : public SpanSink {
 public:
  // `clip` must lie inside the bitmap; `clipMask`, when given, covers all of `clip`.
  Blitter(Bitmap &target, const IRect &clip, const Mask *clipMask)
      : target_(target), clip_(clip), clipMask_(clipMask) {}

  void SetColor(Pixel color) {
    color_ = color;
    shader_ = nullptr;
  }
  // Shader pixels are colour-filtered, then scaled by `alpha`.
  void SetShader(const Shader *shader, const ShadeState &state, uint32_t alpha, const ColorMatrixFilter *filter) {
    shader_ = shader;
    state_ = state;
    alpha_ = alpha;
    filter_ = filter;
  }

  // The span must lie within the clip.
  void Span(int32_t x, int32_t y, int32_t length, uint32_t coverage) override;
  // Fills the part of `rect` inside the clip.
  void FillRect(IRect rect);
  // Colours the coverage of a mask, clipped.
  void FillMask(const Mask &mask);

 private:
  void SpanUnmasked(int32_t x, int32_t y, int32_t length, uint32_t coverage);
  void CoverageUnmasked(int32_t x, int32_t y, const uint8_t *coverage, int32_t length);
  void Shade(int32_t x, int32_t y, Pixel *out, int32_t length) const;
  void Coverage(int32_t x, int32_t y, const uint8_t *coverage, int32_t length);

  Bitmap &target_;
  IRect clip_;
  const Mask *clipMask_;
  Pixel color_ = 0;
  const Shader *shader_ = nullptr;
  ShadeState state_{};
  uint32_t alpha_ = 255;
  const ColorMatrixFilter *filter_ = nullptr;
};

// Row operations shared with the bitmap drawing paths.
void CopyRow(Pixel *row, const Pixel *source, int32_t count);
void FillRow(Pixel *row, int32_t count, Pixel color);
void BlendSolidRow(Pixel *row, int32_t count, Pixel color);
// Source-over of one colour scaled per pixel by 8-bit coverage.
void BlendCoverageRow(Pixel *row, const uint8_t *coverage, int32_t count, Pixel color);
void BlendRow(Pixel *row, const Pixel *source, int32_t count);
// Source-over of source pixels scaled by `alpha`.
void BlendRowAlpha(Pixel *row, const Pixel *source, int32_t count, uint32_t alpha);

}  // namespace gfx
