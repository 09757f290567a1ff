// A 32-bit premultiplied ARGB picture (memory order B, G, R, A), owning its pixels or borrowing a
// caller's. Every allocation can fail: the bitmap then stays empty and the call says so.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx/color.h"
#include "gfx/geometry.h"

namespace gfx {

class Bitmap {
 public:
  // Larger sides are refused: every coordinate the rasteriser sees stays in 16 bits.
  static constexpr int32_t kMaxDimension = 16384;
  static constexpr size_t kBytesPerPixel = 4;

  Bitmap() = default;
  Bitmap(const Bitmap &) = delete;
  Bitmap &operator=(const Bitmap &) = delete;
  Bitmap(Bitmap &&other) noexcept;
  Bitmap &operator=(Bitmap &&other) noexcept;
  ~Bitmap() { Reset(); }

  // Own, zero-filled (transparent) pixels. False for a side <= 0 or too large, or when out of memory;
  // the bitmap is then empty.
  bool Allocate(int32_t width, int32_t height);
  // Borrows the caller's pixels, which must outlive the bitmap; row bytes 0 means width * 4.
  bool SetPixels(void *pixels, int32_t width, int32_t height, size_t rowBytes = 0);
  // Frees owned pixels, forgets borrowed ones.
  void Reset();

  // Every pixel becomes the colour (premultiplied).
  void Erase(Color color);
  // Copies rows from a buffer of `size` bytes whose rows are `sourceRowBytes` apart (0: packed).
  // False, copying nothing, when the buffer is too small for the whole bitmap.
  bool CopyPixelsFrom(const void *source, size_t size, size_t sourceRowBytes = 0);

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  size_t RowBytes() const { return rowBytes_; }
  bool IsEmpty() const { return pixels_ == nullptr; }
  bool OwnsPixels() const { return owned_; }
  IRect Bounds() const { return IRect::FromSize(width_, height_); }

  // A hint that every pixel has alpha 255, which lets copies skip blending.
  bool IsOpaque() const { return opaque_; }
  void SetOpaque(bool opaque) { opaque_ = opaque; }

  Pixel *Row(int32_t y) { return reinterpret_cast<Pixel *>(static_cast<uint8_t *>(pixels_) + rowBytes_ * y); }
  const Pixel *Row(int32_t y) const {
    return reinterpret_cast<const Pixel *>(static_cast<const uint8_t *>(pixels_) + rowBytes_ * y);
  }
  Pixel *PixelAddress(int32_t x, int32_t y) { return Row(y) + x; }
  const Pixel *PixelAddress(int32_t x, int32_t y) const { return Row(y) + x; }
  Pixel PixelAt(int32_t x, int32_t y) const { return *PixelAddress(x, y); }
  void *Pixels() { return pixels_; }
  const void *Pixels() const { return pixels_; }

 private:
  void *pixels_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
  size_t rowBytes_ = 0;
  bool owned_ = false;
  bool opaque_ = false;
};

}  // namespace gfx
