// Bitmaps: sizes that are refused, premultiplied erase, copies from sized buffers, borrowed pixels.
#include <gtest/gtest.h>

#include <vector>

#include "alloc_failure.h"
#include "gfx/bitmap.h"

namespace gfx {
namespace {

TEST(Bitmap, RefusesSizesOutsideTheLimits) {
  // The sizes cover zero, negative and one past the limit. Each gets a fresh bitmap, so a failure
  // cannot be hidden or caused by the one before it.
  const int32_t bad[][2] = {{0, 10}, {10, 0}, {-1, 5}, {5, -1}, {Bitmap::kMaxDimension + 1, 1}, {1, INT32_MIN}};
  for (const auto &size : bad) {
    Bitmap b;
    EXPECT_FALSE(b.Allocate(size[0], size[1])) << size[0] << "x" << size[1];
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(b.Width(), 0);
  }
  Bitmap b;
  ASSERT_TRUE(b.Allocate(3, 2));
  // Three pixels of four bytes each, with no padding at the end of a row.
  EXPECT_EQ(b.RowBytes(), 12u);
  EXPECT_EQ(b.PixelAt(2, 1), 0u) << "new pixels are transparent";
}

TEST(Bitmap, FailedAllocationLeavesItEmpty) {
  Bitmap b;
  ASSERT_TRUE(b.Allocate(4, 4));
  // With no skip count the very next nothrow allocation is refused, so this must come after the
  // 4x4 allocation that has to succeed. The old pixels must not survive the failed resize.
  gfx_test::FailAllocations fail;
  EXPECT_FALSE(b.Allocate(8, 8));
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_EQ(b.Width(), 0);
  b.Erase(kWhite);  // harmless on an empty bitmap
}

TEST(Bitmap, EraseStoresPremultipliedColour) {
  Bitmap b;
  ASSERT_TRUE(b.Allocate(2, 2));
  // Alpha 0x80 scales each channel by 128/255: 0xFF becomes 0x80, 0x80 becomes 0x40 and 0x40
  // becomes 0x20.
  b.Erase(0x80FF8040);
  EXPECT_EQ(b.PixelAt(1, 1), 0x80804020u);
  b.Erase(0xFF123456);
  EXPECT_EQ(b.PixelAt(0, 0), 0xFF123456u);
}

TEST(Bitmap, CopyPixelsNeedsAWholeBuffer) {
  Bitmap b;
  ASSERT_TRUE(b.Allocate(3, 2));
  std::vector<uint32_t> packed = {1, 2, 3, 4, 5, 6};
  EXPECT_FALSE(b.CopyPixelsFrom(packed.data(), packed.size() * 4 - 1));
  EXPECT_EQ(b.PixelAt(0, 0), 0u) << "a short buffer copies nothing";
  EXPECT_TRUE(b.CopyPixelsFrom(packed.data(), packed.size() * 4));
  EXPECT_EQ(b.PixelAt(2, 1), 6u);
  // Strided source: the last row needs only its own pixels.
  std::vector<uint32_t> strided = {7, 8, 9, 0, 10, 11, 12};
  // A stride of 16 bytes is four pixels, so row 1 starts at index 4, the value 10. The copy needs
  // 16 + 12 = 28 bytes, exactly the seven values.
  EXPECT_TRUE(b.CopyPixelsFrom(strided.data(), strided.size() * 4, 16));
  EXPECT_EQ(b.PixelAt(0, 1), 10u);
  EXPECT_FALSE(b.CopyPixelsFrom(strided.data(), strided.size() * 4, 8)) << "stride below a row";
  EXPECT_FALSE(b.CopyPixelsFrom(nullptr, 100));
}

TEST(Bitmap, BorrowedPixelsAreNotFreedAndMustBeAligned) {
  std::vector<uint32_t> memory(4 * 3, 0);
  Bitmap b;
  ASSERT_TRUE(b.SetPixels(memory.data(), 3, 3, 16));
  EXPECT_FALSE(b.OwnsPixels());
  *b.PixelAddress(2, 2) = 0xFFFFFFFF;
  EXPECT_EQ(memory[4 * 2 + 2], 0xFFFFFFFFu);
  EXPECT_FALSE(b.SetPixels(memory.data(), 3, 3, 10)) << "row bytes must hold whole pixels";
  // Five pixels need 20 bytes, more than the 16 given.
  EXPECT_FALSE(b.SetPixels(memory.data(), 5, 3, 16)) << "rows must not overlap";
  b.Reset();  // must not free the vector's memory
}

TEST(Bitmap, MoveTransfersOwnership) {
  Bitmap a;
  ASSERT_TRUE(a.Allocate(2, 2));
  a.SetOpaque(true);
  Bitmap b = std::move(a);
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(b.Width(), 2);
  EXPECT_TRUE(b.IsOpaque());
}

}  // namespace
}  // namespace gfx
