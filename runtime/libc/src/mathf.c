// Single-precision mathematics. Each function works in double and rounds once at the end, which is exact for the
// rounding functions and more than accurate enough for the rest.
#include <math.h>

float sqrtf(float x) {
  __asm__("sqrtss %1, %0" : "=x"(x) : "x"(x));
  return x;
}

float fabsf(float x) {
  return (float)fabs(x);
}
float floorf(float x) {
  return (float)floor(x);
}
float ceilf(float x) {
  return (float)ceil(x);
}
float truncf(float x) {
  return (float)trunc(x);
}
float roundf(float x) {
  return (float)round(x);
}
long lroundf(float x) {
  return lround(x);
}
float fmodf(float x, float y) {
  return (float)fmod(x, y);
}
float sinf(float x) {
  return (float)sin(x);
}
float cosf(float x) {
  return (float)cos(x);
}
void sincosf(float x, float *sine, float *cosine) {
  *sine = sinf(x);
  *cosine = cosf(x);
}
float tanf(float x) {
  return (float)tan(x);
}
float atanf(float x) {
  return (float)atan(x);
}
float atan2f(float y, float x) {
  return (float)atan2(y, x);
}
float expf(float x) {
  return (float)exp(x);
}
float logf(float x) {
  return (float)log(x);
}
float powf(float x, float y) {
  return (float)pow(x, y);
}
