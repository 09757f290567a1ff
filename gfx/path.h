// A polygon path of straight segments (move, line, close), used for clipping and filling.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx/array.h"
#include "gfx/geometry.h"

namespace gfx {

class Path {
 public:
  enum class Verb : uint8_t { kMove, kLine, kClose };

  void MoveTo(float x, float y);
  // A line without a preceding move starts at the last point, or at (0, 0).
  void LineTo(float x, float y);
  void Close();
  void Reset();

  // False after any allocation failed: such a path draws nothing and clips everything away.
  bool Ok() const { return ok_; }
  bool IsEmpty() const { return verbs_.Empty(); }
  Rect Bounds() const;

  const Array<Point> &Points() const { return points_; }
  const Array<Verb> &Verbs() const { return verbs_; }

 private:
  void Add(Verb verb, Point p);

  Array<Point> points_;
  Array<Verb> verbs_;
  bool ok_ = true;
};

}  // namespace gfx
