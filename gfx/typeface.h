// A font face read by FreeType. FreeType reads glyphs on demand from the font's bytes, so they
// stay in memory while the typeface lives: a memory stream's bytes are used where they lie (the
// stream is kept referenced), any other stream is read whole into a buffer the typeface owns.
// One typeface can be the default, used by every paint that names none. Glyph strikes keep their
// typeface alive until the cache drops them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "gfx/ref.h"
#include "gfx/stream.h"

struct FT_FaceRec_;

namespace gfx {

class Typeface final : public RefCounted {
 public:
  // Fonts larger than this are refused rather than read into memory.
  static constexpr size_t kMaxFontBytes = 32u << 20;

  // Null when the bytes are not an outline font FreeType can read, or when out of memory.
  // `faceIndex` picks a face of a collection.
  static Ref<Typeface> Make(Ref<Stream> stream, int32_t faceIndex = 0);

  bool HasGlyph(uint32_t codePoint) const;

  FT_FaceRec_ *Face() const { return face_; }

 private:
  explicit Typeface(Ref<Stream> stream) : stream_(std::move(stream)) {}
  ~Typeface() override;
  bool Open(int32_t faceIndex);

  Ref<Stream> stream_;
  uint8_t *ownedBytes_ = nullptr;  // a non-memory stream's contents
  FT_FaceRec_ *face_ = nullptr;
};

// The typeface of paints without one; null until the toolkit sets it.
void SetDefaultTypeface(const Ref<Typeface> &typeface);
Typeface *DefaultTypeface();

}  // namespace gfx
