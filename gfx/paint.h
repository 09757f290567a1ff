// How a shape, picture or glyph is drawn: colour and alpha, anti-aliasing, fill or stroke, text
// settings, and the optional shader, mask filter and colour filter (each shared by reference).
// A fresh paint is opaque black, not anti-aliased, filled, hairline, miter limit 4, text size 12.
#pragma once

#include <cstdint>
#include <utility>

#include "gfx/color.h"
#include "gfx/color_filter.h"
#include "gfx/mask_filter.h"
#include "gfx/ref.h"
#include "gfx/shader.h"

namespace gfx {

class Typeface;

class Paint {
 public:
  enum class Style : uint8_t { kFill, kStroke };

  static constexpr float kDefaultTextSize = 12;
  static constexpr float kDefaultMiterLimit = 4;

  Paint();
  ~Paint();
  Paint(const Paint &);
  Paint &operator=(const Paint &);

  Color GetColor() const { return color_; }
  void SetColor(Color color) { color_ = color; }
  uint32_t Alpha() const { return AlphaOf(color_); }
  void SetAlpha(uint32_t alpha) { color_ = WithAlpha(color_, alpha > 255 ? 255 : alpha); }

  bool IsAntiAlias() const { return antiAlias_; }
  void SetAntiAlias(bool on) { antiAlias_ = on; }

  Style GetStyle() const { return style_; }
  void SetStyle(Style style) { style_ = style; }
  // 0 is a hairline: one device pixel wide whatever the matrix. Negative widths are ignored.
  float StrokeWidth() const { return strokeWidth_; }
  void SetStrokeWidth(float width) {
    if (width >= 0) strokeWidth_ = width;
  }
  float StrokeMiter() const { return miterLimit_; }
  void SetStrokeMiter(float limit) {
    if (limit >= 0) miterLimit_ = limit;
  }

  float TextSize() const { return textSize_; }
  // Sizes <= 0 are ignored.
  void SetTextSize(float size) {
    if (size > 0) textSize_ = size;
  }
  float TextScaleX() const { return textScaleX_; }
  void SetTextScaleX(float scale) {
    if (scale > 0) textScaleX_ = scale;
  }
  // Null means the default typeface.
  Typeface *GetTypeface() const { return typeface_.Get(); }
  void SetTypeface(Ref<Typeface> typeface);

  Shader *GetShader() const { return shader_.Get(); }
  void SetShader(Ref<Shader> shader) { shader_ = std::move(shader); }
  BlurMaskFilter *GetMaskFilter() const { return maskFilter_.Get(); }
  void SetMaskFilter(Ref<BlurMaskFilter> filter) { maskFilter_ = std::move(filter); }
  ColorMatrixFilter *GetColorFilter() const { return colorFilter_.Get(); }
  void SetColorFilter(Ref<ColorMatrixFilter> filter) { colorFilter_ = std::move(filter); }

 private:
  Color color_ = kBlack;
  bool antiAlias_ = false;
  Style style_ = Style::kFill;
  float strokeWidth_ = 0;
  float miterLimit_ = kDefaultMiterLimit;
  float textSize_ = kDefaultTextSize;
  float textScaleX_ = 1;
  Ref<Typeface> typeface_;
  Ref<Shader> shader_;
  Ref<BlurMaskFilter> maskFilter_;
  Ref<ColorMatrixFilter> colorFilter_;
};

}  // namespace gfx
