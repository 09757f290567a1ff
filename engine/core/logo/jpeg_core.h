// The baseline JPEG decoder behind both of the driver's JPEG readers: the engine's logo decoder
// (32-bit block-transfer pixels, restart intervals honoured) and the graphics layer's picture
// decoder (RGB, a JFIF segment required, restart intervals refused). It knows nothing of UEFI: it
// parses a buffer, and decodes into a work area the caller owns.
//
// Pictures come from firmware volumes and USB drives, so nothing in the file is trusted: every
// length and table is checked against the bytes that are really there, and a file the decoder
// cannot show whole is refused rather than shown in part. What it shows is baseline sequential
// Huffman coding with three components, 4:4:4 or 4:2:0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "runtime/memory.h"

namespace jpeg {

// How the markers are read.
enum class Dialect : uint8_t {
  kEngine,    // segment by segment; a restart interval is honoured
  kGraphics,  // the bytes are scanned for markers; JFIF is required and a restart interval refused
};

enum class Result : uint8_t { kOk, kUnsupported, kNoMemory };

enum class Sampling : uint8_t {
  k444,  // luma 1x1: a unit of 8 x 8 pixels
  k420,  // luma 2x2: a unit of 16 x 16 pixels
};

// Work areas are rounded up to this many pixels in each direction.
inline constexpr uint32_t kWorkAlignment = 16;
// A work area must hold fewer pixels than this.
inline constexpr uint64_t kMaxWorkPixels = 0x40000000;

struct HuffmanTable {
  uint8_t Counts[17];  // codes of each length 1-16
  uint8_t Symbols[256];
  uint16_t SymbolCount;
  // Canonical codes: the first code and the index of its symbol, by length; codes of length L are
  // FirstCode[L] .. FirstCode[L] + Counts[L] - 1.
  int32_t FirstCode[17];
  uint16_t FirstIndex[17];
};

// What the headers say; Parse fills it, Decode reads it.
struct Header {
  uint32_t Width = 0;
  uint32_t Height = 0;
  uint32_t WorkWidth = 0;  // Width and Height rounded up to kWorkAlignment
  uint32_t WorkHeight = 0;
  Sampling Mode = Sampling::k444;
  uint16_t RestartInterval = 0;
  uint8_t Quantisation[2][64];  // 0 luma, 1 chroma; zigzag order
  HuffmanTable Dc[2];
  HuffmanTable Ac[2];
  size_t ScanStart = 0;  // offset of the entropy-coded data
};

// Reads the markers up to the scan. kUnsupported for anything but what the decoder shows.
Result Parse(std::span<const uint8_t> data, Dialect dialect, Header *header);

// How the decoded pixels are stored.
enum class PixelFormat : uint8_t {
  kBgr0,  // 4 bytes: blue, green, red, and a fourth byte left as it is
  kRgb,   // 3 bytes: red, green, blue
};

inline constexpr size_t BytesPerPixel(PixelFormat format) {
  return format == PixelFormat::kBgr0 ? 4 : 3;
}

// Decodes the scan into a work area of WorkWidth x WorkHeight pixels, rows `rowBytes` apart. Only
// the units that cover Width x Height are decoded; the rest of the work area is left as it is.
// kUnsupported for entropy-coded data that is truncated or carries a code no table has.
Result Decode(std::span<const uint8_t> data, const Header &header, PixelFormat format, uint8_t *pixels,
              size_t rowBytes);

// The graphics layer's form: the whole picture decoded to an RGB work area of its own, rows
// WorkWidth x 3 bytes apart, WorkWidth and WorkHeight rounded up to 16.
struct RgbPicture {
  PoolBuffer Pixels;
  uint32_t Width = 0;
  uint32_t Height = 0;
  uint32_t WorkWidth = 0;
  uint32_t WorkHeight = 0;
};
Result DecodeRgb(std::span<const uint8_t> data, RgbPicture *picture);

}  // namespace jpeg
