// The JPEG decoders (the engine's and the graphics layer's, one core): ImageMagick's baseline pictures decode to
// within a few levels of what ImageMagick reads (the colour constants and the truncating inverse DCT differ from
// its decoder by a little), and everything else is refused cleanly.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/base/pool.h"
#include "engine/core/logo/jpeg_core.h"
#include "engine/core/logo/logo_decoders.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "tests/unit/engine/logo/fixtures.h"

namespace logo_test {
namespace {

// Levels by which a decoded channel may differ from ImageMagick's.
constexpr int kTolerance = 6;

struct Decoded {
  EFI_STATUS Status;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Pixels = nullptr;
  UINTN Size = 0, Width = 0, Height = 0;
  ~Decoded() { FreePoolAndNull(&Pixels); }
};

void Decode(const std::vector<uint8_t> &file, Decoded *out) {
  out->Status = DecodeJpegToBlt(file.data(), file.size(), &out->Pixels, &out->Size, &out->Height, nullptr, &out->Width);
}

// 4:4:4 at a width of 16n + 4 used to come out sheared: only work-width / 8 units a row were decoded.
TEST(JpegDecoder, BaselinePicturesAgreeWithImageMagick) {
  for (const char *name : {"jpeg444", "jpeg420", "restart", "merged"}) {
    fake_uefi::FakeUefi uefi;
    Decoded d;
    Decode(ReadFixture(std::string(name) + ".jpg"), &d);
    ASSERT_EQ(d.Status, EFI_SUCCESS) << name;
    EXPECT_EQ(d.Width, 100u);
    EXPECT_EQ(d.Height, 50u);
    EXPECT_EQ(d.Size, 100u * 50 * 4);  // cropped from the 112 x 64 work area
    const std::vector<uint8_t> reference = ReadFixture(std::string(name) + ".rgb");
    if (std::string(name) == "jpeg444") {
      EXPECT_LE(MaxDifference(d.Pixels, reference, 100 * 50), kTolerance);  // every pixel, edges too
    } else {
      EXPECT_LE(MaxDifferenceInsideBars(d.Pixels, reference), kTolerance) << name;
    }
  }
}

TEST(JpegDecoder, MergedTablesDecodeLikeSeparateOnes) {
  fake_uefi::FakeUefi uefi;
  Decoded separate, merged;
  Decode(ReadFixture("jpeg420.jpg"), &separate);
  Decode(ReadFixture("merged.jpg"), &merged);
  ASSERT_EQ(merged.Status, EFI_SUCCESS);
  EXPECT_EQ(std::memcmp(separate.Pixels, merged.Pixels, 100 * 50 * 4), 0);
}

// A caller's buffer holds the work area; the picture is packed at its start, in place (the work area used to be
// freed even when it was the caller's).
TEST(JpegDecoder, ACallersBufferIsCroppedInPlace) {
  fake_uefi::FakeUefi uefi;
  const std::vector<uint8_t> file = ReadFixture("jpeg444.jpg");
  Decoded reference;
  Decode(file, &reference);
  std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> mine(112 * 64 - 1);
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *buffer = mine.data();
  UINTN size = mine.size() * 4, width = 0, height = 0;
  EXPECT_EQ(DecodeJpegToBlt(file.data(), file.size(), &buffer, &size, &height, nullptr, &width), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 112u * 64 * 4);
  mine.resize(112 * 64);
  buffer = mine.data();
  ASSERT_EQ(DecodeJpegToBlt(file.data(), file.size(), &buffer, &size, &height, nullptr, &width), EFI_SUCCESS);
  EXPECT_EQ(buffer, mine.data());
  EXPECT_EQ(std::memcmp(mine.data(), reference.Pixels, 100 * 50 * 4), 0);
  EXPECT_EQ(uefi.LiveAllocations(), 1u);  // the reference's buffer only
}

std::vector<uint8_t> WithSampling(std::vector<uint8_t> file, uint8_t component, uint8_t sampling) {
  for (size_t i = 2; i + 1 < file.size(); ++i) {
    if (file[i] == 0xFF && file[i + 1] == 0xC0) {
      file[i + 4 + 6 + 3 * component + 1] = sampling;
      break;
    }
  }
  return file;
}

std::vector<uint8_t> WithFrameByte(std::vector<uint8_t> file, size_t offset, uint8_t value) {
  for (size_t i = 2; i + 1 < file.size(); ++i) {
    if (file[i] == 0xFF && file[i + 1] == 0xC0) {
      file[i + 4 + offset] = value;
      break;
    }
  }
  return file;
}

// Files the decoder cannot show whole: refused, nothing left allocated. Other sampling factors used to give a
// black picture and success.
TEST(JpegDecoder, RefusedFiles) {
  const std::vector<uint8_t> good = ReadFixture("jpeg420.jpg");
  struct Case {
    const char *What;
    std::vector<uint8_t> File;
  };
  const Case cases[] = {
      {"progressive", ReadFixture("progressive.jpg")},
      {"truncated", ReadFixture("truncated.jpg")},
      {"4:2:2", ReadFixture("jpeg422.jpg")},
      {"chroma 2x2", WithSampling(good, 1, 0x22)},
      {"one component", WithFrameByte(good, 5, 1)},
      {"12-bit", WithFrameByte(good, 0, 12)},
      {"zero height", WithFrameByte(WithFrameByte(good, 1, 0), 2, 0)},
      {"not a JPEG", std::vector<uint8_t>{'B', 'M', 0, 0}},
      {"markers only", std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xD9}},
      {"headers only", std::vector<uint8_t>(good.begin(), good.begin() + 400)},
  };
  for (const Case &c : cases) {
    fake_uefi::FakeUefi uefi;
    Decoded d;
    Decode(c.File, &d);
    EXPECT_EQ(d.Status, EFI_UNSUPPORTED) << c.What;
    EXPECT_EQ(d.Pixels, nullptr) << c.What;
    EXPECT_EQ(uefi.LiveAllocations(), 0u) << c.What;
  }
}

// Tables that lie about themselves: a code no table has, counts that pass the segment's end, codes that do not
// fit their length, a run of zeros past the last coefficient.
TEST(JpegDecoder, HostileTablesAreRefused) {
  std::vector<uint8_t> good = ReadFixture("jpeg444.jpg");
  size_t dht = 0;
  for (size_t i = 2; i + 1 < good.size(); ++i) {
    if (good[i] == 0xFF && good[i + 1] == 0xC4) {
      dht = i;
      break;
    }
  }
  ASSERT_NE(dht, 0u);
  std::vector<uint8_t> overlong = good;
  overlong[dht + 5] = 3;  // three codes of length 1
  std::vector<uint8_t> counts = good;
  counts[dht + 5 + 15] = 200;  // more symbols than the segment holds
  std::vector<uint8_t> noise = good;
  for (size_t i = noise.size() - 200; i < noise.size() - 2; ++i) noise[i] = static_cast<uint8_t>(i * 37 + 11);
  for (const auto *file : {&overlong, &counts}) {
    fake_uefi::FakeUefi uefi;
    Decoded d;
    Decode(*file, &d);
    EXPECT_EQ(d.Status, EFI_UNSUPPORTED);
  }
  fake_uefi::FakeUefi uefi;
  Decoded d;
  Decode(noise, &d);  // either refused, or decoded without reading or writing out of bounds
  EXPECT_EQ(uefi.LiveAllocations(), d.Status == EFI_SUCCESS ? 1u : 0u);
}

TEST(JpegDecoder, OutOfMemory) {
  fake_uefi::FakeUefi uefi;
  uefi.FailAllocation(1);
  Decoded d;
  Decode(ReadFixture("jpeg444.jpg"), &d);
  EXPECT_EQ(d.Status, EFI_OUT_OF_RESOURCES);
}

// The graphics layer's dialect: RGB, a JFIF segment required, a restart interval refused.
TEST(JpegGraphicsDialect, DecodesRgbAndRefusesWhatItLacks) {
  fake_uefi::FakeUefi uefi;
  jpeg::RgbPicture picture;
  const std::vector<uint8_t> file = ReadFixture("jpeg444.jpg");
  ASSERT_EQ(jpeg::DecodeRgb(file, &picture), jpeg::Result::kOk);
  EXPECT_EQ(picture.Width, 100u);
  EXPECT_EQ(picture.WorkWidth, 112u);
  EXPECT_EQ(picture.WorkHeight, 64u);
  const std::vector<uint8_t> rgb = ReadFixture("jpeg444.rgb");
  int worst = 0;
  for (size_t y = 0; y < 50; ++y) {
    for (size_t x = 0; x < 100 * 3; ++x) {
      worst = std::max(worst, std::abs(picture.Pixels.Data()[y * 112 * 3 + x] - rgb[y * 300 + x]));
    }
  }
  EXPECT_LE(worst, kTolerance);
  for (const char *name : {"restart.jpg", "nojfif.jpg"}) {
    jpeg::RgbPicture refused;
    EXPECT_EQ(jpeg::DecodeRgb(ReadFixture(name), &refused), jpeg::Result::kUnsupported) << name;
    EXPECT_FALSE(refused.Pixels);
  }
  // The engine's dialect takes both.
  Decoded restart, nojfif;
  Decode(ReadFixture("restart.jpg"), &restart);
  Decode(ReadFixture("nojfif.jpg"), &nojfif);
  EXPECT_EQ(restart.Status, EFI_SUCCESS);
  EXPECT_EQ(nojfif.Status, EFI_SUCCESS);
}

}  // namespace
}  // namespace logo_test
