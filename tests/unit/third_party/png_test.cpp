// libpng's reader on pictures this test writes chunk by chunk (so each can be damaged on purpose), decoded the way
// the driver decodes them: from memory, to 8-bit RGBA, with errors caught through setjmp.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

void PutU32(Bytes &out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(value >> shift));
}

void PutChunk(Bytes &out, const char *type, const Bytes &data) {
  PutU32(out, static_cast<uint32_t>(data.size()));
  Bytes typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  out.insert(out.end(), typed.begin(), typed.end());
  PutU32(out, static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

struct PictureSpec {
  uint32_t width, height;
  unsigned char bit_depth, color_type;
  Bytes scanlines;  // each row starts with its filter byte
  Bytes palette, transparency;
};

Bytes MakePng(const PictureSpec &spec) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  PutU32(header, spec.width);
  PutU32(header, spec.height);
  header.insert(header.end(), {spec.bit_depth, spec.color_type, 0, 0, 0});
  PutChunk(out, "IHDR", header);
  if (!spec.palette.empty()) PutChunk(out, "PLTE", spec.palette);
  if (!spec.transparency.empty()) PutChunk(out, "tRNS", spec.transparency);
  uLongf length = compressBound(spec.scanlines.size());
  Bytes compressed(length);
  compress(compressed.data(), &length, spec.scanlines.data(), spec.scanlines.size());
  compressed.resize(length);
  PutChunk(out, "IDAT", compressed);
  PutChunk(out, "IEND", {});
  return out;
}

struct Decoded {
  bool ok = false;
  std::string error;
  uint32_t width = 0, height = 0;
  Bytes rgba;
};

struct Reader {
  const Bytes *input;
  size_t position;
  Decoded *result;
  std::vector<png_bytep> rows;
};

void ReadFromMemory(png_structp png, png_bytep data, size_t length) {
  auto *reader = static_cast<Reader *>(png_get_io_ptr(png));
  if (length > reader->input->size() - reader->position) png_error(png, "picture ends early");
  std::memcpy(data, reader->input->data() + reader->position, length);
  reader->position += length;
}

void RecordError(png_structp png, png_const_charp message) {
  static_cast<Reader *>(png_get_error_ptr(png))->result->error = message;
  png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

// Everything the jump may skip lives in `reader` and `result`, outside this frame: the jump runs no destructors.
void DecodeInto(Reader *reader, Decoded *result) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, reader, RecordError, IgnoreWarning);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return;
  }
  png_set_read_fn(png, reader, ReadFromMemory);
  png_read_info(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  result->width = png_get_image_width(png, info);
  result->height = png_get_image_height(png, info);
  if (png_get_rowbytes(png, info) != result->width * 4) png_error(png, "not RGBA after the transforms");
  result->rgba.resize(static_cast<size_t>(result->width) * result->height * 4);
  reader->rows.resize(result->height);
  for (uint32_t y = 0; y < result->height; ++y) {
    reader->rows[y] = result->rgba.data() + static_cast<size_t>(y) * result->width * 4;
  }
  png_read_image(png, reader->rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  result->ok = true;
}

Decoded Decode(const Bytes &input) {
  Decoded result;
  Reader reader{&input, 0, &result, {}};
  DecodeInto(&reader, &result);
  return result;
}

// 2 x 2 RGBA: the first row unfiltered, the second with the Up filter (each byte is the delta from the row above).
PictureSpec Rgba2x2() {
  return {2,
          2,
          8,
          PNG_COLOR_TYPE_RGBA,
          {0, 255, 0, 0, 255, 0, 255, 0, 128,  // red, half-transparent green
           2, 0, 0, 255, 0, 0, 0, 0, 127},     // Up: magenta, opaque green
          {},
          {}};
}

TEST(Png, DecodesColourTypesToRgba) {
  struct Case {
    const char *name;
    PictureSpec spec;
    Bytes expected;
  };
  const Case cases[] = {
      {"rgba with filters", Rgba2x2(), {255, 0, 0, 255, 0, 255, 0, 128, 255, 0, 255, 255, 0, 255, 0, 255}},
      // Palette with a transparent second entry; two pixels of 4 bits each.
      {"palette and tRNS",
       {2, 1, 4, PNG_COLOR_TYPE_PALETTE, {0, 0x01}, {10, 20, 30, 40, 50, 60}, {255, 0}},
       {10, 20, 30, 255, 40, 50, 60, 0}},
      // 16-bit grey, reduced to 8 bits and spread to RGB; the Sub filter on the second pixel.
      {"16-bit grey",
       {2, 1, 16, PNG_COLOR_TYPE_GRAY, {1, 0x12, 0x34, 0x10, 0x00}},
       {0x12, 0x12, 0x12, 255, 0x22, 0x22, 0x22, 255}},
      {"rgb gets opaque alpha", {1, 1, 8, PNG_COLOR_TYPE_RGB, {0, 1, 2, 3}}, {1, 2, 3, 255}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded picture = Decode(MakePng(c.spec));
    ASSERT_TRUE(picture.ok) << picture.error;
    EXPECT_EQ(picture.width, c.spec.width);
    EXPECT_EQ(picture.height, c.spec.height);
    EXPECT_EQ(picture.rgba, c.expected);
  }
}

TEST(Png, BadPicturesStopWithAnErrorAndNoPixels) {
  const Bytes good = MakePng(Rgba2x2());
  auto with = [&](size_t offset, unsigned char value) {
    Bytes damaged = good;
    damaged[offset] = value;
    return damaged;
  };
  PictureSpec wide = Rgba2x2();
  wide.width = PNG_USER_WIDTH_MAX + 1;  // beyond the limit a picture from outside may have
  PictureSpec empty = Rgba2x2();
  empty.width = 0;
  PictureSpec short_rows = Rgba2x2();
  short_rows.scanlines.resize(5);
  const size_t idat_crc = good.size() - 12 - 4;  // the IDAT chunk's CRC sits just before IEND
  struct Case {
    const char *name;
    Bytes input;
  };
  const Case cases[] = {
      {"signature", with(1, 'Q')},
      {"header crc", with(29, static_cast<unsigned char>(good[29] ^ 1))},
      {"data crc", with(idat_crc, static_cast<unsigned char>(good[idat_crc] ^ 1))},
      {"truncated", Bytes(good.begin(), good.begin() + 45)},
      {"too wide", MakePng(wide)},
      {"zero width", MakePng(empty)},
      {"too little data", MakePng(short_rows)},
      {"empty", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded picture = Decode(c.input);
    EXPECT_FALSE(picture.ok);
    EXPECT_FALSE(picture.error.empty());
  }
}

TEST(Png, SimplifiedReaderDecodesFromMemory) {
  const Bytes input = MakePng(Rgba2x2());
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, input.data(), input.size())) << image.message;
  image.format = PNG_FORMAT_BGRA;  // the frame buffer's order
  Bytes pixels(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << image.message;
  EXPECT_EQ(pixels, (Bytes{0, 0, 255, 255, 0, 255, 0, 128, 255, 0, 255, 255, 0, 255, 0, 255}));
}

}  // namespace
