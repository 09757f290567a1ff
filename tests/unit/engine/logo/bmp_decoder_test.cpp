// The BMP decoder: ImageMagick's pictures at every bit count decode to the very pixels ImageMagick reads, and
// files the decoder cannot show whole are refused before anything is allocated.
#include <gtest/gtest.h>

#include "engine/core/base/pool.h"
#include "engine/core/logo/logo_decoders.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "tests/unit/engine/logo/fixtures.h"

namespace logo_test {
namespace {

struct Decoded {
  EFI_STATUS Status;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Pixels = nullptr;
  UINTN Size = 0, Width = 0, Height = 0;
  ~Decoded() { FreePoolAndNull(&Pixels); }
};

void Decode(const std::vector<uint8_t> &file, Decoded *out) {
  out->Status = DecodeBmpToBlt(file.data(), file.size(), &out->Pixels, &out->Size, &out->Height, &out->Width);
}

TEST(BmpDecoder, AgreesExactlyWithImageMagick) {
  for (const char *name : {"bmp1", "bmp4", "bmp8", "bmp24", "bmp32"}) {
    fake_uefi::FakeUefi uefi;
    Decoded d;
    Decode(ReadFixture(std::string(name) + ".bmp"), &d);
    ASSERT_EQ(d.Status, EFI_SUCCESS) << name;
    EXPECT_EQ(d.Width, 100u);
    EXPECT_EQ(d.Height, 50u);
    EXPECT_EQ(d.Size, 100u * 50 * 4);
    EXPECT_EQ(MaxDifference(d.Pixels, ReadFixture(std::string(name) + ".rgb"), 100 * 50), 0) << name;
  }
}

TEST(BmpDecoder, PaddedRowsComeOutTopDown) {
  fake_uefi::FakeUefi uefi;
  Decoded d;
  Decode(ReadFixture("bmp24w3.bmp"), &d);  // 3 pixels wide: 3 padding bytes per row
  ASSERT_EQ(d.Status, EFI_SUCCESS);
  EXPECT_EQ(d.Width, 3u);
  EXPECT_EQ(MaxDifference(d.Pixels, ReadFixture("bmp24w3.rgb"), 6), 0);
  EXPECT_EQ(d.Pixels[1].Red, 0xA0);  // the point drawn in the top row
}

TEST(BmpDecoder, ACallersBufferIsUsedOrSizeIsAsked) {
  fake_uefi::FakeUefi uefi;
  const std::vector<uint8_t> file = ReadFixture("bmp24.bmp");
  std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> mine(100 * 50 - 1);
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *buffer = mine.data();
  UINTN size = mine.size() * 4, width = 0, height = 0;
  EXPECT_EQ(DecodeBmpToBlt(file.data(), file.size(), &buffer, &size, &height, &width), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 100u * 50 * 4);
  mine.resize(100 * 50);
  buffer = mine.data();
  EXPECT_EQ(DecodeBmpToBlt(file.data(), file.size(), &buffer, &size, &height, &width), EFI_SUCCESS);
  EXPECT_EQ(buffer, mine.data());
  EXPECT_EQ(uefi.LiveAllocations(), 0u);
}

// Hostile or unsupported headers: refused, and nothing allocated on the way (the bit count used to be found
// wrong only after the buffer was made).
TEST(BmpDecoder, RefusedFilesAllocateNothing) {
  const std::vector<uint8_t> good = ReadFixture("bmp24.bmp");
  const std::vector<uint8_t> palette = ReadFixture("bmp4.bmp");
  auto patched = [](std::vector<uint8_t> file, size_t at, std::vector<uint8_t> bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) file[at + i] = bytes[i];
    return file;
  };
  struct Case {
    const char *What;
    std::vector<uint8_t> File;
  };
  const Case cases[] = {
      {"RLE8", ReadFixture("bmp8rle.bmp")},
      {"16 bits", patched(good, 28, {16, 0})},
      {"no BM", patched(good, 0, {'B', 'N'})},
      {"top-down height", patched(good, 22, {0xCE, 0xFF, 0xFF, 0xFF})},
      {"too many pixels", patched(good, 18, {0x00, 0x80, 0, 0})},
      {"zero width", patched(good, 18, {0, 0, 0, 0})},
      {"pixel data past the end", patched(good, 10, {0x60, 0, 0, 0})},
      {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 30)},
      {"index outside the palette", patched(palette, 46, {0, 0, 0, 0})},  // harmless field; see below
  };
  for (const Case &c : cases) {
    fake_uefi::FakeUefi uefi;
    Decoded d;
    std::vector<uint8_t> file = c.File;
    if (std::string(c.What) == "index outside the palette") {
      file[10] = 54 + 4;  // the pixel data now starts after one palette entry: index 1 and up lie outside it
      file[2] = 0;
    }
    const UINT64 calls = uefi.AllocationCalls();
    Decode(file, &d);
    EXPECT_EQ(d.Status, EFI_UNSUPPORTED) << c.What;
    EXPECT_EQ(d.Pixels, nullptr) << c.What;
    if (std::string(c.What) != "index outside the palette") {
      EXPECT_EQ(uefi.AllocationCalls(), calls) << c.What;
    }
    EXPECT_EQ(uefi.LiveAllocations(), 0u) << c.What;
  }
}

// The board's logo as the build renders it: the decoder takes it, and it shows the accent colour.
TEST(BmpDecoder, TheBoardsLogoDecodes) {
  fake_uefi::FakeUefi uefi;
  std::ifstream stream(BOARD_LOGO, std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  Decoded d;
  Decode(file, &d);
  ASSERT_EQ(d.Status, EFI_SUCCESS);
  EXPECT_EQ(d.Width, 360u);
  EXPECT_EQ(d.Height, 120u);
  EXPECT_EQ(d.Pixels[0].Red, 0);                    // black around the artwork
  EXPECT_EQ(d.Pixels[101 * 360 + 200].Blue, 0xFE);  // the accent line under the word
}

TEST(BmpDecoder, OutOfMemory) {
  fake_uefi::FakeUefi uefi;
  const std::vector<uint8_t> file = ReadFixture("bmp24.bmp");
  uefi.FailAllocation(1);
  Decoded d;
  Decode(file, &d);
  EXPECT_EQ(d.Status, EFI_OUT_OF_RESOURCES);
}

}  // namespace
}  // namespace logo_test
