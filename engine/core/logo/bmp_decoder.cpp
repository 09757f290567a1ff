// BMP pictures to block-transfer pixels. The file comes from a firmware volume, and another
// driver or an update may have put it there, so every offset, size and palette index is checked
// against the bytes really given before anything is read or allocated.
#include "engine/core/base/pool.h"
#include "engine/core/logo/logo_decoders.h"

namespace {

// The file header and the fields of the information header that the decoder reads.
constexpr UINTN kFileHeaderSize = 14;
constexpr UINTN kMinInfoHeaderSize = 40;
constexpr UINTN kPixelOffsetAt = 10;
constexpr UINTN kInfoHeaderSizeAt = 14;
constexpr UINTN kWidthAt = 18;
constexpr UINTN kHeightAt = 22;
constexpr UINTN kBitCountAt = 28;
constexpr UINTN kCompressionAt = 30;
constexpr UINT32 kUncompressed = 0;
constexpr UINTN kPaletteEntrySize = 4;

struct BmpLayout {
  UINT32 Width;
  UINT32 Height;
  UINT16 Bits;
  UINT64 RowBytes;
  UINT64 PixelOffset;
  UINT64 PaletteOffset;
  UINT64 PaletteEntries;  // entries that lie between the headers and the pixel data
};

UINT32 Le32(const UINT8 *p) {
  return static_cast<UINT32>(p[0]) | (static_cast<UINT32>(p[1]) << 8) | (static_cast<UINT32>(p[2]) << 16) |
         (static_cast<UINT32>(p[3]) << 24);
}

UINT16 Le16(const UINT8 *p) {
  return static_cast<UINT16>(p[0] | (p[1] << 8));
}

bool SupportedBits(UINT16 bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32;
}

// The file's layout, or false when the decoder cannot show it whole.
bool ReadLayout(const UINT8 *image, UINTN size, BmpLayout *layout) {
  if (size < kFileHeaderSize + kMinInfoHeaderSize || image[0] != 'B' || image[1] != 'M') return false;
  if (Le32(image + kCompressionAt) != kUncompressed) return false;
  layout->Width = Le32(image + kWidthAt);
  layout->Height = Le32(image + kHeightAt);
  layout->Bits = Le16(image + kBitCountAt);
  // A negative height (rows top-down) reads as a huge number and is refused here.
  const UINT64 pixels = UINT64{layout->Width} * layout->Height;
  if (pixels == 0 || pixels >= kMaxLogoPixels || !SupportedBits(layout->Bits)) return false;
  layout->RowBytes = (UINT64{layout->Width} * layout->Bits + 31) / 32 * 4;
  layout->PixelOffset = Le32(image + kPixelOffsetAt);
  if (layout->PixelOffset > size || layout->RowBytes * layout->Height > size - layout->PixelOffset) return false;
  // The palette follows the information header, whatever its version.
  const UINT64 infoSize = Le32(image + kInfoHeaderSizeAt);
  if (infoSize < kMinInfoHeaderSize) return false;
  layout->PaletteOffset = kFileHeaderSize + infoSize;
  const UINT64 paletteEnd = layout->PixelOffset < size ? layout->PixelOffset : size;
  layout->PaletteEntries =
      paletteEnd > layout->PaletteOffset ? (paletteEnd - layout->PaletteOffset) / kPaletteEntrySize : 0;
  return true;
}

// Rows of palette indices: false at an index the palette does not have.
bool DecodeIndexedRow(const UINT8 *image, const BmpLayout &layout, const UINT8 *row,
                      EFI_GRAPHICS_OUTPUT_BLT_PIXEL *out) {
  const UINT16 bits = layout.Bits;
  const UINT8 mask = static_cast<UINT8>((1u << bits) - 1);
  for (UINT32 x = 0; x < layout.Width; ++x) {
    const UINT64 bit = UINT64{x} * bits;
    const UINT8 index = static_cast<UINT8>((row[bit / 8] >> (8 - bits - bit % 8)) & mask);
    if (index >= layout.PaletteEntries) return false;
    const UINT8 *entry = image + layout.PaletteOffset + UINT64{index} * kPaletteEntrySize;
    out[x].Blue = entry[0];
    out[x].Green = entry[1];
    out[x].Red = entry[2];
  }
  return true;
}

void DecodeDirectRow(const BmpLayout &layout, const UINT8 *row, EFI_GRAPHICS_OUTPUT_BLT_PIXEL *out) {
  const UINTN step = layout.Bits / 8;
  for (UINT32 x = 0; x < layout.Width; ++x) {
    out[x].Blue = row[x * step];
    out[x].Green = row[x * step + 1];
    out[x].Red = row[x * step + 2];
  }
}

}  // namespace

EFI_STATUS DecodeBmpToBlt(const VOID *Image, UINTN ImageSize, EFI_GRAPHICS_OUTPUT_BLT_PIXEL **Buffer, UINTN *BufferSize,
                          UINTN *Height, UINTN *Width) {
  if (Image == nullptr || Buffer == nullptr || BufferSize == nullptr || Height == nullptr || Width == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  const auto *image = static_cast<const UINT8 *>(Image);
  BmpLayout layout;
  if (!ReadLayout(image, ImageSize, &layout)) return EFI_UNSUPPORTED;
  const UINTN needed = UINTN{layout.Width} * layout.Height * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL);
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *pixels = *Buffer;
  const bool allocated = pixels == nullptr;
  if (allocated) {
    pixels = static_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL *>(EfiLibAllocateZeroPool(needed));
    if (pixels == nullptr) return EFI_OUT_OF_RESOURCES;
  } else if (*BufferSize < needed) {
    *BufferSize = needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  // Source row i is output row height - 1 - i: the file stores the bottom row first.
  for (UINT32 i = 0; i < layout.Height; ++i) {
    const UINT8 *row = image + layout.PixelOffset + UINT64{i} * layout.RowBytes;
    EFI_GRAPHICS_OUTPUT_BLT_PIXEL *out = pixels + UINT64{layout.Height - 1 - i} * layout.Width;
    if (layout.Bits >= 24) {
      DecodeDirectRow(layout, row, out);
    } else if (!DecodeIndexedRow(image, layout, row, out)) {
      if (allocated) FreePoolAndNull(&pixels);
      return EFI_UNSUPPORTED;
    }
  }
  *Buffer = pixels;
  *BufferSize = needed;
  *Height = layout.Height;
  *Width = layout.Width;
  return EFI_SUCCESS;
}
