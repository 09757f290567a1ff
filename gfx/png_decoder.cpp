#include "gfx/png_decoder.h"

#include <png.h>

#include <utility>

#include "gfx/array.h"

namespace gfx {

namespace {

constexpr uint8_t kSignature[PngDecoder::kSignatureSize] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Releases libpng's state on every early return.
class ImageGuard {
 public:
  explicit ImageGuard(png_image &image) : image_(image) {}
  ~ImageGuard() { png_image_free(&image_); }

 private:
  png_image &image_;
};

// A chunk is its 4-byte length and type, the data, then a 4-byte CRC.
constexpr size_t kChunkLengthSize = 4;
constexpr size_t kChunkTypeSize = 4;
constexpr size_t kChunkCrcSize = 4;
constexpr size_t kChunkOverhead = kChunkLengthSize + kChunkTypeSize + kChunkCrcSize;
constexpr uint32_t kEndChunk = 0x49454E44;  // "IEND"

uint32_t BigEndian32(const uint8_t *at) {
  return static_cast<uint32_t>(at[0]) << 24 | static_cast<uint32_t>(at[1]) << 16 | static_cast<uint32_t>(at[2]) << 8 |
         at[3];
}

// libpng takes memory for a chunk by the length the chunk declares, before it reads the data, so a
// few bytes that declare large chunks would cost that much: every chunk must lie inside the file.
bool ChunksFitInFile(std::span<const uint8_t> bytes) {
  size_t at = PngDecoder::kSignatureSize;
  while (bytes.size() - at >= kChunkLengthSize + kChunkTypeSize) {
    const uint32_t length = BigEndian32(&bytes[at]);
    const uint32_t type = BigEndian32(&bytes[at + kChunkLengthSize]);
    if (length > bytes.size() - at || bytes.size() - at - length < kChunkOverhead) return false;
    at += kChunkOverhead + length;
    if (type == kEndChunk) return true;
  }
  return true;  // what is left is too short for a chunk; libpng judges it
}

// The colours of a palette picture, premultiplied, in a table as long as any index can reach: the
// entries past the file's palette are opaque black, as libpng gives them in full colour.
struct IndexedColours {
  Pixel pixel[256];
  bool translucent[256];
};

constexpr Pixel kOpaqueBlack = 0xFF000000u;

// An entry of libpng's colour map, blue, green, red and alpha bytes, as one straight-alpha colour.
Pixel MapEntry(const uint8_t *bgra) {
  return static_cast<Pixel>(bgra[0]) | static_cast<Pixel>(bgra[1]) << 8 | static_cast<Pixel>(bgra[2]) << 16 |
         static_cast<Pixel>(bgra[3]) << 24;
}

void FillIndexedColours(const uint8_t *bgra, uint32_t count, IndexedColours *colours) {
  for (uint32_t i = 0; i < 256; ++i) {
    const Pixel c = i < count ? MapEntry(bgra + 4 * i) : kOpaqueBlack;
    colours->translucent[i] = AlphaOf(c) != 255;
    colours->pixel[i] = colours->translucent[i] ? Premultiply(c) : c;
  }
}

// A palette picture is read as one index a pixel and its colour map, then each pixel is looked up
// in the premultiplied map. Read in full colour, libpng would inflate, unfilter and check the bytes
// of four channels and then expand, reorder and fill every pixel: a full-screen picture of a few
// colours was the costliest step of the setup's start that way.
DecodeResult ReadIndexed(png_image &image, Bitmap &bitmap, bool *opaque) {
  const uint32_t width = image.width;
  const uint32_t height = image.height;
  if (image.colormap_entries == 0 || image.colormap_entries > 256) return DecodeResult::kCorrupt;
  image.format = PNG_FORMAT_BGRA_COLORMAP;
  uint8_t *indices = AllocateArray<uint8_t>(static_cast<size_t>(width) * height);
  if (indices == nullptr) return DecodeResult::kNoMemory;
  uint8_t map[4 * 256];
  if (!png_image_finish_read(&image, nullptr, indices, static_cast<png_int_32>(width), map)) {
    FreeArray(indices);
    return DecodeResult::kCorrupt;
  }
  IndexedColours colours;
  FillIndexedColours(map, image.colormap_entries, &colours);
  bool translucent = false;
  const uint8_t *from = indices;
  for (uint32_t y = 0; y < height; ++y) {
    Pixel *row = bitmap.Row(static_cast<int32_t>(y));
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t index = *from++;
      row[x] = colours.pixel[index];
      translucent |= colours.translucent[index];
    }
  }
  FreeArray(indices);
  *opaque = !translucent;
  return DecodeResult::kOk;
}

}  // namespace

bool PngDecoder::Recognizes(std::span<const uint8_t> header) {
  if (header.size() < kSignatureSize) return false;
  for (size_t i = 0; i < kSignatureSize; ++i) {
    if (header[i] != kSignature[i]) return false;
  }
  return true;
}

DecodeResult PngDecoder::Decode(std::span<const uint8_t> bytes, Bitmap *out) {
  out->Reset();
  if (!Recognizes(bytes)) return DecodeResult::kNotPng;
  if (!ChunksFitInFile(bytes)) return DecodeResult::kCorrupt;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ImageGuard guard(image);
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return DecodeResult::kCorrupt;
  // The header is checked before anything is allocated for the pixels.
  const uint32_t width = image.width;
  const uint32_t height = image.height;
  if (width == 0 || height == 0 || width > static_cast<uint32_t>(Bitmap::kMaxDimension) ||
      height > static_cast<uint32_t>(Bitmap::kMaxDimension) || static_cast<size_t>(width) * height > kMaxPixels) {
    return DecodeResult::kTooLarge;
  }
  const bool hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  const bool indexed = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
  // 16-bit files without gamma information are taken as sRGB, as viewers show them.
  image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  Bitmap bitmap;
  if (!bitmap.Allocate(static_cast<int32_t>(width), static_cast<int32_t>(height))) return DecodeResult::kNoMemory;
  if (indexed) {
    bool opaque = true;
    const DecodeResult result = ReadIndexed(image, bitmap, &opaque);
    if (result != DecodeResult::kOk) return result;
    bitmap.SetOpaque(opaque || !hasAlpha);
    *out = std::move(bitmap);
    return DecodeResult::kOk;
  }
  image.format = PNG_FORMAT_BGRA;
  const png_int_32 stride = static_cast<png_int_32>(bitmap.RowBytes());
  if (!png_image_finish_read(&image, nullptr, bitmap.Pixels(), stride, nullptr)) return DecodeResult::kCorrupt;
  // libpng yields straight alpha; the 2D layer works premultiplied.
  bool opaque = true;
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    Pixel *row = bitmap.Row(y);
    for (int32_t x = 0; x < bitmap.Width(); ++x) {
      if (AlphaOf(row[x]) != 255) {
        opaque = false;
        row[x] = Premultiply(row[x]);
      }
    }
  }
  bitmap.SetOpaque(opaque || !hasAlpha);
  *out = std::move(bitmap);
  return DecodeResult::kOk;
}

DecodeResult PngDecoder::Decode(Stream &stream, Bitmap *out) {
  out->Reset();
  std::span<const uint8_t> memory = stream.Memory();
  if (!memory.empty()) return Decode(memory, out);
  const size_t length = stream.Length();
  if (length < kSignatureSize) return DecodeResult::kNotPng;
  if (length > kMaxFileSize) return DecodeResult::kTooLarge;
  uint8_t *bytes = AllocateArray<uint8_t>(length);
  if (!bytes) return DecodeResult::kNoMemory;
  DecodeResult result = DecodeResult::kReadFailed;
  if (stream.Rewind() && stream.Read(bytes, length) == length) result = Decode({bytes, length}, out);
  FreeArray(bytes);
  return result;
}

}  // namespace gfx
