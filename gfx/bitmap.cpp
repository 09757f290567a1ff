#include "gfx/bitmap.h"

#include <new>
#include <utility>

namespace gfx {

namespace {

bool ValidSize(int32_t width, int32_t height) {
  return width > 0 && height > 0 && width <= Bitmap::kMaxDimension && height <= Bitmap::kMaxDimension;
}

void FillPixels(Pixel *row, int32_t count, Pixel value) {
  for (int32_t i = 0; i < count; ++i) row[i] = value;
}

}  // namespace

Bitmap::Bitmap(Bitmap &&other) noexcept {
  *this = std::move(other);
}

Bitmap &Bitmap::operator=(Bitmap &&other) noexcept {
  if (this != &other) {
    Reset();
    pixels_ = std::exchange(other.pixels_, nullptr);
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    rowBytes_ = std::exchange(other.rowBytes_, 0);
    owned_ = std::exchange(other.owned_, false);
    opaque_ = std::exchange(other.opaque_, false);
  }
  return *this;
}

bool Bitmap::Allocate(int32_t width, int32_t height) {
  Reset();
  if (!ValidSize(width, height)) return false;
  size_t rowBytes = static_cast<size_t>(width) * kBytesPerPixel;
  size_t bytes = rowBytes * static_cast<size_t>(height);
  void *pixels = ::operator new(bytes, std::nothrow);
  if (!pixels) return false;
  __builtin_memset(pixels, 0, bytes);
  pixels_ = pixels;
  width_ = width;
  height_ = height;
  rowBytes_ = rowBytes;
  owned_ = true;
  return true;
}

bool Bitmap::SetPixels(void *pixels, int32_t width, int32_t height, size_t rowBytes) {
  Reset();
  if (!pixels || !ValidSize(width, height)) return false;
  size_t minRow = static_cast<size_t>(width) * kBytesPerPixel;
  if (rowBytes == 0) rowBytes = minRow;
  // Rows are read as whole pixels, so they must not overlap or start unaligned.
  if (rowBytes < minRow || rowBytes % kBytesPerPixel != 0) return false;
  pixels_ = pixels;
  width_ = width;
  height_ = height;
  rowBytes_ = rowBytes;
  return true;
}

void Bitmap::Reset() {
  if (owned_) ::operator delete(pixels_);
  pixels_ = nullptr;
  width_ = height_ = 0;
  rowBytes_ = 0;
  owned_ = false;
  opaque_ = false;
}

void Bitmap::Erase(Color color) {
  if (IsEmpty()) return;
  Pixel value = Premultiply(color);
  for (int32_t y = 0; y < height_; ++y) FillPixels(Row(y), width_, value);
}

bool Bitmap::CopyPixelsFrom(const void *source, size_t size, size_t sourceRowBytes) {
  if (IsEmpty() || !source) return false;
  size_t rowLength = static_cast<size_t>(width_) * kBytesPerPixel;
  if (sourceRowBytes == 0) sourceRowBytes = rowLength;
  if (sourceRowBytes < rowLength) return false;
  // The last row needs only its own pixels, not a whole stride.
  size_t needed = sourceRowBytes * static_cast<size_t>(height_ - 1) + rowLength;
  if (size < needed) return false;
  const uint8_t *from = static_cast<const uint8_t *>(source);
  for (int32_t y = 0; y < height_; ++y) __builtin_memcpy(Row(y), from + sourceRowBytes * y, rowLength);
  return true;
}

}  // namespace gfx
