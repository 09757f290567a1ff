// CScrollView: a clipping viewport over one scrolled element, which the pointer drags and flings
// within bounds that follow both sizes. In vertical mode it draws a thin scroll bar along the
// viewport's right edge; a press on its thumb drags the content by the thumb instead of flinging.
// The lists, the list box and the drag list are built on it.
#pragma once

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
  static constexpr UINT32 kThumbColour = 0xFFFFFFFF;
  static constexpr INT32 kThumbInset = 10;  // the thumb's left edge lies this far from the right edge
  static constexpr INT32 kThumbWidth = 3;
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

  void Paint(gfx::Canvas &canvas) override;
  void OnPointerDown(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  void OnPointerUp(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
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

  Ref<CElement> scrolled_;
  CDeferredCall<CScrollView> *repaintNode_ = nullptr;
  CDeferredCall<CScrollView> *boundsNode_ = nullptr;
  bool thumbDragging_ = false;
  INT32 thumbListener_ = -1;
  INT32 thumbPressY_ = 0;
  INT32 thumbStartY_ = 0;
};
