/*
 * Renders characters through FreeType into 8-bit masks and keeps them for reuse. FindStrike picks
 * or opens the strike for a paint's typeface, size and horizontal scale; its Find then looks a
 * glyph up in a hash table or renders it into memory the strike owns. Strikes are shared through
 * gCache, which holds one reference to each and a byte total, and whole strikes are dropped, least
 * recently used first, when the total passes the budget. Strikes of one typeface share its face,
 * so each activates its own size before loading. Nothing here locks, so calls must not overlap.
 */
#include "gfx/glyph_cache.h"

#include <new>
#include <utility>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H

#include "gfx/array.h"
#include "gfx/math.h"
#include "gfx/paint.h"
#include "gfx/typeface.h"

namespace gfx {

namespace {

constexpr size_t kDefaultBudget = 2 << 20;
constexpr size_t kChunkBytes = 16 << 10;
// Must be a power of two: slots are found by masking with capacity - 1, and doubling keeps it so.
constexpr size_t kFirstTableCapacity = 64;
constexpr size_t kSlotBytes = sizeof(void *);  // a table slot holds one glyph pointer
// Sizes beyond these are no text a screen shows; capping keeps masks and FreeType's sums small.
constexpr float kMaxTextSize = 1024;
constexpr float kMaxTextScale = 16;
constexpr uint32_t kMaxMaskSide = 4096;
// Light hinting fits glyphs to the pixel grid vertically only and reports how far it moved their
// sides, which text measuring uses. Embedded bitmaps are skipped: every glyph is anti-aliased.
constexpr FT_Int32 kLoadFlags = FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP;
constexpr FT_Int32 kOutlineLoadFlags = FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;

// Plain data without a destructor: the strikes stay reachable until the program ends.
struct CacheState {
  GlyphStrike **strikes;
  size_t count;
  size_t capacity;
  size_t budget;
  // Sum of bytes_ over the strikes now in the list; cached_ on a strike says whether it is part of
  // this.
  size_t bytes;
  uint64_t clock;
};
CacheState gCache{nullptr, 0, 0, kDefaultBudget, 0, 0};

// Rounds up to a multiple of 8, so 13 becomes 16 and the next item in a chunk stays aligned for
// pointers.
size_t AlignUp(size_t v) {
  return (v + 7) & ~static_cast<size_t>(7);
}

// Hinting moves a side by less than a pixel; anything else is clamped to that.
int16_t ClampDelta(FT_Pos delta) {
  return static_cast<int16_t>(delta < -64 ? -64 : (delta > 64 ? 64 : delta));
}

}  // namespace

// Header of one allocation, with the data right behind it. Chunks are never moved or shrunk, so
// pointers into them hold until the strike dies.
struct GlyphStrike::Chunk {
  Chunk *next;
  size_t used;
  size_t capacity;
  uint8_t *Data() { return reinterpret_cast<uint8_t *>(this + 1); }
};

GlyphStrike::GlyphStrike(Ref<Typeface> typeface, int32_t size26Dot6, int32_t scale16Dot16)
    : typeface_(std::move(typeface)), size_(size26Dot6), scale_(scale16Dot16) {}

// Glyphs and masks lie inside the chunks and need no freeing of their own. typeface_ is released
// only after this body, so its face is still held when the size is freed.
GlyphStrike::~GlyphStrike() {
  while (chunks_) {
    Chunk *next = chunks_->next;
    ::operator delete(chunks_);
    chunks_ = next;
  }
  FreeArray(table_);
  if (ftSize_) FT_Done_Size(ftSize_);
}

bool GlyphStrike::Open() {
  FT_Face face = typeface_->Face();
  if (FT_New_Size(face, &ftSize_) != 0) {
    ftSize_ = nullptr;
    return false;
  }
  FT_Activate_Size(ftSize_);
  // Width in 26.6: size 1024 (16 pixels) at scale 98304 (1.5) gives 1536, or 24 pixels.
  FT_F26Dot6 width = static_cast<FT_F26Dot6>((static_cast<int64_t>(size_) * scale_) >> 16);
  if (width < 1) width = 1;
  // At 72 dpi a point is a pixel, so the sizes passed are pixel sizes.
  if (FT_Set_Char_Size(face, width, size_, 72, 72) != 0) return false;
  const FT_Size_Metrics &m = ftSize_->metrics;
  // FreeType measures upwards and the canvas downwards, hence the sign change: ascent comes out
  // negative above the baseline.
  metrics_.ascent = -static_cast<float>(m.ascender) / 64.0f;
  metrics_.descent = -static_cast<float>(m.descender) / 64.0f;
  metrics_.leading = static_cast<float>(m.height - (m.ascender - m.descender)) / 64.0f;
  return true;
}

void GlyphStrike::Account(size_t bytes) {
  bytes_ += bytes;
  if (cached_) gCache.bytes += bytes;
}

// Hands out the next bytes of the newest chunk. When they do not fit, a new chunk is started, as
// large as the request if that exceeds kChunkBytes, and the rest of the old one stays unused.
uint8_t *GlyphStrike::Take(size_t bytes) {
  bytes = AlignUp(bytes);
  if (!chunks_ || chunks_->capacity - chunks_->used < bytes) {
    size_t capacity = bytes > kChunkBytes ? bytes : kChunkBytes;
    void *block = ::operator new(sizeof(Chunk) + capacity, std::nothrow);
    if (!block) return nullptr;
    Chunk *chunk = static_cast<Chunk *>(block);
    *chunk = {chunks_, 0, capacity};
    chunks_ = chunk;
    Account(sizeof(Chunk) + capacity);
  }
  uint8_t *out = chunks_->Data() + chunks_->used;
  chunks_->used += bytes;
  return out;
}

// The slot depends on the capacity, so each glyph is inserted afresh. The old table is kept until
// the new one exists, so a failed allocation loses nothing.
bool GlyphStrike::GrowTable() {
  size_t capacity = tableCapacity_ ? tableCapacity_ * 2 : kFirstTableCapacity;
  Glyph **table = AllocateArray<Glyph *>(capacity);
  if (!table) return false;
  for (size_t i = 0; i < capacity; ++i) table[i] = nullptr;
  for (size_t i = 0; i < tableCapacity_; ++i) {
    Glyph *g = table_[i];
    if (!g) continue;
    size_t slot = (g->codePoint * 0x9E3779B1u) & (capacity - 1);
    while (table[slot]) slot = (slot + 1) & (capacity - 1);
    table[slot] = g;
  }
  FreeArray(table_);
  Account((capacity - tableCapacity_) * kSlotBytes);
  table_ = table;
  tableCapacity_ = capacity;
  return true;
}

// Null only when there is no memory for the glyph record. Later failures return the glyph with
// what was filled in so far and a null mask.
Glyph *GlyphStrike::Render(uint32_t codePoint) {
  FT_Face face = typeface_->Face();
  auto *glyph = reinterpret_cast<Glyph *>(Take(sizeof(Glyph)));
  if (!glyph) return nullptr;
  *glyph = {codePoint, 0, 0, 0, 0, 0, 0, 0, nullptr};
  FT_Activate_Size(ftSize_);
  // A glyph that fails to load stays empty and is remembered, so a broken font costs one try.
  if (FT_Load_Glyph(face, FT_Get_Char_Index(face, codePoint), kLoadFlags) != 0) return glyph;
  FT_GlyphSlot slot = face->glyph;
  FT_Pos advance = slot->advance.x;
  constexpr FT_Pos kMaxAdvance = (static_cast<FT_Pos>(1) << 21) - 1;  // 26.6 that fits 16.16
  // From 26.6 to 16.16: 8.5 pixels are 544, and 544 << 10 is 557056. Set before rendering, so a
  // glyph without a mask still moves the pen.
  glyph->advanceX = static_cast<Fixed>((advance > kMaxAdvance ? kMaxAdvance : (advance < 0 ? 0 : advance)) << 10);
  glyph->lsbDelta = ClampDelta(slot->lsb_delta);
  glyph->rsbDelta = ClampDelta(slot->rsb_delta);
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE || FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return glyph;
  const FT_Bitmap &bitmap = slot->bitmap;
  const bool gray = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.num_grays == 256;
  const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
  if ((!gray && !mono) || bitmap.width == 0 || bitmap.rows == 0 || bitmap.width > kMaxMaskSide ||
      bitmap.rows > kMaxMaskSide) {
    return glyph;
  }
  uint8_t *mask = Take(static_cast<size_t>(bitmap.width) * bitmap.rows);
  if (!mask) return glyph;
  for (uint32_t y = 0; y < bitmap.rows; ++y) {
    // The pitch may include padding or be negative, so rows are copied one at a time into a mask
    // without gaps.
    const uint8_t *from = bitmap.buffer + static_cast<ptrdiff_t>(bitmap.pitch) * static_cast<ptrdiff_t>(y);
    uint8_t *to = mask + static_cast<size_t>(bitmap.width) * y;
    if (gray) {
      __builtin_memcpy(to, from, bitmap.width);
    } else {
      // The leftmost pixel is the highest bit: x = 10 reads byte 1 with mask 0x20.
      for (uint32_t x = 0; x < bitmap.width; ++x) to[x] = (from[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
    }
  }
  glyph->left = static_cast<int16_t>(slot->bitmap_left);
  glyph->top = static_cast<int16_t>(slot->bitmap_top);
  glyph->width = static_cast<uint16_t>(bitmap.width);
  glyph->height = static_cast<uint16_t>(bitmap.rows);
  glyph->mask = mask;
  return glyph;
}

const Glyph *GlyphStrike::Find(uint32_t codePoint) {
  if (tableCapacity_) {
    size_t slot = (codePoint * 0x9E3779B1u) & (tableCapacity_ - 1);
    // Ends at the first empty slot; one exists because the table is kept at most half full.
    while (Glyph *g = table_[slot]) {
      if (g->codePoint == codePoint) return g;
      slot = (slot + 1) & (tableCapacity_ - 1);
    }
  }
  // Room is made before the new glyph exists, so the glyph handed out is never the one dropped.
  if (cached_ && gCache.bytes > gCache.budget) {
    while (gCache.bytes > gCache.budget) {
      // An index equal to count means no candidate yet. This strike is skipped, so the total can
      // stay over budget when it is the only one left.
      size_t oldest = gCache.count;
      for (size_t i = 0; i < gCache.count; ++i) {
        if (gCache.strikes[i] == this) continue;
        if (oldest == gCache.count || gCache.strikes[i]->lastUse_ < gCache.strikes[oldest]->lastUse_) oldest = i;
      }
      if (oldest == gCache.count) break;
      GlyphStrike *victim = gCache.strikes[oldest];
      gCache.strikes[oldest] = gCache.strikes[--gCache.count];
      // Cleared before the release: a caller may still hold the strike, and what it renders from
      // now on must not count towards gCache.bytes.
      victim->cached_ = false;
      gCache.bytes -= victim->bytes_;
      victim->Release();
    }
  }
  Glyph *glyph = Render(codePoint);
  if (!glyph) return nullptr;
  // With 64 slots, the 33rd glyph makes 66 > 64 and doubles the table first.
  if ((glyphCount_ + 1) * 2 > tableCapacity_ && !GrowTable()) return glyph;  // usable, just not found again
  size_t slot = (codePoint * 0x9E3779B1u) & (tableCapacity_ - 1);
  while (table_[slot]) slot = (slot + 1) & (tableCapacity_ - 1);
  table_[slot] = glyph;
  ++glyphCount_;
  return glyph;
}

// The outline is unhinted and belongs to the face's glyph slot: use it before anything else is
// loaded from the same typeface, including by Find.
const FT_Outline_ *GlyphStrike::LoadOutline(uint32_t codePoint) {
  FT_Face face = typeface_->Face();
  FT_Activate_Size(ftSize_);
  if (FT_Load_Glyph(face, FT_Get_Char_Index(face, codePoint), kOutlineLoadFlags) != 0) return nullptr;
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return nullptr;
  return &face->glyph->outline;
}

Ref<GlyphStrike> FindStrike(const Paint &paint) {
  Typeface *typeface = paint.GetTypeface() ? paint.GetTypeface() : DefaultTypeface();
  if (!typeface) return nullptr;
  // A NaN size fails the comparison and becomes the maximum. Rounding to 1/64 pixel lets nearly
  // equal sizes share a strike: 16.001 and 16 both give 1024.
  float size = paint.TextSize() < kMaxTextSize ? paint.TextSize() : kMaxTextSize;
  float scale = paint.TextScaleX() < kMaxTextScale ? paint.TextScaleX() : kMaxTextScale;
  int32_t size26 = RoundToInt(size * 64);
  int32_t scale16 = RoundToInt(scale * 65536);
  if (size26 < 1) size26 = 1;
  if (scale16 < 1) scale16 = 1;
  ++gCache.clock;
  for (size_t i = gCache.count; i-- > 0;) {
    GlyphStrike *s = gCache.strikes[i];
    if (s->typeface_.Get() == typeface && s->size_ == size26 && s->scale_ == scale16) {
      s->lastUse_ = gCache.clock;
      return Ref<GlyphStrike>::Share(s);
    }
  }
  Ref<GlyphStrike> strike =
      Ref<GlyphStrike>::Adopt(new (std::nothrow) GlyphStrike(Ref<Typeface>::Share(typeface), size26, scale16));
  if (!strike || !strike->Open()) return nullptr;
  strike->lastUse_ = gCache.clock;
  if (gCache.count == gCache.capacity) {
    size_t capacity = gCache.capacity ? gCache.capacity * 2 : 8;
    GlyphStrike **grown = AllocateArray<GlyphStrike *>(capacity);
    if (!grown) return strike;  // drawn uncached
    for (size_t i = 0; i < gCache.count; ++i) grown[i] = gCache.strikes[i];
    FreeArray(gCache.strikes);
    gCache.strikes = grown;
    gCache.capacity = capacity;
  }
  // The cache's own reference, besides the caller's; Find or PurgeGlyphCaches releases it.
  strike->AddRef();
  strike->cached_ = true;
  gCache.strikes[gCache.count++] = strike.Get();
  gCache.bytes += strike->bytes_;
  return strike;
}

// Strikes still held by callers stay usable but uncounted. The budget is kept.
void PurgeGlyphCaches() {
  for (size_t i = 0; i < gCache.count; ++i) {
    gCache.strikes[i]->cached_ = false;
    gCache.strikes[i]->Release();
  }
  FreeArray(gCache.strikes);
  gCache.strikes = nullptr;
  gCache.count = gCache.capacity = 0;
  gCache.bytes = 0;
}

void SetGlyphCacheBudget(size_t bytes) {
  // Frees nothing by itself; a lower budget takes effect when a cached strike next has to render a
  // glyph.
  gCache.budget = bytes;
}
size_t GlyphCacheBytes() {
  return gCache.bytes;
}

// Needs text < end, as the first unit is read unchecked. A surrogate pair takes two units: D83D
// DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. An unpaired surrogate is returned as it is.
uint32_t NextCodePoint(const char16_t *&text, const char16_t *end) {
  uint32_t unit = *text++;
  if (unit >= 0xD800 && unit < 0xDC00 && text < end) {
    uint32_t low = *text;
    if (low >= 0xDC00 && low < 0xE000) {
      ++text;
      return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
  }
  return unit;
}

Fixed MeasureText(const Paint &paint, const char16_t *text, size_t length) {
  Ref<GlyphStrike> strike = FindStrike(paint);
  if (!strike || !text) return 0;
  const char16_t *end = text + length;
  int64_t sum = 0;
  int32_t previousRsb = 0;
  while (text < end) {
    const Glyph *g = strike->Find(NextCodePoint(text, end));
    if (!g) continue;
    // Whole-pixel correction for hinting: (lsb - previous rsb + 32) / 64, rounded down.
    int32_t correction = (g->lsbDelta - previousRsb + 32) >> 6;
    // With lsbDelta -20 after an rsbDelta of 20, (-40 + 32) >> 6 is -1, so the text gets one pixel
    // narrower.
    sum += g->advanceX + static_cast<int64_t>(correction) * kFixedOne;
    previousRsb = g->rsbDelta;
  }
  constexpr int64_t kMax = INT32_MAX;
  // The 64-bit sum is capped just below 32768 pixels, the most a 16.16 value holds.
  return static_cast<Fixed>(sum > kMax ? kMax : (sum < 0 ? 0 : sum));
}

}  // namespace gfx
