// A small PNG writer and reader over zlib: filter 0 rows, one IDAT chunk.
#include "tests/unit/widgets_values/png_io.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gfx/color.h"

namespace widget_test {
namespace {

// Most significant byte first, as PNG stores its numbers: 1024 goes out as 00 00 04 00. The cast
// keeps the low byte of each shifted value.
void PutU32(std::vector<uint8_t> &out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// Each byte is widened before its shift; as a plain int, a first byte of 0x80 or more would be
// shifted into the sign bit.
uint32_t GetU32(const uint8_t *p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// The checksum covers type and data but not the length, so those two are joined in one buffer
// first. IEND has no data: its length is 0 and its checksum covers the four type bytes.
void Chunk(std::vector<uint8_t> &out, const char *type, const std::vector<uint8_t> &data) {
  PutU32(out, static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  PutU32(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

std::vector<uint8_t> EncodeRgb(uint32_t w, uint32_t h, const std::vector<uint8_t> &raw) {
  // compressBound gives the worst case; compress2 then puts the real size in packedSize, and the
  // resize cuts off the unused tail.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return {};
  packed.resize(packedSize);
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutU32(header, w);
  PutU32(header, h);
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", packed);
  Chunk(png, "IEND", {});
  return png;
}

}  // namespace

// Each row is a filter byte and w colour triples: 2 x 1 of 0xFF8000 gives 00 FF 80 00 FF 80 00.
std::vector<uint8_t> SolidPng(uint32_t w, uint32_t h, uint32_t rgb) {
  std::vector<uint8_t> raw;
  for (uint32_t y = 0; y < h; ++y) {
    raw.push_back(0);
    for (uint32_t x = 0; x < w; ++x) {
      raw.push_back(static_cast<uint8_t>(rgb >> 16));
      raw.push_back(static_cast<uint8_t>(rgb >> 8));
      raw.push_back(static_cast<uint8_t>(rgb));
    }
  }
  return EncodeRgb(w, h, raw);
}

bool WritePng(const gfx::Bitmap &bitmap, const std::string &path) {
  const auto w = static_cast<uint32_t>(bitmap.Width());
  const auto h = static_cast<uint32_t>(bitmap.Height());
  std::vector<uint8_t> raw;
  raw.reserve((w * 3 + 1) * h);
  for (uint32_t y = 0; y < h; ++y) {
    raw.push_back(0);
    for (uint32_t x = 0; x < w; ++x) {
      // Premultiplied pixels over black are their own colour channels.
      const gfx::Pixel p = bitmap.PixelAt(static_cast<int32_t>(x), static_cast<int32_t>(y));
      raw.push_back(static_cast<uint8_t>(gfx::RedOf(p)));
      raw.push_back(static_cast<uint8_t>(gfx::GreenOf(p)));
      raw.push_back(static_cast<uint8_t>(gfx::BlueOf(p)));
    }
  }
  const std::vector<uint8_t> png = EncodeRgb(w, h, raw);
  if (png.empty()) return false;
  FILE *file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool ok = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  // fclose stands first so that the file is closed even after a short write; a failure to flush
  // buffered bytes also gives false.
  return std::fclose(file) == 0 && ok;
}

// The outputs are set only after the last check, so a false return leaves them as they were.
bool ReadPng(const std::string &path, uint32_t *width, uint32_t *height, std::vector<uint32_t> *pixels) {
  FILE *file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), file)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(file);
  if (bytes.size() < 8 || std::memcmp(bytes.data(), "\x89PNG\r\n\x1A\n", 8) != 0) return false;
  uint32_t w = 0, h = 0, channels = 0;
  std::vector<uint8_t> packed;
  for (size_t at = 8; at + 12 <= bytes.size();) {
    const uint32_t length = GetU32(&bytes[at]);
    // Checked before data is read: the 12 are the length, type and checksum fields around it.
    if (at + 12 + length > bytes.size()) return false;
    const uint8_t *type = &bytes[at + 4];
    const uint8_t *data = &bytes[at + 8];
    if (std::memcmp(type, "IHDR", 4) == 0 && length >= 13) {
      w = GetU32(data);
      h = GetU32(data + 4);
      if (data[8] != 8 || data[12] != 0) return false;  // 8-bit, not interlaced
      channels = data[9] == 2 ? 3 : data[9] == 6 ? 4 : 0;
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      // A PNG may split its compressed stream over several IDAT chunks, so they are joined before
      // unpacking.
      packed.insert(packed.end(), data, data + length);
    }
    at += 12 + length;
  }
  // The limit keeps raw within (8192 * 4 + 1) * 8192 bytes, about 268 MB. channels is 0 for colour
  // types other than 2 and 6.
  if (w == 0 || h == 0 || channels == 0 || w > 8192 || h > 8192) return false;
  const size_t stride = w * channels;
  std::vector<uint8_t> raw((stride + 1) * h);
  uLongf rawSize = static_cast<uLongf>(raw.size());
  if (uncompress(raw.data(), &rawSize, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
      rawSize != raw.size())
    return false;
  std::vector<uint8_t> previous(stride, 0), row(stride);
  pixels->assign(size_t{w} * h, 0);
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t filter = raw[y * (stride + 1)];
    const uint8_t *in = &raw[y * (stride + 1) + 1];
    for (size_t i = 0; i < stride; ++i) {
      // a is the same channel one pixel to the left, b the one above, c above left, all from
      // rebuilt rows; outside the picture they count as 0.
      const int a = i >= channels ? row[i - channels] : 0;
      const int b = previous[i];
      const int c = i >= channels ? previous[i - channels] : 0;
      int predictor = 0;
      switch (filter) {
        case 1:
          predictor = a;
          break;
        case 2:
          predictor = b;
          break;
        case 3:
          predictor = (a + b) / 2;
          break;
        case 4: {
          // With a 10, b 20 and c 12, p is 18 and the distances are 8, 2 and 6, so b is taken.
          // Ties prefer a, then b.
          const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default:
          break;
      }
      // The sum wraps at 256, as the filters need: 250 + 10 gives 4.
      row[i] = static_cast<uint8_t>(in[i] + predictor);
    }
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t *p = &row[x * channels];
      (*pixels)[size_t{y} * w + x] = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
    previous = row;
  }
  *width = w;
  *height = h;
  return true;
}

}  // namespace widget_test
