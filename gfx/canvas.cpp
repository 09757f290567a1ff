/*
 * Maps shapes, lines, bitmaps and glyphs to device pixels and writes them into the current bitmap.
 * Drawing calls take the cheapest route the matrix allows: whole-pixel fills and row copies first,
 * then analytic round-rect rings, and FreeType outlines for the rest. The clip is a rectangle plus
 * an optional coverage mask whose bounds contain that rectangle; Save shares the mask by reference
 * count, so ClipPath builds a new one instead of editing it. A blur mask filter adds a detour
 * through a temporary mask. Calls that return bool give true when there is simply nothing to draw.
 */
#include "gfx/canvas.h"

#include <algorithm>
#include <new>

#include "gfx/blitter.h"
#include "gfx/glyph_cache.h"
#include "gfx/math.h"
#include "gfx/raster.h"

#include FT_OUTLINE_H

namespace gfx {

// A polygon clip's coverage, shared between saved states until one of them narrows it.
class ClipMask final : public RefCounted {
 public:
  // Returns null when either allocation fails; otherwise the caller owns the one reference.
  // ClipPath calls it only after a successful intersection, and passes those bounds.
  static ClipMask *Make(const IRect &bounds) {
    auto *mask = new (std::nothrow) ClipMask;
    if (!mask) return nullptr;
    size_t bytes = static_cast<size_t>(bounds.Width()) * static_cast<size_t>(bounds.Height());
    mask->mask.coverage = AllocateArray<uint8_t>(bytes);
    if (!mask->mask.coverage) {
      mask->Release();
      return nullptr;
    }
    // The renderer reports only the spans it covers, so every other pixel must already read as
    // uncovered.
    __builtin_memset(mask->mask.coverage, 0, bytes);
    mask->mask.bounds = bounds;
    // Rows are packed without padding, which is what the byte count above assumes.
    mask->mask.rowBytes = static_cast<size_t>(bounds.Width());
    return mask;
  }
  Mask mask;

 private:
  ClipMask() = default;
  ~ClipMask() override { FreeArray(mask.coverage); }
};

namespace {

// Writes spans into a coverage mask; spans never overlap within one outline.
class MaskSink final : public SpanSink {
 public:
  explicit MaskSink(Mask &mask) : mask_(mask) {}
  void Span(int32_t x, int32_t y, int32_t length, uint32_t coverage) override {
    // Stores the coverage instead of accumulating it. Nothing is checked here, so the bounds given
    // to the renderer must be those of the mask; subtracting `bounds.left` turns a device x into a
    // column of the row.
    __builtin_memset(mask_.Row(y) + (x - mask_.bounds.left), static_cast<int>(coverage), static_cast<size_t>(length));
  }

 private:
  Mask &mask_;
};

// Device pixels an outline can touch (FreeType counts y upward).
IRect OutlineBounds(const FT_Outline *outline) {
  FT_BBox box;
  // The control box also encloses off-curve control points, so it can be larger than the shape but
  // not smaller.
  FT_Outline_Get_CBox(outline, &box);
  // Coordinates are 26.6 fixed point: minima round down and maxima round up to whole pixels.
  // Negating y swaps the roles, so the top comes from yMax. With yMin = 10 and yMax = 130, top is
  // -(193 >> 6) = -3 and bottom is -(10 >> 6) = 0.
  return {static_cast<int32_t>(box.xMin >> 6), static_cast<int32_t>(-((box.yMax + 63) >> 6)),
          static_cast<int32_t>((box.xMax + 63) >> 6), static_cast<int32_t>(-(box.yMin >> 6))};
}

IRect Outset(IRect r, int32_t by) {
  return {r.left - by, r.top - by, r.right + by, r.bottom + by};
}

// Tells whether an edge lies exactly on a pixel boundary, where anti-aliasing would produce no
// partial coverage.
bool IsWhole(float v) {
  return static_cast<float>(FloorToInt(v)) == v;
}

// The stroke of a rectangle, square or with rounded corners, is the ring between the shape grown
// and shrunk by half the width: the corners of both stay quarter circles (radius plus or minus
// half the width), and square corners are the mitres a limit of 4 keeps. No stroker is needed.
RoundRectShape StrokeRing(const Rect &r, float rx, float ry, float halfX, float halfY) {
  RoundRectShape shape{};
  shape.outer = r;
  // A negative inset grows the rectangle. For an edge pair 10..50, radius 4 and half width 1, the
  // outer shape is 9..51 with radius 5 and the inner one 11..49 with radius 3.
  shape.outer.Inset(-halfX, -halfY);
  shape.rx = rx > 0 ? rx + halfX : 0;
  shape.ry = ry > 0 ? ry + halfY : 0;
  shape.inner = r;
  shape.inner.Inset(halfX, halfY);
  // A stroke wide enough to swallow the interior leaves no hole, and the ring becomes a solid
  // shape.
  shape.hasInner = !shape.inner.IsEmpty();
  shape.innerRx = rx > halfX ? rx - halfX : 0;
  shape.innerRy = ry > halfY ? ry - halfY : 0;
  // A corner needs both radii to be round; once the stroke uses up one of them, the inner corner
  // is square.
  if (!(shape.innerRx > 0 && shape.innerRy > 0)) shape.innerRx = shape.innerRy = 0;
  return shape;
}

// Accepts rectangles given with swapped edges; the code that follows relies on left <= right and
// top <= bottom.
Rect Sorted(const Rect &r) {
  return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
}

// Samples a bitmap part bilinearly at pixel centres, clamping at the part's edges.
class BitmapSampler final : public Shader {
 public:
  // Keeps a reference to the bitmap, which must outlive the sampler.
  BitmapSampler(const Bitmap &bitmap, const IRect &source) : bitmap_(bitmap), source_(source) {}

  void ShadeSpan(const ShadeState &state, int32_t x, int32_t y, Pixel *out, int32_t count) const override {
    const Matrix &m = state.deviceToLocal;
    // Only the first pixel centre goes through the matrix. The map is affine, so each further
    // pixel along the row moves the source point by the same (sx, ky).
    Point p = m.Map(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
    // 16.16 source coordinates, measured from the centre of the part's first pixel.
    int64_t u = ToFixed(static_cast<double>(p.x) - 0.5);
    // Subtracting half a pixel makes whole coordinates fall on pixel centres. Under an identity
    // matrix, device x = 7 maps to 7.5, giving 7 with a zero fraction, so source pixel 7 comes
    // through unmixed.
    int64_t v = ToFixed(static_cast<double>(p.y) - 0.5);
    const int64_t du = ToFixed(m.sx);
    const int64_t dv = ToFixed(m.ky);
    for (int32_t i = 0; i < count; ++i) {
      out[i] = Sample(u, v);
      u += du;
      v += dv;
    }
  }

 private:
  // Far beyond any bitmap, and far inside what 64 bits hold after a span of steps.
  static int64_t ToFixed(double v) {
    // At this limit a fixed-point value is about 6.55e16, so a start plus 128 equal steps reaches
    // about 8.5e18, still below the 9.2e18 an int64_t holds.
    constexpr double kLimit = 1e12;
    // Only NaN differs from itself; it must be caught here because converting it to an integer is
    // undefined.
    if (!(v == v)) return 0;
    v = v < -kLimit ? -kLimit : (v > kLimit ? kLimit : v);
    return static_cast<int64_t>(v * 65536.0);
  }

  Pixel Sample(int64_t u, int64_t v) const {
    // The weights keep 8 bits of the fraction; far-off coordinates clamp before conversion.
    constexpr int64_t kFar = static_cast<int64_t>(Bitmap::kMaxDimension) << 17;
    // The bound is twice the largest bitmap dimension in 16.16, so the narrowing to 32 bits below
    // works on a small number while the point still lies outside the bitmap and picks the same
    // edge pixel.
    u = std::clamp(u, -kFar, kFar);
    v = std::clamp(v, -kFar, kFar);
    // The shift rounds toward minus infinity, so the fraction stays positive left of zero: -0.25
    // gives x0 = -1 and fx = 192. With a part starting at 0, both neighbours then clamp to column
    // 0 and the edge pixel repeats.
    int32_t x0 = static_cast<int32_t>(u >> 16);
    int32_t y0 = static_cast<int32_t>(v >> 16);
    uint32_t fx = static_cast<uint32_t>((u >> 8) & 0xFF);
    uint32_t fy = static_cast<uint32_t>((v >> 8) & 0xFF);
    // Clamping to the part, not to the bitmap, keeps neighbouring pixels outside the requested
    // part from bleeding into its edges.
    int32_t xa = std::clamp(x0, source_.left, source_.right - 1);
    int32_t xb = std::clamp(x0 + 1, source_.left, source_.right - 1);
    int32_t ya = std::clamp(y0, source_.top, source_.bottom - 1);
    int32_t yb = std::clamp(y0 + 1, source_.top, source_.bottom - 1);
    const Pixel *rowA = bitmap_.Row(ya);
    const Pixel *rowB = bitmap_.Row(yb);
    // Adding the top bit stretches the weight from 0..255 to 0..256: 127 stays 127, 128 becomes
    // 129 and 255 becomes 256. The two rows are mixed horizontally first, then with each other.
    Pixel top = LerpPixel(rowA[xa], rowA[xb], fx + (fx >> 7));
    Pixel bottom = LerpPixel(rowB[xa], rowB[xb], fx + (fx >> 7));
    return LerpPixel(top, bottom, fy + (fy >> 7));
  }

  const Bitmap &bitmap_;
  IRect source_;
};

}  // namespace

// Detaching the bitmap also drops the mask references held by the canvas and by its saved states.
Canvas::~Canvas() {
  SetBitmap(nullptr);
}

// Takes over the caller's reference and adds none. When Restore passes the mask already in use,
// the saved state still holds its own reference, so the release here does not destroy it.
void Canvas::SetMask(ClipMask *mask) {
  if (mask_) mask_->Release();
  mask_ = mask;
}

// Starts over with an identity matrix, the whole bitmap as clip and no saved states. The bitmap is
// only pointed to, never freed here.
void Canvas::SetBitmap(Bitmap *bitmap) {
  while (!stack_.Empty()) {
    // Each stack entry with a mask owns a reference, which has to be given back before the entry
    // goes.
    if (stack_.Back().mask) stack_.Back().mask->Release();
    stack_.Pop();
  }
  failedSaves_ = 0;
  SetMask(nullptr);
  bitmap_ = bitmap;
  matrix_ = Matrix();
  // A null or empty bitmap gets an empty clip.
  clip_ = bitmap && !bitmap->IsEmpty() ? bitmap->Bounds() : IRect{};
}

// Returns the depth before the save, the value to hand to RestoreToCount.
int32_t Canvas::Save() {
  int32_t depth = SaveCount();
  // After one failed push, later saves are counted as failed too. Otherwise a nested save could
  // land on the stack while an outer one is missing, and the restores would pair up wrongly.
  if (failedSaves_ > 0 || !stack_.Push({matrix_, clip_, mask_})) {
    ++failedSaves_;
    return depth;
  }
  // The new entry's own reference, taken only once the push has succeeded.
  if (mask_) mask_->AddRef();
  return depth;
}

void Canvas::Restore() {
  // Failed saves are the innermost ones, so they are unwound first; they stored nothing to bring
  // back.
  if (failedSaves_ > 0) {
    --failedSaves_;
    return;
  }
  // A surplus Restore is ignored.
  if (stack_.Empty()) return;
  SavedState &state = stack_.Back();
  matrix_ = state.matrix;
  clip_ = state.clip;
  SetMask(state.mask);  // takes over the saved reference
  // `state` refers into the stack, so the entry may go only after its fields have been read.
  stack_.Pop();
}

// Does nothing when the depth is already at or below `count`; the test against zero ends the loop
// for a negative count.
void Canvas::RestoreToCount(int32_t count) {
  while (SaveCount() > count && SaveCount() > 0) Restore();
}

void Canvas::Translate(float dx, float dy) {
  // Transforms are ignored while a failed save is pending, here and in the methods below, because
  // its Restore has no stored matrix to go back to.
  if (failedSaves_ == 0) matrix_.PreTranslate(dx, dy);
}
void Canvas::Scale(float sx, float sy) {
  if (failedSaves_ == 0) matrix_.PreScale(sx, sy);
}
void Canvas::Rotate(float degrees) {
  Rotate(degrees, 0, 0);
}
void Canvas::Rotate(float degrees, float px, float py) {
  if (failedSaves_ == 0) matrix_.PreRotate(degrees, px, py);
}
void Canvas::Concat(const Matrix &matrix) {
  if (failedSaves_ == 0) matrix_.PreConcat(matrix);
}
void Canvas::SetMatrix(const Matrix &matrix) {
  if (failedSaves_ == 0) matrix_ = matrix;
}

bool Canvas::ClipRect(const Rect &rect) {
  if (failedSaves_ > 0) return !clip_.IsEmpty();
  // A rotated or skewed rectangle is no longer a rectangle of pixels, so it is clipped as a
  // polygon, without anti-aliasing.
  if (!matrix_.IsScaleTranslate()) {
    Path path;
    Rect r = Sorted(rect);
    path.MoveTo(r.left, r.top);
    path.LineTo(r.right, r.top);
    path.LineTo(r.right, r.bottom);
    path.LineTo(r.left, r.bottom);
    path.Close();
    return ClipPath(path, false);
  }
  // The rectangle snaps to whole pixels and an existing mask is left as it is. The clip may thus
  // become smaller than the mask's bounds, which is why mask rows are indexed relative to those
  // bounds.
  if (!clip_.Intersect(matrix_.MapRect(Sorted(rect)).Round())) clip_ = {};
  return !clip_.IsEmpty();
}

// Narrows the clip to the path. Any failure, including running out of memory, empties the clip, so
// later drawing is suppressed instead of spilling outside the path.
bool Canvas::ClipPath(const Path &path, bool antiAlias) {
  if (failedSaves_ > 0) return !clip_.IsEmpty();
  if (clip_.IsEmpty()) return false;
  OutlineBuilder builder;
  builder.AddPath(path);
  FT_Outline *outline = builder.Finish(matrix_, antiAlias);
  IRect bounds = outline ? OutlineBounds(outline) : IRect{};
  ClipMask *mask = nullptr;
  // The order of the tests matters: the intersection trims `bounds` to the clip before a mask of
  // that size is allocated.
  if (!outline || !bounds.Intersect(clip_) || !(mask = ClipMask::Make(bounds))) {
    clip_ = {};
    return false;
  }
  MaskSink sink(mask->mask);
  if (!RenderOutline(outline, bounds, antiAlias, sink)) {
    mask->Release();
    clip_ = {};
    return false;
  }
  // Combines both clips by multiplying coverage: two half-covered values of 128 give 64. The old
  // mask is only read, since saved states may share it.
  if (mask_) {
    for (int32_t y = bounds.top; y < bounds.bottom; ++y) {
      uint8_t *row = mask->mask.Row(y);
      // The old mask contains the old clip and `bounds` was cut to that clip, so this offset and
      // the whole row stay inside it.
      const uint8_t *old = mask_->mask.Row(y) + (bounds.left - mask_->mask.bounds.left);
      for (int32_t x = 0; x < bounds.Width(); ++x) row[x] = static_cast<uint8_t>(MulDiv255(row[x], old[x]));
    }
  }
  // Releases the old mask, so it has to come after the loop that reads it.
  SetMask(mask);
  clip_ = bounds;
  return true;
}

// Drawing code dereferences `bitmap_` without a further test, so each public drawing method asks
// this first. A pending failed save also blocks drawing, because the state it should have had is
// unknown.
bool Canvas::CanDraw() const {
  return bitmap_ && !bitmap_->IsEmpty() && failedSaves_ == 0 && !clip_.IsEmpty();
}

// Sets the blitter's colour source. False means the shader cannot work under this matrix, which
// callers treat as nothing to draw.
bool Canvas::PrepareBlitter(Blitter &blitter, const Paint &paint) const {
  if (const Shader *shader = paint.GetShader()) {
    ShadeState state;
    // Uses the canvas matrix even when the caller has already mapped its points to device space,
    // so a shader keeps its place in local coordinates.
    if (!shader->Prepare(matrix_, &state)) return false;
    blitter.SetShader(shader, state, paint.Alpha(), paint.GetColorFilter());
    return true;
  }
  Pixel color = Premultiply(paint.GetColor());
  // A plain colour is filtered once here; shader pixels get the filter and the alpha in the
  // blitter.
  if (const ColorMatrixFilter *filter = paint.GetColorFilter()) color = filter->Filter(color);
  blitter.SetColor(color);
  return true;
}

// Replaces pixels instead of blending over them, so a translucent or transparent colour overwrites
// what was there.
void Canvas::Clear(Color color) {
  if (!CanDraw()) return;
  const Pixel value = Premultiply(color);
  for (int32_t y = clip_.top; y < clip_.bottom; ++y) {
    Pixel *row = bitmap_->PixelAddress(clip_.left, y);
    if (!mask_) {
      FillRow(row, clip_.Width(), value);
      continue;
    }
    const uint8_t *coverage = mask_->mask.Row(y) + (clip_.left - mask_->mask.bounds.left);
    for (int32_t x = 0; x < clip_.Width(); ++x) {
      uint32_t c = coverage[x];
      // Partial clip coverage moves the old pixel toward the new value in proportion; the weight
      // is stretched to 0..256, so 128 counts as 129.
      row[x] = LerpPixel(row[x], value, c + (c >> 7));
    }
  }
}

bool Canvas::DrawPaint(const Paint &paint) {
  if (!CanDraw()) return true;
  Blitter blitter(*bitmap_, clip_, mask_ ? &mask_->mask : nullptr);
  if (PrepareBlitter(blitter, paint)) blitter.FillRect(clip_);
  return true;
}

// The caller must have checked CanDraw. `toDevice` is the identity when the builder already holds
// device coordinates.
bool Canvas::DrawOutline(OutlineBuilder &builder, const Paint &paint, bool antiAlias, const Matrix &toDevice) {
  FT_Outline *outline = builder.Finish(toDevice, antiAlias);
  // No outline is an error only if the builder reports one; an empty shape counts as drawn.
  if (!outline) return builder.Ok();
  Blitter blitter(*bitmap_, clip_, mask_ ? &mask_->mask : nullptr);
  if (!PrepareBlitter(blitter, paint)) return true;
  const BlurMaskFilter *blur = paint.GetMaskFilter();
  if (!blur) return RenderOutline(outline, clip_, antiAlias, blitter);
  // The blur spreads coverage by its margin, so the mask reaches that far past the shape, and the
  // shape is needed that far outside the clip.
  const int32_t margin = blur->Margin();
  IRect bounds = Outset(OutlineBounds(outline), margin);
  // With a margin of 6 and a clip starting at x = 0, a shape ending at -4 still matters: its mask
  // spans up to 2 and is cut at -6, which keeps the pixels that blur into the clip.
  if (!bounds.Intersect(Outset(clip_, margin))) return true;
  Mask mask{bounds, nullptr, static_cast<size_t>(bounds.Width())};
  const size_t bytes = mask.rowBytes * static_cast<size_t>(bounds.Height());
  mask.coverage = AllocateArray<uint8_t>(bytes);
  if (!mask.coverage) return false;
  __builtin_memset(mask.coverage, 0, bytes);
  MaskSink sink(mask);
  // The shape is rendered against the mask's bounds, not the clip, and blurred in place; the
  // blitter applies the clip afterwards.
  const bool ok = RenderOutline(outline, bounds, antiAlias, sink) && blur->Apply(mask);
  if (ok) blitter.FillMask(mask);
  FreeArray(mask.coverage);
  return ok;
}

// Takes device coordinates and expects CanDraw to have been checked.
bool Canvas::DrawHairline(Point from, Point to, const Paint &paint) {
  Blitter blitter(*bitmap_, clip_, mask_ ? &mask_->mask : nullptr);
  if (!PrepareBlitter(blitter, paint)) return true;
  auto plot = [&](int32_t x, int32_t y) {
    // Span accepts only pixels inside the clip, and the minor coordinate has not been limited by
    // the loop bounds.
    if (x >= clip_.left && x < clip_.right && y >= clip_.top && y < clip_.bottom) blitter.Span(x, y, 1, 255);
  };
  const float dx = to.x - from.x;
  const float dy = to.y - from.y;
  // Walk the longer axis one pixel centre at a time; the other coordinate picks the pixel it falls
  // in. The end point is left out, so joined segments share no pixel. Only the steps inside the
  // clip are walked, so a line to a far-off point costs no more than the pixels it can touch.
  const bool alongX = Abs(dx) >= Abs(dy);
  const float fromMajor = alongX ? from.x : from.y, toMajor = alongX ? to.x : to.y;
  const float fromMinor = alongX ? from.y : from.x;
  // For two equal points this is 0 / 0, but then start equals end and the loop never uses it.
  const float slope = alongX ? dy / dx : dx / dy;
  // Rounding selects the pixels whose centres lie between the ends: 2.3 to 5.7 gives steps 2 to 5,
  // with centres 2.5 to 5.5. If y goes from 1.0 to 2.7 along them, the slope is 0.5 and the rows
  // are 1, 1, 2, 2.
  const int32_t start = RoundToInt(fromMajor), end = RoundToInt(toMajor);
  int32_t first = std::min(start, end), last = std::max(start, end);  // steps [first, last)
  first = std::max(first, alongX ? clip_.left : clip_.top);
  last = std::min(last, alongX ? clip_.right : clip_.bottom);
  for (int32_t step = first; step < last; ++step) {
    const int32_t other = FloorToInt(fromMinor + (static_cast<float>(step) + 0.5f - fromMajor) * slope);
    if (alongX) {
      plot(step, other);
    } else {
      plot(other, step);
    }
  }
  return true;
}

// Expects a sorted rectangle.
bool Canvas::DrawHairRect(const Rect &rect, const Paint &paint) {
  if (!matrix_.IsScaleTranslate()) {
    // The first corner is repeated to close the loop; each segment leaves out its end point, which
    // the next one draws.
    Point p[5] = {matrix_.Map(rect.left, rect.top), matrix_.Map(rect.right, rect.top),
                  matrix_.Map(rect.right, rect.bottom), matrix_.Map(rect.left, rect.bottom),
                  matrix_.Map(rect.left, rect.top)};
    for (int32_t i = 0; i < 4; ++i) DrawHairline(p[i], p[i + 1], paint);
    return true;
  }
  // Edges as whole rows and columns, each pixel once, so translucent corners are not doubled.
  const Rect d = matrix_.MapRect(rect);
  const int32_t left = FloorToInt(d.left), right = FloorToInt(d.right);
  const int32_t top = FloorToInt(d.top), bottom = FloorToInt(d.bottom);
  Blitter blitter(*bitmap_, clip_, mask_ ? &mask_->mask : nullptr);
  if (!PrepareBlitter(blitter, paint)) return true;
  // The pixels holding the right and bottom edges belong to the frame, hence the + 1. For left 2,
  // right 5, top 1 and bottom 3, the rows cover columns 2 to 5 on rows 1 and 3, and the side
  // columns add only row 2.
  blitter.FillRect({left, top, right + 1, top + 1});
  // When both edges fall in the same row or column, the second fill is skipped so that a
  // translucent colour is not blended twice.
  if (bottom > top) blitter.FillRect({left, bottom, right + 1, bottom + 1});
  blitter.FillRect({left, top + 1, left + 1, bottom});
  if (right > left) blitter.FillRect({right, top + 1, right + 1, bottom});
  return true;
}

bool Canvas::DrawRoundRectShape(const Rect &rect, float rx, float ry, const Paint &paint) {
  // Axis-aligned: rectangles and their strokes are ring shapes in device space.
  const Rect d = matrix_.MapRect(rect);
  // A mirrored axis has a negative scale, but radii and stroke widths need its size only.
  const float scaleX = Abs(matrix_.sx), scaleY = Abs(matrix_.sy);
  rx *= scaleX;
  ry *= scaleY;
  if (!(rx > 0 && ry > 0)) rx = ry = 0;
  RoundRectShape shape{};
  if (paint.GetStyle() == Paint::Style::kFill) {
    shape.outer = d;
    shape.rx = rx;
    shape.ry = ry;
  } else {
    const float width = paint.StrokeWidth();
    // A hairline is one device pixel wide whatever the matrix.
    const float halfX = width > 0 ? width * scaleX * 0.5f : 0.5f;
    const float halfY = width > 0 ? width * scaleY * 0.5f : 0.5f;
    shape = StrokeRing(d, rx, ry, halfX, halfY);
  }
  const bool aa = paint.IsAntiAlias();
  Blitter blitter(*bitmap_, clip_, mask_ ? &mask_->mask : nullptr);
  if (!PrepareBlitter(blitter, paint)) return true;
  const BlurMaskFilter *blur = paint.GetMaskFilter();
  if (!blur) return RenderRoundRect(shape, clip_, aa, blitter);
  const int32_t margin = blur->Margin();
  IRect bounds = Outset(shape.outer.RoundOut(), margin + 1);
  // As in DrawOutline, the mask keeps what lies within one margin of the clip.
  if (!bounds.Intersect(Outset(clip_, margin))) return true;
  Mask mask{bounds, nullptr, static_cast<size_t>(bounds.Width())};
  const size_t bytes = mask.rowBytes * static_cast<size_t>(bounds.Height());
  mask.coverage = AllocateArray<uint8_t>(bytes);
  if (!mask.coverage) return false;
  __builtin_memset(mask.coverage, 0, bytes);
  MaskSink sink(mask);
  bool ok = RenderRoundRect(shape, bounds, aa, sink) && blur->Apply(mask);
  if (ok) blitter.FillMask(mask);
  FreeArray(mask.coverage);
  return ok;
}

bool Canvas::DrawRect(const Rect &rect, const Paint &paint) {
  if (!CanDraw()) return true;
  const Rect r = Sorted(rect);
  const bool aa = paint.IsAntiAlias();
  const bool fill = paint.GetStyle() == Paint::Style::kFill;
  if (matrix_.IsScaleTranslate()) {
    const Rect d = matrix_.MapRect(r);
    // When every edge is on a pixel boundary, anti-aliasing changes nothing, so the plain fill
    // serves and Round is exact. Without anti-aliasing the edges snap to whole pixels anyway.
    if (fill && !paint.GetMaskFilter() &&
        (!aa || (IsWhole(d.left) && IsWhole(d.top) && IsWhole(d.right) && IsWhole(d.bottom)))) {
      Blitter blitter(*bitmap_, clip_, mask_ ? &mask_->mask : nullptr);
      if (PrepareBlitter(blitter, paint)) blitter.FillRect(d.Round());
      return true;
    }
    if (!fill && paint.StrokeWidth() == 0 && !aa) return DrawHairRect(r, paint);
    return DrawRoundRectShape(r, 0, 0, paint);
  }
  if (!fill && paint.StrokeWidth() == 0 && !aa) return DrawHairRect(r, paint);
  OutlineBuilder builder;
  if (fill) {
    builder.AddRect(r);
  } else if (paint.StrokeWidth() == 0) {
    // An anti-aliased hairline is a one-pixel stroke in device space.
    builder.MoveTo(matrix_.Map(r.left, r.top));
    // The corners are mapped before stroking, so the width of 1 is in device pixels, and the
    // identity passed below keeps them from being mapped twice.
    builder.LineTo(matrix_.Map(r.right, r.top));
    builder.LineTo(matrix_.Map(r.right, r.bottom));
    builder.LineTo(matrix_.Map(r.left, r.bottom));
    builder.Close();
    builder.Stroke(1, paint.StrokeMiter(), false);
    return DrawOutline(builder, paint, aa, Matrix());
  } else {
    builder.AddRect(r);
    builder.Stroke(paint.StrokeWidth(), paint.StrokeMiter(), false);
  }
  return DrawOutline(builder, paint, aa, matrix_);
}

bool Canvas::DrawRoundRect(const Rect &rect, float rx, float ry, const Paint &paint) {
  // The negated test sends NaN radii to the plain rectangle too.
  if (!(rx > 0 && ry > 0)) return DrawRect(rect, paint);
  if (!CanDraw()) return true;
  const Rect r = Sorted(rect);
  if (matrix_.IsScaleTranslate()) return DrawRoundRectShape(r, rx, ry, paint);
  // Rotated: the outline of the shape, or the stroker's outline of its edge.
  OutlineBuilder builder;
  builder.AddRoundRect(r, rx, ry);
  if (paint.GetStyle() == Paint::Style::kStroke) {
    builder.Stroke(paint.StrokeWidth() > 0 ? paint.StrokeWidth() : 1, paint.StrokeMiter(), false);
  }
  return DrawOutline(builder, paint, paint.IsAntiAlias(), matrix_);
}

bool Canvas::DrawLine(float x0, float y0, float x1, float y1, const Paint &paint) {
  Point points[2] = {{x0, y0}, {x1, y1}};
  return DrawPolyline(points, 2, paint);
}

bool Canvas::DrawPolyline(const Point *points, size_t count, const Paint &paint) {
  // A missing array or a single point has no segment to draw and is no error.
  if (!CanDraw() || !points || count < 2) return true;
  const bool aa = paint.IsAntiAlias();
  const float width = paint.StrokeWidth();
  if (width == 0 && !aa) {
    // Each segment leaves out its end point, so joints are not blended twice.
    for (size_t i = 1; i < count; ++i) DrawHairline(matrix_.Map(points[i - 1]), matrix_.Map(points[i]), paint);
    return true;
  }
  OutlineBuilder builder;
  if (width == 0) {
    // Anti-aliased hairline: a one-pixel stroke of the mapped points.
    builder.MoveTo(matrix_.Map(points[0]));
    for (size_t i = 1; i < count; ++i) builder.LineTo(matrix_.Map(points[i]));
    builder.Stroke(1, paint.StrokeMiter(), true);
    return DrawOutline(builder, paint, aa, Matrix());
  }
  if (count == 2) {
    // A single segment is its stroke rectangle; no stroker needed.
    const float dx = points[1].x - points[0].x;
    const float dy = points[1].y - points[0].y;
    const double length = Sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    // A segment without length has no direction, and the division below would fail.
    if (length == 0) return true;
    // (nx, ny) is the segment's normal, half a stroke width long. From (0, 0) to (10, 0) with
    // width 4 it is (0, 2), giving corners at y = 2 and y = -2. The width is in local units, so
    // the matrix is applied afterwards.
    const float nx = static_cast<float>(-dy / length * width * 0.5);
    const float ny = static_cast<float>(dx / length * width * 0.5);
    builder.MoveTo({points[0].x + nx, points[0].y + ny});
    builder.LineTo({points[1].x + nx, points[1].y + ny});
    builder.LineTo({points[1].x - nx, points[1].y - ny});
    builder.LineTo({points[0].x - nx, points[0].y - ny});
    builder.Close();
    return DrawOutline(builder, paint, aa, matrix_);
  }
  builder.MoveTo(points[0]);
  for (size_t i = 1; i < count; ++i) builder.LineTo(points[i]);
  // Three or more points need joins between segments, which the stroker supplies.
  builder.Stroke(width, paint.StrokeMiter(), true);
  return DrawOutline(builder, paint, aa, matrix_);
}

bool Canvas::DrawBitmap(const Bitmap &bitmap, float x, float y, const Paint *paint) {
  const Rect dest = Rect::FromXYWH(x, y, static_cast<float>(bitmap.Width()), static_cast<float>(bitmap.Height()));
  // Passing the natural size lets a whole-pixel translation reach the one-to-one copy.
  return DrawBitmapRect(bitmap, nullptr, dest, paint);
}

// `source` must lie inside the bitmap, and (x, y) is the device position of its top-left pixel.
bool Canvas::DrawBitmap1To1(const Bitmap &bitmap, const IRect &source, int32_t x, int32_t y, const Paint *paint) {
  IRect area{x, y, x + source.Width(), y + source.Height()};
  if (!area.Intersect(clip_)) return true;
  const uint32_t alpha = paint ? paint->Alpha() : 255;
  const ColorMatrixFilter *filter = paint ? paint->GetColorFilter() : nullptr;
  const int32_t width = area.Width();
  // Whatever the clip cuts off on the left is skipped in the source too: with x = -5 and a clip
  // starting at 0, reading begins 5 pixels into the part.
  const int32_t fromX = source.left + (area.left - x);
  for (int32_t row = area.top; row < area.bottom; ++row) {
    const Pixel *from = bitmap.Row(source.top + (row - y)) + fromX;
    Pixel *to = bitmap_->PixelAddress(area.left, row);
    const uint8_t *coverage = mask_ ? mask_->mask.Row(row) + (area.left - mask_->mask.bounds.left) : nullptr;
    if (!filter && !coverage) {
      // The hot path of composition: opaque rows are copied, others blended.
      if (alpha == 255 && bitmap.IsOpaque()) {
        CopyRow(to, from, width);
      } else {
        BlendRowAlpha(to, from, width, alpha);
      }
      continue;
    }
    Pixel scratch[kChunk];
    for (int32_t done = 0; done < width; done += kChunk) {
      const int32_t n = std::min(kChunk, width - done);
      // The filter works in place, so it gets a copy and the source bitmap stays unchanged.
      __builtin_memcpy(scratch, from + done, static_cast<size_t>(n) * sizeof(Pixel));
      if (filter) filter->FilterSpan(scratch, n);
      if (!coverage) {
        BlendRowAlpha(to + done, scratch, n, alpha);
        continue;
      }
      for (int32_t i = 0; i < n; ++i) {
        // Clip coverage and paint alpha merge into one factor, for example 128 and 128 into 64. A
        // premultiplied pixel of 0 is fully transparent and would leave the target as it is.
        uint32_t c = MulDiv255(coverage[done + i], alpha);
        if (c != 0 && scratch[i] != 0) to[done + i] = SourceOver(ScalePixel(scratch[i], c), to[done + i]);
      }
    }
  }
  return true;
}

bool Canvas::DrawBitmapRect(const Bitmap &bitmap, const IRect *source, const Rect &dest, const Paint *paint) {
  if (!CanDraw() || bitmap.IsEmpty()) return true;
  IRect part = bitmap.Bounds();
  if (source && !part.Intersect(*source)) return true;
  if (paint && paint->Alpha() == 0) return true;
  const Rect d = Sorted(dest);
  if (d.IsEmpty()) return true;
  if (matrix_.IsTranslateOnly() && d.Width() == static_cast<float>(part.Width()) &&
      d.Height() == static_cast<float>(part.Height())) {
    const float x = d.left + matrix_.tx;
    const float y = d.top + matrix_.ty;
    // Equal sizes are not enough: at a fractional position each device pixel straddles source
    // pixels and has to be sampled.
    if (IsWhole(x) && IsWhole(y)) return DrawBitmap1To1(bitmap, part, FloorToInt(x), FloorToInt(y), paint);
  }
  // Every other case samples the part through the inverse of part -> dest -> device.
  Matrix partToDevice = matrix_;
  // Each Pre call acts before those already in the matrix, so a point meets them in reverse. With
  // a part at x = 10, 20 wide, and a destination at 100, 40 wide, source x = 15 becomes 5, then
  // 10, then 110.
  partToDevice.PreTranslate(d.left, d.top);
  partToDevice.PreScale(d.Width() / static_cast<float>(part.Width()), d.Height() / static_cast<float>(part.Height()));
  partToDevice.PreTranslate(static_cast<float>(-part.left), static_cast<float>(-part.top));
  BitmapSampler sampler(bitmap, part);
  ShadeState state;
  if (!sampler.Prepare(partToDevice, &state)) return true;
  Blitter blitter(*bitmap_, clip_, mask_ ? &mask_->mask : nullptr);
  // The blitter points at the local sampler, so both must stay within this call.
  blitter.SetShader(&sampler, state, paint ? paint->Alpha() : 255, paint ? paint->GetColorFilter() : nullptr);
  if (matrix_.IsScaleTranslate()) {
    // Axis-aligned edges snap to whole pixels here, whether or not the paint asks for
    // anti-aliasing.
    blitter.FillRect(matrix_.MapRect(d).Round());
    return true;
  }
  OutlineBuilder builder;
  builder.AddRect(d);
  FT_Outline *outline = builder.Finish(matrix_, paint && paint->IsAntiAlias());
  if (!outline) return builder.Ok();
  return RenderOutline(outline, clip_, paint && paint->IsAntiAlias(), blitter);
}

// The strike is looked up first, so failing to get one is reported even when the canvas cannot
// draw.
bool Canvas::DrawGlyph(uint32_t codePoint, float x, float y, const Paint &paint) {
  Ref<GlyphStrike> strike = FindStrike(paint);
  if (!strike) return false;
  if (!CanDraw()) return true;
  if (!matrix_.IsTranslateOnly()) {
    // Rotated or scaled text is rasterised from the outline each time; cached masks would blur.
    const FT_Outline *glyph = strike->LoadOutline(codePoint);
    if (!glyph) return true;
    OutlineBuilder builder;
    builder.AddGlyph(*glyph, {x, y});
    // Outline text is anti-aliased whatever the paint says.
    return DrawOutline(builder, paint, true, matrix_);
  }
  const Glyph *glyph = strike->Find(codePoint);
  if (!glyph) return false;
  // A glyph without a mask has nothing to show and counts as drawn.
  if (!glyph->mask) return true;
  // The cached mask fits whole pixels only, so the origin is rounded. `top` counts upward from the
  // baseline: at a baseline of 20, a top of 9 puts the first row at 11.
  const int32_t left = RoundToInt(x + matrix_.tx) + glyph->left;
  const int32_t top = RoundToInt(y + matrix_.ty) - glyph->top;
  // The cast only satisfies Mask's mutable pointer; the cached coverage must not be written. That
  // is why the blur below works on a copy.
  Mask mask{{left, top, left + glyph->width, top + glyph->height}, const_cast<uint8_t *>(glyph->mask), glyph->width};
  Blitter blitter(*bitmap_, clip_, mask_ ? &mask_->mask : nullptr);
  if (!PrepareBlitter(blitter, paint)) return true;
  const BlurMaskFilter *blur = paint.GetMaskFilter();
  if (!blur) {
    blitter.FillMask(mask);
    return true;
  }
  const int32_t margin = blur->Margin();
  // The margin goes on both sides, so the row length matches the outset bounds. A glyph 8 wide
  // with margin 3 gets rows of 14 bytes and sits in columns 3 to 10.
  Mask blurred{Outset(mask.bounds, margin), nullptr, static_cast<size_t>(glyph->width) + 2 * margin};
  const size_t bytes = blurred.rowBytes * static_cast<size_t>(blurred.bounds.Height());
  blurred.coverage = AllocateArray<uint8_t>(bytes);
  if (!blurred.coverage) return false;
  __builtin_memset(blurred.coverage, 0, bytes);
  for (int32_t row = 0; row < glyph->height; ++row) {
    __builtin_memcpy(blurred.Row(mask.bounds.top + row) + margin, glyph->mask + static_cast<size_t>(row) * glyph->width,
                     glyph->width);
  }
  const bool ok = blur->Apply(blurred);
  if (ok) blitter.FillMask(blurred);
  FreeArray(blurred.coverage);
  return ok;
}

}  // namespace gfx
