// Line shape painting.
#include "gui/toolkit/line_shape_view.h"

#include "gfx/color.h"
#include "gfx/paint.h"
#include "gfx/shader.h"
#include "gui/toolkit/element.h"

namespace {

constexpr gfx::Color kNoColour = 0x00000000;

// The middle is a whole pixel row (or column), so a thin line stays crisp.
INT32 HalfOf(INT32 extent) {
  return extent / 2;
}

// The line across the middle, as thick as the element is high (or wide, when vertical).
void DrawCentreLine(gfx::Canvas &canvas, gfx::Paint &paint, bool horizontal, INT32 w, INT32 h) {
  if (horizontal) {
    if (h >= 0) paint.SetStrokeWidth(static_cast<float>(h));
    canvas.DrawLine(0, static_cast<float>(HalfOf(h)), static_cast<float>(w), static_cast<float>(HalfOf(h)), paint);
  } else {
    paint.SetStrokeWidth(static_cast<float>(w));
    canvas.DrawLine(static_cast<float>(HalfOf(w)), 0, static_cast<float>(HalfOf(w)), static_cast<float>(h), paint);
  }
}

}  // namespace

void CLineShapeView::Paint(gfx::Canvas &canvas) {
  CElement *element = GetElement();
  if (element == nullptr) return;
  const INT32 w = element->GetWidth();
  const INT32 h = element->GetHeight();
  const gfx::Color colour = element->GetForeColour();
  const bool horizontal = orientation == kLineHorizontal;
  gfx::Paint paint;
  paint.SetStyle(gfx::Paint::Style::kStroke);
  paint.SetAntiAlias(false);
  paint.SetColor(colour);
  // A gradient of radius 0 or less is not made, and the line is then solid.
  gfx::Ref<gfx::Shader> fade;
  switch (style) {
    case kLineStyleEdge:
      paint.SetStrokeWidth(0);
      if (horizontal) {
        canvas.DrawLine(0, static_cast<float>(h - 1), static_cast<float>(w), static_cast<float>(h - 1), paint);
      } else {
        canvas.DrawLine(static_cast<float>(w - 1), 0, static_cast<float>(w - 1), static_cast<float>(h), paint);
      }
      return;
    case kLineStyleSolid:
      break;
    case kLineStyleFadeLeft:
      fade = gfx::RadialGradient::Make({static_cast<float>(w), static_cast<float>(HalfOf(h))}, static_cast<float>(w),
                                       colour, kNoColour);
      break;
    case kLineStyleFadeRight:
      fade = gfx::RadialGradient::Make({0, static_cast<float>(HalfOf(h))}, static_cast<float>(w), colour,
                                       gfx::WithAlpha(colour, 0));
      break;
    case kLineStyleFadeBoth:
      fade = gfx::RadialGradient::Make({static_cast<float>(HalfOf(w)), static_cast<float>(HalfOf(h))},
                                       static_cast<float>(HalfOf(w)), colour, kNoColour);
      break;
    default:
      return;  // styles 2, 3 and others draw nothing
  }
  paint.SetShader(fade);
  DrawCentreLine(canvas, paint, horizontal, w, h);
}
