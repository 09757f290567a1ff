#include "gfx/blitter.h"

#include <algorithm>

namespace gfx {

void FillRow(Pixel *row, int32_t count, Pixel color) {
  for (int32_t i = 0; i < count; ++i) row[i] = color;
}

void BlendSolidRow(Pixel *row, int32_t count, Pixel color) {
  const uint32_t alpha = AlphaOf(color);
  if (alpha == 255) return FillRow(row, count, color);
  if (color == 0) return;
  const uint32_t keep = 255 - alpha;
  for (int32_t i = 0; i < count; ++i) row[i] = AddSaturate(color, ScalePixel(row[i], keep));
}

void BlendRow(Pixel *row, const Pixel *source, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    Pixel s = source[i];
    uint32_t a = AlphaOf(s);
    if (a == 255) {
      row[i] = s;
    } else if (s != 0) {
      row[i] = SourceOver(s, row[i]);
    }
  }
}

void BlendRowAlpha(Pixel *row, const Pixel *source, int32_t count, uint32_t alpha) {
  if (alpha >= 255) return BlendRow(row, source, count);
  if (alpha == 0) return;
  for (int32_t i = 0; i < count; ++i) {
    Pixel s = source[i];
    if (s != 0) row[i] = SourceOver(ScalePixel(s, alpha), row[i]);
  }
}

void Blitter::Shade(int32_t x, int32_t y, Pixel *out, int32_t length) const {
  shader_->ShadeSpan(state_, x, y, out, length);
  if (filter_) filter_->FilterSpan(out, length);
  if (alpha_ < 255) {
    for (int32_t i = 0; i < length; ++i) out[i] = ScalePixel(out[i], alpha_);
  }
}

void Blitter::SpanUnmasked(int32_t x, int32_t y, int32_t length, uint32_t coverage) {
  Pixel *row = target_.PixelAddress(x, y);
  if (!shader_) {
    BlendSolidRow(row, length, coverage >= 255 ? color_ : ScalePixel(color_, coverage));
    return;
  }
  Pixel scratch[kChunk];
  for (int32_t done = 0; done < length; done += kChunk) {
    int32_t n = std::min(kChunk, length - done);
    Shade(x + done, y, scratch, n);
    BlendRowAlpha(row + done, scratch, n, coverage);
  }
}

void Blitter::CoverageUnmasked(int32_t x, int32_t y, const uint8_t *coverage, int32_t length) {
  Pixel *row = target_.PixelAddress(x, y);
  if (!shader_) {
    const bool opaque = AlphaOf(color_) == 255;
    for (int32_t i = 0; i < length; ++i) {
      uint32_t c = coverage[i];
      if (c == 0) continue;
      if (c == 255 && opaque) {
        row[i] = color_;
      } else {
        row[i] = SourceOver(ScalePixel(color_, c), row[i]);
      }
    }
    return;
  }
  Pixel scratch[kChunk];
  for (int32_t done = 0; done < length; done += kChunk) {
    int32_t n = std::min(kChunk, length - done);
    Shade(x + done, y, scratch, n);
    for (int32_t i = 0; i < n; ++i) {
      uint32_t c = coverage[done + i];
      if (c == 0) continue;
      Pixel s = c == 255 ? scratch[i] : ScalePixel(scratch[i], c);
      row[done + i] = SourceOver(s, row[done + i]);
    }
  }
}

void Blitter::Coverage(int32_t x, int32_t y, const uint8_t *coverage, int32_t length) {
  if (!clipMask_) return CoverageUnmasked(x, y, coverage, length);
  const uint8_t *clip = clipMask_->Row(y) + (x - clipMask_->bounds.left);
  uint8_t combined[kChunk];
  for (int32_t done = 0; done < length; done += kChunk) {
    int32_t n = std::min(kChunk, length - done);
    for (int32_t i = 0; i < n; ++i) combined[i] = static_cast<uint8_t>(MulDiv255(coverage[done + i], clip[done + i]));
    CoverageUnmasked(x + done, y, combined, n);
  }
}

void Blitter::Span(int32_t x, int32_t y, int32_t length, uint32_t coverage) {
  if (length <= 0 || coverage == 0) return;
  if (!clipMask_) return SpanUnmasked(x, y, length, coverage);
  const uint8_t *clip = clipMask_->Row(y) + (x - clipMask_->bounds.left);
  uint8_t combined[kChunk];
  for (int32_t done = 0; done < length; done += kChunk) {
    int32_t n = std::min(kChunk, length - done);
    for (int32_t i = 0; i < n; ++i) combined[i] = static_cast<uint8_t>(MulDiv255(coverage, clip[done + i]));
    CoverageUnmasked(x + done, y, combined, n);
  }
}

void Blitter::FillRect(IRect rect) {
  if (!rect.Intersect(clip_)) return;
  for (int32_t y = rect.top; y < rect.bottom; ++y) Span(rect.left, y, rect.Width(), 255);
}

void Blitter::FillMask(const Mask &mask) {
  IRect area = mask.bounds;
  if (!area.Intersect(clip_)) return;
  for (int32_t y = area.top; y < area.bottom; ++y) {
    const uint8_t *row = mask.Row(y) + (area.left - mask.bounds.left);
    Coverage(area.left, y, row, area.Width());
  }
}

}  // namespace gfx
