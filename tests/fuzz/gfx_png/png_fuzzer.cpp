// Fuzz target for pictures from USB drives and flash: PNG decoding and drawing the result. Any
// file must either fail with a reason or give a sound bitmap: within the size limits, every
// channel premultiplied (never above alpha), and drawable scaled without touching stray memory.
#include <cstddef>
#include <cstdint>

#include "gfx/canvas.h"
#include "gfx/png_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  gfx::Bitmap picture;
  const gfx::DecodeResult result = gfx::PngDecoder::Decode({data, size}, &picture);
  if (result != gfx::DecodeResult::kOk) {
    if (!picture.IsEmpty()) __builtin_trap();  // a failure leaves no bitmap
    return 0;
  }
  if (picture.Width() > gfx::Bitmap::kMaxDimension || picture.Height() > gfx::Bitmap::kMaxDimension ||
      static_cast<size_t>(picture.Width()) * static_cast<size_t>(picture.Height()) > gfx::PngDecoder::kMaxPixels) {
    __builtin_trap();
  }
  bool opaque = true;
  for (int32_t y = 0; y < picture.Height(); ++y) {
    for (int32_t x = 0; x < picture.Width(); ++x) {
      const gfx::Pixel p = picture.PixelAt(x, y);
      const uint32_t a = gfx::AlphaOf(p);
      if (gfx::RedOf(p) > a || gfx::GreenOf(p) > a || gfx::BlueOf(p) > a) __builtin_trap();
      opaque = opaque && a == 255;
    }
  }
  if (picture.IsOpaque() && !opaque) __builtin_trap();
  // Draw it as the toolkit would: scaled into a small surface, and 1:1 with alpha.
  gfx::Bitmap surface;
  if (!surface.Allocate(37, 23)) return 0;
  gfx::Canvas canvas(&surface);
  gfx::Paint half;
  half.SetAlpha(0x80);
  canvas.DrawBitmapRect(picture, nullptr, {1, 2, 36, 21}, &half);
  canvas.DrawBitmap(picture, -3, 5);
  return 0;
}
