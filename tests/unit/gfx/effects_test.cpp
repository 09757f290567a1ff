// Blur mask filters in their four styles, and the backdrop box blur.
#include <gtest/gtest.h>

#include "alloc_failure.h"
#include "gfx/box_blur.h"
#include "gfx/canvas.h"
#include "support.h"

namespace gfx {
namespace {

// Draws a white square through each blur style, or runs the box blur over a prepared bitmap, and
// probes pixels inside, near and far from the edges. DrawBlurred does the drawing for the style
// tests and hands back only the bitmap, whose alpha then stands for coverage. Failure cases build
// their objects first and refuse allocations last, so that only the call under test is hit. The
// last test draws all styles side by side into a picture that is written out.
constexpr int32_t kSide = 100;
// Covers pixels 30 to 69 with a margin of 30 on every side, so the blurs used here fade out before
// the bitmap ends and column d mirrors column 99 - d.
constexpr Rect kSquare{30, 30, 70, 70};

struct Blurred {
  Bitmap bitmap;
  uint32_t AlphaAt(int32_t x, int32_t y) const { return AlphaOf(bitmap.PixelAt(x, y)); }
};

// Uses EXPECT instead of ASSERT because it returns a value. The canvas points into the result and
// ends with this function, while the bitmap goes to the caller.
Blurred DrawBlurred(BlurStyle style, float radius) {
  Blurred out;
  EXPECT_TRUE(out.bitmap.Allocate(kSide, kSide));
  Canvas canvas(&out.bitmap);
  Paint p;
  p.SetColor(kWhite);
  p.SetAntiAlias(true);
  p.SetMaskFilter(BlurMaskFilter::Make(radius, style));
  EXPECT_TRUE(canvas.DrawRect(kSquare, p));
  return out;
}

TEST(BlurMaskFilter, NoFilterForRadiusZeroOrLess) {
  EXPECT_FALSE(BlurMaskFilter::Make(0, BlurStyle::kNormal));
  EXPECT_FALSE(BlurMaskFilter::Make(-2, BlurStyle::kOuter));
  // A radius below one pixel still yields a filter; only zero and negative values give none.
  EXPECT_TRUE(BlurMaskFilter::Make(0.5f, BlurStyle::kOuter));
}

TEST(BlurMaskFilter, StylesShapeInsideAndOutside) {
  struct Expect {
    BlurStyle style;
    bool centreFull;      // deep inside stays at full coverage
    bool insideEdgeFull;  // just inside the edge stays full
    bool outsideNonZero;  // just outside the edge gets some coverage
  };
  const Expect cases[] = {
      {BlurStyle::kNormal, true, false, true},
      {BlurStyle::kSolid, true, true, true},
      {BlurStyle::kOuter, false, false, true},
      {BlurStyle::kInner, true, false, false},
  };
  for (const Expect &e : cases) {
    Blurred b = DrawBlurred(e.style, 8);
    // A scoped enum can't be streamed into a failure message, hence the number.
    const int style = static_cast<int>(e.style);
    EXPECT_EQ(b.AlphaAt(50, 50) == 255, e.centreFull) << style;
    // The table only says that the centre is not full, which a half-covered pixel would satisfy
    // too; an outer blur must leave nothing there at all.
    if (e.style == BlurStyle::kOuter) {
      EXPECT_EQ(b.AlphaAt(50, 50), 0u) << "an outer blur leaves the inside empty";
    }
    // Column 31 is the second one inside the square, and column 27 below is the third one outside.
    EXPECT_EQ(b.AlphaAt(31, 50) == 255, e.insideEdgeFull) << style;
    EXPECT_EQ(b.AlphaAt(27, 50) > 0, e.outsideNonZero) << style;
    EXPECT_EQ(b.AlphaAt(2, 50), 0u) << style << ": the blur does not reach far";
    // The blur is symmetric about the square's centre.
    for (int32_t d = 20; d < 50; ++d) EXPECT_NEAR(b.AlphaAt(d, 50), b.AlphaAt(99 - d, 50), 1) << style << " " << d;
  }
}

TEST(BlurMaskFilter, NormalBlurKeepsTheInk) {
  Blurred b = DrawBlurred(BlurStyle::kNormal, 6);
  int64_t total = 0;
  for (int32_t y = 0; y < kSide; ++y)
    for (int32_t x = 0; x < kSide; ++x) total += b.AlphaAt(x, y);
  const int64_t square = 40 * 40 * 255;
  // A normal blur moves coverage but doesn't create or lose any. The square holds 40 * 40 * 255 =
  // 408000, and 2 percent of that, 8160, is left for rounding.
  EXPECT_NEAR(static_cast<double>(total), static_cast<double>(square), square * 0.02);
}

TEST(BlurMaskFilter, FailedMaskDrawsNothingAndSaysSo) {
  Bitmap target;
  ASSERT_TRUE(target.Allocate(kSide, kSide));
  Canvas canvas(&target);
  Paint p;
  p.SetColor(kWhite);
  p.SetMaskFilter(BlurMaskFilter::Make(8, BlurStyle::kNormal));
  // Comes after the bitmap, the paint and the filter, which need memory themselves. It stays in
  // force until the test ends.
  gfx_test::FailAllocations fail;
  EXPECT_FALSE(canvas.DrawRect(kSquare, p));
  // The square must not appear unblurred in place of the blur that failed.
  EXPECT_EQ(target.PixelAt(50, 50), 0u);
}

TEST(BlurMaskFilter, BlursGlyphsToo) {
  Ref<Typeface> face = gfx_test::TestTypeface();
  ASSERT_TRUE(face);
  Bitmap sharp, soft;
  ASSERT_TRUE(sharp.Allocate(60, 60));
  ASSERT_TRUE(soft.Allocate(60, 60));
  Paint p;
  p.SetTypeface(face);
  p.SetTextSize(30);
  p.SetColor(kWhite);
  // The temporary canvas is gone after this statement, but its pixels stay in the bitmap for
  // counting.
  Canvas(&sharp).DrawGlyph('I', 20, 45, p);
  p.SetMaskFilter(BlurMaskFilter::Make(4, BlurStyle::kNormal));
  Canvas(&soft).DrawGlyph('I', 20, 45, p);
  int32_t sharpInk = 0, softInk = 0;
  for (int32_t y = 0; y < 60; ++y) {
    for (int32_t x = 0; x < 60; ++x) {
      sharpInk += sharp.PixelAt(x, y) != 0;
      softInk += soft.PixelAt(x, y) != 0;
    }
  }
  EXPECT_GT(sharpInk, 0);
  EXPECT_GT(softInk, sharpInk + 100) << "the blur spreads past the glyph";
}

TEST(BoxBlur, FlatPictureStaysAndEverythingTurnsOpaque) {
  Bitmap b;
  ASSERT_TRUE(b.Allocate(40, 30));
  // The average of equal values is that value, also at the borders, where the window reaches past
  // the picture and must not mix in black.
  b.Erase(0xFF336699);
  ASSERT_TRUE(BoxBlur(b, 40, 30));
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) ASSERT_EQ(b.PixelAt(x, y), 0xFF336699u);
  // With alpha 0x40 everywhere, the 255 expected below can't come from averaging; the blur sets
  // it.
  b.Erase(0x40102030);
  ASSERT_TRUE(BoxBlur(b, 40, 30));
  EXPECT_EQ(AlphaOf(b.PixelAt(0, 0)), 255u);
  EXPECT_EQ(AlphaOf(b.PixelAt(39, 29)), 255u);
}

TEST(BoxBlur, LinesSpreadOverTheWindow) {
  // A white row and a white column on black: each spreads 10 pixels to both sides at 255 / 21.
  Bitmap b;
  ASSERT_TRUE(b.Allocate(50, 50));
  b.Erase(kBlack);
  for (int32_t i = 0; i < 50; ++i) {
    *b.PixelAddress(i, 25) = 0xFFFF0000;
    *b.PixelAddress(25, i) = 0xFF0000FF;
  }
  ASSERT_TRUE(BoxBlur(b, 50, 50));
  // 255 / 21 is 12.14, stored as 0x0C. Row 25 reaches rows 15 to 35, so 14 and 36 stay black.
  // Column 3 is used because the blue line's spread starts at column 15.
  EXPECT_EQ(b.PixelAt(3, 15), 0xFF0C0000u);
  EXPECT_EQ(b.PixelAt(3, 35), 0xFF0C0000u);
  EXPECT_EQ(b.PixelAt(3, 14), 0xFF000000u);
  EXPECT_EQ(b.PixelAt(3, 36), 0xFF000000u);
  EXPECT_EQ(b.PixelAt(15, 3), 0xFF00000Cu);
  EXPECT_EQ(b.PixelAt(36, 3), 0xFF000000u);
}

TEST(BoxBlur, OnlyTheGivenAreaAndNothingOnFailure) {
  Bitmap b;
  ASSERT_TRUE(b.Allocate(30, 30));
  b.Erase(0x00000000);
  *b.PixelAddress(5, 5) = kWhite;
  ASSERT_TRUE(BoxBlur(b, 10, 10));
  // Still fully zero: outside the area alpha isn't raised to 255 either.
  EXPECT_EQ(b.PixelAt(20, 20), 0u) << "outside the area";
  EXPECT_EQ(AlphaOf(b.PixelAt(9, 9)), 255u);
  Bitmap untouched;
  ASSERT_TRUE(untouched.Allocate(8, 8));
  *untouched.PixelAddress(3, 3) = kWhite;
  gfx_test::FailAllocations fail;
  EXPECT_FALSE(BoxBlur(untouched, 8, 8));
  EXPECT_EQ(untouched.PixelAt(3, 3), kWhite);
  // On failure the bitmap is as it was before; a half-done blur would have spread white into this
  // neighbour.
  EXPECT_EQ(untouched.PixelAt(4, 3), 0u);
}

TEST(BlurMaskFilter, ReferencePicture) {
  Bitmap sheet;
  ASSERT_TRUE(sheet.Allocate(4 * kSide, kSide));
  sheet.Erase(0xFF203040);
  Canvas canvas(&sheet);
  const BlurStyle styles[] = {BlurStyle::kNormal, BlurStyle::kSolid, BlurStyle::kOuter, BlurStyle::kInner};
  for (int32_t i = 0; i < 4; ++i) {
    Paint p;
    p.SetColor(0xFF1CECFE);
    p.SetAntiAlias(true);
    p.SetMaskFilter(BlurMaskFilter::Make(8, styles[i]));
    // Each style gets its own cell 100 pixels wide, so the third shape spans x from 230 to 270.
    canvas.DrawRoundRect({kSquare.left + i * kSide, kSquare.top, kSquare.right + i * kSide, kSquare.bottom}, 8, 8, p);
  }
  gfx_test::WritePicture(sheet, "blur_styles");
}

}  // namespace
}  // namespace gfx
