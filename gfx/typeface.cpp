#include "gfx/typeface.h"

#include <new>
#include <utility>

#include <ft2build.h>
#include FT_FREETYPE_H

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

Typeface::Typeface(Ref<Stream> stream) : stream_(std::move(stream)) {}

Typeface::~Typeface() {
  if (face_) FT_Done_Face(face_);
  delete ftStream_;
}

bool Typeface::Open(int32_t faceIndex) {
  FT_Library library = FreeTypeLibrary();
  if (!library) return false;
  FT_Open_Args args{};
  std::span<const uint8_t> memory = stream_->Memory();
  if (!memory.empty()) {
    args.flags = FT_OPEN_MEMORY;
    args.memory_base = memory.data();
    args.memory_size = static_cast<FT_Long>(memory.size());
  } else {
    // FreeType seeks and reads through this record; the stream is rewound to a known place first.
    if (stream_->Length() == 0 || !stream_->Rewind()) return false;
    ftStream_ = new (std::nothrow) FT_StreamRec_{};
    if (!ftStream_) return false;
    ftStream_->size = static_cast<unsigned long>(stream_->Length());
    ftStream_->descriptor.pointer = this;
    ftStream_->read = ReadThunk;
    args.flags = FT_OPEN_STREAM;
    args.stream = ftStream_;
  }
  FT_Face face = nullptr;
  if (FT_Open_Face(library, &args, faceIndex, &face) != 0) return false;
  face_ = face;
  // Outline fonts only: the rasteriser and the stroker need outlines.
  if (!FT_IS_SCALABLE(face_)) return false;
  FT_Select_Charmap(face_, FT_ENCODING_UNICODE);
  return true;
}

unsigned long Typeface::ReadThunk(FT_StreamRec_ *ftStream, unsigned long offset, unsigned char *buffer,
                                  unsigned long count) {
  auto *self = static_cast<Typeface *>(ftStream->descriptor.pointer);
  Stream &stream = *self->stream_;
  const size_t length = stream.Length();
  // A count of 0 asks only to seek; FreeType takes a non-zero result as a failure then.
  const unsigned long failed = count == 0 ? 1 : 0;
  if (offset > length) return failed;
  if (offset < self->position_) {
    if (!stream.Rewind()) return failed;
    self->position_ = 0;
  }
  if (offset > self->position_) {
    if (!stream.Skip(offset - self->position_)) return failed;
    self->position_ = offset;
  }
  if (count == 0) return 0;
  // FreeType may ask for more than remains near the end; it checks what it got.
  size_t wanted = count < length - offset ? count : length - offset;
  if (wanted == 0 || stream.Read(buffer, wanted) != wanted) {
    // Where a failed read left the stream is unknown: the next read starts from the beginning.
    self->position_ = SIZE_MAX;
    return 0;
  }
  self->position_ += wanted;
  return wanted;
}

bool Typeface::HasGlyph(uint32_t codePoint) const {
  return FT_Get_Char_Index(face_, codePoint) != 0;
}

void SetDefaultTypeface(const Ref<Typeface> &typeface) {
  if (gDefaultTypeface) gDefaultTypeface->Release();
  gDefaultTypeface = typeface.Get();
  if (gDefaultTypeface) gDefaultTypeface->Retain();
}

Typeface *DefaultTypeface() {
  return gDefaultTypeface;
}

}  // namespace gfx
