// PNG decoding: every colour type becomes premultiplied ARGB, and files that are not PNG, cut
// short, damaged or oversized fail with a reason and leave no bitmap.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <vector>

#include "alloc_failure.h"
#include "gfx/png_decoder.h"

namespace gfx {
namespace {

using Bytes = std::vector<uint8_t>;

// Input for WritePng. The defaults describe a 2 x 2 picture with 8-bit RGBA, so a case sets only
// what differs. All rows must have the same byte length, because WritePng divides the pixels
// evenly by the height.
struct PngSpec {
  int width = 2;
  int height = 2;
  int bitDepth = 8;
  int colorType = PNG_COLOR_TYPE_RGBA;
  bool interlaced = false;
  std::vector<png_color> palette;
  std::vector<uint8_t> paletteAlpha;  // tRNS for palette images
  Bytes pixels;                       // rows packed as the colour type and depth need
};

// Write callback for libpng, which hands over the file in pieces; each is appended to the vector
// that WritePng registered as the I/O pointer.
void AppendToBytes(png_structp png, png_bytep data, png_size_t length) {
  auto *out = static_cast<Bytes *>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Writes a PNG with libpng's own encoder, so the decoder is checked against real files.
Bytes WritePng(const PngSpec &spec) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here, where setjmp then returns non-zero. The result
  // is an empty vector, which callers check for.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, AppendToBytes, nullptr);
  png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colorType,
               spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!spec.palette.empty()) png_set_PLTE(png, info, spec.palette.data(), static_cast<int>(spec.palette.size()));
  if (!spec.paletteAlpha.empty()) {
    // The list may be shorter than the palette; entries it doesn't reach are opaque.
    png_set_tRNS(png, info, spec.paletteAlpha.data(), static_cast<int>(spec.paletteAlpha.size()), nullptr);
  }
  png_write_info(png, info);
  // Two rows of 2-bit indices in two bytes give 1 byte a row, and 2 x 2 RGBA gives 16 / 2 = 8.
  const size_t rowBytes = spec.pixels.size() / spec.height;
  std::vector<png_bytep> rows;
  for (int y = 0; y < spec.height; ++y) rows.push_back(const_cast<png_bytep>(spec.pixels.data() + rowBytes * y));
  // Writes the whole picture at once, which lets libpng run through the seven Adam7 passes itself
  // when interlacing is on.
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Flattens the bitmap row by row, the order of the expected lists, so that one comparison covers
// all pixels.
std::vector<Pixel> Decoded(const Bitmap &b) {
  std::vector<Pixel> out;
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) out.push_back(b.PixelAt(x, y));
  return out;
}

struct ColourCase {
  const char *name;
  PngSpec spec;
  std::vector<Pixel> expected;  // premultiplied, row by row
  bool opaque;
};

std::vector<ColourCase> ColourCases() {
  PngSpec gray;
  gray.colorType = PNG_COLOR_TYPE_GRAY;
  gray.pixels = {0x00, 0x40, 0x80, 0xFF};
  PngSpec grayAlpha;
  grayAlpha.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
  // Pairs of grey and alpha. The last two have alpha 0, and both must decode to 0 whatever their
  // grey value is.
  grayAlpha.pixels = {0xFF, 0x80, 0x40, 0xFF, 0x00, 0x00, 0x80, 0x00};
  PngSpec rgb;
  rgb.colorType = PNG_COLOR_TYPE_RGB;
  rgb.pixels = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0x12, 0x34, 0x56};
  PngSpec rgba;
  rgba.pixels = {0xFF, 0x80, 0x40, 0x80, 0, 0, 0, 0, 0x20, 0x40, 0x60, 0xFF, 0xFF, 0xFF, 0xFF, 0x01};
  PngSpec palette;
  palette.colorType = PNG_COLOR_TYPE_PALETTE;
  palette.bitDepth = 2;
  palette.palette = {{0xFF, 0, 0}, {0, 0xFF, 0}, {0, 0, 0xFF}};
  palette.paletteAlpha = {0xFF, 0x80};  // the third entry stays opaque
  // 0x10 is 00 01 and four padding bits, 0x80 is 10 00 and padding.
  palette.pixels = {0x10, 0x80};        // 2-bit indices: 0 1 | 2 0
  PngSpec deep;
  deep.colorType = PNG_COLOR_TYPE_GRAY;
  deep.bitDepth = 16;
  // High and low byte of each sample are equal, so 0x8080 becomes 0x80 whether the sample is
  // scaled down or its low byte is dropped.
  deep.pixels = {0x00, 0x00, 0x80, 0x80, 0xFF, 0xFF, 0x40, 0x40};
  // Has the same pixels as the RGBA case and so the same expected result; only their order in the
  // file differs.
  PngSpec interlaced = rgba;
  interlaced.interlaced = true;
  return {
      {"gray", gray, {0xFF000000, 0xFF404040, 0xFF808080, 0xFFFFFFFF}, true},
      {"gray_alpha", grayAlpha, {Premultiply(0x80FFFFFF), 0xFF404040, 0, Premultiply(0x00808080)}, false},
      {"rgb", rgb, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF123456}, true},
      {"rgba", rgba, {Premultiply(0x80FF8040), 0, 0xFF204060, Premultiply(0x01FFFFFF)}, false},
      {"palette_with_transparency", palette, {0xFFFF0000, Premultiply(0x8000FF00), 0xFF0000FF, 0xFFFF0000}, false},
      // 16-bit grey without gamma information is taken as sRGB, as picture viewers show it.
      {"gray_16bit", deep, {0xFF000000, 0xFF808080, 0xFFFFFFFF, 0xFF404040}, true},
      {"interlaced", interlaced, {Premultiply(0x80FF8040), 0, 0xFF204060, Premultiply(0x01FFFFFF)}, false},
  };
}

TEST(PngDecoder, EveryColourTypeBecomesPremultipliedArgb) {
  for (const ColourCase &c : ColourCases()) {
    Bytes file = WritePng(c.spec);
    // An empty file means that the encoder failed, which must not be taken for a decoder error.
    ASSERT_FALSE(file.empty()) << c.name;
    EXPECT_TRUE(PngDecoder::Recognizes({file.data(), file.size()}));
    Bitmap b;
    ASSERT_EQ(PngDecoder::Decode({file.data(), file.size()}, &b), DecodeResult::kOk) << c.name;
    EXPECT_EQ(b.Width(), 2);
    EXPECT_EQ(b.Height(), 2);
    EXPECT_EQ(Decoded(b), c.expected) << c.name;
    // The flag must be right in both directions: set for types without transparency, and not set
    // once a pixel is translucent.
    EXPECT_EQ(b.IsOpaque(), c.opaque) << c.name;
  }
}

// A palette picture is read as indices and a colour map; it must come out exactly as the same
// pixels stored in full colour do, whatever the index depth, interlacing or transparency chunk.
struct IndexedCase {
  const char *name;
  int bitDepth;
  bool interlaced;
  std::vector<uint8_t> paletteAlpha;
};

// Takes one index per pixel, row by row, and packs them into bytes as PNG stores them, with the
// leftmost pixel in the highest bits.
PngSpec IndexedPicture(const IndexedCase &c, const std::vector<png_color> &palette, std::vector<uint8_t> indices) {
  PngSpec spec;
  spec.width = 37;  // rows end inside a byte at every depth below 8
  spec.height = 5;
  spec.bitDepth = c.bitDepth;
  spec.colorType = PNG_COLOR_TYPE_PALETTE;
  spec.interlaced = c.interlaced;
  // A palette may not hold more entries than its indices can reach.
  const size_t reach = size_t{1} << c.bitDepth;
  // With 1-bit indices only the first two of the four colours are kept.
  spec.palette.assign(palette.begin(), palette.begin() + static_cast<ptrdiff_t>(std::min(reach, palette.size())));
  spec.paletteAlpha = c.paletteAlpha;
  const int perByte = 8 / c.bitDepth;
  // Rounded up to whole bytes: 37 pixels need 5 bytes at 1 bit, 10 at 2 bits, 19 at 4 bits and 37
  // at 8 bits.
  const int rowBytes = (spec.width + perByte - 1) / perByte;
  // Must start at zero, since the loop below combines neighbouring pixels into a byte with OR.
  spec.pixels.assign(static_cast<size_t>(rowBytes) * spec.height, 0);
  for (int y = 0; y < spec.height; ++y) {
    for (int x = 0; x < spec.width; ++x) {
      const uint8_t index = indices[static_cast<size_t>(y * spec.width + x)];
      // At 2 bits the first pixel of a byte is shifted by 8 - 2 * 1 = 6 and the fourth by 8 - 2 *
      // 4 = 0.
      const int shift = 8 - c.bitDepth * (x % perByte + 1);
      spec.pixels[static_cast<size_t>(y * rowBytes + x / perByte)] |= static_cast<uint8_t>(index << shift);
    }
  }
  return spec;
}

// Looks each index up by hand and stores the colour as 8-bit RGBA, the default of PngSpec. This
// gives the reference for the palette decoding without using it.
PngSpec FullColourOf(const PngSpec &indexed, const std::vector<uint8_t> &indices) {
  PngSpec spec;
  spec.width = indexed.width;
  spec.height = indexed.height;
  spec.interlaced = indexed.interlaced;
  for (uint8_t index : indices) {
    const bool known = index < indexed.palette.size();
    const png_color colour = known ? indexed.palette[index] : png_color{0, 0, 0};
    // Entries beyond the transparency list count as opaque, as in the palette file itself.
    const uint8_t alpha = index < indexed.paletteAlpha.size() ? indexed.paletteAlpha[index] : 0xFF;
    spec.pixels.insert(spec.pixels.end(), {colour.red, colour.green, colour.blue, alpha});
  }
  return spec;
}

TEST(PngDecoder, APalettePictureComesOutAsTheSamePixelsInFullColour) {
  const std::vector<png_color> palette = {
      {0x10, 0x20, 0x30}, {0xFF, 0x80, 0x00}, {0x00, 0x00, 0x00}, {0xFE, 0xFE, 0xFE}};
  const IndexedCase cases[] = {
      {"1-bit, opaque", 1, false, {}},
      {"2-bit, a translucent and a clear entry", 2, false, {0xFF, 0x80, 0x00}},
      {"4-bit, interlaced, translucent", 4, true, {0x40, 0xFF, 0xFF, 0x01}},
      {"8-bit, opaque", 8, false, {}},
      {"8-bit, interlaced, transparency chunk of opaque entries", 8, true, {0xFF, 0xFF}},
  };
  for (const IndexedCase &c : cases) {
    // Limited by the palette's four colours, not by the depth: 8-bit indices could reach 256
    // entries.
    const uint8_t reach = c.bitDepth == 1 ? 2 : 4;
    std::vector<uint8_t> indices;
    // With four entries the sequence starts 0, 3, 2, 1, so each of them is used.
    for (int i = 0; i < 37 * 5; ++i) indices.push_back(static_cast<uint8_t>((i * 7 + i / 37) % reach));
    const PngSpec indexed = IndexedPicture(c, palette, indices);
    const Bytes indexedFile = WritePng(indexed);
    const Bytes fullFile = WritePng(FullColourOf(indexed, indices));
    ASSERT_FALSE(indexedFile.empty()) << c.name;
    Bitmap fromIndexed, fromFull;
    ASSERT_EQ(PngDecoder::Decode({indexedFile.data(), indexedFile.size()}, &fromIndexed), DecodeResult::kOk) << c.name;
    ASSERT_EQ(PngDecoder::Decode({fullFile.data(), fullFile.size()}, &fromFull), DecodeResult::kOk) << c.name;
    EXPECT_EQ(Decoded(fromIndexed), Decoded(fromFull)) << c.name;
    // The last case has a transparency chunk that makes nothing transparent; both files must still
    // agree on the flag.
    EXPECT_EQ(fromIndexed.IsOpaque(), fromFull.IsOpaque()) << c.name;
  }
}

// A 16 x 16 opaque picture in which red is the pixel's number and green three times that, modulo
// 256, so a misplaced pixel shows.
Bytes SmallRgba() {
  PngSpec spec;
  spec.width = spec.height = 16;
  for (int i = 0; i < 16 * 16; ++i) {
    spec.pixels.insert(spec.pixels.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3), 0x55, 0xFF});
  }
  return WritePng(spec);
}

// A signature, an IHDR chunk announcing a picture of this size, and the start of an (empty) IDAT
// chunk: enough for the header to be read, nothing to decode.
Bytes HeaderOnly(uint32_t width, uint32_t height) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  // PNG stores its numbers with the highest byte first.
  auto put32 = [&](uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
  };
  put32(width);
  put32(height);
  // 8 bits per channel, colour type 6 for RGBA, then compression, filter and no interlacing.
  out.insert(out.end(), {8, 6, 0, 0, 0});
  // The checksum covers the chunk's type and its 13 data bytes, 17 in all, starting after the 8
  // signature bytes and the 4 length bytes. It has to be right so that the size is what gets the
  // file refused.
  put32(static_cast<uint32_t>(crc32(0, out.data() + 12, 17)));
  const uint8_t idat[] = {'I', 'D', 'A', 'T'};
  put32(0);
  out.insert(out.end(), idat, idat + 4);
  put32(static_cast<uint32_t>(crc32(0, idat, 4)));
  return out;
}

TEST(PngDecoder, BadFilesFailWithAReasonAndNoBitmap) {
  const Bytes good = SmallRgba();
  Bytes truncated(good.begin(), good.begin() + static_cast<ptrdiff_t>(good.size() / 2));
  Bytes damaged = good;
  damaged[damaged.size() / 2] ^= 0x5A;  // inside the image data: its checksum no longer holds
  Bytes text = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0};
  // Behind the header, a text chunk that declares a megabyte and holds three bytes: refused before
  // libpng takes the megabyte for it.
  constexpr ptrdiff_t kSignatureAndHeader = 8 + 25;
  // Keeps the signature's 8 bytes and the IHDR chunk: 4 for the length, 4 for the type, 13 of data
  // and 4 for the checksum.
  Bytes longChunk(good.begin(), good.begin() + kSignatureAndHeader);
  // The length 0x00100000 is 1048576, but only "key" follows the type.
  longChunk.insert(longChunk.end(), {0x00, 0x10, 0x00, 0x00, 't', 'E', 'X', 't', 'k', 'e', 'y'});
  // The reason is checked as well as the failure. One size case has two very long sides; the
  // other, 8000 x 8000, is refused for its 64 million pixels.
  struct Bad {
    const char *name;
    Bytes bytes;
    DecodeResult result;
  } cases[] = {
      {"empty", {}, DecodeResult::kNotPng},
      {"not_png", text, DecodeResult::kNotPng},
      {"signature_only", Bytes(good.begin(), good.begin() + 8), DecodeResult::kCorrupt},
      {"truncated", truncated, DecodeResult::kCorrupt},
      {"damaged", damaged, DecodeResult::kCorrupt},
      {"huge", HeaderOnly(20000, 20000), DecodeResult::kTooLarge},
      {"too_many_pixels", HeaderOnly(8000, 8000), DecodeResult::kTooLarge},
      {"zero_width", HeaderOnly(0, 10), DecodeResult::kCorrupt},
      {"chunk_past_the_end", longChunk, DecodeResult::kCorrupt},
  };
  for (const Bad &c : cases) {
    Bitmap b;
    ASSERT_TRUE(b.Allocate(3, 3));  // whatever was there before is dropped
    EXPECT_EQ(PngDecoder::Decode({c.bytes.data(), c.bytes.size()}, &b), c.result) << c.name;
    // Checked for every reason, so a caller never finds the old 3 x 3 picture or a partly decoded
    // one.
    EXPECT_TRUE(b.IsEmpty()) << c.name;
  }
}

TEST(PngDecoder, OutOfMemoryIsReported) {
  const Bytes good = SmallRgba();
  Bitmap b;
  // Set up after the file was encoded, since WritePng needs memory of its own.
  gfx_test::FailAllocations fail;
  EXPECT_EQ(PngDecoder::Decode({good.data(), good.size()}, &b), DecodeResult::kNoMemory);
  EXPECT_TRUE(b.IsEmpty());
}

// A file-like stream: not in memory, optionally failing its reads.
class FileStream final : public Stream {
 public:
  // Keeps its own copy of the bytes, so the same data can feed several streams.
  FileStream(Bytes bytes, bool failReads) : bytes_(std::move(bytes)), fail_(failReads) {}
  bool Rewind() override {
    position_ = 0;
    return true;
  }
  // Delivers all of the bytes or none: a request for more than remains returns 0 and leaves the
  // position alone, the same rule the MemoryStream test checks.
  size_t Read(void *buffer, size_t count) override {
    if (fail_ || count > bytes_.size() - position_) return 0;
    std::copy_n(bytes_.data() + position_, count, static_cast<uint8_t *>(buffer));
    position_ += count;
    return count;
  }
  bool Skip(size_t count) override {
    // Compares with what remains instead of adding to the position, so a huge count can't
    // overflow. The subtraction can't wrap, because the position never passes the end.
    if (count > bytes_.size() - position_) return false;
    position_ += count;
    return true;
  }
  size_t Length() const override { return bytes_.size(); }

 private:
  Bytes bytes_;
  // Affects Read alone; Rewind, Skip and Length go on working.
  bool fail_;
  size_t position_ = 0;
};

TEST(PngDecoder, DecodesFromStreams) {
  Bitmap fromMemory, fromFile, failed;
  const Bytes good = SmallRgba();
  auto memory = MemoryStream::Make({good.data(), good.size()});
  ASSERT_EQ(PngDecoder::Decode(*memory, &fromMemory), DecodeResult::kOk);
  FileStream file(good, false);
  ASSERT_EQ(PngDecoder::Decode(file, &fromFile), DecodeResult::kOk);
  EXPECT_EQ(Decoded(fromFile), Decoded(fromMemory));
  // Pixel 2 * 16 + 5 = 37 has red 0x25 and green 3 * 37 = 111 = 0x6F.
  EXPECT_EQ(fromFile.PixelAt(5, 2), 0xFF256F55u);
  FileStream broken(good, true);
  // A stream that can't be read is told apart from one whose content is damaged.
  EXPECT_EQ(PngDecoder::Decode(broken, &failed), DecodeResult::kReadFailed);
  EXPECT_TRUE(failed.IsEmpty());
}

TEST(MemoryStream, ReadsWholeCountsOnly) {
  const uint8_t bytes[] = {1, 2, 3, 4, 5, 6};
  auto s = MemoryStream::Make(bytes);
  uint8_t out[8] = {};
  // A read of nothing also returns 0, so 0 means failure only when bytes were asked for.
  EXPECT_EQ(s->Read(out, 0), 0u);
  EXPECT_TRUE(s->Skip(2));
  EXPECT_EQ(s->Read(out, 5), 0u) << "one byte more than remains reads nothing";
  // The refused read consumed nothing, so the four remaining bytes can still be read.
  EXPECT_EQ(s->Position(), 2u);
  EXPECT_EQ(s->Read(out, 4), 4u) << "exactly the rest";
  EXPECT_EQ(out[0], 3);
  EXPECT_FALSE(s->Skip(1));
  EXPECT_TRUE(s->Rewind());
  EXPECT_EQ(s->Read(out, 1), 1u);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(s->Length(), 6u);
  // The stream points at the caller's array, which therefore has to outlive it.
  EXPECT_EQ(s->Memory().data(), bytes) << "no copy";
}

}  // namespace
}  // namespace gfx
