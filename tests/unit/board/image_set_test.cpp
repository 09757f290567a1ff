// The board's image set: every picture of the GUI set is a PNG of its stated size.
#include "board/base/image_set.h"

#include <gtest/gtest.h>

#include "data/art/gui_images.h"
#include "gfx/bitmap.h"
#include "gfx/png_decoder.h"
#include "gui/toolkit/compositor.h"

namespace {

TEST(ImageSet, ServesEachPictureAsAPngOfItsSize) {
  const IMAGE_SET_PROTOCOL &images = board::ImageSetProtocol();
  struct Case {
    UINT16 id;
    int32_t width, height;
  } cases[] = {{gui_images::kArrowCursor, 32, 32},
               {gui_images::kHandCursor, 32, 32},
               {gui_images::kFanPoint, 21, 21},
               {gui_images::kTreeAdd, 10, 10},
               {gui_images::kFavouriteRemove, 10, 10}};
  for (const Case &c : cases) {
    VOID *data = nullptr;
    UINTN size = 0;
    ASSERT_EQ(images.GetImage(&gGuiImageSetGuid, c.id, &data, &size), EFI_SUCCESS) << c.id;
    gfx::Bitmap bitmap;
    ASSERT_EQ(gfx::PngDecoder::Decode({static_cast<const uint8_t *>(data), size}, &bitmap), gfx::DecodeResult::kOk);
    EXPECT_EQ(bitmap.Width(), c.width);
    EXPECT_EQ(bitmap.Height(), c.height);
  }
  // The cursors' hot spot is the top-left corner: the arrow's tip is there.
  VOID *data = nullptr;
  UINTN size = 0;
  images.GetImage(&gGuiImageSetGuid, gui_images::kArrowCursor, &data, &size);
  gfx::Bitmap arrow;
  ASSERT_EQ(gfx::PngDecoder::Decode({static_cast<const uint8_t *>(data), size}, &arrow), gfx::DecodeResult::kOk);
  EXPECT_GT(gfx::AlphaOf(arrow.Row(3)[3]), 0u);
}

TEST(ImageSet, UnknownPicturesAndSetsAreMissing) {
  const IMAGE_SET_PROTOCOL &images = board::ImageSetProtocol();
  static constexpr EFI_GUID kOther = EfiGuid("00000000-0000-0000-0000-000000000001");
  VOID *data = nullptr;
  UINTN size = 0;
  EXPECT_EQ(images.GetImage(&gGuiImageSetGuid, 9999, &data, &size), EFI_NOT_FOUND);
  EXPECT_EQ(images.GetImage(&kOther, gui_images::kArrowCursor, &data, &size), EFI_NOT_FOUND);
  EXPECT_EQ(images.GetImage(&gGuiImageSetGuid, gui_images::kArrowCursor, nullptr, &size), EFI_INVALID_PARAMETER);
  EXPECT_EQ(images.GetImageVariant(&gGuiImageSetGuid, 2385, kImageSetVariantSeries, 0, &data, &size), EFI_NOT_FOUND);
  EXPECT_EQ(images.OpenSet(&gGuiImageSetGuid), EFI_SUCCESS);
  EXPECT_EQ(images.OpenSet(&kOther), EFI_NOT_FOUND);
}

}  // namespace
