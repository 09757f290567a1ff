// Decodes PNG pictures into premultiplied ARGB bitmaps. Pictures come from USB drives and flash,
// so nothing in the file is trusted: a bad file fails with a reason and leaves no bitmap behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "gfx/bitmap.h"
#include "gfx/stream.h"

namespace gfx {

enum class DecodeResult : uint8_t {
  kOk,
  kNotPng,    // no PNG signature
  kCorrupt,   // a PNG signature, then something libpng refuses
  kTooLarge,  // sides or pixel count beyond what a screen needs
  kNoMemory,
  kReadFailed,  // the stream could not be read whole
};

class PngDecoder {
 public:
  // Pictures larger than this many pixels are refused before any allocation.
  static constexpr size_t kMaxPixels = size_t{4096} * 4096;
  static constexpr size_t kSignatureSize = 8;

  // True when the bytes begin with the PNG signature.
  static bool Recognizes(std::span<const uint8_t> header);
  // Any colour type and depth (palette, grey, with or without alpha or transparency chunk, 16 bit)
  // becomes 8-bit premultiplied ARGB; opaque pictures are marked opaque.
  static DecodeResult Decode(std::span<const uint8_t> bytes, Bitmap *out);
  // Reads the whole stream first (up to kMaxFileSize bytes).
  static DecodeResult Decode(Stream &stream, Bitmap *out);

  static constexpr size_t kMaxFileSize = 64u << 20;
};

}  // namespace gfx
