// The separator's line: a view that paints a 1-pixel edge line, a solid centre line, or a centre
// line that fades out towards one or both ends, always in its element's fore colour.
#pragma once

#include "gui/toolkit/view.h"
#include "uefi/base.h"

inline constexpr UINT32 kLineStyleEdge = 0;
inline constexpr UINT32 kLineStyleSolid = 1;
inline constexpr UINT32 kLineStyleFadeLeft = 4;  // full at the right end
inline constexpr UINT32 kLineStyleFadeRight = 5;
inline constexpr UINT32 kLineStyleFadeBoth = 6;
inline constexpr UINT32 kLineHorizontal = 0;  // any other orientation is vertical

class CLineShapeView : public CView {
 public:
  void Paint(gfx::Canvas &canvas) override;

  UINT32 style = kLineStyleEdge;
  UINT32 orientation = kLineHorizontal;
};
