// Double-precision mathematics. sqrt is the SSE instruction; the rounding functions and fmod are exact; the
// transcendental functions use the x87 unit, which works in 64-bit precision internally and so stays within a
// unit or two in the last place of a double. Special values follow the C standard's tables.
#include <float.h>
#include <math.h>
#include <stdint.h>

enum {
  kMantissaBits = 52,
  kExponentBias = 1023,
};

static uint64_t Bits(double x) {
  uint64_t bits;
  __builtin_memcpy(&bits, &x, sizeof(bits));
  return bits;
}

static double FromBits(uint64_t bits) {
  double x;
  __builtin_memcpy(&x, &bits, sizeof(x));
  return x;
}

static int Exponent(double x) {
  return (int)((Bits(x) >> kMantissaBits) & 0x7FF) - kExponentBias;
}

double sqrt(double x) {
  __asm__("sqrtsd %1, %0" : "=x"(x) : "x"(x));
  return x;
}

double fabs(double x) {
  return FromBits(Bits(x) & ~(1ull << 63));
}

// Clears the fraction bits below the binary point: rounding toward zero, exact for every double.
double trunc(double x) {
  const int e = Exponent(x);
  if (e >= kMantissaBits) return x;  // already whole, or inf or NaN
  if (e < 0) return FromBits(Bits(x) & (1ull << 63));
  const uint64_t fraction = (1ull << (kMantissaBits - e)) - 1;
  return FromBits(Bits(x) & ~fraction);
}

double floor(double x) {
  const double t = trunc(x);
  return t > x ? t - 1.0 : t;
}

double ceil(double x) {
  const double t = trunc(x);
  return t < x ? t + 1.0 : t;
}

// Halfway cases go away from zero. The comparison is on the exact difference, so 0.49999999999999994 stays 0.
double round(double x) {
  const double t = trunc(x);
  const double d = fabs(x - t);
  if (d >= 0.5) return x < 0 ? t - 1.0 : t + 1.0;
  return t;
}

long lround(double x) {
  return (long)round(x);
}

// FPREM reduces by whole multiples of y exactly; it may need several passes for a large quotient.
double fmod(double x, double y) {
  long double r = x;
  __asm__(
      "1: fprem\n\t"
      "fnstsw %%ax\n\t"
      "testb $4, %%ah\n\t"
      "jnz 1b"
      : "+t"(r)
      : "u"((long double)y)
      : "ax", "cc");
  return (double)r;
}

double frexp(double x, int *exponent) {
  *exponent = 0;
  if (x == 0.0 || isnan(x) || isinf(x)) return x;
  int e = Exponent(x);
  if (e == -kExponentBias) {  // subnormal: scale it into the normal range first
    x *= 0x1p64;
    e = Exponent(x) - 64;
  }
  *exponent = e + 1;
  return FromBits((Bits(x) & ~(0x7FFull << kMantissaBits)) | ((uint64_t)(kExponentBias - 1) << kMantissaBits));
}

// FSCALE multiplies by a power of two in extended range; the one rounding to double happens at the end.
double ldexp(double x, int exponent) {
  long double r = x;
  __asm__("fscale" : "+t"(r) : "u"((long double)exponent));
  return (double)r;
}

double modf(double x, double *integral) {
  const double t = trunc(x);
  *integral = t;
  if (isinf(x)) return __builtin_copysign(0.0, x);
  return __builtin_copysign(x - t, x);
}

// FSIN, FCOS and FPTAN take arguments below 2^63; larger ones are first reduced by 2*pi with FPREM1.
static long double ReduceForTrig(long double x) {
  if (fabs((double)x) < 0x1p63) return x;
  long double two_pi;
  __asm__("fldpi\n\tfadd %%st(0), %%st(0)" : "=t"(two_pi));
  __asm__(
      "1: fprem1\n\t"
      "fnstsw %%ax\n\t"
      "testb $4, %%ah\n\t"
      "jnz 1b"
      : "+t"(x)
      : "u"(two_pi)
      : "ax", "cc");
  return x;
}

double sin(double x) {
  if (!isfinite(x)) return x - x;  // NaN for infinities, and NaN stays NaN
  long double r = ReduceForTrig(x);
  __asm__("fsin" : "+t"(r));
  return (double)r;
}

double cos(double x) {
  if (!isfinite(x)) return x - x;  // NaN for infinities, and NaN stays NaN
  long double r = ReduceForTrig(x);
  __asm__("fcos" : "+t"(r));
  return (double)r;
}

double tan(double x) {
  if (!isfinite(x)) return x - x;  // NaN for infinities, and NaN stays NaN
  long double r = ReduceForTrig(x);
  // FPTAN pushes 1.0 above the result; it is popped here.
  __asm__("fptan\n\tfstp %%st(0)" : "+t"(r));
  return (double)r;
}

// The compiler joins sin and cos of one argument into this call.
void sincos(double x, double *sine, double *cosine) {
  *sine = sin(x);
  *cosine = cos(x);
}

// FPATAN computes atan(st1 / st0) in the right quadrant, signed zeros and infinities included.
double atan2(double y, double x) {
  long double r;
  __asm__("fpatan" : "=t"(r) : "0"((long double)x), "u"((long double)y) : "st(1)");
  return (double)r;
}

double atan(double x) {
  return atan2(x, 1.0);
}

// 2^t for any finite t, in extended precision: 2^fraction by F2XM1, then scaled by 2^whole.
static long double Exp2(long double t) {
  long double whole, fraction;
  __asm__("frndint" : "=t"(whole) : "0"(t));
  fraction = t - whole;
  __asm__("f2xm1" : "+t"(fraction));
  long double r = fraction + 1.0L;
  __asm__("fscale" : "+t"(r) : "u"(whole));
  return r;
}

double exp(double x) {
  if (isnan(x)) return x;
  if (x > 1000.0) return HUGE_VAL;
  if (x < -1000.0) return 0.0;
  long double log2e;
  __asm__("fldl2e" : "=t"(log2e));
  return (double)Exp2(x * log2e);
}

// log2 of a positive finite x, times y, by FYL2X.
static long double YLog2X(long double y, long double x) {
  long double r;
  __asm__("fyl2x" : "=t"(r) : "0"(x), "u"(y) : "st(1)");
  return r;
}

double log(double x) {
  if (isnan(x)) return x;
  if (x < 0.0) return NAN;
  if (x == 0.0) return -HUGE_VAL;
  if (isinf(x)) return x;
  long double ln2;
  __asm__("fldln2" : "=t"(ln2));
  return (double)YLog2X(ln2, x);
}

static int IsInteger(double y) {
  return trunc(y) == y;
}
static int IsOddInteger(double y) {
  return IsInteger(y) && fabs(y) < 0x1p53 && fmod(y, 2.0) != 0.0;
}

double pow(double x, double y) {
  if (y == 0.0 || x == 1.0) return 1.0;
  if (isnan(x) || isnan(y)) return x + y;
  const int odd = IsOddInteger(y);
  if (x == 0.0) {
    if (y < 0.0) return odd ? __builtin_copysign(HUGE_VAL, x) : HUGE_VAL;
    return odd ? x : 0.0;
  }
  if (isinf(y)) {
    const double ax = fabs(x);
    if (ax == 1.0) return 1.0;
    return (ax > 1.0) == (y > 0.0) ? HUGE_VAL : 0.0;
  }
  if (isinf(x)) {
    const double magnitude = y > 0.0 ? HUGE_VAL : 0.0;
    return x < 0.0 && odd ? -magnitude : magnitude;
  }
  double sign = 1.0;
  if (x < 0.0) {
    if (!IsInteger(y)) return NAN;
    if (odd) sign = -1.0;
    x = -x;
  }
  const long double t = YLog2X(y, x);
  if (t > 1100.0L) return sign * HUGE_VAL;
  if (t < -1100.0L) return sign * 0.0;
  return sign * (double)Exp2(t);
}
