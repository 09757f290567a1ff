// Points, rectangles and the affine matrix of the canvas. Float rectangles follow the rules the
// toolkit relies on: an empty rectangle never intersects anything, and touching is not intersecting.
#pragma once

#include <cstdint>

namespace gfx {

struct Point {
  float x = 0;
  float y = 0;
};

// Whole-pixel rectangle, right and bottom exclusive.
struct IRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  static constexpr IRect FromSize(int32_t width, int32_t height) { return {0, 0, width, height}; }
  constexpr int32_t Width() const { return right - left; }
  constexpr int32_t Height() const { return bottom - top; }
  constexpr bool IsEmpty() const { return left >= right || top >= bottom; }
  constexpr bool operator==(const IRect &) const = default;
  // Shrinks to the overlap; false (and unchanged) when there is none.
  bool Intersect(const IRect &other);
};

struct Rect {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;

  static constexpr Rect FromXYWH(float x, float y, float w, float h) { return {x, y, x + w, y + h}; }
  constexpr float Width() const { return right - left; }
  constexpr float Height() const { return bottom - top; }
  constexpr float CenterX() const { return (left + right) * 0.5f; }
  constexpr float CenterY() const { return (top + bottom) * 0.5f; }
  // NaN edges count as empty.
  constexpr bool IsEmpty() const { return !(left < right && top < bottom); }
  constexpr bool operator==(const Rect &) const = default;

  // Shrinks to the overlap with `other`; false, leaving this unchanged, when they do not intersect.
  bool Intersect(const Rect &other);
  // True when both are non-empty and overlap by more than an edge.
  static bool Intersects(const Rect &a, const Rect &b);
  // Grows to cover `other`; an empty `other` changes nothing and an empty this becomes `other`.
  void Join(const Rect &other);
  // Half-open: left <= x < right and top <= y < bottom.
  bool Contains(float x, float y) const { return !IsEmpty() && x >= left && x < right && y >= top && y < bottom; }
  bool Contains(const Rect &other) const {
    return !IsEmpty() && !other.IsEmpty() && left <= other.left && top <= other.top && right >= other.right &&
           bottom >= other.bottom;
  }
  void Offset(float dx, float dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
  }
  void Inset(float dx, float dy) {
    left += dx;
    right -= dx;
    top += dy;
    bottom -= dy;
  }
  // Smallest whole-pixel rectangle that covers this one.
  IRect RoundOut() const;
  // Edges rounded to the nearest pixel boundary (halves round up), as pixel centres decide.
  IRect Round() const;
};

// 2D affine transform: x' = sx*x + kx*y + tx, y' = ky*x + sy*y + ty.
class Matrix {
 public:
  float sx = 1, kx = 0, tx = 0;
  float ky = 0, sy = 1, ty = 0;

  static Matrix Translate(float dx, float dy);
  static Matrix Scale(float sx, float sy);
  // Rotation by `degrees` (clockwise on screen, y pointing down) about (px, py).
  static Matrix Rotate(float degrees, float px = 0, float py = 0);

  bool IsIdentity() const { return sx == 1 && kx == 0 && tx == 0 && ky == 0 && sy == 1 && ty == 0; }
  bool IsTranslateOnly() const { return sx == 1 && sy == 1 && kx == 0 && ky == 0; }
  bool IsScaleTranslate() const { return kx == 0 && ky == 0; }

  // this = this * other: `other` applies to points first.
  void PreConcat(const Matrix &other);
  void PreTranslate(float dx, float dy) { PreConcat(Translate(dx, dy)); }
  void PreScale(float x, float y) { PreConcat(Scale(x, y)); }
  void PreRotate(float degrees, float px = 0, float py = 0) { PreConcat(Rotate(degrees, px, py)); }

  Point Map(Point p) const { return {sx * p.x + kx * p.y + tx, ky * p.x + sy * p.y + ty}; }
  Point Map(float x, float y) const { return Map(Point{x, y}); }
  // Bounding box of the mapped rectangle.
  Rect MapRect(const Rect &r) const;
  // False when the matrix cannot be inverted (degenerate scale).
  bool Invert(Matrix *out) const;
};

}  // namespace gfx
