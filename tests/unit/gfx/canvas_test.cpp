// Canvas state and the pixel rules the toolkit's pictures rely on: saved matrix and clip, polygon
// clips, hairlines, the separator's lines, clearing, 1:1 copies, and what a failed allocation does.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "alloc_failure.h"
#include "gfx/blitter.h"
#include "gfx/canvas.h"
#include "gfx/shader.h"

namespace gfx {
namespace {

// Draws into small in-memory bitmaps and compares single pixels or counts of touched ones, so a
// rule about coverage becomes an exact number. The first test works on plain pixel rows; the
// others get a fresh fixture each, whose canvas has no bitmap until Make gives it one. From then
// on matrix, clip and save stack live in the canvas and the result is read back from the bitmap.
// Where a test needs a second picture it makes its own bitmap and canvas, so that both can be
// compared.
constexpr Color kInk = 0xFFFFFFFF;
// Half-transparent, so that double drawing shows: one blend onto an empty pixel leaves alpha 128,
// a second would raise it to about 192.
constexpr Color kHalfInk = 0x80FFFFFF;

// Composition blends a surface's row over the screen's: every pixel as source-over, whether it lies
// in a run of four empty or opaque pixels that the row skips or copies whole, in a mixed run, or in
// the tail, and from any start.
TEST(BlendRow, EveryPixelIsSourceOverWhateverRunItLiesIn) {
  const Pixel translucent = Premultiply(0x80336699);
  // Five runs of four and a tail of three make 23 pixels.
  const std::vector<std::vector<Pixel>> runs = {
      {0, 0, 0, 0},                                      // empty
      {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0},  // opaque
      {0xFF112233, 0, translucent, 0xFF445566},          // mixed
      {0, 0, 0, 0xFF000001},                             // empty but for its last pixel
      {translucent, translucent, translucent, translucent},
      {0xFFFFFFFF, 0, translucent},  // the tail
  };
  std::vector<Pixel> source;
  for (const std::vector<Pixel> &run : runs) source.insert(source.end(), run.begin(), run.end());
  // The start shifts the runs against groups of four: from 0 there are 23 pixels and a tail of
  // three, from 1 there are 22 and a tail of two, from 3 there are 20 and no tail.
  for (size_t start : {size_t{0}, size_t{1}, size_t{3}}) {
    std::vector<Pixel> row;
    // Each backdrop pixel is opaque and different, so blending against a neighbour is noticed. The
    // largest index, 22, gives channels 66, 110 and 154, so no channel carries into the next.
    for (size_t i = 0; i < source.size(); ++i) row.push_back(0xFF000000u | static_cast<Pixel>(i * 0x030507));
    // Pixels before the start keep these values in the expectation, so a write in front of the row
    // fails too.
    std::vector<Pixel> expected = row;
    for (size_t i = start; i < source.size(); ++i) {
      const Pixel s = source[i];
      // Opaque and empty pixels are expected as a plain copy and as no change, without asking
      // SourceOver, so the short cuts are held to the definition itself.
      if (AlphaOf(s) == 255) {
        expected[i] = s;
      } else if (s != 0) {
        expected[i] = SourceOver(s, expected[i]);
      }
    }
    BlendRow(row.data() + start, source.data() + start, static_cast<int32_t>(source.size() - start));
    EXPECT_EQ(row, expected) << "from pixel " << start;
  }
}

// Pairs a canvas with the bitmap it draws into. The bitmap is declared first and therefore
// destroyed last, after the canvas that points to it.
class CanvasTest : public ::testing::Test {
 protected:
  // Must run before a test draws through canvas_. It returns void because ASSERT_TRUE can only be
  // used in such a function.
  void Make(int32_t w, int32_t h) {
    ASSERT_TRUE(bitmap_.Allocate(w, h));
    canvas_.SetBitmap(&bitmap_);
  }
  // Pixels are premultiplied, so a translucent colour has to go through Premultiply before it is
  // compared with this.
  Pixel At(int32_t x, int32_t y) const { return bitmap_.PixelAt(x, y); }
  // Counts touched pixels, which works because the tests start from a bitmap that is all zero
  // after Allocate.
  int32_t CountNonZero() const {
    int32_t n = 0;
    for (int32_t y = 0; y < bitmap_.Height(); ++y)
      for (int32_t x = 0; x < bitmap_.Width(); ++x) n += At(x, y) != 0;
    return n;
  }
  // The stroke style matters for DrawRect, which would otherwise fill the rectangle. Width 0 asks
  // for a hairline.
  static Paint Ink(Color c = kInk, float width = 0, bool aa = false) {
    Paint p;
    p.SetColor(c);
    p.SetStrokeWidth(width);
    p.SetAntiAlias(aa);
    p.SetStyle(Paint::Style::kStroke);
    return p;
  }
  // Leaves style and anti-aliasing at their defaults, filled and hard-edged, which
  // FreshPaintDefaults pins down.
  static Paint Fill(Color c = kInk) {
    Paint p;
    p.SetColor(c);
    return p;
  }

  Bitmap bitmap_;
  Canvas canvas_;
};

TEST_F(CanvasTest, FreshPaintDefaults) {
  Paint p;
  EXPECT_EQ(p.GetColor(), kBlack);
  EXPECT_EQ(p.TextSize(), 12);
  EXPECT_EQ(p.TextScaleX(), 1);
  EXPECT_EQ(p.StrokeMiter(), 4);
  EXPECT_EQ(p.StrokeWidth(), 0);
  EXPECT_FALSE(p.IsAntiAlias());
  EXPECT_EQ(p.GetStyle(), Paint::Style::kFill);
}

TEST_F(CanvasTest, RestoreBringsBackMatrixAndClip) {
  Make(20, 20);
  // Save returns the count from before the call, which is the value RestoreToCount needs to undo
  // it.
  EXPECT_EQ(canvas_.Save(), 0);
  canvas_.Translate(5, 5);
  canvas_.ClipRect({0, 0, 4, 4});
  // The clip is mapped through the matrix when it is set: 0 to 4 moved by 5 gives 5 to 9.
  EXPECT_EQ(canvas_.DeviceClipBounds(), (IRect{5, 5, 9, 9}));
  EXPECT_EQ(canvas_.Save(), 1);
  canvas_.Rotate(45, 2, 2);
  // Unwinds both saves at once. Undoing only the inner one would leave the translation and the 4
  // by 4 clip in force.
  canvas_.RestoreToCount(0);
  EXPECT_EQ(canvas_.SaveCount(), 0);
  EXPECT_TRUE(canvas_.GetMatrix().IsIdentity());
  EXPECT_EQ(canvas_.DeviceClipBounds(), (IRect{0, 0, 20, 20}));
  canvas_.Restore();  // nothing to restore: no effect
  canvas_.DrawPaint(Fill());
  EXPECT_EQ(CountNonZero(), 400);
}

TEST_F(CanvasTest, ClipRectOutsideLeavesNothingToDraw) {
  Make(10, 10);
  // False tells the caller that the intersection is empty and that drawing can be left out.
  EXPECT_FALSE(canvas_.ClipRect({20, 20, 30, 30}));
  EXPECT_TRUE(canvas_.DeviceClipBounds().IsEmpty());
  canvas_.DrawPaint(Fill());
  EXPECT_EQ(CountNonZero(), 0);
}

TEST_F(CanvasTest, RotatedClipRectClipsToTheTurnedSquare) {
  Make(40, 40);
  canvas_.Rotate(45, 20, 20);
  canvas_.ClipRect({10, 10, 30, 30});
  // The clip stays where it was in device space when the matrix changes, so the paint below fills
  // the turned square.
  canvas_.SetMatrix({});
  canvas_.DrawPaint(Fill());
  EXPECT_NE(At(20, 20), 0u);
  // Half the diagonal is 14.14. The centre of this pixel is 0.5 and 13.5 away from the middle, a
  // sum of 14, so it is just inside; for (11, 11) the sum is 17, which is outside.
  EXPECT_NE(At(20, 6), 0u) << "the diamond's top reaches above the square";
  EXPECT_EQ(At(11, 11), 0u) << "the square's corner is cut away";
}

TEST_F(CanvasTest, PolygonClipsIntersect) {
  Make(40, 40);
  Path left, top;
  left.MoveTo(0, 0);
  left.LineTo(20, 0);
  left.LineTo(20, 40);
  left.LineTo(0, 40);
  left.Close();
  top.MoveTo(0, 0);
  top.LineTo(40, 0);
  top.LineTo(40, 20);
  top.LineTo(0, 20);
  top.Close();
  canvas_.Save();
  ASSERT_TRUE(canvas_.ClipPath(left));
  ASSERT_TRUE(canvas_.ClipPath(top));
  canvas_.DrawPaint(Fill());
  canvas_.Restore();
  // The halves of 800 pixels share 20 x 20 = 400. Replacing the first clip would give 800, joining
  // the two 1200.
  EXPECT_EQ(CountNonZero(), 400);
  EXPECT_NE(At(19, 19), 0u);
  EXPECT_EQ(At(20, 19), 0u);
  EXPECT_EQ(At(19, 20), 0u);
}

TEST_F(CanvasTest, FailedClipMaskDrawsNothing) {
  Make(20, 20);
  Path triangle;
  triangle.MoveTo(0, 0);
  triangle.LineTo(20, 0);
  triangle.LineTo(0, 20);
  triangle.Close();
  // Saved first, so that the clip that fails below can be taken back by Restore.
  canvas_.Save();
  {
    // Allocations are refused only while this object lives. The path is built beforehand, and the
    // refusal count proves that ClipPath really ran into it.
    gfx_test::FailAllocations fail;
    EXPECT_FALSE(canvas_.ClipPath(triangle));
    EXPECT_GT(fail.Refused(), 0);
  }
  // Memory is available again here, so the empty result comes from the clip state the failure left
  // behind.
  canvas_.DrawPaint(Fill());
  EXPECT_EQ(CountNonZero(), 0) << "no mask means nothing may be drawn, not everything";
  canvas_.Restore();
  canvas_.DrawPaint(Fill());
  EXPECT_EQ(CountNonZero(), 400);
}

TEST_F(CanvasTest, FailedSaveSuppressesDrawingUntilItsRestore) {
  Make(10, 10);
  {
    gfx_test::FailAllocations fail;
    // The count still goes up although nothing could be stored, so the caller's Save and Restore
    // calls stay paired.
    EXPECT_EQ(canvas_.Save(), 0);
    EXPECT_EQ(canvas_.SaveCount(), 1);
    canvas_.Translate(100, 100);  // ignored: it could not be undone
    canvas_.DrawPaint(Fill());
  }
  EXPECT_EQ(CountNonZero(), 0);
  canvas_.Restore();
  EXPECT_TRUE(canvas_.GetMatrix().IsIdentity());
  // Had the translation by 100 stuck, this one-pixel rectangle would land outside the 10 x 10
  // bitmap.
  canvas_.DrawRect({0, 0, 1, 1}, Fill());
  EXPECT_EQ(At(0, 0), kInk);
}

TEST_F(CanvasTest, EdgeHairlinesTakeTheLastRowOrColumn) {
  // The separator's edge line: along y = H - 1 across the width, or x = W - 1 down the height.
  Make(100, 3);
  // The end point x = 100 is one past the last column. Columns 0 to 99 are drawn, and the count of
  // 100 shows that the rows below stay empty.
  canvas_.DrawLine(0, 0, 100, 0, Ink());
  for (int32_t x = 0; x < 100; ++x) EXPECT_EQ(At(x, 0), kInk) << x;
  EXPECT_EQ(CountNonZero(), 100);
  Bitmap tall;
  ASSERT_TRUE(tall.Allocate(4, 30));
  Canvas c(&tall);
  c.DrawLine(3, 0, 3, 30, Ink());
  for (int32_t y = 0; y < 30; ++y) EXPECT_EQ(tall.PixelAt(3, y), kInk) << y;
  EXPECT_EQ(tall.PixelAt(2, 5), 0u);
}

TEST_F(CanvasTest, PolylineHairlineSharesNoPixel) {
  Make(30, 30);
  Point points[] = {{2, 2}, {20, 2}, {20, 20}, {5, 25}};
  canvas_.DrawPolyline(points, 4, Ink(kHalfInk));
  // ASSERT stops at the first wrong pixel instead of reporting up to 900 of them.
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 30; ++x)
      ASSERT_TRUE(At(x, y) == 0 || At(x, y) == Premultiply(kHalfInk)) << x << "," << y << " blended twice";
  EXPECT_NE(At(20, 2), 0u) << "the corner pixel is drawn once";
}

TEST_F(CanvasTest, HairRectCoversBothEdgesOnce) {
  Make(20, 20);
  canvas_.DrawRect({2, 3, 12, 9}, Ink(kHalfInk));
  const Pixel half = Premultiply(kHalfInk);
  EXPECT_EQ(At(2, 3), half);
  EXPECT_EQ(At(12, 3), half);
  EXPECT_EQ(At(12, 9), half);
  EXPECT_EQ(At(2, 9), half);
  EXPECT_EQ(At(7, 6), 0u);
  // The far edges are included: columns 2 to 12 are 11 pixels for top and bottom, and rows 4 to 8
  // leave 5 for each side, 32 in all.
  EXPECT_EQ(CountNonZero(), 2 * 11 + 2 * 5);
  // A one-pixel stroke without anti-aliasing lands on the same pixels.
  Bitmap other;
  ASSERT_TRUE(other.Allocate(20, 20));
  Canvas c(&other);
  c.DrawRect({2, 3, 12, 9}, Ink(kHalfInk, 1));
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x) ASSERT_EQ(other.PixelAt(x, y), At(x, y)) << x << "," << y;
}

TEST_F(CanvasTest, ThickCentreLineFillsAnOddHeightElement) {
  // A 100 x 3 separator: centre y = 3 / 2 = 1, stroke 3 wide, fading to the left.
  Make(100, 3);
  Paint p = Ink(0xFF1CECFE, 3);
  // At column 99 the farthest row centre is about 1.58 from the gradient's centre, which leaves
  // alpha near 251; at column 0 the distance is about 99.5 and alpha near 1. The limits below
  // leave room for rounding.
  p.SetShader(RadialGradient::Make({100, 1}, 100, 0xFF1CECFE, 0x00000000));
  // The stroke spans y from -0.5 to 2.5, which has to come out as the whole rows 0 to 2.
  canvas_.DrawLine(0, 1, 100, 1, p);
  for (int32_t y = 0; y < 3; ++y) {
    EXPECT_GE(AlphaOf(At(99, y)), 250u) << y;
    EXPECT_LE(AlphaOf(At(0, y)), 3u) << y;
  }
  // Two pixels wide: rows 0 and 1 of a 2-high element, nothing below.
  Bitmap two;
  ASSERT_TRUE(two.Allocate(10, 3));
  Canvas c(&two);
  c.DrawLine(0, 1, 10, 1, Ink(kInk, 2));
  EXPECT_EQ(two.PixelAt(5, 0), kInk);
  EXPECT_EQ(two.PixelAt(5, 1), kInk);
  EXPECT_EQ(two.PixelAt(5, 2), 0u);
}

TEST_F(CanvasTest, GradientNeedsAPositiveRadius) {
  EXPECT_FALSE(RadialGradient::Make({0, 0}, 0, kInk, 0));
  EXPECT_FALSE(RadialGradient::Make({0, 0}, -3, kInk, 0));
  // NaN needs its own case because every ordered comparison with it is false, so a test for radius
  // <= 0 alone would let it through.
  EXPECT_FALSE(RadialGradient::Make({0, 0}, std::numeric_limits<float>::quiet_NaN(), kInk, 0));
}

TEST_F(CanvasTest, ClearReplacesWithinTheClip) {
  Make(10, 10);
  canvas_.DrawPaint(Fill(0xFF0000FF));
  canvas_.ClipRect({2, 2, 5, 5});
  // Blending a fully transparent colour would change nothing, so Clear has to overwrite the
  // pixels.
  canvas_.Clear(0x00000000);
  EXPECT_EQ(At(3, 3), 0u) << "transparent clear is not a no-op blend";
  EXPECT_EQ(At(6, 6), 0xFF0000FFu);
}

TEST_F(CanvasTest, OneToOneCopyHonoursAlphaAndOpacity) {
  Make(8, 8);
  canvas_.DrawPaint(Fill(0xFF000000));
  Bitmap picture;
  ASSERT_TRUE(picture.Allocate(4, 4));
  picture.Erase(0xFFFF0000);
  picture.SetOpaque(true);
  canvas_.DrawBitmap(picture, 2, 2);
  EXPECT_EQ(At(2, 2), 0xFFFF0000u);
  EXPECT_EQ(At(1, 1), 0xFF000000u);
  Paint half;
  half.SetAlpha(0x80);
  canvas_.DrawBitmap(picture, 4, 4, &half);
  // This pixel lies outside the first copy, which ends at 5, so the backdrop is still black and
  // red becomes 255 * 128 / 255 = 0x80.
  EXPECT_EQ(At(6, 6), 0xFF800000u);
  // A part of the source, clipped by the canvas edge.
  IRect part{0, 0, 2, 2};
  // Only the first pixel of the 2 x 2 part falls on the 8 x 8 canvas.
  canvas_.DrawBitmapRect(picture, &part, {7, 7, 9, 9});
  EXPECT_EQ(At(7, 7), 0xFFFF0000u);
}

TEST_F(CanvasTest, ColourMatrixFiltersBitmaps) {
  Make(2, 1);
  Bitmap picture;
  ASSERT_TRUE(picture.Allocate(2, 1));
  *picture.PixelAddress(0, 0) = 0xFF204060;
  *picture.PixelAddress(1, 0) = Premultiply(0x80FF0000);
  // Swap red and blue, halve alpha.
  const float swap[20] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0.5f, 0};
  Paint p;
  // Each row of five makes one output channel from red, green, blue, alpha and an offset.
  p.SetColorFilter(ColorMatrixFilter::Make(swap));
  canvas_.DrawBitmap(picture, 0, 0, &p);
  EXPECT_EQ(At(0, 0), Premultiply(0x80604020));
  // The matrix sees the colour before premultiplication: full red becomes full blue, alpha 0x80
  // becomes 0x40, and only then is the result premultiplied.
  EXPECT_EQ(At(1, 0), Premultiply(0x400000FF));
  // Offsets are in channel units and results clamp.
  const float brighten[20] = {1, 0, 0, 0, 300, 0, 1, 0, 0, 0, 0, 0, 1, 0, -300, 0, 0, 0, 1, 0};
  // Red 0x10 + 300 clamps to 0xFF, green stays 0x20, and blue 0x30 - 300 clamps to 0.
  EXPECT_EQ(ColorMatrixFilter::Make(brighten)->Filter(0xFF102030), 0xFFFF2000u);
}

TEST_F(CanvasTest, HostileCoordinatesDrawSafely) {
  Make(16, 16);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  Paint aa = Fill();
  aa.SetAntiAlias(true);
  canvas_.DrawRect({nan, 0, 10, 10}, aa);
  canvas_.DrawRect({-inf, -inf, inf, inf}, Fill());
  canvas_.DrawRoundRect({-1e30f, 0, 1e30f, 8}, 3, 3, aa);
  canvas_.DrawLine(0, 0, 1e20f, 3e19f, Ink(kInk, 2, true));
  canvas_.DrawLine(nan, nan, 5, 5, Ink());
  // These ends are beyond the range of int32_t, so they have to be cut to the clip before they
  // become integers.
  canvas_.DrawLine(-3e9f, 4, 3e9f, 7, Ink());  // a hairline walks only the clip's columns
  canvas_.Scale(1e-30f, 1e-30f);
  // The bitmap is drawn onto itself at a scale whose determinant, 1e-60, is too small for a float.
  canvas_.DrawBitmap(bitmap_, 0, 0);
  // No pixel is checked; the test passes if every call above returns.
  SUCCEED();
}

TEST_F(CanvasTest, NoBitmapDrawsNothing) {
  Canvas empty;
  EXPECT_EQ(empty.Width(), 0);
  // Having nowhere to draw counts as success, unlike a failed mask allocation, which makes
  // DrawRect return false.
  EXPECT_TRUE(empty.DrawRect({0, 0, 10, 10}, Fill()));
  empty.Clear(kInk);
}

}  // namespace
}  // namespace gfx
