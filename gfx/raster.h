// Internal: shapes become FreeType outlines, which FreeType's anti-aliasing rasteriser turns into
// coverage spans, and its stroker turns into stroke outlines. The one rasteriser serves every shape.
#pragma once

#include <cstdint>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_IMAGE_H

#include "gfx/array.h"
#include "gfx/geometry.h"

namespace gfx {

class Path;

// Storage that lives inline up to N records and moves to the heap beyond that, so that small
// shapes (rectangles, lines) cost no allocation.
template <typename T, size_t N>
class SmallArray {
 public:
  SmallArray() = default;
  SmallArray(const SmallArray &) = delete;
  SmallArray &operator=(const SmallArray &) = delete;
  ~SmallArray() {
    if (data_ != inline_) FreeArray(data_);
  }
  bool Reserve(size_t capacity) {
    if (capacity <= capacity_) return true;
    T *grown = AllocateArray<T>(capacity);
    if (!grown) return false;
    if (size_) __builtin_memcpy(static_cast<void *>(grown), data_, size_ * sizeof(T));
    if (data_ != inline_) FreeArray(data_);
    data_ = grown;
    capacity_ = capacity;
    return true;
  }
  bool Push(const T &value) {
    if (size_ == capacity_ && !Reserve(capacity_ * 2)) return false;
    data_[size_++] = value;
    return true;
  }
  void SetSize(size_t size) { size_ = size; }
  void Clear() { size_ = 0; }
  T *Data() { return data_; }
  const T *Data() const { return data_; }
  size_t Size() const { return size_; }
  T &operator[](size_t i) { return data_[i]; }

 private:
  T inline_[N];
  T *data_ = inline_;
  size_t size_ = 0;
  size_t capacity_ = N;
};

// FreeType counts points and contours in 16 bits.
inline constexpr size_t kMaxOutlinePoints = 32000;

// Collects contours in local coordinates (26.6 fixed point, y down) and maps them to the device
// when finished. Outlines fill by the non-zero rule, the one both of FreeType's rasterisers know.
class OutlineBuilder {
 public:
  void MoveTo(Point p);
  void LineTo(Point p);
  void Close();
  // Clockwise on the screen, or the other way round when `reversed`.
  void AddRect(const Rect &r, bool reversed = false);
  // Corners are quarter ellipses of radii rx, ry (clamped to half the sides); 0 makes them square.
  void AddRoundRect(const Rect &r, float rx, float ry, bool reversed = false);
  void AddPath(const Path &path);
  // A glyph outline (26.6, y up) with its origin at `origin`.
  void AddGlyph(const FT_Outline &glyph, Point origin);

  // Replaces the contours by the outline of their stroke (butt ends, mitred joins); `open` strokes
  // every contour as an open polyline.
  bool Stroke(float width, float miterLimit, bool open);
  // Maps the points to the device (y up, as FreeType counts). A non-anti-aliased shape is nudged by
  // 1/64 pixel right and down, so pixel centres that sit exactly on an edge fall to one side:
  // edges then behave like coordinates rounded half up.
  FT_Outline *Finish(const Matrix &toDevice, bool antiAlias);

  bool Ok() const { return ok_; }

 private:
  void Add(Point p, char tag);
  void EndContour();

  SmallArray<FT_Vector, 48> points_;
  SmallArray<char, 48> tags_;
  SmallArray<short, 8> contours_;
  size_t contourStart_ = 0;
  bool open_ = false;
  bool ok_ = true;
  FT_Outline outline_{};
};

// Receives coverage spans in device rows; every span lies within the clip given to the renderer.
class SpanSink {
 public:
  virtual void Span(int32_t x, int32_t y, int32_t length, uint32_t coverage) = 0;

 protected:
  ~SpanSink() = default;
};

// Rasterises a finished outline within `clip`. Without anti-aliasing, coverage is 0 or 255 by
// whether a pixel's centre lies inside.
bool RenderOutline(FT_Outline *outline, const IRect &clip, bool antiAlias, SpanSink &sink);

// A device-space rectangle with rounded corners, or with `inner` the ring between it and a smaller
// one whose straight sides span the same rows (a stroke). Rows along the straight sides, and every
// row of square corners, are covered analytically; only rounded corner rows go through FreeType,
// whose cost grows with the height it sweeps: for the large panels of the setup that is most of
// the work saved.
struct RoundRectShape {
  Rect outer;
  float rx, ry;
  bool hasInner;
  Rect inner;
  float innerRx, innerRy;
};
bool RenderRoundRect(const RoundRectShape &shape, const IRect &clip, bool antiAlias, SpanSink &sink);

// The one FreeType instance of the 2D layer; null when it could not be started.
FT_Library FreeTypeLibrary();

}  // namespace gfx
