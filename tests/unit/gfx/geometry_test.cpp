// Rectangle and matrix rules the toolkit builds its dirty rectangles and hit tests on.
#include <gtest/gtest.h>

#include "gfx/geometry.h"

namespace gfx {
namespace {

// Checks the rectangle and matrix arithmetic with small numbers that can be worked out by hand.
// The rectangle tests fix what empty, touching and half-open mean, and the matrix tests map points
// and compare where they land. Quarter and half turns are compared exactly, other angles within a
// tolerance. Each test builds its own values, so their order doesn't matter.
struct IntersectCase {
  Rect a, b;
  bool intersects;
  Rect overlap;  // expected result of a.Intersect(b) when they intersect
};

TEST(Rect, IntersectionTable) {
  const IntersectCase cases[] = {
      {{0, 0, 10, 10}, {5, 5, 15, 15}, true, {5, 5, 10, 10}},
      {{0, 0, 10, 10}, {10, 0, 20, 10}, false, {}},        // touching edges
      {{0, 0, 10, 10}, {0, 10, 10, 20}, false, {}},        // touching below
      {{0, 0, 10, 10}, {2, 2, 2, 8}, false, {}},           // empty (zero width) inside
      {{0, 0, 0, 0}, {0, 0, 0, 0}, false, {}},             // two empty ones
      {{0, 0, 10, 10}, {2, 3, 4, 5}, true, {2, 3, 4, 5}},  // contained
      {{0.5f, 0.5f, 1.5f, 1.5f}, {1.25f, 0, 3, 1}, true, {1.25f, 0.5f, 1.5f, 1}},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(Rect::Intersects(c.a, c.b), c.intersects);
    // Asked both ways round, since the answer must not depend on the order.
    EXPECT_EQ(Rect::Intersects(c.b, c.a), c.intersects);
    // Intersect changes the rectangle it is called on, so it works on a copy and c.a stays
    // available for the comparison.
    Rect r = c.a;
    EXPECT_EQ(r.Intersect(c.b), c.intersects);
    EXPECT_EQ(r, c.intersects ? c.overlap : c.a) << "a miss leaves the rectangle as it was";
  }
}

TEST(Rect, JoinIgnoresEmptyAndAdoptsIntoEmpty) {
  Rect r{};
  r.Join({0, 0, 0, 5});
  EXPECT_TRUE(r.IsEmpty());
  // Taken over as it is. Joining it with the empty rectangle's corner at 0, 0 would give {0, 0, 4,
  // 5}.
  r.Join({2, 3, 4, 5});
  EXPECT_EQ(r, (Rect{2, 3, 4, 5}));
  // Takes the smaller left and top and the larger right and bottom: -1, 3, 4, 9.
  r.Join({-1, 4, 3, 9});
  EXPECT_EQ(r, (Rect{-1, 3, 4, 9}));
  // Has no width, so it must not stretch the result out to 100, 200.
  r.Join({100, 100, 100, 200});
  EXPECT_EQ(r, (Rect{-1, 3, 4, 9}));
}

TEST(Rect, ContainsIsHalfOpen) {
  Rect r{0, 0, 10, 10};
  EXPECT_TRUE(r.Contains(0, 0));
  EXPECT_TRUE(r.Contains(9.99f, 9.99f));
  EXPECT_FALSE(r.Contains(10, 5));
  EXPECT_FALSE(r.Contains(5, 10));
  EXPECT_FALSE((Rect{3, 3, 3, 3}).Contains(3, 3));
  // A rectangle contains itself, although the points on its right and bottom edges are not inside.
  EXPECT_TRUE(r.Contains(Rect{0, 0, 10, 10}));
  EXPECT_FALSE(r.Contains(Rect{5, 5, 5, 6}));
}

TEST(Rect, RoundingRoundsHalvesUp) {
  // Halves go up for negative values too: -0.5 becomes 0, where std::round would give -1.
  EXPECT_EQ((Rect{-0.5f, 0.5f, 2.5f, 3.49f}).Round(), (IRect{0, 1, 3, 3}));
  // Left and top go down, right and bottom go up, so the result covers every pixel touched.
  EXPECT_EQ((Rect{0.1f, -0.1f, 2.1f, 3.0f}).RoundOut(), (IRect{0, -1, 3, 3}));
}

TEST(Matrix, QuarterTurnsAreExact) {
  Matrix m = Matrix::Rotate(90);
  // Compared exactly, because the cosine of a float's 90 degrees is a tiny non-zero number that
  // would tilt upright edges.
  EXPECT_EQ(m.sx, 0);
  EXPECT_EQ(m.kx, -1);
  EXPECT_EQ(m.ky, 1);
  EXPECT_EQ(m.sy, 0);
  Point p = Matrix::Rotate(180, 50, 50).Map(60, 50);
  EXPECT_EQ(p.x, 40);
  EXPECT_EQ(p.y, 50);
  // Clockwise on the screen: right turns to down.
  p = Matrix::Rotate(-270).Map(1, 0);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 1);
}

TEST(Matrix, RotationAboutAPivotKeepsThePivot) {
  for (float degrees : {17.0f, 45.0f, 123.0f, -33.0f, 721.0f}) {
    Point p = Matrix::Rotate(degrees, 30, -12).Map(30, -12);
    EXPECT_NEAR(p.x, 30, 1e-4) << degrees;
    EXPECT_NEAR(p.y, -12, 1e-4) << degrees;
  }
  Point p = Matrix::Rotate(30).Map(10, 0);
  // 10 * cos 30 and 10 * sin 30.
  EXPECT_NEAR(p.x, 8.660254f, 1e-5);
  EXPECT_NEAR(p.y, 5.0f, 1e-5);
}

TEST(Matrix, RotationsAccumulate) {
  Matrix m;
  m.PreRotate(30, 5, 5);
  m.PreRotate(60, 5, 5);
  // 30 and 60 degrees add up to a quarter turn about (5, 5), so the point 10 to the right ends 10
  // below.
  Point p = m.Map(15, 5);
  EXPECT_NEAR(p.x, 5, 1e-4);
  EXPECT_NEAR(p.y, 15, 1e-4);
}

TEST(Matrix, MapRectBoundsTheRotatedBox) {
  // A 10x10 square turned 45 degrees about its centre spans 10 * sqrt(2).
  Rect r = Matrix::Rotate(45, 5, 5).MapRect({0, 0, 10, 10});
  // All four corners have to be mapped: (0, 0) and (10, 10) alone both land at x = 5 and would
  // give a box without width.
  EXPECT_NEAR(r.left, 5 - 7.0710678f, 1e-4);
  EXPECT_NEAR(r.right, 5 + 7.0710678f, 1e-4);
  EXPECT_NEAR(r.top, 5 - 7.0710678f, 1e-4);
  EXPECT_NEAR(r.bottom, 5 + 7.0710678f, 1e-4);
}

TEST(Matrix, InverseUndoesAndDegenerateFails) {
  Matrix m = Matrix::Rotate(33, 4, 9);
  m.PreScale(2, 0.5f);
  m.PreTranslate(3, -7);
  Matrix inverse;
  ASSERT_TRUE(m.Invert(&inverse));
  Point p = inverse.Map(m.Map(12.5f, -3.25f));
  EXPECT_NEAR(p.x, 12.5f, 1e-3);
  EXPECT_NEAR(p.y, -3.25f, 1e-3);
  // A scale of 0 puts all x on one value, so the determinant is 0 and there is no way back.
  EXPECT_FALSE(Matrix::Scale(0, 1).Invert(&inverse));
}

}  // namespace
}  // namespace gfx
