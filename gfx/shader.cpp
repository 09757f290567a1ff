#include "gfx/shader.h"

#include <new>

#include "gfx/math.h"

namespace gfx {

bool Shader::Prepare(const Matrix &localToDevice, ShadeState *state) const {
  return localToDevice.Invert(&state->deviceToLocal);
}

Ref<RadialGradient> RadialGradient::Make(Point center, float radius, Color inner, Color outer) {
  if (!(radius > 0)) return nullptr;
  return Ref<RadialGradient>::Adopt(new (std::nothrow) RadialGradient(center, radius, inner, outer));
}

RadialGradient::RadialGradient(Point center, float radius, Color inner, Color outer)
    : center_(center), inverseRadius_(1.0f / radius), opaque_(AlphaOf(inner) == 255 && AlphaOf(outer) == 255) {
  auto channel = [](uint32_t a, uint32_t b, int32_t i) {
    return (a * static_cast<uint32_t>(kSteps - 1 - i) + b * static_cast<uint32_t>(i) + (kSteps - 1) / 2) / (kSteps - 1);
  };
  for (int32_t i = 0; i < kSteps; ++i) {
    Color c = PackArgb(channel(AlphaOf(inner), AlphaOf(outer), i), channel(RedOf(inner), RedOf(outer), i),
                       channel(GreenOf(inner), GreenOf(outer), i), channel(BlueOf(inner), BlueOf(outer), i));
    table_[i] = Premultiply(c);
  }
}

void RadialGradient::ShadeSpan(const ShadeState &state, int32_t x, int32_t y, Pixel *out, int32_t count) const {
  const Matrix &m = state.deviceToLocal;
  Point p = m.Map(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
  double u = (p.x - center_.x) * inverseRadius_;
  double v = (p.y - center_.y) * inverseRadius_;
  const double du = m.sx * inverseRadius_;
  const double dv = m.ky * inverseRadius_;
  constexpr double kLast = kSteps - 1;
  for (int32_t i = 0; i < count; ++i) {
    double t = Sqrt(u * u + v * v);
    int32_t index = t >= 1 ? kSteps - 1 : RoundToInt(static_cast<float>(t * kLast));
    out[i] = table_[index];
    u += du;
    v += dv;
  }
}

}  // namespace gfx
