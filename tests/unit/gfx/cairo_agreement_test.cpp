// Shapes, strokes, gradients, scaling and blending drawn by gfx and by cairo must agree. Both
// rasterise with different methods, so pixels on anti-aliased edges may differ by a few levels;
// everything else must match. Each case states its tolerance: the largest channel difference
// allowed on any pixel, and the mean over the whole picture.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "gfx/canvas.h"
#include "gfx/shader.h"
#include "support.h"

namespace gfx_test {
namespace {

using gfx::Bitmap;
using gfx::Canvas;
using gfx::Paint;
using gfx::Rect;

constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;
// Opaque, so translucent shapes blend with a known colour and a wrong blend shows up as a channel
// difference.
constexpr uint32_t kBackground = 0xFF203040;

// An edge pixel may differ by this much: cairo's scan converter samples coverage on a coarser
// grid than FreeType's exact area coverage.
constexpr int32_t kEdgeTolerance = 24;
// Bilinear weights: 7 bits in cairo, 8 bits here.
constexpr int32_t kSamplingTolerance = 4;

// One scene drawn twice, once by each library. The two functions must describe the same geometry,
// colours and drawing order, since only the finished pictures are compared.
struct Case {
  const char *name;
  std::function<void(Canvas &)> ours;
  std::function<void(cairo_t *)> theirs;
  int32_t tolerance;     // largest channel difference on a pixel
  double meanTolerance;  // mean channel difference over the picture
  // Pixels allowed beyond the tolerance: without anti-aliasing, a pixel whose centre lies within
  // a hair of an edge may fall to either side.
  int64_t pixelsOver = 0;
};

// Sets no style, so the shape is filled only as long as that is what a new Paint does; Stroked
// builds on this and changes the style.
Paint Filled(uint32_t color, bool aa) {
  Paint p;
  p.SetColor(color);
  p.SetAntiAlias(aa);
  return p;
}

// Cap, join and miter limit stay at the defaults of Paint. CairoStyle spells out the values cairo
// needs to agree with them.
Paint Stroked(uint32_t color, float width, bool aa) {
  Paint p = Filled(color, aa);
  p.SetStyle(Paint::Style::kStroke);
  p.SetStrokeWidth(width);
  return p;
}

// Sets every stroke property each time, because a cairo context keeps its state from one shape to
// the next. The miter limit has to be given, as cairo starts with 10; at 4, corners sharper than
// about 29 degrees are bevelled. The call also replaces the current source, so a gradient must be
// set without it or after it.
void CairoStyle(cairo_t *cr, uint32_t color, bool aa, double width = 1) {
  SetCairoColor(cr, color);
  cairo_set_antialias(cr, aa ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(cr, 4);
}

// Cairo's rounded rectangle with circular corners, as our round rect draws them.
void CairoRoundRect(cairo_t *cr, double l, double t, double r, double b, double radius) {
  // Drops the current point, so the first arc is not joined by a line to whatever was drawn
  // before. Each later arc is joined to the end of the previous one, which draws the right, bottom
  // and left sides, and closing the path draws the top.
  cairo_new_sub_path(cr);
  cairo_arc(cr, r - radius, t + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, r - radius, b - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, l + radius, b - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, l + radius, t + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// A small picture with distinct, partly translucent pixels (premultiplied in both).
Bitmap TestPicture() {
  Bitmap picture;
  picture.Allocate(8, 6);
  for (int32_t y = 0; y < 6; ++y) {
    for (int32_t x = 0; x < 8; ++x) {
      // Every third diagonal is half transparent, so opaque and translucent pixels are neighbours
      // and filtering has to mix different alphas.
      uint32_t a = (x + y) % 3 == 0 ? 0x80 : 0xFF;
      // The factors give neighbouring pixels clearly different colours. Only red wraps: at x = 7
      // it is 259, which the mask turns into 3.
      gfx::Color c = gfx::PackArgb(a, (x * 37) & 0xFF, (y * 51) & 0xFF, ((x ^ y) * 29) & 0xFF);
      *picture.PixelAddress(x, y) = gfx::Premultiply(c);
    }
  }
  return picture;
}

// A cairo source for the picture, sampled bilinearly and clamped at its edges like ours.
void CairoPictureSource(cairo_t *cr, const Bitmap &picture, double x, double y, double sx, double sy) {
  cairo_surface_t *surface = WrapBitmap(picture);
  cairo_pattern_t *pattern = cairo_pattern_create_for_surface(surface);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_matrix_t m;
  // A pattern matrix maps from user space back to the picture, hence the inverse scale. The
  // translation is added second but applied to a point first: with x = 10 and sx = 8, user x = 74
  // becomes (74 - 10) / 8 = 8, the right edge of the picture.
  cairo_matrix_init_scale(&m, 1 / sx, 1 / sy);
  cairo_matrix_translate(&m, -x, -y);
  cairo_pattern_set_matrix(pattern, &m);
  // The pattern is fixed to the transformation in force at this call, so a caller that rotates
  // must do so before asking for the source.
  cairo_set_source(cr, pattern);
  // The context holds its own reference to the pattern, and the pattern one to the surface, so
  // only the local references end here.
  cairo_pattern_destroy(pattern);
  cairo_surface_destroy(surface);
}

// Built on first use and kept until the program ends. Both libraries read the same pixels, and the
// drawing functions, which run long after Cases has returned, can still refer to it.
const Bitmap &Picture() {
  static Bitmap picture = TestPicture();
  return picture;
}

// Each entry holds a name, our drawing, cairo's drawing, the two tolerances and, where needed, the
// number of pixels allowed beyond them. The name becomes part of the test name and of the written
// picture's name, so it must be unique and use only letters, digits and underscores.
std::vector<Case> Cases() {
  return {
      {"filled_shapes_aa",
       [](Canvas &c) {
         c.DrawRect({10.3f, 12.7f, 70.5f, 40.2f}, Filled(0xC0FF8040, true));
         c.DrawRoundRect({80, 10, 150, 70}, 12, 12, Filled(0xFF1CECFE, true));
         c.DrawRoundRect({20.5f, 60.25f, 90.75f, 110}, 20, 20, Filled(0x80FFFFFF, true));
       },
       [](cairo_t *cr) {
         CairoStyle(cr, 0xC0FF8040, true);
         // Our rectangles are given by their edges, cairo's by origin and size, so the width is
         // right minus left.
         cairo_rectangle(cr, 10.3, 12.7, 70.5 - 10.3, 40.2 - 12.7);
         cairo_fill(cr);
         CairoStyle(cr, 0xFF1CECFE, true);
         CairoRoundRect(cr, 80, 10, 150, 70, 12);
         cairo_fill(cr);
         CairoStyle(cr, 0x80FFFFFF, true);
         CairoRoundRect(cr, 20.5, 60.25, 90.75, 110, 20);
         cairo_fill(cr);
       },
       kEdgeTolerance, 0.3},
      {"filled_rects_aliased",
       [](Canvas &c) {
         c.DrawRect({10, 10, 60, 40}, Filled(0xFF80FF40, false));
         // The fractional edges choose whole pixels by their centres: 30.2 to 90.3 covers columns
         // 30 to 89, and 20.7 to 70.6 covers rows 21 to 70. With no partial coverage, only
         // rounding in the blend can differ, hence a tolerance of 1.
         c.DrawRect({30.2f, 20.7f, 90.3f, 70.6f}, Filled(0x8040A0FF, false));
       },
       [](cairo_t *cr) {
         CairoStyle(cr, 0xFF80FF40, false);
         cairo_rectangle(cr, 10, 10, 50, 30);
         cairo_fill(cr);
         CairoStyle(cr, 0x8040A0FF, false);
         cairo_rectangle(cr, 30.2, 20.7, 60.1, 49.9);
         cairo_fill(cr);
       },
       1, 0.01},
      {"stroked_shapes",
       [](Canvas &c) {
         c.DrawRoundRect({10, 10, 150, 60}, 5, 5, Stroked(0xFF404040, 1, true));
         // Three wide around x = 20 reaches from 18.5 to 21.5, so the outermost pixels on both
         // sides are half covered.
         c.DrawRect({20, 70, 70, 110}, Stroked(0xFFFFFFFF, 3, true));
         // Centred on 90.5, a stroke one wide fills exactly the column from 90 to 91, which leaves
         // no doubt about the pixels chosen without anti-aliasing.
         c.DrawRect({90.5f, 70.5f, 140.5f, 110.5f}, Stroked(0xFFFF0000, 1, false));
         c.DrawRoundRect({100, 20, 140, 50}, 8, 8, Stroked(0xA000FF00, 4, true));
       },
       [](cairo_t *cr) {
         CairoStyle(cr, 0xFF404040, true, 1);
         CairoRoundRect(cr, 10, 10, 150, 60, 5);
         cairo_stroke(cr);
         CairoStyle(cr, 0xFFFFFFFF, true, 3);
         cairo_rectangle(cr, 20, 70, 50, 40);
         cairo_stroke(cr);
         CairoStyle(cr, 0xFFFF0000, false, 1);
         cairo_rectangle(cr, 90.5, 70.5, 50, 40);
         cairo_stroke(cr);
         CairoStyle(cr, 0xA000FF00, true, 4);
         CairoRoundRect(cr, 100, 20, 140, 50, 8);
         cairo_stroke(cr);
       },
       kEdgeTolerance, 0.4},
      {"round_rects_aliased_and_scaled",
       [](Canvas &c) {
         // Curves without anti-aliasing pass close to many pixel centres, so this case accepts up
         // to eight pixels beyond the tolerance.
         c.DrawRoundRect({10.3f, 10.6f, 70.2f, 110.4f}, 9, 9, Filled(0xFF40C0FF, false));
         c.DrawRoundRect({80.3f, 10.6f, 150.2f, 50.4f}, 6, 6, Stroked(0xFFFFFF00, 2, false));
         c.Save();
         // The scale applies to the shape before the translation: x = 2.2 lands on 80 + 3.3 =
         // 83.3. The stroke is scaled too and comes out 1.5 pixels wide.
         c.Translate(80, 60);
         c.Scale(1.5f, 1.5f);
         c.DrawRoundRect({2.2f, 2.1f, 44.1f, 36.3f}, 5, 5, Stroked(0xC0FF40FF, 1, true));
         c.Restore();
       },
       [](cairo_t *cr) {
         CairoStyle(cr, 0xFF40C0FF, false);
         CairoRoundRect(cr, 10.3, 10.6, 70.2, 110.4, 9);
         cairo_fill(cr);
         CairoStyle(cr, 0xFFFFFF00, false, 2);
         CairoRoundRect(cr, 80.3, 10.6, 150.2, 50.4, 6);
         cairo_stroke(cr);
         cairo_save(cr);
         cairo_translate(cr, 80, 60);
         cairo_scale(cr, 1.5, 1.5);
         CairoStyle(cr, 0xC0FF40FF, true, 1);
         CairoRoundRect(cr, 2.2, 2.1, 44.1, 36.3, 5);
         cairo_stroke(cr);
         cairo_restore(cr);
       },
       kEdgeTolerance, 0.3, 8},
      {"lines_and_polylines",
       [](Canvas &c) {
         c.DrawLine(10, 10, 150, 50, Stroked(0xFFFFFF00, 2, true));
         // Two wide around y = 60 fills rows 59 and 60 exactly.
         c.DrawLine(10, 60, 150, 60, Stroked(0xFF00FFFF, 2, false));
         gfx::Point zigzag[] = {{10, 110}, {40, 75}, {70, 105}, {100, 80}, {150, 100}};
         // The polyline stays open, so cairo's path below is stroked without being closed.
         c.DrawPolyline(zigzag, 5, Stroked(0xFFFF00FF, 2, true));
         c.Save();
         c.Rotate(30, 80, 60);
         c.DrawLine(40, 60, 120, 60, Stroked(0xFFFFFFFF, 3, true));
         c.Restore();
       },
       [](cairo_t *cr) {
         CairoStyle(cr, 0xFFFFFF00, true, 2);
         cairo_move_to(cr, 10, 10);
         cairo_line_to(cr, 150, 50);
         cairo_stroke(cr);
         CairoStyle(cr, 0xFF00FFFF, false, 2);
         cairo_move_to(cr, 10, 60);
         cairo_line_to(cr, 150, 60);
         cairo_stroke(cr);
         CairoStyle(cr, 0xFFFF00FF, true, 2);
         cairo_move_to(cr, 10, 110);
         cairo_line_to(cr, 40, 75);
         cairo_line_to(cr, 70, 105);
         cairo_line_to(cr, 100, 80);
         cairo_line_to(cr, 150, 100);
         cairo_stroke(cr);
         cairo_save(cr);
         // Cairo rotates about the origin and in radians, while our Rotate takes degrees and a
         // pivot. Moving the pivot to the origin and back gives the same turn about (80, 60).
         cairo_translate(cr, 80, 60);
         cairo_rotate(cr, 30 * M_PI / 180);
         cairo_translate(cr, -80, -60);
         CairoStyle(cr, 0xFFFFFFFF, true, 3);
         cairo_move_to(cr, 40, 60);
         cairo_line_to(cr, 120, 60);
         cairo_stroke(cr);
         cairo_restore(cr);
       },
       kEdgeTolerance, 0.4},
      {"radial_gradients",
       [](Canvas &c) {
         Paint p = Filled(0xFF000000, false);
         // The mask leaves the end colour at alpha 0 but with its own red, green and blue, which
         // cairo's second stop repeats.
         p.SetShader(gfx::RadialGradient::Make({80, 30}, 60, 0xFFFF8000, 0x000080FF & 0x00FFFFFF));
         c.DrawRect({0, 0, 160, 60}, p);
         // The separator's fading line: a 3-pixel centre line fading to the left. Its edges sit
         // off pixel centres, where the two libraries round halves differently.
         Paint line = Stroked(0xFF1CECFE, 3, false);
         line.SetShader(gfx::RadialGradient::Make({150, 90}, 140, 0xFF1CECFE, 0x001CECFE));
         // The stroke spans 88.75 to 91.75 and so covers rows 89 to 91. At x = 80, 70 of the 140
         // units from the centre, the colour is at half its alpha.
         c.DrawLine(10, 90.25f, 150, 90.25f, line);
       },
       [](cairo_t *cr) {
         cairo_pattern_t *g = cairo_pattern_create_radial(80, 30, 0, 80, 30, 60);
         cairo_pattern_add_color_stop_rgba(g, 0, 1, 128 / 255.0, 0, 1);
         cairo_pattern_add_color_stop_rgba(g, 1, 0, 128 / 255.0, 1, 0);
         cairo_set_source(cr, g);
         // The rectangle lies on whole pixels, so the anti-aliasing mode does not matter here. Its
         // corners lie beyond the radius of 60, where the transparent end colour leaves the
         // background as it was.
         cairo_rectangle(cr, 0, 0, 160, 60);
         cairo_fill(cr);
         cairo_pattern_destroy(g);
         g = cairo_pattern_create_radial(150, 90, 0, 150, 90, 140);
         cairo_pattern_add_color_stop_rgba(g, 0, 0x1C / 255.0, 0xEC / 255.0, 0xFE / 255.0, 1);
         cairo_pattern_add_color_stop_rgba(g, 1, 0x1C / 255.0, 0xEC / 255.0, 0xFE / 255.0, 0);
         cairo_set_source(cr, g);
         // The stroke settings are made one by one, because CairoStyle would replace the gradient
         // with a plain colour.
         cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
         cairo_set_line_width(cr, 3);
         cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
         cairo_move_to(cr, 10, 90.25);
         cairo_line_to(cr, 150, 90.25);
         cairo_stroke(cr);
         cairo_pattern_destroy(g);
       },
       4, 0.5},
      {"scaled_bitmap",
       [](Canvas &c) {
         c.DrawBitmapRect(Picture(), nullptr, {10, 10, 74, 58});
         // Given by edges, this is a part of 4x4 pixels, stretched 15 times across and 22.5 times
         // down, so a mix-up of the two axes would show.
         gfx::IRect part{2, 1, 6, 5};
         c.DrawBitmapRect(Picture(), &part, {90, 20, 150, 110});
       },
       [](cairo_t *cr) {
         CairoPictureSource(cr, Picture(), 10, 10, 8, 8);
         cairo_rectangle(cr, 10, 10, 64, 48);
         cairo_fill(cr);
         // Only the part is sampled: cut it out first so that clamping stops at its edges.
         cairo_surface_t *whole = WrapBitmap(Picture());
         cairo_surface_t *part = cairo_surface_create_for_rectangle(whole, 2, 1, 4, 4);
         cairo_pattern_t *pattern = cairo_pattern_create_for_surface(part);
         cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
         cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
         cairo_matrix_t m;
         // Maps the destination back to the part: x = 150 becomes (150 - 90) * 4 / 60 = 4, its
         // right edge.
         cairo_matrix_init_scale(&m, 4.0 / 60, 4.0 / 90);
         cairo_matrix_translate(&m, -90, -20);
         cairo_pattern_set_matrix(pattern, &m);
         cairo_set_source(cr, pattern);
         cairo_rectangle(cr, 90, 20, 60, 90);
         cairo_fill(cr);
         cairo_pattern_destroy(pattern);
         cairo_surface_destroy(part);
         cairo_surface_destroy(whole);
       },
       kSamplingTolerance, 0.5},
      {"blended_bitmaps",
       [](Canvas &c) {
         Paint half;
         half.SetAlpha(0x80);
         c.DrawBitmap(Picture(), 10, 10);
         c.DrawBitmap(Picture(), 30, 10, &half);
         c.DrawBitmapRect(Picture(), nullptr, {50, 30, 130, 90}, &half);
       },
       [](cairo_t *cr) {
         cairo_surface_t *s = WrapBitmap(Picture());
         cairo_set_source_surface(cr, s, 10, 10);
         cairo_paint(cr);
         cairo_set_source_surface(cr, s, 30, 10);
         // Dividing by 255 gives exactly the paint's alpha; 0.5 would be slightly less.
         cairo_paint_with_alpha(cr, 0x80 / 255.0);
         cairo_surface_destroy(s);
         CairoPictureSource(cr, Picture(), 50, 30, 10, 10);
         cairo_rectangle(cr, 50, 30, 80, 60);
         // Painting fills everything inside the clip, and the padded source has colour everywhere.
         // Without the clip the picture's edge pixels would spread over the whole surface.
         cairo_clip(cr);
         cairo_paint_with_alpha(cr, 0x80 / 255.0);
         cairo_reset_clip(cr);
       },
       kSamplingTolerance, 0.5},
      {"rotated_bitmap",
       [](Canvas &c) {
         Paint aa;
         aa.SetAntiAlias(true);
         c.Save();
         c.Rotate(30, 80, 60);
         c.DrawBitmapRect(Picture(), nullptr, {40, 30, 120, 90}, &aa);
         c.Restore();
       },
       [](cairo_t *cr) {
         // The rotation comes before the source is set so that the picture turns with the
         // rectangle. It is not undone, since each test has its own context.
         cairo_translate(cr, 80, 60);
         cairo_rotate(cr, 30 * M_PI / 180);
         cairo_translate(cr, -80, -60);
         CairoPictureSource(cr, Picture(), 40, 30, 10, 10);
         cairo_rectangle(cr, 40, 30, 80, 60);
         cairo_fill(cr);
       },
       kEdgeTolerance, 0.6},
      {"polygon_clip",
       [](Canvas &c) {
         gfx::Path triangle;
         triangle.MoveTo(20.3f, 100.6f);
         triangle.LineTo(80.2f, 10.4f);
         triangle.LineTo(140.7f, 100.1f);
         triangle.Close();
         c.Save();
         c.ClipPath(triangle);
         c.DrawBitmapRect(Picture(), nullptr, {0, 0, 160, 120});
         // Ends the clip before the white band is drawn. The band starts at y = 105, below the
         // triangle's lowest corner, so a clip left in force would make it disappear.
         c.Restore();
         c.DrawRect({0, 105, 160, 120}, Filled(0xFFFFFFFF, false));
       },
       [](cairo_t *cr) {
         // Must precede the clip, which takes its edge mode from the setting in force when it is
         // made.
         cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
         cairo_move_to(cr, 20.3, 100.6);
         cairo_line_to(cr, 80.2, 10.4);
         cairo_line_to(cr, 140.7, 100.1);
         cairo_close_path(cr);
         cairo_clip(cr);
         CairoPictureSource(cr, Picture(), 0, 0, 20, 20);
         cairo_paint(cr);
         cairo_reset_clip(cr);
         CairoStyle(cr, 0xFFFFFFFF, false);
         cairo_rectangle(cr, 0, 105, 160, 15);
         cairo_fill(cr);
       },
       kSamplingTolerance, 0.2, 16},
  };
}

class CairoAgreement : public ::testing::TestWithParam<Case> {};

// Draws one case with both libraries on equal backgrounds and compares the results. The picture is
// written before the checks, so it is there to look at when they fail.
TEST_P(CairoAgreement, Matches) {
  const Case &c = GetParam();
  Bitmap ours;
  ASSERT_TRUE(ours.Allocate(kWidth, kHeight));
  ours.Erase(kBackground);
  Canvas canvas(&ours);
  c.ours(canvas);
  CairoPicture theirs(kWidth, kHeight, kBackground);
  c.theirs(theirs.cr());
  WritePicture(ours, std::string("agree_") + c.name);
  // Counts the pixels whose difference exceeds the case's tolerance. For most cases that count
  // must be zero, while the mean catches small errors spread over many pixels.
  Difference d = Compare(ours, theirs, c.tolerance);
  EXPECT_LE(d.pixelsOver, c.pixelsOver) << "worst " << d.maxChannel << " at " << d.worst;
  EXPECT_LE(d.meanChannel, c.meanTolerance);
  std::printf("%s: max %d mean %.3f over %lld\n", c.name, d.maxChannel, d.meanChannel,
              static_cast<long long>(d.pixelsOver));
}

INSTANTIATE_TEST_SUITE_P(Gfx, CairoAgreement, ::testing::ValuesIn(Cases()),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gfx_test
