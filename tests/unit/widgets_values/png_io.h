// PNG files for the widget tests: pictures of one colour for the fake image set, and the widget
// sheet written out and read back for the comparison with its reference.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/bitmap.h"

namespace widget_test {

// An opaque w x h PNG of one colour (0xRRGGBB).
std::vector<uint8_t> SolidPng(uint32_t w, uint32_t h, uint32_t rgb);
// The bitmap's pixels, made opaque on black, as an RGB PNG; false when the file cannot be written.
bool WritePng(const gfx::Bitmap &bitmap, const std::string &path);
// An RGB or RGBA PNG of 8 bits per channel as 0xRRGGBB pixels; false when it cannot be read.
bool ReadPng(const std::string &path, uint32_t *width, uint32_t *height, std::vector<uint32_t> *pixels);

}  // namespace widget_test
