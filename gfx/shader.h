// Shaders colour a shape per pixel instead of with the paint's single colour. The 2D layer needs one
// kind: a two-colour radial gradient, clamped beyond its radius.
#pragma once

#include <cstdint>

#include "gfx/color.h"
#include "gfx/geometry.h"
#include "gfx/ref.h"

namespace gfx {

// What one draw call needs from the canvas: device pixels back to the shader's coordinates.
struct ShadeState {
  Matrix deviceToLocal;
};

class Shader : public RefCounted {
 public:
  // False when nothing can be drawn under this matrix (it cannot be inverted).
  virtual bool Prepare(const Matrix &localToDevice, ShadeState *state) const;
  // Premultiplied colours of `count` device pixels starting at (x, y), sampled at pixel centres.
  virtual void ShadeSpan(const ShadeState &state, int32_t x, int32_t y, Pixel *out, int32_t count) const = 0;
  // True when every pixel it yields is opaque.
  virtual bool IsOpaque() const { return false; }
};

class RadialGradient final : public Shader {
 public:
  // Colour `inner` at the centre, `outer` at the radius and beyond. Null for a radius <= 0 (no
  // gradient is drawn then) or when out of memory.
  static Ref<RadialGradient> Make(Point center, float radius, Color inner, Color outer);

  void ShadeSpan(const ShadeState &state, int32_t x, int32_t y, Pixel *out, int32_t count) const override;
  bool IsOpaque() const override { return opaque_; }

 private:
  static constexpr int32_t kSteps = 256;
  RadialGradient(Point center, float radius, Color inner, Color outer);

  Point center_;
  float inverseRadius_;
  bool opaque_;
  // Colours at t = i / 255, interpolated per channel before premultiplication.
  Pixel table_[kSteps];
};

}  // namespace gfx
