// The few numeric helpers the 2D layer needs, written here so that it needs no C maths library.
#pragma once

#include <cstdint>

namespace gfx {

// Coordinates beyond this are clamped before conversion to integers, far outside any surface.
inline constexpr float kCoordinateLimit = 1 << 30;

inline float ClampCoordinate(float v) {
  if (!(v == v)) return 0;  // NaN
  return v < -kCoordinateLimit ? -kCoordinateLimit : (v > kCoordinateLimit ? kCoordinateLimit : v);
}

inline int32_t FloorToInt(float v) {
  v = ClampCoordinate(v);
  int32_t i = static_cast<int32_t>(v);
  return (static_cast<float>(i) > v) ? i - 1 : i;
}
inline int32_t CeilToInt(float v) {
  return -FloorToInt(-v);
}
// Halves round up, as pixel centres do.
inline int32_t RoundToInt(float v) {
  return FloorToInt(v + 0.5f);
}

inline double FloorDouble(double v) {
  if (!(v == v)) return 0;
  if (v >= 4.0e18 || v <= -4.0e18) return v;
  int64_t i = static_cast<int64_t>(v);
  return (static_cast<double>(i) > v) ? static_cast<double>(i - 1) : static_cast<double>(i);
}

// gfx is built with -fno-math-errno, so this is one square-root instruction.
inline double Sqrt(double v) {
  return v > 0 ? __builtin_sqrt(v) : 0;
}
inline float Abs(float v) {
  return v < 0 ? -v : v;
}

struct SinCos {
  double sin;
  double cos;
};

// Sine and cosine of an angle in degrees. Multiples of 90 degrees come out exact, so a quarter
// turn maps pixel grids onto pixel grids.
inline SinCos SinCosDegrees(double degrees) {
  constexpr double kPi = 3.14159265358979323846;
  double turns = degrees / 360.0;
  double d = (turns - FloorDouble(turns)) * 360.0;  // [0, 360)
  int octant = static_cast<int>(d / 45.0);
  if (octant > 7) octant = 7;
  double rest = d - octant * 45.0;  // [0, 45)
  // Fold into [0, 45] degrees: odd octants measure from the next multiple of 90.
  bool odd = octant & 1;
  double x = (odd ? 45.0 - rest : rest) * (kPi / 180.0);
  double x2 = x * x;
  double s = x * (1 - x2 / 6 * (1 - x2 / 20 * (1 - x2 / 42 * (1 - x2 / 72 * (1 - x2 / 110 * (1 - x2 / 156))))));
  double c = 1 - x2 / 2 * (1 - x2 / 12 * (1 - x2 / 30 * (1 - x2 / 56 * (1 - x2 / 90 * (1 - x2 / 132)))));
  // s, c are sin and cos of the folded angle; unfold by quadrant.
  double sinA, cosA;  // of the angle within its quadrant, [0, 90)
  if (odd) {
    sinA = c;
    cosA = s;
  } else {
    sinA = s;
    cosA = c;
  }
  switch (octant >> 1) {
    case 0:
      return {sinA, cosA};
    case 1:
      return {cosA, -sinA};
    case 2:
      return {-sinA, -cosA};
    default:
      return {-cosA, sinA};
  }
}

}  // namespace gfx
