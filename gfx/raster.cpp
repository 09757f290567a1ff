/*
 * Turns outlines and round rectangles into horizontal coverage spans for a SpanSink.
 * OutlineBuilder gathers contours in 26.6 units with y downward, can replace them by their stroke,
 * and in Finish maps them to the device and flips them to FreeType's upward y; RenderOutline then
 * rasterises them inside a clip. RenderRoundRect computes straight rows arithmetically and sends
 * only the rows with curved corners through an outline. A failed step in the builder turns ok_
 * false, after which Finish returns null. The FreeType library and the stroker are created on
 * first use and shared by later calls.
 */
#include "gfx/raster.h"

#include FT_BITMAP_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include "gfx/math.h"
#include "gfx/path.h"

namespace gfx {

namespace {

constexpr float kOne26Dot6 = 64.0f;
// Device coordinates are clamped to this many pixels: far outside any surface, and small enough
// that FreeType's fixed-point arithmetic cannot overflow.
constexpr float kDeviceLimit = 1 << 20;
// Control-point distance of a cubic quarter circle, as a fraction of the radius.
constexpr float kQuarterArc = 0.5522847498f;
// A pixel at least this covered is drawn when anti-aliasing is off.
constexpr uint32_t kHalfCoverage = 128;

// Scales before clamping, so 1.5 pixels becomes 96 and the largest result is 2^20 * 64 = 2^26. NaN
// needs its own test because it would pass through both comparisons of the clamp.
FT_Pos To26Dot6(float v) {
  v = v * kOne26Dot6;
  constexpr float kLimit = kDeviceLimit * kOne26Dot6;
  if (!(v == v)) return 0;
  v = v < -kLimit ? -kLimit : (v > kLimit ? kLimit : v);
  return RoundToInt(v);
}

// Reaches DeliverSpans through FreeType's user pointer. It can live on RenderOutline's stack
// because the spans are delivered before FT_Outline_Render returns.
struct RenderContext {
  SpanSink *sink;
  IRect clip;
  bool antiAlias;
};

// FreeType counts rows upward; ours run down from the top.
void DeliverSpans(int y, int count, const FT_Span *spans, void *user) {
  auto *context = static_cast<RenderContext *>(user);
  // FreeType's row y reaches from y up to y + 1, which is -y - 1 to -y when counted downward: y =
  // -1 is row 0 and y = -5 is row 4.
  const int32_t row = -y - 1;
  if (row < context->clip.top || row >= context->clip.bottom) return;
  for (int i = 0; i < count; ++i) {
    int32_t left = spans[i].x;
    int32_t right = left + spans[i].len;
    if (left < context->clip.left) left = context->clip.left;
    if (right > context->clip.right) right = context->clip.right;
    if (left >= right) continue;
    uint32_t coverage = spans[i].coverage;
    if (!context->antiAlias) {
      if (coverage < kHalfCoverage) continue;
      coverage = 255;
    }
    context->sink->Span(left, row, right - left, coverage);
  }
}

// One stroker serves all strokes, since FT_Stroker_Set clears what the last one left. A failed
// creation is tried again on the next call, unlike a failed library start, which is remembered.
FT_Stroker Stroker() {
  static FT_Stroker stroker = nullptr;
  if (!stroker) {
    FT_Library library = FreeTypeLibrary();
    if (!library || FT_Stroker_New(library, &stroker) != 0) stroker = nullptr;
  }
  return stroker;
}

}  // namespace

FT_Library FreeTypeLibrary() {
  static FT_Library library = nullptr;
  static bool failed = false;
  if (!library && !failed) failed = FT_Init_FreeType(&library) != 0;
  return failed ? nullptr : library;
}

void OutlineBuilder::Add(Point p, char tag) {
  if (!ok_) return;
  // The cap is tested before the push, as Stroke and Finish later narrow the point count to short.
  // A failure can leave one array longer than the other, so nothing may be rendered once ok_ is
  // false.
  if (points_.Size() >= kMaxOutlinePoints || !points_.Push({To26Dot6(p.x), To26Dot6(p.y)}) || !tags_.Push(tag)) {
    ok_ = false;
  }
}

void OutlineBuilder::EndContour() {
  if (!open_) return;
  open_ = false;
  // Two points are enough to keep: a single segment has no area, but it can still be stroked as a
  // line.
  if (points_.Size() - contourStart_ < 2) {
    // A lone point encloses nothing.
    points_.SetSize(contourStart_);
    tags_.SetSize(contourStart_);
    return;
  }
  // FreeType wants the index of a contour's last point, not its length: a first contour of four
  // points is stored as 3.
  if (!contours_.Push(static_cast<short>(points_.Size() - 1))) ok_ = false;
}

void OutlineBuilder::MoveTo(Point p) {
  EndContour();
  // Read only after EndContour, which may have removed a lone point and so moved the end of the
  // array.
  contourStart_ = points_.Size();
  open_ = true;
  Add(p, FT_CURVE_TAG_ON);
}

void OutlineBuilder::LineTo(Point p) {
  // AddPath does not reach this default, because Path records a move of its own before a line that
  // opens a contour.
  if (!open_) MoveTo({0, 0});
  FT_Vector last = points_[points_.Size() - 1];
  // Compared in 26.6 units, so points that differ by less than the grid can show merge: x = 10.001
  // and x = 10.002 both become 640. This keeps zero-length segments out of the contour.
  if (last.x == To26Dot6(p.x) && last.y == To26Dot6(p.y)) return;
  Add(p, FT_CURVE_TAG_ON);
}

void OutlineBuilder::Close() {
  if (!open_) return;
  // FreeType closes every contour itself: a last point equal to the first only adds a zero line.
  size_t last = points_.Size() - 1;
  // Only an on-curve point may go; a control point that happens to fall on the start still shapes
  // its curve.
  if (last > contourStart_ && points_[last].x == points_[contourStart_].x &&
      points_[last].y == points_[contourStart_].y && tags_[last] == FT_CURVE_TAG_ON) {
    points_.SetSize(last);
    tags_.SetSize(last);
  }
  EndContour();
}

void OutlineBuilder::AddRect(const Rect &r, bool reversed) {
  // Zero radii select the four-corner branch.
  AddRoundRect(r, 0, 0, reversed);
}

void OutlineBuilder::AddRoundRect(const Rect &r, float rx, float ry, bool reversed) {
  const float halfW = r.Width() * 0.5f;
  const float halfH = r.Height() * 0.5f;
  // Radii are limited to half a side so that opposite corners meet but do not cross: rx = 20 on a
  // rectangle 10 wide becomes 5.
  rx = rx > halfW ? halfW : rx;
  ry = ry > halfH ? halfH : ry;
  struct Vertex {
    Point p;
    char tag;
  };
  Vertex v[16];
  int32_t n = 0;
  auto on = [&](float x, float y) { v[n++] = {{x, y}, FT_CURVE_TAG_ON}; };
  auto control = [&](float x, float y) { v[n++] = {{x, y}, FT_CURVE_TAG_CUBIC}; };
  // One zero radius is enough to make all corners square, and the negated test sends NaN here too.
  if (!(rx > 0 && ry > 0)) {
    on(r.left, r.top);
    on(r.right, r.top);
    on(r.right, r.bottom);
    on(r.left, r.bottom);
  } else {
    // For a radius of 10 the control points lie 5.52 from where the curve begins, towards the
    // corner.
    const float kx = rx * kQuarterArc;
    const float ky = ry * kQuarterArc;
    // Clockwise on screen from the left end of the top edge; each corner is an on-curve point, two
    // cubic controls and another on-curve point.
    on(r.left + rx, r.top);
    on(r.right - rx, r.top);
    control(r.right - rx + kx, r.top);
    control(r.right, r.top + ry - ky);
    on(r.right, r.top + ry);
    on(r.right, r.bottom - ry);
    control(r.right, r.bottom - ry + ky);
    control(r.right - rx + kx, r.bottom);
    on(r.right - rx, r.bottom);
    on(r.left + rx, r.bottom);
    control(r.left + rx - kx, r.bottom);
    control(r.left, r.bottom - ry + ky);
    on(r.left, r.bottom - ry);
    on(r.left, r.top + ry);
    control(r.left, r.top + ry - ky);
    control(r.left + rx - kx, r.top);
  }
  // The opposite direction lets a ring's inner contour cut a hole under the non-zero rule, the only
  // rule FreeType's monochrome rasteriser knows.
  EndContour();
  contourStart_ = points_.Size();
  open_ = true;
  Add(v[0].p, v[0].tag);
  for (int32_t i = 1; i < n; ++i) {
    // Both directions start at v[0], which is on the curve. Reversed, 16 vertices run 0, 15, 14,
    // 13 and so on, so each pair of controls still sits between its two on-curve points.
    const Vertex &next = reversed ? v[n - i] : v[i];
    Add(next.p, next.tag);
  }
  EndContour();
}

void OutlineBuilder::AddPath(const Path &path) {
  // The failure is passed on, so a path cut short by a failed allocation yields no outline instead
  // of a partial shape.
  if (!path.Ok()) {
    ok_ = false;
    return;
  }
  const auto &points = path.Points();
  const auto &verbs = path.Verbs();
  // One index serves both arrays because Path stores a point for each verb, even for a close.
  for (size_t i = 0; i < verbs.Size(); ++i) {
    switch (verbs[i]) {
      case Path::Verb::kMove:
        MoveTo(points[i]);
        break;
      case Path::Verb::kLine:
        LineTo(points[i]);
        break;
      case Path::Verb::kClose:
        Close();
        break;
    }
  }
}

void OutlineBuilder::AddGlyph(const FT_Outline &glyph, Point origin) {
  short first = 0;
  for (short c = 0; c < glyph.n_contours; ++c) {
    const short last = glyph.contours[c];
    // Contour ends must rise and stay below n_points, or the loop below would read outside the
    // glyph's arrays. On a bad index the contours added so far stay and ok_ is unchanged.
    if (last < first || last >= glyph.n_points) return;
    EndContour();
    contourStart_ = points_.Size();
    open_ = true;
    for (short i = first; i <= last; ++i) {
      // Glyph outlines have y upward from the baseline, so y is subtracted from the pen position;
      // a point at y = 640 lands 10 pixels above it.
      Point p{origin.x + static_cast<float>(glyph.points[i].x) / kOne26Dot6,
              origin.y - static_cast<float>(glyph.points[i].y) / kOne26Dot6};
      // Only the bits that tell on-curve, conic and cubic points apart are kept.
      Add(p, static_cast<char>(FT_CURVE_TAG(glyph.tags[i])));
    }
    EndContour();
    first = static_cast<short>(last + 1);
  }
}

// Replaces the contours by the outline of their stroke. It belongs before Finish, so the width is
// in the builder's own units and is scaled by the matrix along with the shape.
bool OutlineBuilder::Stroke(float width, float miterLimit, bool open) {
  EndContour();
  if (!ok_) return false;
  // Nothing to stroke is no failure: ok_ stays true, although Finish will return null.
  if (contours_.Size() == 0) return true;
  FT_Stroker stroker = Stroker();
  if (!stroker) return ok_ = false;
  FT_Outline source{};
  source.n_points = static_cast<short>(points_.Size());
  source.n_contours = static_cast<short>(contours_.Size());
  source.points = points_.Data();
  source.tags = tags_.Data();
  source.contours = contours_.Data();
  // FreeType takes the radius, half the width, so a width of 3 is passed as 96. The miter limit is
  // 16.16, so 4 becomes 262144; a join beyond it is bevelled.
  FT_Stroker_Set(stroker, To26Dot6(width * 0.5f), FT_STROKER_LINECAP_BUTT, FT_STROKER_LINEJOIN_MITER_FIXED,
                 static_cast<FT_Fixed>(miterLimit * 65536.0f));
  FT_UInt pointCount = 0, contourCount = 0;
  if (FT_Stroker_ParseOutline(stroker, &source, open) != 0 ||
      FT_Stroker_GetCounts(stroker, &pointCount, &contourCount) != 0 || pointCount > kMaxOutlinePoints) {
    return ok_ = false;
  }
  // The extra element keeps each request above zero even when the stroker reports no points or
  // contours.
  FT_Vector *points = AllocateArray<FT_Vector>(pointCount + 1);
  char *tags = AllocateArray<char>(pointCount + 1);
  short *contours = AllocateArray<short>(contourCount + 1);
  if (points && tags && contours) {
    // FT_Stroker_Export appends after the counts already in the outline, so they must start at
    // zero for the contour indices to fit the copied points.
    FT_Outline stroked{};
    stroked.points = points;
    stroked.tags = tags;
    stroked.contours = contours;
    FT_Stroker_Export(stroker, &stroked);
    const size_t n = static_cast<size_t>(stroked.n_points);
    const size_t c = static_cast<size_t>(stroked.n_contours);
    if (points_.Reserve(n) && tags_.Reserve(n) && contours_.Reserve(c)) {
      __builtin_memcpy(points_.Data(), points, n * sizeof(FT_Vector));
      __builtin_memcpy(tags_.Data(), tags, n);
      __builtin_memcpy(contours_.Data(), contours, c * sizeof(short));
      points_.SetSize(n);
      tags_.SetSize(n);
      contours_.SetSize(c);
    } else {
      ok_ = false;
    }
  } else {
    ok_ = false;
  }
  FreeArray(points);
  FreeArray(tags);
  FreeArray(contours);
  return ok_;
}

// Transforms the points in place, so it is called once per build: a second call would map and flip
// them again. The result points into the builder's own arrays and is valid only while the builder
// lives and is not changed.
FT_Outline *OutlineBuilder::Finish(const Matrix &toDevice, bool antiAlias) {
  EndContour();
  if (!ok_ || contours_.Size() == 0) return nullptr;
  // Moves edges that lie exactly on a pixel centre by 1/64 pixel right and down, so ties fall as
  // RoundToInt decides them. Sides at 0.5 and 2.5 become 33 and 161; the centres between them are
  // 96 and 160, which gives columns 1 and 2.
  const FT_Pos nudge = antiAlias ? 0 : 1;
  for (size_t i = 0; i < points_.Size(); ++i) {
    FT_Vector &v = points_[i];
    Point p = toDevice.Map(static_cast<float>(v.x) / kOne26Dot6, static_cast<float>(v.y) / kOne26Dot6);
    v.x = To26Dot6(p.x) + nudge;
    v.y = -(To26Dot6(p.y) + nudge);
  }
  outline_.n_points = static_cast<short>(points_.Size());
  outline_.n_contours = static_cast<short>(contours_.Size());
  outline_.points = points_.Data();
  outline_.tags = tags_.Data();
  outline_.contours = contours_.Data();
  outline_.flags = FT_OUTLINE_NONE;
  return &outline_;
}

namespace {

// Without anti-aliasing a pixel is in when its centre is, which FreeType's monochrome rasteriser
// decides exactly (at corners too, where half coverage is not the same thing). It draws into a
// one-bit bitmap, whose runs then become spans.
bool RenderMonochrome(FT_Library library, FT_Outline *outline, const IRect &clip, SpanSink &sink) {
  FT_BBox box;
  FT_Outline_Get_CBox(outline, &box);
  // Rounds the control box outward to whole pixels and flips it: yMax = -33 and yMin = -161 give
  // rows 0 up to, not including, 3.
  IRect area{static_cast<int32_t>(box.xMin >> 6), static_cast<int32_t>(-((box.yMax + 63) >> 6)),
             static_cast<int32_t>((box.xMax + 63) >> 6), static_cast<int32_t>(-(box.yMin >> 6))};
  // A shape wholly outside the clip counts as drawn, so the caller does not try the other
  // rasteriser.
  if (!area.Intersect(clip)) return true;
  const int32_t pitch = (area.Width() + 7) / 8;
  const size_t bytes = static_cast<size_t>(pitch) * static_cast<size_t>(area.Height());
  uint8_t *bits = AllocateArray<uint8_t>(bytes);
  if (!bits) return false;
  __builtin_memset(bits, 0, bytes);
  FT_Bitmap target{};
  target.rows = static_cast<unsigned>(area.Height());
  target.width = static_cast<unsigned>(area.Width());
  target.pitch = pitch;
  target.buffer = bits;
  target.pixel_mode = FT_PIXEL_MODE_MONO;
  target.num_grays = 2;
  // The bitmap's first row is the area's top; FreeType places it at y = rows - 1.
  const FT_Pos dx = -static_cast<FT_Pos>(area.left) * 64;
  const FT_Pos dy = static_cast<FT_Pos>(area.bottom) * 64;
  // For rows 4 to 9 the area's bottom is 10: row 4 starts at y = -5, and adding 10 puts it at 5,
  // the top row of a six-row bitmap.
  FT_Outline_Translate(outline, dx, dy);
  FT_Raster_Params params{};
  params.target = &target;
  params.source = outline;
  const bool ok = FT_Outline_Render(library, outline, &params) == 0;
  // Undone even after a failure, because RenderOutline may render the same outline again with
  // coverage, and RenderRoundRect uses it for a second band.
  FT_Outline_Translate(outline, -dx, -dy);
  // Spans go out only once the whole bitmap has been rendered, so the fallback in RenderOutline
  // cannot repeat some of them.
  if (ok) {
    for (int32_t row = 0; row < area.Height(); ++row) {
      const uint8_t *line = bits + static_cast<size_t>(pitch) * row;
      int32_t x = 0;
      // Skips clear bits, then collects set ones, so each run becomes one span. The leftmost pixel
      // is the highest bit: pixel 10 is mask 0x20 of byte 1.
      while (x < area.Width()) {
        while (x < area.Width() && !(line[x >> 3] & (0x80 >> (x & 7)))) ++x;
        int32_t start = x;
        while (x < area.Width() && (line[x >> 3] & (0x80 >> (x & 7)))) ++x;
        if (x > start) sink.Span(area.left + start, area.top + row, x - start, 255);
      }
    }
  }
  FreeArray(bits);
  return ok;
}

}  // namespace

bool RenderOutline(FT_Outline *outline, const IRect &clip, bool antiAlias, SpanSink &sink) {
  FT_Library library = FreeTypeLibrary();
  // A null outline and an empty clip give false here, so RenderRoundRect tests for both before it
  // calls.
  if (!outline || !library || clip.IsEmpty()) return false;
  // Should the monochrome rasteriser be missing or memory short, half coverage decides instead.
  if (!antiAlias && RenderMonochrome(library, outline, clip, sink)) return true;
  RenderContext context{&sink, clip, antiAlias};
  FT_Raster_Params params{};
  params.source = outline;
  params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
  params.gray_spans = DeliverSpans;
  params.user = &context;
  // Flipping swaps top and bottom: rows 10 to 19 become y from -20 up to -10, which DeliverSpans
  // turns back into rows.
  params.clip_box = {clip.left, -clip.bottom, clip.right, -clip.top};
  return FT_Outline_Render(library, outline, &params) == 0;
}

namespace {

// Length of [a, b] inside the pixel column [x, x + 1].
float Overlap(int32_t x, float a, float b) {
  // Serves rows as well, with y in place of x. For x = 3, a = 2.25 and b = 3.5 the result is 0.5.
  const float left = a > static_cast<float>(x) ? a : static_cast<float>(x);
  const float right = b < static_cast<float>(x + 1) ? b : static_cast<float>(x + 1);
  return right > left ? right - left : 0;
}

uint32_t ToCoverage(float f) {
  // One half gives 127.5, which rounds up to 128, the threshold kHalfCoverage.
  return f >= 1 ? 255 : (f <= 0 ? 0 : static_cast<uint32_t>(RoundToInt(f * 255)));
}

// Pixel columns from a to b on one row covered `height` of its height: partial ends, an even middle.
void CoverRun(SpanSink &sink, int32_t y, float a, float b, const IRect &clip, bool antiAlias, float height = 1) {
  int32_t first, last;  // solid columns [first, last)
  if (!antiAlias) {
    first = RoundToInt(a);
    last = RoundToInt(b);
  } else {
    // From a = 2.25 to b = 5.5 the solid columns are 3 and 4; column 2 gets 0.75 (191) and column
    // 5 gets 0.5 (128). A whole-numbered end has no partial column.
    first = CeilToInt(a);
    last = FloorToInt(b);
    // From 2.25 to 2.75, first is 3 and last is 2, so column 2 alone receives the width of 0.5.
    if (first > last) {  // a and b inside one column
      const int32_t x = last;
      if (x >= clip.left && x < clip.right) sink.Span(x, y, 1, ToCoverage((b - a) * height));
      return;
    }
    const int32_t leftEdge = first - 1, rightEdge = last;
    if (leftEdge >= clip.left && leftEdge < clip.right && first > a) {
      sink.Span(leftEdge, y, 1, ToCoverage((static_cast<float>(first) - a) * height));
    }
    if (rightEdge >= clip.left && rightEdge < clip.right && b > last) {
      sink.Span(rightEdge, y, 1, ToCoverage((b - static_cast<float>(last)) * height));
    }
  }
  // The solid middle is clipped only now, as the edge columns are found from the unclipped ends.
  // It is sent after both edges, so a row's spans do not arrive from left to right.
  first = first < clip.left ? clip.left : first;
  last = last > clip.right ? clip.right : last;
  const uint32_t solid = antiAlias ? ToCoverage(height) : 255;
  if (first < last && solid) sink.Span(first, y, last - first, solid);
}

// The two side bars of a ring on one row: outer [a, b] less inner [c, d].
void CoverRing(SpanSink &sink, int32_t y, float a, float b, float c, float d, const IRect &clip, bool antiAlias) {
  if (!antiAlias) {
    const int32_t outerLeft = RoundToInt(a), outerRight = RoundToInt(b);
    const int32_t innerLeft = RoundToInt(c), innerRight = RoundToInt(d);
    const int32_t runs[2][2] = {{outerLeft, innerLeft}, {innerRight, outerRight}};
    for (const auto &run : runs) {
      const int32_t from = run[0] < clip.left ? clip.left : run[0];
      const int32_t to = run[1] > clip.right ? clip.right : run[1];
      if (from < to) sink.Span(from, y, to - from, 255);
    }
    return;
  }
  // Each bar takes in the columns its slanting share may touch: with outer 0 to 10 and inner 1.5
  // to 8.5 these are columns 0 and 1, then 8 and 9, and column 1 gets 1 - 0.5, or 128.
  const int32_t bars[2][2] = {{FloorToInt(a), CeilToInt(c)}, {FloorToInt(d), CeilToInt(b)}};
  for (const auto &bar : bars) {
    for (int32_t x = bar[0] < clip.left ? clip.left : bar[0]; x < bar[1] && x < clip.right; ++x) {
      uint32_t coverage = ToCoverage(Overlap(x, a, b) - Overlap(x, c, d));
      if (coverage) sink.Span(x, y, 1, coverage);
    }
  }
}

// A row of a square-cornered ring where the outer shape covers `outerHeight` of the row and the
// inner `innerHeight`: partial side columns pixel by pixel, the even middle as one span.
void CoverPartialRing(SpanSink &sink, int32_t y, const Rect &o, const Rect &i, float outerHeight, float innerHeight,
                      const IRect &clip) {
  auto at = [&](int32_t x) {
    // Width times height is the area covered within the pixel; the inner area is subtracted
    // because the inner shape lies within the outer.
    return ToCoverage(Overlap(x, o.left, o.right) * outerHeight - Overlap(x, i.left, i.right) * innerHeight);
  };
  int32_t middleFrom = CeilToInt(i.left), middleTo = FloorToInt(i.right);
  // An inner shape that lies inside one column has no full columns, so the middle is made empty.
  if (middleFrom > middleTo) middleFrom = middleTo = CeilToInt(i.left);
  const int32_t from = FloorToInt(o.left) < clip.left ? clip.left : FloorToInt(o.left);
  const int32_t to = CeilToInt(o.right) > clip.right ? clip.right : CeilToInt(o.right);
  for (int32_t x = from; x < to; ++x) {
    // If the clip begins to the right of middleFrom, x does not meet it and the middle is sent
    // column by column with the same coverage.
    if (x == middleFrom && middleTo > middleFrom) {
      const int32_t end = middleTo < to ? middleTo : to;
      const uint32_t coverage = ToCoverage(outerHeight - innerHeight);
      if (coverage) sink.Span(x, y, end - x, coverage);
      // The loop's own increment then moves on to `end`.
      x = end - 1;
      continue;
    }
    if (uint32_t coverage = at(x)) sink.Span(x, y, 1, coverage);
  }
}

// Rectangles and their strokes with square corners: every row is covered analytically.
void RenderSquare(const RoundRectShape &shape, const IRect &clip, bool antiAlias, SpanSink &sink) {
  const Rect &o = shape.outer;
  const Rect &i = shape.inner;
  // A stroke wide enough to leave no hole has an empty inner rectangle and is filled as a solid
  // one.
  const bool ring = shape.hasInner && !i.IsEmpty();
  auto rowOverlap = [](int32_t y, float top, float bottom) { return Overlap(y, top, bottom); };
  const int32_t top = antiAlias ? FloorToInt(o.top) : RoundToInt(o.top);
  const int32_t bottom = antiAlias ? CeilToInt(o.bottom) : RoundToInt(o.bottom);
  for (int32_t y = top < clip.top ? clip.top : top; y < bottom && y < clip.bottom; ++y) {
    if (!antiAlias) {
      // The same rounding as for the outer sides, with the bottom row excluded: an inner shape
      // from 1.5 to 4.5 leaves rows 2, 3 and 4 open.
      const bool inInner = ring && y >= RoundToInt(i.top) && y < RoundToInt(i.bottom);
      if (inInner) {
        CoverRing(sink, y, o.left, o.right, i.left, i.right, clip, false);
      } else {
        CoverRun(sink, y, o.left, o.right, clip, false);
      }
      continue;
    }
    const float outerHeight = rowOverlap(y, o.top, o.bottom);
    const float innerHeight = ring ? rowOverlap(y, i.top, i.bottom) : 0;
    // Three kinds of row: untouched by the hole, full height in both shapes, or crossed by a
    // horizontal edge of either, where the two heights must be weighed separately.
    if (innerHeight <= 0) {
      CoverRun(sink, y, o.left, o.right, clip, true, outerHeight);
    } else if (outerHeight >= 1 && innerHeight >= 1) {
      CoverRing(sink, y, o.left, o.right, i.left, i.right, clip, true);
    } else {
      CoverPartialRing(sink, y, o, i, outerHeight, innerHeight, clip);
    }
  }
}

}  // namespace

bool RenderRoundRect(const RoundRectShape &shape, const IRect &clip, bool antiAlias, SpanSink &sink) {
  const Rect &o = shape.outer;
  if (o.IsEmpty() || clip.IsEmpty()) return true;
  if (!(shape.rx > 0) && !(shape.hasInner && shape.innerRx > 0)) {
    RenderSquare(shape, clip, antiAlias, sink);
    return true;
  }
  // Rows wholly within the straight sides of the outer (and inner) shape.
  float straightTop = o.top + shape.ry, straightBottom = o.bottom - shape.ry;
  // A row is straight only if it is so in both shapes, hence the lower of the two tops and the
  // higher of the two bottoms. An outer shape from 0 to 40 with ry 8 and an inner from 2 to 38
  // with innerRy 6 give rows 8 to 31.
  if (shape.hasInner) {
    straightTop = straightTop > shape.inner.top + shape.innerRy ? straightTop : shape.inner.top + shape.innerRy;
    straightBottom =
        straightBottom < shape.inner.bottom - shape.innerRy ? straightBottom : shape.inner.bottom - shape.innerRy;
  }
  // Without anti-aliasing a row belongs where its centre lies.
  const int32_t middleTop = antiAlias ? CeilToInt(straightTop) : RoundToInt(straightTop);
  const int32_t middleBottom = antiAlias ? FloorToInt(straightBottom) : RoundToInt(straightBottom);
  // Without straight rows the first band stays the whole clip and the outline draws everything.
  // Otherwise the bands are the rows above and below, and a clip wholly between them needs no
  // outline.
  IRect bands[2] = {{clip.left, clip.top, clip.right, clip.bottom}, {}};
  if (middleTop < middleBottom) {
    bands[0].bottom = middleTop < clip.bottom ? middleTop : clip.bottom;
    bands[1] = {clip.left, middleBottom > clip.top ? middleBottom : clip.top, clip.right, clip.bottom};
  }
  bool ok = true;
  if (!bands[0].IsEmpty() || !bands[1].IsEmpty()) {
    OutlineBuilder builder;
    builder.AddRoundRect(o, shape.rx, shape.ry);
    if (shape.hasInner && !shape.inner.IsEmpty()) {
      builder.AddRoundRect(shape.inner, shape.innerRx, shape.innerRy, true);
    }
    FT_Outline *outline = builder.Finish(Matrix(), antiAlias);
    // Null can mean a failed build or one without contours, and Ok() tells them apart.
    if (!outline) return builder.Ok();
    for (const IRect &band : bands) {
      // The call stands before `&& ok` so that the second band is still drawn when the first has
      // failed.
      if (!band.IsEmpty()) ok = RenderOutline(outline, band, antiAlias, sink) && ok;
    }
  }
  const int32_t from = middleTop > clip.top ? middleTop : clip.top;
  const int32_t to = middleBottom < clip.bottom ? middleBottom : clip.bottom;
  // Does not run when middleTop is at or past middleBottom, so rows the first band has already
  // drawn are not covered twice.
  for (int32_t y = from; y < to; ++y) {
    if (shape.hasInner && !shape.inner.IsEmpty()) {
      CoverRing(sink, y, o.left, o.right, shape.inner.left, shape.inner.right, clip, antiAlias);
    } else {
      CoverRun(sink, y, o.left, o.right, clip, antiAlias);
    }
  }
  return ok;
}

}  // namespace gfx
