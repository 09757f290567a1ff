// Blur mask filters: a shape's coverage is blurred before the paint colours it, for shadows behind
// panels and soft text. Styles follow the usual four: normal, solid, outer and inner.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx/geometry.h"
#include "gfx/ref.h"

namespace gfx {

// 8-bit coverage over a device rectangle.
struct Mask {
  IRect bounds;
  uint8_t *coverage = nullptr;
  size_t rowBytes = 0;

  uint8_t *Row(int32_t y) { return coverage + rowBytes * static_cast<size_t>(y - bounds.top); }
  const uint8_t *Row(int32_t y) const { return coverage + rowBytes * static_cast<size_t>(y - bounds.top); }
};

enum class BlurStyle : uint8_t {
  kNormal,  // blurred inside and outside
  kSolid,   // solid inside, blurred outside
  kOuter,   // nothing inside, blurred outside: a shadow around the shape
  kInner,   // blurred inside, nothing outside
};

class BlurMaskFilter final : public RefCounted {
 public:
  // Null for a radius <= 0, which means no blur at all.
  static Ref<BlurMaskFilter> Make(float radius, BlurStyle style);

  float Radius() const { return radius_; }
  BlurStyle Style() const { return style_; }
  // Pixels the blur can spread beyond the shape on every side.
  int32_t Margin() const;
  // Blurs `mask` in place by the style; the shape must lie at least Margin() inside its bounds.
  // False, leaving the mask as it was, when working memory cannot be had.
  bool Apply(Mask &mask) const;

 private:
  BlurMaskFilter(float radius, BlurStyle style);

  float radius_;
  BlurStyle style_;
  int32_t boxSize_;  // width of each of the three box passes that approximate the Gaussian
};

}  // namespace gfx
