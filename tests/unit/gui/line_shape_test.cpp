// The separator's line shapes, drawn into a small surface.
#include "gui/toolkit/line_shape_view.h"

#include <gtest/gtest.h>

#include "gfx/bitmap.h"
#include "gfx/canvas.h"
#include "gui/toolkit/element.h"

namespace {

constexpr gfx::Color kLine = 0xFF1CECFE;

struct Drawn {
  gfx::Bitmap bitmap;
  UINT32 Alpha(int x, int y) const { return gfx::AlphaOf(bitmap.Row(y)[x]); }
};

Drawn Draw(UINT32 style, UINT32 orientation, INT32 w, INT32 h) {
  CElement *element = new CElement();
  element->SetWidth(w);
  element->SetHeight(h);
  element->SetForeColour(kLine);
  auto *view = new CLineShapeView();
  element->SetOwnerView(view);
  view->BindElement(element);
  view->style = style;
  view->orientation = orientation;
  Drawn drawn;
  EXPECT_TRUE(drawn.bitmap.Allocate(w, h));
  drawn.bitmap.Erase(gfx::kTransparent);
  gfx::Canvas canvas(&drawn.bitmap);
  view->Paint(canvas);
  view->Release();
  element->Release();
  return drawn;
}

TEST(LineShape, EdgeLineOnTheLastRowOrColumn) {
  Drawn flat = Draw(kLineStyleEdge, kLineHorizontal, 100, 1);
  EXPECT_EQ(flat.bitmap.Row(0)[0], gfx::Premultiply(kLine));
  EXPECT_EQ(flat.bitmap.Row(0)[99], gfx::Premultiply(kLine));
  Drawn tall = Draw(kLineStyleEdge, 1, 4, 10);
  EXPECT_EQ(tall.Alpha(3, 5), 255u);
  EXPECT_EQ(tall.Alpha(2, 5), 0u);
}

TEST(LineShape, FadesFollowTheGradient) {
  Drawn left = Draw(kLineStyleFadeLeft, kLineHorizontal, 100, 3);
  EXPECT_GT(left.Alpha(99, 1), 240u);
  EXPECT_LT(left.Alpha(0, 1), 10u);
  EXPECT_LT(left.Alpha(20, 1), left.Alpha(80, 1));
  Drawn right = Draw(kLineStyleFadeRight, kLineHorizontal, 100, 3);
  EXPECT_GT(right.Alpha(0, 1), 240u);
  EXPECT_LT(right.Alpha(99, 1), 10u);
  Drawn both = Draw(kLineStyleFadeBoth, kLineHorizontal, 100, 3);
  EXPECT_GT(both.Alpha(50, 1), 240u);
  EXPECT_LT(both.Alpha(0, 1), 10u);
  EXPECT_LT(both.Alpha(99, 1), 10u);
}

TEST(LineShape, DegenerateAndUnknownStyles) {
  // Radius 0: the line is solid.
  Drawn narrow = Draw(kLineStyleFadeBoth, 1, 1, 20);
  EXPECT_EQ(narrow.Alpha(0, 10), 255u);
  Drawn solid = Draw(kLineStyleSolid, kLineHorizontal, 50, 3);
  for (int y = 0; y < 3; ++y) EXPECT_EQ(solid.Alpha(25, y), 255u);
  Drawn none = Draw(2, kLineHorizontal, 50, 3);
  for (int x = 0; x < 50; ++x) EXPECT_EQ(none.Alpha(x, 1), 0u);
}

}  // namespace
