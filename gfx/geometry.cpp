/*
 * Does the overlap, union and rounding of rectangles and builds, chains and inverts matrices.
 * Overlap is decided before an edge is changed, so a rectangle without one stays as it was.
 * Combined and inverted matrices are built in a local and copied out last, so an operand or output
 * may be the matrix being read.
 */
#include "gfx/geometry.h"

#include <algorithm>

#include "gfx/math.h"

namespace gfx {

bool IRect::Intersect(const IRect &other) {
  IRect r{std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
          std::min(bottom, other.bottom)};
  if (r.IsEmpty() || IsEmpty() || other.IsEmpty()) return false;
  *this = r;
  return true;
}

bool Rect::Intersect(const Rect &other) {
  if (!Intersects(*this, other)) return false;
  left = std::max(left, other.left);
  top = std::max(top, other.top);
  right = std::min(right, other.right);
  bottom = std::min(bottom, other.bottom);
  return true;
}

bool Rect::Intersects(const Rect &a, const Rect &b) {
  if (a.IsEmpty() || b.IsEmpty()) return false;
  // Shared edges fail the strict comparison: spans 0..10 and 10..20 give 10 < 10.
  return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

void Rect::Join(const Rect &other) {
  if (other.IsEmpty()) return;
  // Without this, an all-zero rectangle joined with 5..9 would stretch to 0..9.
  if (IsEmpty()) {
    *this = other;
    return;
  }
  left = std::min(left, other.left);
  top = std::min(top, other.top);
  right = std::max(right, other.right);
  bottom = std::max(bottom, other.bottom);
}

IRect Rect::RoundOut() const {
  return {FloorToInt(left), FloorToInt(top), CeilToInt(right), CeilToInt(bottom)};
}

IRect Rect::Round() const {
  return {RoundToInt(left), RoundToInt(top), RoundToInt(right), RoundToInt(bottom)};
}

Matrix Matrix::Translate(float dx, float dy) {
  Matrix m;
  m.tx = dx;
  m.ty = dy;
  return m;
}

Matrix Matrix::Scale(float x, float y) {
  Matrix m;
  m.sx = x;
  m.sy = y;
  return m;
}

Matrix Matrix::Rotate(float degrees, float px, float py) {
  SinCos sc = SinCosDegrees(degrees);
  // Values this close to zero are rounding noise: dropping them keeps right angles exact.
  constexpr double kSnap = 1.0 / (1 << 16);
  double s = Abs(static_cast<float>(sc.sin)) < kSnap ? 0 : sc.sin;
  double c = Abs(static_cast<float>(sc.cos)) < kSnap ? 0 : sc.cos;
  Matrix m;
  m.sx = static_cast<float>(c);
  m.kx = static_cast<float>(-s);
  m.ky = static_cast<float>(s);
  m.sy = static_cast<float>(c);
  // Rotation about the pivot: the pivot maps onto itself.
  m.tx = static_cast<float>(px - c * px + s * py);
  // Turning 90 degrees about (10, 0) gives c = 0, s = 1, tx = 10 and ty = -10, so (10, 0) maps to
  // (0 + 10, 10 - 10).
  m.ty = static_cast<float>(py - s * px - c * py);
  return m;
}

void Matrix::PreConcat(const Matrix &o) {
  Matrix r;
  r.sx = sx * o.sx + kx * o.ky;
  r.kx = sx * o.kx + kx * o.sy;
  r.tx = sx * o.tx + kx * o.ty + tx;
  r.ky = ky * o.sx + sy * o.ky;
  r.sy = ky * o.kx + sy * o.sy;
  r.ty = ky * o.tx + sy * o.ty + ty;
  *this = r;
}

Rect Matrix::MapRect(const Rect &r) const {
  // A rotation can make any corner the extreme one, and a negative scale swaps edges; min and max
  // over all four handle both.
  Point corners[4] = {Map(r.left, r.top), Map(r.right, r.top), Map(r.right, r.bottom), Map(r.left, r.bottom)};
  Rect out{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (const Point &p : corners) {
    out.left = std::min(out.left, p.x);
    out.top = std::min(out.top, p.y);
    out.right = std::max(out.right, p.x);
    out.bottom = std::max(out.bottom, p.y);
  }
  return out;
}

bool Matrix::Invert(Matrix *out) const {
  double det = static_cast<double>(sx) * sy - static_cast<double>(kx) * ky;
  // Written so that a NaN determinant fails too.
  if (!(det > 1e-12 || det < -1e-12)) return false;
  double inv = 1.0 / det;
  Matrix m;
  m.sx = static_cast<float>(sy * inv);
  m.kx = static_cast<float>(-kx * inv);
  m.ky = static_cast<float>(-ky * inv);
  m.sy = static_cast<float>(sx * inv);
  // With sx = 2, sy = 1 and tx = 6 this is -6 / 2 = -3: x = 5 maps to 16, and back to 8 - 3 = 5.
  m.tx = static_cast<float>((static_cast<double>(kx) * ty - static_cast<double>(sy) * tx) * inv);
  m.ty = static_cast<float>((static_cast<double>(ky) * tx - static_cast<double>(sx) * ty) * inv);
  *out = m;
  return true;
}

}  // namespace gfx
