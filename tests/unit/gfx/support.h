// Helpers shared by the 2D layer's tests: the test font, cairo twins of our bitmaps, picture
// comparison, and reference pictures written for a person to look at.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/bitmap.h"
#include "gfx/typeface.h"

namespace gfx_test {

// The CJK font of the system, loaded once and kept for the whole run.
const std::vector<uint8_t> &TestFontBytes();
gfx::Ref<gfx::Typeface> TestTypeface();

// A cairo image of the same size and pixel layout as a bitmap.
class CairoPicture {
 public:
  CairoPicture(int32_t width, int32_t height, uint32_t background);
  ~CairoPicture();
  CairoPicture(const CairoPicture &) = delete;
  CairoPicture &operator=(const CairoPicture &) = delete;
  cairo_t *cr() { return cr_; }
  uint32_t PixelAt(int32_t x, int32_t y);
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }

 private:
  cairo_surface_t *surface_;
  cairo_t *cr_;
  int32_t width_, height_;
};

// Sets a cairo source from an ARGB colour.
void SetCairoColor(cairo_t *cr, uint32_t argb);
// A cairo surface over a bitmap's pixels (same layout), for sources and for writing PNG files.
cairo_surface_t *WrapBitmap(const gfx::Bitmap &bitmap);

struct Difference {
  int32_t maxChannel = 0;  // largest difference of any channel of any pixel
  int64_t pixelsOver = 0;  // pixels differing by more than the tolerance in some channel
  double meanChannel = 0;  // mean absolute difference over all channels
  std::string worst;       // where the largest difference is, for failure messages
};
Difference Compare(const gfx::Bitmap &ours, CairoPicture &theirs, int32_t tolerance);

// Writes the bitmap as <name>.png into the build tree's gfx-pictures folder.
void WritePicture(const gfx::Bitmap &bitmap, const std::string &name);

// Channel-wise maximum difference of two pixels.
int32_t ChannelDistance(uint32_t a, uint32_t b);

}  // namespace gfx_test
