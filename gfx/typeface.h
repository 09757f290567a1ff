// A font face read by FreeType from a stream. The stream stays referenced while the typeface
// lives, since FreeType reads glyphs from it on demand. One typeface can be the default, used by
// every paint that names none. Glyph strikes keep their typeface alive until the cache drops them.
#pragma once

#include <cstdint>

#include "gfx/ref.h"
#include "gfx/stream.h"

struct FT_FaceRec_;
struct FT_StreamRec_;

namespace gfx {

class Typeface final : public RefCounted {
 public:
  // Null when the bytes are not a font FreeType can read, or when out of memory. `faceIndex`
  // picks a face of a collection.
  static Ref<Typeface> Make(Ref<Stream> stream, int32_t faceIndex = 0);

  bool HasGlyph(uint32_t codePoint) const;

  FT_FaceRec_ *Face() const { return face_; }

 private:
  explicit Typeface(Ref<Stream> stream);
  ~Typeface() override;
  bool Open(int32_t faceIndex);

  static unsigned long ReadThunk(FT_StreamRec_ *stream, unsigned long offset, unsigned char *buffer,
                                 unsigned long count);

  Ref<Stream> stream_;
  FT_StreamRec_ *ftStream_ = nullptr;  // FreeType's view of stream_, for streams not in memory
  size_t position_ = 0;                // where stream_ stands
  FT_FaceRec_ *face_ = nullptr;
};

// The typeface of paints without one; null until the toolkit sets it.
void SetDefaultTypeface(const Ref<Typeface> &typeface);
Typeface *DefaultTypeface();

}  // namespace gfx
