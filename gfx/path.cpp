/*
 * Records a polygon as two parallel arrays with one point per verb, so verbs_[i] and points_[i]
 * belong together. The first failed allocation turns ok_ false, and Add then ignores further
 * segments until Reset.
 */
#include "gfx/path.h"

#include <algorithm>

namespace gfx {

void Path::Add(Verb verb, Point p) {
  if (!ok_) return;
  if (!points_.Push(p)) {
    ok_ = false;
    return;
  }
  if (!verbs_.Push(verb)) ok_ = false;
}

void Path::MoveTo(float x, float y) {
  Add(Verb::kMove, {x, y});
}

void Path::LineTo(float x, float y) {
  if (verbs_.Empty()) {
    Add(Verb::kMove, {0, 0});
  } else if (verbs_.Back() == Verb::kClose) {
    // A new contour after a close starts where the closed one did, as drawing libraries do.
    Point start{0, 0};
    for (size_t i = verbs_.Size(); i-- > 0;) {
      if (verbs_[i] == Verb::kMove) {
        start = points_[i];
        break;
      }
    }
    Add(Verb::kMove, start);
  }
  Add(Verb::kLine, {x, y});
}

void Path::Close() {
  if (!verbs_.Empty() && verbs_.Back() != Verb::kClose) {
    Point last = points_[points_.Size() - 1];
    // A close has no coordinates of its own; repeating the last point keeps both arrays the same
    // length and leaves Bounds unchanged.
    Add(Verb::kClose, last);
  }
}

void Path::Reset() {
  points_.Clear();
  verbs_.Clear();
  ok_ = true;
}

Rect Path::Bounds() const {
  if (points_.Empty()) return {};
  Rect r{points_[0].x, points_[0].y, points_[0].x, points_[0].y};
  for (const Point &p : points_) {
    r.left = std::min(r.left, p.x);
    r.top = std::min(r.top, p.y);
    r.right = std::max(r.right, p.x);
    r.bottom = std::max(r.bottom, p.y);
  }
  return r;
}

}  // namespace gfx
