// The decoders' test pictures (make_fixtures.py) and ImageMagick's decoding of them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "uefi/graphics_output.h"

namespace logo_test {

inline std::vector<uint8_t> ReadFixture(const std::string &name) {
  std::ifstream stream(std::string(LOGO_FIXTURES) + "/" + name, std::ios::binary);
  EXPECT_TRUE(stream.good()) << "missing fixture " << name;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// The largest difference of any colour channel between decoded pixels and ImageMagick's RGB decoding.
inline int MaxDifference(const EFI_GRAPHICS_OUTPUT_BLT_PIXEL *pixels, const std::vector<uint8_t> &rgb, size_t count) {
  EXPECT_EQ(rgb.size(), count * 3);
  int worst = 0;
  for (size_t i = 0; i < count && i * 3 + 2 < rgb.size(); ++i) {
    worst = std::max(worst, std::abs(pixels[i].Red - rgb[i * 3]));
    worst = std::max(worst, std::abs(pixels[i].Green - rgb[i * 3 + 1]));
    worst = std::max(worst, std::abs(pixels[i].Blue - rgb[i * 3 + 2]));
  }
  return worst;
}

// The same, over the pixels of the 100 x 50 bar picture that are not next to a bar's edge: ImageMagick's decoder
// blends the chroma of neighbouring samples where 4:2:0 chroma is widened, the engine's repeats each sample.
inline int MaxDifferenceInsideBars(const EFI_GRAPHICS_OUTPUT_BLT_PIXEL *pixels, const std::vector<uint8_t> &rgb) {
  constexpr size_t kWidth = 100, kHeight = 50, kBarWidth = 10;
  EXPECT_EQ(rgb.size(), kWidth * kHeight * 3);
  int worst = 0;
  for (size_t i = 0; i < kWidth * kHeight && i * 3 + 2 < rgb.size(); ++i) {
    const size_t inBar = i % kWidth % kBarWidth;
    if (inBar == 0 || inBar == kBarWidth - 1) continue;
    worst = std::max(worst, std::abs(pixels[i].Red - rgb[i * 3]));
    worst = std::max(worst, std::abs(pixels[i].Green - rgb[i * 3 + 1]));
    worst = std::max(worst, std::abs(pixels[i].Blue - rgb[i * 3 + 2]));
  }
  return worst;
}

}  // namespace logo_test
