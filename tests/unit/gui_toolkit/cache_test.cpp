// The bitmap cache and element pictures: loads by id, by firmware file and from memory, each
// decoded once; bad or missing data gives the placeholder; surfaces that cannot be had.
#include <gtest/gtest.h>
#include <zlib.h>

#include <map>

#include "protocols/image_set.h"
#include "tests/unit/gui_toolkit/support.h"

namespace gui_test {
namespace {

void PutU32(std::vector<UINT8> &out, UINT32 v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<UINT8>(v >> shift));
}

void Chunk(std::vector<UINT8> &out, const char *type, const std::vector<UINT8> &data) {
  PutU32(out, static_cast<UINT32>(data.size()));
  std::vector<UINT8> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  PutU32(out, static_cast<UINT32>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// An opaque w x h PNG of one colour (0xRRGGBB).
std::vector<UINT8> SolidPng(UINT32 w, UINT32 h, UINT32 rgb) {
  std::vector<UINT8> raw;
  for (UINT32 y = 0; y < h; ++y) {
    raw.push_back(0);  // no filter
    for (UINT32 x = 0; x < w; ++x) {
      raw.push_back(static_cast<UINT8>(rgb >> 16));
      raw.push_back(static_cast<UINT8>(rgb >> 8));
      raw.push_back(static_cast<UINT8>(rgb));
    }
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<UINT8> packed(packedSize);
  EXPECT_EQ(compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
  packed.resize(packedSize);
  std::vector<UINT8> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<UINT8> header;
  PutU32(header, w);
  PutU32(header, h);
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", packed);
  Chunk(png, "IEND", {});
  return png;
}

// The image-set driver: pictures by id, and a record of every call.
struct FakeImageSet {
  IMAGE_SET_PROTOCOL protocol = {};
  std::map<UINT16, std::vector<UINT8>> pictures;
  std::vector<std::string> calls;
  bool nullDataWithSize = false;
  static inline FakeImageSet *current = nullptr;

  static EFI_STATUS EFIAPI GetImage(const EFI_GUID *, UINT16 id, VOID **data, UINTN *size) {
    current->calls.push_back("image " + std::to_string(id));
    return current->Hand(id, data, size);
  }
  static EFI_STATUS EFIAPI GetImageVariant(const EFI_GUID *, UINT16 id, UINTN kind, UINTN index, VOID **data,
                                           UINTN *size) {
    current->calls.push_back("variant " + std::to_string(id) + " " + std::to_string(kind) + " " +
                             std::to_string(index));
    return current->Hand(id, data, size);
  }
  EFI_STATUS Hand(UINT16 id, VOID **data, UINTN *size) {
    if (nullDataWithSize) {
      *data = nullptr;
      *size = 64;
      return EFI_SUCCESS;
    }
    auto it = pictures.find(id);
    if (it == pictures.end()) return EFI_NOT_FOUND;
    *data = it->second.data();
    *size = it->second.size();
    return EFI_SUCCESS;
  }
  explicit FakeImageSet(Session &s) {
    current = this;
    protocol.GetImage = &GetImage;
    protocol.GetImageVariant = &GetImageVariant;
    s.uefi.Install(gImageSetProtocolGuid, &protocol);
  }
};

TEST(BitmapCache, PicturesByIdAreDecodedOnceAndSeriesGoThroughTheVariantEntry) {
  Session s;
  FakeImageSet images(s);
  images.pictures[kImageArrowCursor] = SolidPng(32, 32, 0x00FF00);
  images.pictures[2386] = SolidPng(4, 4, 0xFF0000);
  images.pictures[2416] = SolidPng(4, 4, 0x0000FF);
  const gfx::Bitmap *arrow = GetBitmapByIdOrGuid(nullptr, gGuiImageSetGuid, kImageArrowCursor);
  ASSERT_NE(arrow, nullptr);
  EXPECT_EQ(arrow->Width(), 32);
  EXPECT_EQ(arrow->PixelAt(5, 5), 0xFF00FF00u);
  EXPECT_EQ(GetBitmapByIdOrGuid(nullptr, gGuiImageSetGuid, kImageArrowCursor), arrow);
  EXPECT_NE(GetBitmapByIdOrGuid(nullptr, gGuiImageSetGuid, 2386), nullptr);
  EXPECT_NE(GetBitmapByIdOrGuid(nullptr, gGuiImageSetGuid, 2416), nullptr);
  EXPECT_EQ(images.calls, (std::vector<std::string>{"image 2560", "variant 2386 28 1", "variant 2416 28 1"}));
}

// Each series numbers its variants from its own first id; the ids around the two series are plain pictures.
TEST(BitmapCache, SeriesBoundsPickTheVariantOfTheirOwnSeries) {
  Session s;
  FakeImageSet images(s);
  for (UINT16 id : {2384, 2385, 2414, 2415, 2444, 2445}) {
    images.pictures[id] = SolidPng(2, 2, 0x404040);
    EXPECT_NE(GetBitmapByIdOrGuid(nullptr, gGuiImageSetGuid, id), nullptr) << id;
  }
  EXPECT_EQ(images.calls, (std::vector<std::string>{"image 2384", "variant 2385 28 0", "variant 2414 28 29",
                                                    "variant 2415 28 0", "variant 2444 28 29", "image 2445"}));
}

// Data null with a size, or a size of 0, or bytes that are no picture: the placeholder, nothing cached.
TEST(BitmapCache, MissingOrBadDataGivesThePlaceholder) {
  Session s;
  FakeImageSet images(s);
  gfx::Bitmap placeholder;
  ASSERT_TRUE(placeholder.Allocate(1, 1));
  images.nullDataWithSize = true;
  EXPECT_EQ(GetBitmapByIdOrGuid(&placeholder, gGuiImageSetGuid, 700), &placeholder);
  images.nullDataWithSize = false;
  images.pictures[701] = {};
  EXPECT_EQ(GetBitmapByIdOrGuid(&placeholder, gGuiImageSetGuid, 701), &placeholder);
  images.pictures[702] = SolidPng(8, 8, 0x123456);
  images.pictures[702].resize(30);
  EXPECT_EQ(GetBitmapByIdOrGuid(&placeholder, gGuiImageSetGuid, 702), &placeholder);
  EXPECT_EQ(GetBitmapByIdOrGuid(&placeholder, gGuiImageSetGuid, 703), &placeholder);
  // A later good answer is loaded: the failure was not cached.
  images.pictures[702] = SolidPng(8, 8, 0x123456);
  EXPECT_NE(GetBitmapByIdOrGuid(&placeholder, gGuiImageSetGuid, 702), &placeholder);
}

TEST(BitmapCache, PictureOfAFirmwareFileByGuid) {
  Session s;
  const EFI_GUID file = EfiGuid("5B1E0A44-7C21-4D8E-9F3A-0C6B2D4E8A11");
  s.uefi.ImageVolume().AddFile(file, EFI_FV_FILETYPE_FREEFORM, {fake_uefi::Section::Raw(SolidPng(6, 3, 0x808080))});
  const gfx::Bitmap *picture = GetBitmapByIdOrGuid(nullptr, file, 0);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->Width(), 6);
  EXPECT_EQ(picture->Height(), 3);
  EXPECT_EQ(GetBitmapByIdOrGuid(nullptr, EfiGuid("5B1E0A44-7C21-4D8E-9F3A-0C6B2D4E8A12"), 0), nullptr);
}

// Pixels stored under a key replace the earlier picture in place: an element that showed the
// earlier one never holds a freed picture.
TEST(BitmapCache, PicturesFromMemoryReplaceInPlace) {
  Session s;
  const EFI_GUID key = EfiGuid("0D7C7E55-1B2A-4C3D-8E9F-A0B1C2D3E4F5");
  std::vector<UINT32> red(4 * 4, 0xFFFF0000);
  std::vector<UINT32> blue(4 * 4, 0xFF0000FF);
  CElement *e = s.Add(nullptr, 10, 10, 4, 4);
  e->SetShowImage(true);
  e->SetImageFromMemory(red.data(), red.size() * 4, key);
  const gfx::Bitmap *first = e->GetImage();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(PutBitmapFromMemory(nullptr, blue.data(), blue.size() * 4, 4, 4, key), first);
  EXPECT_EQ(first->PixelAt(0, 0), 0xFF0000FFu);
  // Too few bytes for the size: nothing is stored.
  EXPECT_EQ(PutBitmapFromMemory(nullptr, red.data(), 8, 4, 4, key), nullptr);
  EXPECT_EQ(PutBitmapFromMemory(nullptr, nullptr, 64, 4, 4, key), nullptr);
  EXPECT_EQ(first->PixelAt(0, 0), 0xFF0000FFu);
  s.Settle();
  EXPECT_EQ(s.uefi.Display().Pixel(11, 11), 0x0000FFu);
}

// A surface that cannot be had (here: wider than any bitmap may be) draws nothing and keeps the
// element as it was, to render once it can.
TEST(BitmapCache, SurfaceThatCannotBeHadKeepsTheOldState) {
  Session s;
  s.Settle();
  CElement *e = s.Add(nullptr, 100, 100, gfx::Bitmap::kMaxDimension + 1, 50, 0xFFFFFFFF);
  s.Settle();
  EXPECT_EQ(e->GetSurface(), nullptr);
  EXPECT_TRUE(e->IsDirty());
  EXPECT_EQ(s.uefi.Display().Pixel(150, 120), kBackground & 0xFFFFFF);
  e->SetWidth(200);
  s.Settle();
  EXPECT_NE(e->GetSurface(), nullptr);
  EXPECT_EQ(s.uefi.Display().Pixel(150, 120), 0xFFFFFFu);
}

}  // namespace
}  // namespace gui_test
