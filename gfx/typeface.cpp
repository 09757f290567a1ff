#include "gfx/typeface.h"

#include <new>
#include <utility>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "gfx/array.h"
#include "gfx/raster.h"

namespace gfx {

namespace {

Typeface *gDefaultTypeface = nullptr;  // holds one reference

}  // namespace

Ref<Typeface> Typeface::Make(Ref<Stream> stream, int32_t faceIndex) {
  if (!stream || faceIndex < 0) return nullptr;
  Ref<Typeface> typeface = Ref<Typeface>::Adopt(new (std::nothrow) Typeface(std::move(stream)));
  if (!typeface || !typeface->Open(faceIndex)) return nullptr;
  return typeface;
}

Typeface::~Typeface() {
  if (face_) FT_Done_Face(face_);
  FreeArray(ownedBytes_);
}

bool Typeface::Open(int32_t faceIndex) {
  FT_Library library = FreeTypeLibrary();
  if (!library) return false;
  std::span<const uint8_t> bytes = stream_->Memory();
  if (bytes.empty()) {
    // FreeType reads at random offsets for as long as the face lives, so the font is read once,
    // whole, rather than sought through the stream glyph by glyph.
    const size_t length = stream_->Length();
    if (length == 0 || length > kMaxFontBytes) return false;
    ownedBytes_ = AllocateArray<uint8_t>(length);
    if (!ownedBytes_ || !stream_->Rewind() || stream_->Read(ownedBytes_, length) != length) return false;
    bytes = {ownedBytes_, length};
  }
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), faceIndex, &face) != 0) {
    return false;
  }
  face_ = face;
  // Outline fonts only: the rasteriser and the stroker need outlines.
  if (!FT_IS_SCALABLE(face_)) return false;
  FT_Select_Charmap(face_, FT_ENCODING_UNICODE);
  return true;
}

bool Typeface::HasGlyph(uint32_t codePoint) const {
  return FT_Get_Char_Index(face_, codePoint) != 0;
}

void SetDefaultTypeface(const Ref<Typeface> &typeface) {
  if (gDefaultTypeface) gDefaultTypeface->Release();
  gDefaultTypeface = typeface.Get();
  if (gDefaultTypeface) gDefaultTypeface->AddRef();
}

Typeface *DefaultTypeface() {
  return gDefaultTypeface;
}

}  // namespace gfx
