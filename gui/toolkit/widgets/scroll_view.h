// CScrollView: a clipping viewport over one scrolled element, which the pointer drags and flings
// within bounds that follow both sizes. In vertical mode it draws a slim scroll bar along the
// viewport's right edge, a rounded thumb in a rounded track in the theme's colours, lit while the
// pointer is over its lane and in the accent while it is held; a press on the thumb drags the
// content by the thumb instead of flinging. The lists, the list box and the drag list are built on it.
#pragma once

#include "data/theme/theme.h"
#include "gui/toolkit/element.h"
#include "gui/toolkit/trackers.h"
#include "gui/toolkit/view.h"
#include "gui/toolkit/widgets/widget_support.h"
#include "uefi/base.h"

struct ScrollThumb {
  INT32 top;
  INT32 length;
};

class CScrollView : public CView, private CMoveListener {
 public:
  static constexpr UINT32 kTrackColour = theme::Border;
  static constexpr UINT32 kThumbColour = theme::TextMuted;
  static constexpr UINT32 kThumbHoveredColour = theme::Text;
  static constexpr UINT32 kThumbHeldColour = theme::Accent;
  static constexpr INT32 kThumbInset = 10;  // the thumb's left edge lies this far from the right edge
  static constexpr INT32 kThumbWidth = 3;   // the part of the lane a press takes for the thumb
  static constexpr INT32 kBarWidth = 4;     // the drawn track and thumb, over the thumb's columns
  static constexpr INT32 kMinimumThumb = 10;

  // The viewport under the parent (appended to it); axis mode kTrackHorizontal, kTrackVertical or
  // kTrackBoth. Starts with two references: the creator drops one.
  CScrollView(CElement *parent, UINT32 mode);

  // The element the viewport scrolls; the view keeps it alive while it lives.
  void SetScrolledElement(CElement *element);
  CElement *ScrolledElement() const { return scrolled_.Get(); }
  CElement *Viewport() { return GetElement(); }
  // Whether the content is taller than the viewport, and the thumb for it.
  bool CanScrollVertically();
  ScrollThumb Thumb();
  // Recomputes the fling bounds from both sizes.
  void UpdateBounds();
  bool IsThumbDragging() const { return thumbDragging_; }
  // Whether the pointer is over the scroll bar's lane.
  bool IsBarHovered() const { return barHovered_; }
  // The thumb's colour in its present state.
  UINT32 ThumbColour() const;

  void Paint(gfx::Canvas &canvas) override;
  void OnPointerDown(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  void OnPointerUp(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  void OnPointerHover(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  void OnPointerLeave(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  void OnWidthChanged() override { UpdateBounds(); }
  void OnHeightChanged() override { UpdateBounds(); }
  void Notify(UINT32 code, UINTN argument) override;

  UINT32 mode;
  CFlingScroller fling;

 protected:
  ~CScrollView() override;

 private:
  // Thumb dragging: the content moves against the pointer by content height / viewport height.
  void OnMove(INT32 x, INT32 y, UINT32 flags) override;
  void StopThumbDrag();
  void RepaintViewport();
  // The lane's look changes; the viewport's own surface holds nothing else.
  void RepaintBar();
  void SetBarHovered(bool hovered);
  // The pointer in viewport coordinates (events bubble with the coordinates of the element first hit).
  INT32 PointerX();
  INT32 PointerY();

  Ref<CElement> scrolled_;
  CDeferredCall<CScrollView> *repaintNode_ = nullptr;
  CDeferredCall<CScrollView> *boundsNode_ = nullptr;
  bool thumbDragging_ = false;
  bool barHovered_ = false;
  INT32 thumbListener_ = -1;
  INT32 thumbPressY_ = 0;
  INT32 thumbStartY_ = 0;
};
