// Baseline JPEG: marker parsing in two dialects, Huffman decoding, the fixed-point inverse DCT
// and the colour conversion of the driver's decoders.
#include "engine/core/logo/jpeg_core.h"

#include <utility>

namespace jpeg {
namespace {

// Marker codes (the byte after 0xFF).
constexpr uint8_t kMarkerPrefix = 0xFF;
constexpr uint8_t kStartOfImage = 0xD8;
constexpr uint8_t kEndOfImage = 0xD9;
constexpr uint8_t kBaselineFrame = 0xC0;
constexpr uint8_t kHuffmanTables = 0xC4;
constexpr uint8_t kQuantisationTables = 0xDB;
constexpr uint8_t kStartOfScan = 0xDA;
constexpr uint8_t kRestartInterval = 0xDD;
constexpr uint8_t kFirstRestart = 0xD0;
constexpr uint8_t kLastRestart = 0xD7;
constexpr uint8_t kFirstApplication = 0xE0;
constexpr uint8_t kLastApplication = 0xEF;
constexpr uint8_t kFirstExtension = 0xF0;
constexpr uint8_t kLastExtension = 0xFE;
constexpr uint8_t kStuffedZero = 0x00;

constexpr uint8_t kSampling1x1 = 0x11;
constexpr uint8_t kSampling2x2 = 0x22;
constexpr uint8_t kBaselinePrecision = 8;
constexpr uint8_t kComponents = 3;
constexpr uint16_t kScanHeaderLength = 12;  // length field, count, three selectors, Ss, Se, Ah/Al
constexpr uint16_t kRestartSegmentLength = 4;
constexpr size_t kQuantisationTableBytes = 65;  // precision/id byte and 64 entries
constexpr size_t kHuffmanCountBytes = 17;       // class/id byte and 16 counts
constexpr int kMaxCodeLength = 16;
constexpr uint8_t kJfifIdentifier[5] = {'J', 'F', 'I', 'F', 0};

// Natural position of each zigzag index.
constexpr uint8_t kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
                                 41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
                                 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Fixed-point factors (14 fractional bits) of the inverse DCT and the colour conversion.
constexpr int64_t kFixedShift = 14;
constexpr int64_t kOne = int64_t{1} << kFixedShift;
constexpr int64_t kK1 = 11585;  // cos(pi/4)
constexpr int64_t kK2 = 8867;
constexpr int64_t kK3 = 21407;
constexpr int64_t kOdd1 = 8352;
constexpr int64_t kOdd2 = 9852;
constexpr int64_t kOdd3 = 14745;
constexpr int64_t kOdd4 = 41990;
constexpr int64_t kCrToRed = 23400;
constexpr int64_t kCbToGreen = 5638;
constexpr int64_t kCrToGreen = 11700;
constexpr int64_t kCbToBlue = 28190;
constexpr int64_t kLumaOffset = 128;

uint16_t BigEndian16(const uint8_t *p) {
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// What the marker walk has found so far.
struct Collected {
  bool Frame = false;
  bool Scan = false;
  bool Jfif = false;
  bool Quantisation[2] = {};
  bool Dc[2] = {};
  bool Ac[2] = {};
  int QuantisationCount = 0;
  int HuffmanCount = 0;
};

// A segment's payload: the bytes after its length field, inside the file.
struct Segment {
  const uint8_t *Data;
  size_t Length;
};

// The segment whose length field is at `at`; false when the length is impossible or runs past the end.
bool ReadSegment(std::span<const uint8_t> data, size_t at, Segment *segment) {
  if (at + 2 > data.size()) return false;
  const uint16_t length = BigEndian16(&data[at]);
  if (length < 2 || length > data.size() - at) return false;
  *segment = {&data[at + 2], static_cast<size_t>(length - 2)};
  return true;
}

bool ParseQuantisation(const Segment &segment, Header *header, Collected *found) {
  for (size_t at = 0; at < segment.Length; at += kQuantisationTableBytes) {
    if (segment.Length - at < kQuantisationTableBytes) return false;
    const uint8_t precisionAndId = segment.Data[at];
    if (precisionAndId > 1) return false;  // 8-bit entries, tables 0 and 1 only
    if (found->Quantisation[precisionAndId]) return false;
    found->Quantisation[precisionAndId] = true;
    ++found->QuantisationCount;
    for (int i = 0; i < 64; ++i) header->Quantisation[precisionAndId][i] = segment.Data[at + 1 + i];
  }
  return true;
}

// Canonical codes: within a length the code grows by one per symbol, and doubles when the length
// grows. A table whose codes do not fit their lengths is refused.
bool BuildCodes(HuffmanTable *table) {
  int32_t code = 0;
  uint16_t index = 0;
  for (int length = 1; length <= kMaxCodeLength; ++length) {
    table->FirstCode[length] = code;
    table->FirstIndex[length] = index;
    code += table->Counts[length];
    index = static_cast<uint16_t>(index + table->Counts[length]);
    if (code > (int32_t{1} << length)) return false;
    code <<= 1;
  }
  return true;
}

bool ParseHuffman(const Segment &segment, Header *header, Collected *found) {
  size_t at = 0;
  while (at < segment.Length) {
    if (segment.Length - at < kHuffmanCountBytes) return false;
    const uint8_t classAndId = segment.Data[at];
    const uint8_t id = classAndId & 0x0F;
    const bool ac = (classAndId >> 4) == 1;
    if ((classAndId >> 4) > 1 || id > 1) return false;
    bool &seen = ac ? found->Ac[id] : found->Dc[id];
    if (seen) return false;
    seen = true;
    ++found->HuffmanCount;
    HuffmanTable &table = ac ? header->Ac[id] : header->Dc[id];
    table.Counts[0] = 0;
    uint32_t total = 0;
    for (int length = 1; length <= kMaxCodeLength; ++length) {
      table.Counts[length] = segment.Data[at + length];
      total += table.Counts[length];
    }
    at += kHuffmanCountBytes;
    if (total > sizeof(table.Symbols) || total > segment.Length - at) return false;
    for (uint32_t i = 0; i < total; ++i) table.Symbols[i] = segment.Data[at + i];
    table.SymbolCount = static_cast<uint16_t>(total);
    at += total;
    if (!BuildCodes(&table)) return false;
  }
  return true;
}

bool ParseFrame(const Segment &segment, Header *header, Collected *found) {
  if (found->Frame) return false;  // one frame per file
  found->Frame = true;
  if (segment.Length < 6) return false;
  const uint8_t *p = segment.Data;
  if (p[0] != kBaselinePrecision) return false;
  header->Height = BigEndian16(p + 1);
  header->Width = BigEndian16(p + 3);
  if (p[5] != kComponents || segment.Length < 6 + 3u * kComponents) return false;
  if (header->Width == 0 || header->Height == 0) return false;
  const uint8_t lumaSampling = p[6 + 1];
  if (p[9 + 1] != kSampling1x1 || p[12 + 1] != kSampling1x1) return false;
  if (lumaSampling == kSampling1x1) {
    header->Mode = Sampling::k444;
  } else if (lumaSampling == kSampling2x2) {
    header->Mode = Sampling::k420;
  } else {
    return false;
  }
  header->WorkWidth = (header->Width + kWorkAlignment - 1) / kWorkAlignment * kWorkAlignment;
  header->WorkHeight = (header->Height + kWorkAlignment - 1) / kWorkAlignment * kWorkAlignment;
  return uint64_t{header->WorkWidth} * header->WorkHeight < kMaxWorkPixels;
}

// The scan header of three components; the data starts right behind it.
bool ParseScan(std::span<const uint8_t> data, size_t lengthAt, Header *header, Collected *found) {
  Segment segment;
  if (!ReadSegment(data, lengthAt, &segment)) return false;
  if (segment.Length + 2 != kScanHeaderLength || segment.Data[0] != kComponents) return false;
  if (!found->Scan) header->ScanStart = lengthAt + kScanHeaderLength;
  found->Scan = true;
  return true;
}

bool Complete(const Collected &found, Dialect dialect) {
  if (dialect == Dialect::kGraphics && !found.Jfif) return false;
  return found.Frame && found.Scan && found.QuantisationCount == 2 && found.HuffmanCount == 4 &&
         found.Quantisation[0] && found.Quantisation[1] && found.Dc[0] && found.Dc[1] && found.Ac[0] && found.Ac[1];
}

// The engine's walk: segment after segment, each starting with 0xFF, up to the scan.
Result ParseSegments(std::span<const uint8_t> data, Header *header, Collected *found) {
  size_t at = 2;
  while (at + 2 <= data.size()) {
    if (data[at] != kMarkerPrefix) return Result::kUnsupported;
    const uint8_t code = data[at + 1];
    at += 2;
    if (code == kStartOfImage) continue;
    if (code == kEndOfImage) break;
    if (code == kStartOfScan) {
      if (!ParseScan(data, at, header, found)) return Result::kUnsupported;
      break;
    }
    Segment segment;
    if (!ReadSegment(data, at, &segment)) return Result::kUnsupported;
    bool ok = true;
    if (code == kBaselineFrame) {
      ok = ParseFrame(segment, header, found);
    } else if (code == kHuffmanTables) {
      ok = ParseHuffman(segment, header, found);
    } else if (code == kQuantisationTables) {
      ok = ParseQuantisation(segment, header, found);
    } else if (code == kRestartInterval) {
      ok = segment.Length + 2 == kRestartSegmentLength;
      if (ok) header->RestartInterval = BigEndian16(segment.Data);
    } else if (!((code >= kFirstApplication && code <= kLastApplication) ||
                 (code >= kFirstRestart && code <= kLastRestart) ||
                 (code >= kFirstExtension && code <= kLastExtension))) {
      ok = false;  // other frame types, arithmetic coding, and codes with no meaning here
    }
    if (!ok) return Result::kUnsupported;
    at += 2 + segment.Length;
  }
  return Result::kOk;
}

// The graphics layer's walk: every 0xFF of the file is looked at; the segments it knows are read
// and stepped over, everything else is scanned through.
Result ParseByScanning(std::span<const uint8_t> data, Header *header, Collected *found) {
  for (size_t at = 2; at + 1 < data.size(); ++at) {
    if (data[at] != kMarkerPrefix) continue;
    const uint8_t code = data[at + 1];
    if (code == kEndOfImage) break;
    if (code == kRestartInterval) return Result::kUnsupported;
    if (code == kStartOfScan) {
      if (!ParseScan(data, at + 2, header, found)) return Result::kUnsupported;
      continue;
    }
    if (code != kBaselineFrame && code != kHuffmanTables && code != kQuantisationTables && code != kFirstApplication) {
      continue;
    }
    Segment segment;
    if (!ReadSegment(data, at + 2, &segment)) return Result::kUnsupported;
    bool ok = true;
    if (code == kBaselineFrame) {
      ok = ParseFrame(segment, header, found);
    } else if (code == kHuffmanTables) {
      ok = ParseHuffman(segment, header, found);
    } else if (code == kQuantisationTables) {
      ok = ParseQuantisation(segment, header, found);
    } else if (segment.Length >= sizeof(kJfifIdentifier) &&
               __builtin_memcmp(segment.Data, kJfifIdentifier, sizeof(kJfifIdentifier)) == 0) {
      found->Jfif = true;
    }
    if (!ok) return Result::kUnsupported;
    at += 3 + segment.Length;  // onto the segment's last byte; the loop steps past it
  }
  return Result::kOk;
}

// Bits of the entropy-coded data, most significant first. A stuffed 0xFF 0x00 is the byte 0xFF;
// any other marker is passed over. Reading past the end fails.
class BitReader {
 public:
  BitReader(std::span<const uint8_t> data, size_t start) : data_(data), at_(start) {}

  int Bit() {
    if (bitsLeft_ == 0) {
      if (!Fetch()) return -1;
      bitsLeft_ = 8;
    }
    --bitsLeft_;
    return (byte_ >> bitsLeft_) & 1;
  }

  // `count` bits as a number; -1 when the data ends.
  int32_t Bits(int count) {
    int32_t value = 0;
    for (int i = 0; i < count; ++i) {
      const int bit = Bit();
      if (bit < 0) return -1;
      value = (value << 1) | bit;
    }
    return value;
  }

  // At a restart: the rest of the current byte is padding, and a restart marker may follow.
  bool SkipRestartMarker() {
    bitsLeft_ = 0;
    if (at_ + 1 < data_.size() && data_[at_] == kMarkerPrefix && data_[at_ + 1] >= kFirstRestart &&
        data_[at_ + 1] <= kLastRestart) {
      at_ += 2;
      return true;
    }
    return false;
  }

 private:
  bool Fetch() {
    while (at_ < data_.size()) {
      const uint8_t byte = data_[at_++];
      if (byte != kMarkerPrefix) {
        byte_ = byte;
        return true;
      }
      if (at_ >= data_.size()) return false;
      const uint8_t next = data_[at_++];
      if (next == kStuffedZero) {
        byte_ = kMarkerPrefix;
        return true;
      }
      // A marker inside the data: passed over together with its code.
    }
    return false;
  }

  std::span<const uint8_t> data_;
  size_t at_;
  uint8_t byte_ = 0;
  int bitsLeft_ = 0;
};

// The symbol of the next code; -1 when no code of at most 16 bits matches or the data ends.
int DecodeSymbol(BitReader &bits, const HuffmanTable &table) {
  int32_t code = 0;
  for (int length = 1; length <= kMaxCodeLength; ++length) {
    const int bit = bits.Bit();
    if (bit < 0) return -1;
    code = (code << 1) | bit;
    const int32_t offset = code - table.FirstCode[length];
    if (offset >= 0 && offset < table.Counts[length]) return table.Symbols[table.FirstIndex[length] + offset];
  }
  return -1;
}

// A value of `size` bits, its sign from the first bit (T.81 EXTEND).
bool ReceiveExtend(BitReader &bits, int size, int32_t *value) {
  if (size == 0) {
    *value = 0;
    return true;
  }
  const int32_t raw = bits.Bits(size);
  if (raw < 0) return false;
  *value = raw < (int32_t{1} << (size - 1)) ? raw - (int32_t{1} << size) + 1 : raw;
  return true;
}

// One 8-point pass of the inverse DCT over values `stride` apart. 64-bit arithmetic: on hostile
// data the sums grow past 32 bits, and the results of valid data are the same either way.
void InverseDct8(int64_t *v, int stride) {
  const int64_t x0 = v[0], x1 = v[stride], x2 = v[2 * stride], x3 = v[3 * stride];
  const int64_t x4 = v[4 * stride], x5 = v[5 * stride], x6 = v[6 * stride], x7 = v[7 * stride];
  const int64_t e = ((x7 + x5 + x1 + x3) * kK1) >> kFixedShift;
  const int64_t f = ((x1 + x3 + e) * kK2) >> kFixedShift;
  const int64_t g = ((x3 + x5) * kK1) >> kFixedShift;
  const int64_t a4 = (x4 * kK1) >> kFixedShift;
  const int64_t a0 = (x0 * kK1) >> kFixedShift;
  const int64_t l = a0 + a4;
  const int64_t m = ((x6 + x2) * kK1) >> kFixedShift;
  const int64_t o = ((x2 + m) * kK2) >> kFixedShift;
  const int64_t r = ((x1 + g + f) * kOdd1) >> kFixedShift;
  v[0] = (l + o + r) >> 1;
  v[7 * stride] = (l + o - r) >> 1;
  const int64_t e2 = ((x1 + x3 - e) * kK3) >> kFixedShift;
  const int64_t h = a0 - a4;
  const int64_t b = ((x2 - m) * kK3) >> kFixedShift;
  const int64_t t = ((x1 + e2 - g) * kOdd2) >> kFixedShift;
  v[stride] = (h + b + t) >> 1;
  v[6 * stride] = (h + b - t) >> 1;
  const int64_t e3 = ((x1 - g - e2) * kOdd3) >> kFixedShift;
  v[2 * stride] = (h + e3 - b) >> 1;
  v[5 * stride] = (h - b - e3) >> 1;
  const int64_t d = ((x1 + g - f) * kOdd4) >> kFixedShift;
  v[3 * stride] = (l + d - o) >> 1;
  v[4 * stride] = (l - o - d) >> 1;
}

uint8_t Clamp(int64_t value) {
  return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// The decoding state of one scan.
class ScanDecoder {
 public:
  ScanDecoder(std::span<const uint8_t> data, const Header &header, PixelFormat format, uint8_t *pixels, size_t rowBytes)
      : header_(header), bits_(data, header.ScanStart), format_(format), pixels_(pixels), rowBytes_(rowBytes) {}

  Result Run() {
    const uint32_t unitSize = header_.Mode == Sampling::k420 ? 16 : 8;
    // Units that cover the picture: a width of 16n + 1 to 16n + 8 needs its last 8-pixel column too.
    const uint32_t unitsAcross = (header_.Width + unitSize - 1) / unitSize;
    const uint32_t unitsDown = (header_.Height + unitSize - 1) / unitSize;
    uint64_t counter = 0;
    for (uint32_t uy = 0; uy < unitsDown; ++uy) {
      for (uint32_t ux = 0; ux < unitsAcross; ++ux) {
        if (!DecodeUnit(ux * unitSize, uy * unitSize)) return Result::kUnsupported;
        ++counter;
        if (header_.RestartInterval != 0 && counter % header_.RestartInterval == 0 && bits_.SkipRestartMarker()) {
          predictors_[0] = predictors_[1] = predictors_[2] = 0;
        }
      }
    }
    return Result::kOk;
  }

 private:
  bool DecodeUnit(uint32_t x, uint32_t y) {
    if (header_.Mode == Sampling::k444) {
      if (!DecodeBlock(0, luma_[0]) || !DecodeBlock(1, cb_) || !DecodeBlock(2, cr_)) return false;
      StoreBlock(x, y, luma_[0], 0, 0, 1);
      return true;
    }
    for (auto &block : luma_) {
      if (!DecodeBlock(0, block)) return false;
    }
    if (!DecodeBlock(1, cb_) || !DecodeBlock(2, cr_)) return false;
    for (uint32_t b = 0; b < 4; ++b)
      StoreBlock(x + (b & 1) * 8, y + (b >> 1) * 8, luma_[b], (b & 1) * 4, (b >> 1) * 4, 2);
    return true;
  }

  // Component 0 is luma (table set 0), 1 and 2 chroma (table set 1).
  bool DecodeBlock(int component, int64_t *block) {
    const int set = component == 0 ? 0 : 1;
    int32_t coefficients[64] = {};
    const int dcSize = DecodeSymbol(bits_, header_.Dc[set]);
    if (dcSize < 0) return false;
    int32_t difference = 0;
    if (!ReceiveExtend(bits_, dcSize & 0x0F, &difference)) return false;
    // Wraps rather than overflows on hostile data; valid data never comes near.
    predictors_[component] =
        static_cast<int32_t>(static_cast<uint32_t>(predictors_[component]) + static_cast<uint32_t>(difference));
    coefficients[0] = predictors_[component];
    for (int k = 1; k < 64;) {
      const int symbol = DecodeSymbol(bits_, header_.Ac[set]);
      if (symbol < 0) return false;
      if (symbol == 0) break;  // end of block
      k += symbol >> 4;
      if (k > 63) return false;  // a run of zeros past the last coefficient
      if (!ReceiveExtend(bits_, symbol & 0x0F, &coefficients[k])) return false;
      ++k;
    }
    const uint8_t *quantisation = header_.Quantisation[set];
    for (int i = 0; i < 64; ++i) block[kZigzag[i]] = int64_t{coefficients[i]} * quantisation[i];
    for (int row = 0; row < 8; ++row) InverseDct8(block + row * 8, 1);
    for (int column = 0; column < 8; ++column) InverseDct8(block + column, 8);
    if (component == 0) {
      for (int i = 0; i < 64; ++i) block[i] += kLumaOffset;
    }
    return true;
  }

  // One luma block at (x, y) with its chroma from (chromaX, chromaY) of the unit's chroma blocks,
  // each chroma sample covering `scale` x `scale` luma samples.
  void StoreBlock(uint32_t x, uint32_t y, const int64_t *luma, uint32_t chromaX, uint32_t chromaY, uint32_t scale) {
    const size_t pixelBytes = BytesPerPixel(format_);
    for (uint32_t r = 0; r < 8; ++r) {
      if (y + r >= header_.WorkHeight) break;
      uint8_t *row = pixels_ + (y + r) * rowBytes_;
      for (uint32_t c = 0; c < 8; ++c) {
        if (x + c >= header_.WorkWidth) break;
        const size_t chroma = (chromaY + r / scale) * 8 + chromaX + c / scale;
        const int64_t lumaTerm = luma[r * 8 + c] * kOne;
        const int64_t cb = cb_[chroma];
        const int64_t cr = cr_[chroma];
        const uint8_t red = Clamp((lumaTerm + cr * kCrToRed) >> kFixedShift);
        const uint8_t green = Clamp((lumaTerm - cb * kCbToGreen - cr * kCrToGreen) >> kFixedShift);
        const uint8_t blue = Clamp((lumaTerm + ((cb * kCbToGreen) >> 3) + cb * kCbToBlue) >> kFixedShift);
        uint8_t *pixel = row + (x + c) * pixelBytes;
        if (format_ == PixelFormat::kBgr0) {
          pixel[0] = blue;
          pixel[1] = green;
          pixel[2] = red;
        } else {
          pixel[0] = red;
          pixel[1] = green;
          pixel[2] = blue;
        }
      }
    }
  }

  const Header &header_;
  BitReader bits_;
  PixelFormat format_;
  uint8_t *pixels_;
  size_t rowBytes_;
  int32_t predictors_[3] = {};
  int64_t luma_[4][64];
  int64_t cb_[64];
  int64_t cr_[64];
};

}  // namespace

Result Parse(std::span<const uint8_t> data, Dialect dialect, Header *header) {
  *header = Header{};
  if (data.size() < 2 || data[0] != kMarkerPrefix || data[1] != kStartOfImage) return Result::kUnsupported;
  Collected found;
  const Result walked =
      dialect == Dialect::kEngine ? ParseSegments(data, header, &found) : ParseByScanning(data, header, &found);
  if (walked != Result::kOk) return walked;
  return Complete(found, dialect) ? Result::kOk : Result::kUnsupported;
}

Result Decode(std::span<const uint8_t> data, const Header &header, PixelFormat format, uint8_t *pixels,
              size_t rowBytes) {
  ScanDecoder decoder(data, header, format, pixels, rowBytes);
  return decoder.Run();
}

Result DecodeRgb(std::span<const uint8_t> data, RgbPicture *picture) {
  *picture = RgbPicture{};
  Header header;
  Result result = Parse(data, Dialect::kGraphics, &header);
  if (result != Result::kOk) return result;
  const size_t rowBytes = size_t{header.WorkWidth} * BytesPerPixel(PixelFormat::kRgb);
  PoolBuffer pixels = PoolBuffer::Allocate(rowBytes * header.WorkHeight);
  if (!pixels) return Result::kNoMemory;
  result = Decode(data, header, PixelFormat::kRgb, pixels.Data(), rowBytes);
  if (result != Result::kOk) return result;
  picture->Pixels = std::move(pixels);
  picture->Width = header.Width;
  picture->Height = header.Height;
  picture->WorkWidth = header.WorkWidth;
  picture->WorkHeight = header.WorkHeight;
  return Result::kOk;
}

}  // namespace jpeg
