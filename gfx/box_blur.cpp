#include "gfx/box_blur.h"

#include <algorithm>

#include "gfx/array.h"

namespace gfx {

namespace {

constexpr int32_t kHalf = kBoxBlurWindow / 2;
constexpr uint32_t kMaxSum = 255 * kBoxBlurWindow;

// sum / 21 by multiplication: exact for every sum a window can hold.
constexpr uint32_t kDivide = 49933;  // ceil(2^20 / 21)
constexpr uint32_t DivideByWindow(uint32_t sum) {
  return (sum * kDivide) >> 20;
}
constexpr bool DivisionIsExact() {
  for (uint32_t s = 0; s <= kMaxSum; ++s) {
    if (DivideByWindow(s) != s / kBoxBlurWindow) return false;
  }
  return true;
}
static_assert(DivisionIsExact());

// One running-sum pass over `count` samples `stride` apart, edges repeated.
template <typename Read, typename Write>
void BoxPass(int32_t count, Read read, Write write) {
  uint32_t sum = 0;
  for (int32_t j = -kHalf; j <= kHalf; ++j) sum += read(std::clamp(j, 0, count - 1));
  for (int32_t i = 0; i < count; ++i) {
    write(i, static_cast<uint8_t>(DivideByWindow(sum)));
    sum += read(std::min(i + kHalf + 1, count - 1));
    sum -= read(std::max(i - kHalf, 0));
  }
}

}  // namespace

bool BoxBlur(Bitmap &bitmap, int32_t width, int32_t height) {
  width = std::min(width, bitmap.Width());
  height = std::min(height, bitmap.Height());
  if (bitmap.IsEmpty() || width <= 0 || height <= 0) return true;
  const size_t plane = static_cast<size_t>(width) * static_cast<size_t>(height);
  uint8_t *planes = AllocateArray<uint8_t>(plane * 3);
  if (!planes) return false;
  constexpr int32_t kShift[3] = {16, 8, 0};  // red, green, blue
  for (int32_t c = 0; c < 3; ++c) {
    uint8_t *out = planes + plane * c;
    for (int32_t y = 0; y < height; ++y) {
      const Pixel *row = bitmap.Row(y);
      uint8_t *line = out + static_cast<size_t>(width) * y;
      BoxPass(
          width, [&](int32_t x) { return (row[x] >> kShift[c]) & 0xFF; }, [&](int32_t x, uint8_t v) { line[x] = v; });
    }
  }
  // The vertical pass reads the planes and writes the bitmap, so one column of sums is enough.
  for (int32_t x = 0; x < width; ++x) {
    for (int32_t c = 0; c < 3; ++c) {
      const uint8_t *column = planes + plane * c + x;
      BoxPass(
          height, [&](int32_t y) { return static_cast<uint32_t>(column[static_cast<size_t>(width) * y]); },
          [&](int32_t y, uint8_t v) {
            Pixel &p = bitmap.Row(y)[x];
            p = (c == 0 ? 0xFF000000u : (p & ~(0xFFu << kShift[c]))) | (static_cast<uint32_t>(v) << kShift[c]);
          });
    }
  }
  FreeArray(planes);
  return true;
}

}  // namespace gfx
