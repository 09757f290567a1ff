/*
 * Loads the test font, gives cairo an image to draw into, and measures how far a gfx::Bitmap
 * departs from that image. Font bytes are read from disk once and feed the typeface. Both pictures
 * hold 32-bit ARGB pixels, so Compare can walk them in step and split each pixel into four 8-bit
 * channels. The same shared layout lets WritePicture hand a bitmap's pixels to cairo's PNG writer.
 */
#include "support.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "gfx/stream.h"

namespace gfx_test {

// A font file that cannot be opened gives an empty vector, which is then kept for the whole run.
const std::vector<uint8_t> &TestFontBytes() {
  static std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> data;
    if (FILE *f = std::fopen(VORN_TEST_FONT, "rb")) {
      uint8_t buffer[1 << 16];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data.insert(data.end(), buffer, buffer + n);
      std::fclose(f);
    }
    return data;
  }();
  return bytes;
}

gfx::Ref<gfx::Typeface> TestTypeface() {
  const auto &bytes = TestFontBytes();
  return gfx::Typeface::Make(gfx::MemoryStream::Make({bytes.data(), bytes.size()}));
}

CairoPicture::CairoPicture(int32_t width, int32_t height, uint32_t background) : width_(width), height_(height) {
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cr_ = cairo_create(surface_);
  // SOURCE stores the background's own alpha instead of blending it; OVER is put back so that
  // later drawing blends.
  cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
  SetCairoColor(cr_, background);
  cairo_paint(cr_);
  cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
}

CairoPicture::~CairoPicture() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

uint32_t CairoPicture::PixelAt(int32_t x, int32_t y) {
  // Cairo requires a flush before its pixel memory is read directly.
  cairo_surface_flush(surface_);
  const uint8_t *data = cairo_image_surface_get_data(surface_);
  int stride = cairo_image_surface_get_stride(surface_);
  // The stride counts bytes, so the row offset is added before the cast to 32-bit pixels.
  return reinterpret_cast<const uint32_t *>(data + stride * y)[x];
}

void SetCairoColor(cairo_t *cr, uint32_t argb) {
  cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        (argb >> 24) / 255.0);
}

// The surface borrows the bitmap's pixels: the bitmap must outlive it, and the caller destroys it.
cairo_surface_t *WrapBitmap(const gfx::Bitmap &bitmap) {
  return cairo_image_surface_create_for_data(static_cast<unsigned char *>(const_cast<void *>(bitmap.Pixels())),
                                             CAIRO_FORMAT_ARGB32, bitmap.Width(), bitmap.Height(),
                                             static_cast<int>(bitmap.RowBytes()));
}

// 0xFF102030 against 0xFF18202C differs by 0, 8, 0 and 4, which gives 8.
int32_t ChannelDistance(uint32_t a, uint32_t b) {
  int32_t worst = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    int32_t d = std::abs(static_cast<int32_t>((a >> shift) & 0xFF) - static_cast<int32_t>((b >> shift) & 0xFF));
    if (d > worst) worst = d;
  }
  return worst;
}

Difference Compare(const gfx::Bitmap &ours, CairoPicture &theirs, int32_t tolerance) {
  Difference result;
  int64_t total = 0;
  for (int32_t y = 0; y < ours.Height(); ++y) {
    for (int32_t x = 0; x < ours.Width(); ++x) {
      uint32_t a = ours.PixelAt(x, y);
      uint32_t b = theirs.PixelAt(x, y);
      for (int shift = 0; shift < 32; shift += 8) {
        total += std::abs(static_cast<int32_t>((a >> shift) & 0xFF) - static_cast<int32_t>((b >> shift) & 0xFF));
      }
      int32_t d = ChannelDistance(a, b);
      if (d > tolerance) ++result.pixelsOver;
      // The strict comparison keeps the first of several equally bad pixels; identical pictures
      // leave the text empty.
      if (d > result.maxChannel) {
        result.maxChannel = d;
        char text[96];
        std::snprintf(text, sizeof text, "(%d,%d) ours %08X cairo %08X", x, y, a, b);
        result.worst = text;
      }
    }
  }
  result.meanChannel = static_cast<double>(total) / (4.0 * ours.Width() * ours.Height());
  return result;
}

void WritePicture(const gfx::Bitmap &bitmap, const std::string &name) {
  // On later calls the folder already exists and mkdir changes nothing.
  mkdir(VORN_TEST_PICTURES, 0755);
  cairo_surface_t *surface = WrapBitmap(bitmap);
  cairo_surface_write_to_png(surface, (std::string(VORN_TEST_PICTURES) + "/" + name + ".png").c_str());
  cairo_surface_destroy(surface);
}

}  // namespace gfx_test
