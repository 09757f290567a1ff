#include "gfx/blitter.h"

#include <algorithm>

namespace gfx {

namespace {

// Four pixels as sixteen 16-bit channels in two registers, so a few vector operations blend them
// all. GCC's vector extensions need no header and become SSE2 on x86-64.
using Lanes = uint16_t __attribute__((vector_size(16)));
using Bytes16 = uint8_t __attribute__((vector_size(16)));

struct Four {
  Lanes low, high;
};

inline Four LoadFour(const Pixel *p) {
  Bytes16 bytes;
  __builtin_memcpy(&bytes, p, sizeof bytes);
  const Bytes16 zero{};
  Bytes16 low = __builtin_shufflevector(bytes, zero, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
  Bytes16 high = __builtin_shufflevector(bytes, zero, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
  return {reinterpret_cast<Lanes &>(low), reinterpret_cast<Lanes &>(high)};
}

// Every channel must already be within 0..255.
inline void StoreFour(Pixel *p, Four v) {
#if defined(__SSE2__)
  using Shorts = short __attribute__((vector_size(16)));
  using Chars = char __attribute__((vector_size(16)));
  Chars bytes = __builtin_ia32_packuswb128(reinterpret_cast<Shorts &>(v.low), reinterpret_cast<Shorts &>(v.high));
#else
  Bytes16 low = reinterpret_cast<Bytes16 &>(v.low);
  Bytes16 high = reinterpret_cast<Bytes16 &>(v.high);
  Bytes16 bytes = __builtin_shufflevector(low, high, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
#endif
  __builtin_memcpy(p, &bytes, sizeof bytes);
}

inline Lanes Splat(uint32_t v) {
  const auto c = static_cast<uint16_t>(v);
  return Lanes{c, c, c, c, c, c, c, c};
}

inline Lanes LanesOf(Pixel p) {
  const auto b = static_cast<uint16_t>(BlueOf(p)), g = static_cast<uint16_t>(GreenOf(p));
  const auto r = static_cast<uint16_t>(RedOf(p)), a = static_cast<uint16_t>(AlphaOf(p));
  return Lanes{b, g, r, a, b, g, r, a};
}

// x * y / 255 rounded, per channel, exactly as MulDiv255: t / 255 is (t * 257) >> 16 for these t,
// which SSE2 does in one high-half multiply.
inline Lanes MulDiv255(Lanes x, Lanes y) {
  Lanes t = x * y + 128;
#if defined(__SSE2__)
  using Shorts = short __attribute__((vector_size(16)));
  const Shorts k257{257, 257, 257, 257, 257, 257, 257, 257};
  Shorts high = __builtin_ia32_pmulhuw128(reinterpret_cast<Shorts &>(t), k257);
  return reinterpret_cast<Lanes &>(high);
#else
  return (t + (t >> 8)) >> 8;
#endif
}

}  // namespace

void CopyRow(Pixel *row, const Pixel *source, int32_t count) {
  // Four pixels a step in vector registers: a plain loop that stays fast where the two rows lie
  // a few bytes apart modulo 4 KiB, which slows the C library's block copy down tenfold.
  using Four = uint32_t __attribute__((vector_size(16)));
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    Four v;
    __builtin_memcpy(&v, source + i, sizeof v);
    __builtin_memcpy(row + i, &v, sizeof v);
  }
  for (; i < count; ++i) row[i] = source[i];
}

void FillRow(Pixel *row, int32_t count, Pixel color) {
  for (int32_t i = 0; i < count; ++i) row[i] = color;
}

void BlendSolidRow(Pixel *row, int32_t count, Pixel color) {
  const uint32_t alpha = AlphaOf(color);
  if (alpha == 255) return FillRow(row, count, color);
  if (color == 0) return;
  const uint32_t keep = 255 - alpha;
  int32_t i = 0;
  if (count < 4) {
    for (; i < count; ++i) row[i] = AddSaturate(color, ScalePixel(row[i], keep));
    return;
  }
  // Premultiplied channels never exceed alpha, so the sum stays within 255.
  const Lanes source = LanesOf(color);
  const Lanes keepAll = Splat(keep);
  for (; i + 4 <= count; i += 4) {
    Four d = LoadFour(row + i);
    StoreFour(row + i, {source + MulDiv255(d.low, keepAll), source + MulDiv255(d.high, keepAll)});
  }
  for (; i < count; ++i) row[i] = AddSaturate(color, ScalePixel(row[i], keep));
}

void BlendCoverageRow(Pixel *row, const uint8_t *coverage, int32_t count, Pixel color) {
  const bool opaque = AlphaOf(color) == 255;
  const Lanes source = LanesOf(color);
  const Lanes full = Splat(255);
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    uint32_t four;
    __builtin_memcpy(&four, coverage + i, sizeof four);
    // Glyph masks are mostly empty or solid: both skip the arithmetic.
    if (four == 0) continue;
    if (four == 0xFFFFFFFF && opaque) {
      row[i] = row[i + 1] = row[i + 2] = row[i + 3] = color;
      continue;
    }
    const auto c0 = static_cast<uint16_t>(coverage[i]), c1 = static_cast<uint16_t>(coverage[i + 1]);
    const auto c2 = static_cast<uint16_t>(coverage[i + 2]), c3 = static_cast<uint16_t>(coverage[i + 3]);
    const Lanes low = MulDiv255(source, Lanes{c0, c0, c0, c0, c1, c1, c1, c1});
    const Lanes high = MulDiv255(source, Lanes{c2, c2, c2, c2, c3, c3, c3, c3});
    // Each scaled source pixel keeps 255 - its alpha of what lies beneath.
    const Lanes keepLow = full - __builtin_shufflevector(low, low, 3, 3, 3, 3, 7, 7, 7, 7);
    const Lanes keepHigh = full - __builtin_shufflevector(high, high, 3, 3, 3, 3, 7, 7, 7, 7);
    Four d = LoadFour(row + i);
    StoreFour(row + i, {low + MulDiv255(d.low, keepLow), high + MulDiv255(d.high, keepHigh)});
  }
  for (; i < count; ++i) {
    uint32_t c = coverage[i];
    if (c == 0) continue;
    row[i] = (c == 255 && opaque) ? color : SourceOver(ScalePixel(color, c), row[i]);
  }
}

namespace {
void BlendPixels(Pixel *row, const Pixel *source, int32_t count) {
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
}  // namespace

void BlendRow(Pixel *row, const Pixel *source, int32_t count) {
  // Composed surfaces are mostly long runs of empty or of opaque pixels (a container with nothing
  // of its own to show is all empty): four at a time are skipped or copied on one test.
  constexpr uint64_t kTwoAlphas = 0xFF000000FF000000ull;
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    uint64_t low, high;
    __builtin_memcpy(&low, source + i, sizeof low);
    __builtin_memcpy(&high, source + i + 2, sizeof high);
    if ((low | high) == 0) continue;
    if ((low & high & kTwoAlphas) == kTwoAlphas) {
      __builtin_memcpy(row + i, &low, sizeof low);
      __builtin_memcpy(row + i + 2, &high, sizeof high);
      continue;
    }
    BlendPixels(row + i, source + i, 4);
  }
  BlendPixels(row + i, source + i, count - i);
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
  if (!shader_) return BlendCoverageRow(row, coverage, length, color_);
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
  if (length <= kShortSpan && !clipMask_ && !shader_) {
    // Anti-aliased edges arrive as many spans of a pixel or two; they skip the row machinery.
    Pixel *row = target_.PixelAddress(x, y);
    const Pixel color = coverage >= 255 ? color_ : ScalePixel(color_, coverage);
    const bool opaque = AlphaOf(color) == 255;
    for (int32_t i = 0; i < length; ++i) row[i] = opaque ? color : SourceOver(color, row[i]);
    return;
  }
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
