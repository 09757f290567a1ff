// Colours and the integer pixel arithmetic every drawing path shares. A Color is 0xAARRGGBB and not
// premultiplied; a pixel is premultiplied with the same bit layout, so in memory it reads B, G, R, A.
#pragma once

#include <cstdint>

namespace gfx {

using Color = uint32_t;
using Pixel = uint32_t;  // premultiplied

inline constexpr Color kTransparent = 0x00000000;
inline constexpr Color kBlack = 0xFF000000;
inline constexpr Color kWhite = 0xFFFFFFFF;

constexpr uint32_t AlphaOf(uint32_t c) {
  return c >> 24;
}
constexpr uint32_t RedOf(uint32_t c) {
  return (c >> 16) & 0xFF;
}
constexpr uint32_t GreenOf(uint32_t c) {
  return (c >> 8) & 0xFF;
}
constexpr uint32_t BlueOf(uint32_t c) {
  return c & 0xFF;
}
constexpr uint32_t PackArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}
constexpr Color WithAlpha(Color c, uint32_t alpha) {
  return (c & 0x00FFFFFF) | (alpha << 24);
}

// a * b / 255, rounded to nearest, for 8-bit a and b.
constexpr uint32_t MulDiv255(uint32_t a, uint32_t b) {
  uint32_t t = a * b + 0x80;
  return ((t >> 8) + t) >> 8;
}

// Scales all four 8-bit channels of a pixel by s / 255, rounded; two channels per multiply.
constexpr uint32_t ScalePixel(uint32_t p, uint32_t s) {
  uint32_t rb = (p & 0x00FF00FF) * s + 0x00800080;
  rb = ((rb + ((rb >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
  uint32_t ag = ((p >> 8) & 0x00FF00FF) * s + 0x00800080;
  ag = (ag + ((ag >> 8) & 0x00FF00FF)) & 0xFF00FF00;
  return rb | ag;
}

// Channel-wise sum, saturating at 255: rounding in ScalePixel can otherwise carry between channels.
constexpr uint32_t AddSaturate(uint32_t a, uint32_t b) {
  uint32_t rb = (a & 0x00FF00FF) + (b & 0x00FF00FF);
  rb |= 0x01000100 - ((rb >> 8) & 0x00010001);
  uint32_t ag = ((a >> 8) & 0x00FF00FF) + ((b >> 8) & 0x00FF00FF);
  ag |= 0x01000100 - ((ag >> 8) & 0x00010001);
  return (rb & 0x00FF00FF) | ((ag & 0x00FF00FF) << 8);
}

// Source-over of a premultiplied source onto a premultiplied destination.
constexpr Pixel SourceOver(Pixel src, Pixel dst) {
  return AddSaturate(src, ScalePixel(dst, 255 - AlphaOf(src)));
}

constexpr Pixel Premultiply(Color c) {
  uint32_t a = AlphaOf(c);
  if (a == 255) return c;
  return PackArgb(a, MulDiv255(RedOf(c), a), MulDiv255(GreenOf(c), a), MulDiv255(BlueOf(c), a));
}

// Exact inverse of premultiplication where it exists (channels are rounded to nearest).
constexpr Color Unpremultiply(Pixel p) {
  uint32_t a = AlphaOf(p);
  if (a == 255 || a == 0) return a == 0 ? 0 : p;
  auto un = [a](uint32_t v) {
    uint32_t x = (v * 255 + a / 2) / a;
    return x > 255 ? 255u : x;
  };
  return PackArgb(a, un(RedOf(p)), un(GreenOf(p)), un(BlueOf(p)));
}

// Linear blend of two premultiplied pixels, t in 0..256 (0 gives a, 256 gives b).
constexpr Pixel LerpPixel(Pixel a, Pixel b, uint32_t t) {
  uint32_t it = 256 - t;
  uint32_t rb = ((a & 0x00FF00FF) * it + (b & 0x00FF00FF) * t) >> 8;
  uint32_t ag = ((a >> 8) & 0x00FF00FF) * it + ((b >> 8) & 0x00FF00FF) * t;
  return (rb & 0x00FF00FF) | (ag & 0xFF00FF00);
}

}  // namespace gfx
