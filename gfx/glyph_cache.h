// Rendered glyphs, kept per typeface and size (a "strike") under one memory budget shared by all
// strikes. A glyph is rasterised once into an anti-aliased coverage mask and then only copied.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx/ref.h"

struct FT_SizeRec_;
struct FT_Outline_;

namespace gfx {

class Paint;
class Typeface;

using Fixed = int32_t;  // 16.16
inline constexpr Fixed kFixedOne = 1 << 16;

struct Glyph {
  uint32_t codePoint;
  Fixed advanceX;
  // How far hinting moved the glyph's left and right sides, in 1/64 pixel; text measuring uses
  // them to correct the spacing between neighbours.
  int16_t lsbDelta;
  int16_t rsbDelta;
  // The mask's top-left corner from the pen on the baseline; `top` counts upward.
  int16_t left;
  int16_t top;
  uint16_t width;
  uint16_t height;
  const uint8_t *mask;  // `width` bytes per row
};

struct FontMetrics {
  float ascent;   // above the baseline: negative, as y grows downward
  float descent;  // below the baseline: positive
  float leading;  // extra space between lines
};

class GlyphStrike final : public RefCounted {
 public:
  // The glyph of a code point (the font's missing-glyph shape when it has none). Null only when
  // out of memory. The record stays valid while the strike lives.
  const Glyph *Find(uint32_t codePoint);
  const FontMetrics &Metrics() const { return metrics_; }
  Typeface &GetTypeface() const { return *typeface_; }
  // The unhinted outline of a code point at this size, for drawing under rotation or scale; valid
  // until the next glyph of this typeface is loaded.
  const FT_Outline_ *LoadOutline(uint32_t codePoint);

 private:
  friend Ref<GlyphStrike> FindStrike(const Paint &paint);
  friend void PurgeGlyphCaches();
  struct Chunk;

  GlyphStrike(Ref<Typeface> typeface, int32_t size26Dot6, int32_t scale16Dot16);
  ~GlyphStrike() override;
  bool Open();
  Glyph *Render(uint32_t codePoint);
  uint8_t *Take(size_t bytes);
  bool GrowTable();
  void Account(size_t bytes);

  Ref<Typeface> typeface_;
  int32_t size_;   // text size, 26.6 pixels
  int32_t scale_;  // horizontal scale, 16.16
  FT_SizeRec_ *ftSize_ = nullptr;
  FontMetrics metrics_{};
  Glyph **table_ = nullptr;  // open addressing by code point
  size_t tableCapacity_ = 0;
  size_t glyphCount_ = 0;
  Chunk *chunks_ = nullptr;
  size_t bytes_ = 0;
  uint64_t lastUse_ = 0;
  bool cached_ = false;
};

// The strike for a paint's typeface (or the default one), text size and text scale; null when
// there is no typeface or FreeType cannot size it.
Ref<GlyphStrike> FindStrike(const Paint &paint);

// Drops every strike from the cache, and with them the cache's hold on their typefaces; strikes
// still referenced elsewhere live on outside it.
void PurgeGlyphCaches();
// Older strikes are dropped while the cache holds more bytes than this.
void SetGlyphCacheBudget(size_t bytes);
size_t GlyphCacheBytes();

// Reads one code point from UTF-16, joining surrogate pairs; a lone surrogate is its own value.
uint32_t NextCodePoint(const char16_t *&text, const char16_t *end);

// Width of a run: the sum of advances, each corrected by whole pixels for what hinting moved
// between neighbouring glyphs. In 16.16 pixels; 0 without a typeface.
Fixed MeasureText(const Paint &paint, const char16_t *text, size_t length);

}  // namespace gfx
