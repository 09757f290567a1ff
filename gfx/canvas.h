// Draws into a bitmap through a matrix and a clip, both saved and restored as a pair. Everything
// is drawn source-over. Draw calls return false only when they could not draw for want of memory
// (or of a typeface, for glyphs); drawing nothing because it falls outside the clip is success.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx/array.h"
#include "gfx/bitmap.h"
#include "gfx/geometry.h"
#include "gfx/paint.h"
#include "gfx/path.h"

namespace gfx {

class Blitter;
class ClipMask;
class OutlineBuilder;

class Canvas {
 public:
  Canvas() = default;
  explicit Canvas(Bitmap *bitmap) { SetBitmap(bitmap); }
  Canvas(const Canvas &) = delete;
  Canvas &operator=(const Canvas &) = delete;
  ~Canvas();

  // Draws into `bitmap` from now on (null: nowhere), with the identity matrix, the whole bitmap as
  // clip and no saved states. The bitmap must outlive its use here.
  void SetBitmap(Bitmap *bitmap);
  Bitmap *GetBitmap() const { return bitmap_; }
  int32_t Width() const { return bitmap_ ? bitmap_->Width() : 0; }
  int32_t Height() const { return bitmap_ ? bitmap_->Height() : 0; }

  // Pushes matrix and clip; returns the depth before the push. When the push cannot be stored,
  // nothing is drawn and the matrix and clip stay as they are until the matching Restore.
  int32_t Save();
  // Pops the last Save; without one it does nothing.
  void Restore();
  int32_t SaveCount() const { return static_cast<int32_t>(stack_.Size()) + failedSaves_; }
  void RestoreToCount(int32_t count);

  void Translate(float dx, float dy);
  void Scale(float sx, float sy);
  // Degrees, clockwise on the screen; turns accumulate. With a pivot, the pivot stays in place.
  void Rotate(float degrees);
  void Rotate(float degrees, float px, float py);
  void Concat(const Matrix &matrix);
  void SetMatrix(const Matrix &matrix);
  const Matrix &GetMatrix() const { return matrix_; }

  // Each narrows the clip; false when the clip is empty afterwards (or the mask of a polygon
  // clip could not be allocated, which also empties it).
  bool ClipRect(const Rect &rect);
  // A closed polygon (each contour is closed), filled by the non-zero rule.
  bool ClipPath(const Path &path, bool antiAlias = false);
  // Device pixels that drawing can still reach.
  IRect DeviceClipBounds() const { return clip_; }

  // Replaces every pixel within the clip by the colour (not blended).
  void Clear(Color color);
  // Fills the whole clip with the paint.
  bool DrawPaint(const Paint &paint);
  bool DrawBitmap(const Bitmap &bitmap, float x, float y, const Paint *paint = nullptr);
  // The `source` part of the bitmap (all of it when null) into `dest`, with the paint's alpha and
  // colour filter. Same-size copies at whole pixels are plain row copies; other sizes and rotated
  // matrices sample bilinearly, clamped to the source part.
  bool DrawBitmapRect(const Bitmap &bitmap, const IRect *source, const Rect &dest, const Paint *paint = nullptr);
  bool DrawRect(const Rect &rect, const Paint &paint);
  bool DrawRoundRect(const Rect &rect, float rx, float ry, const Paint &paint);
  // A straight stroke with butt ends; width 0 is a one-pixel hairline.
  bool DrawLine(float x0, float y0, float x1, float y1, const Paint &paint);
  // Connected segments through the points, stroked like lines with mitred joins.
  bool DrawPolyline(const Point *points, size_t count, const Paint &paint);
  // One character with its pen on the baseline at (x, y); glyphs are always anti-aliased.
  bool DrawGlyph(uint32_t codePoint, float x, float y, const Paint &paint);

 private:
  struct SavedState {
    Matrix matrix;
    IRect clip;
    ClipMask *mask;  // one reference
  };

  bool CanDraw() const;
  bool PrepareBlitter(Blitter &blitter, const Paint &paint) const;
  bool DrawOutline(OutlineBuilder &outline, const Paint &paint, bool antiAlias, const Matrix &toDevice);
  bool DrawHairline(Point from, Point to, const Paint &paint);
  bool DrawHairRect(const Rect &rect, const Paint &paint);
  bool DrawRoundRectShape(const Rect &rect, float rx, float ry, const Paint &paint);
  bool DrawBitmap1To1(const Bitmap &bitmap, const IRect &source, int32_t x, int32_t y, const Paint *paint);
  void SetMask(ClipMask *mask);

  Bitmap *bitmap_ = nullptr;
  Matrix matrix_;
  IRect clip_;
  ClipMask *mask_ = nullptr;  // one reference; covers all of clip_ when set
  Array<SavedState> stack_;
  int32_t failedSaves_ = 0;
};

}  // namespace gfx
