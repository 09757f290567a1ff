// The scroll view: viewport, fling bounds, scroll bar and thumb dragging.
#include "gui/toolkit/widgets/scroll_view.h"

#include "gfx/paint.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/notify.h"

namespace {

// Listener masks: the viewport's moves and relayouts, the scrolled element's size changes.
constexpr UINT64 kViewportEvents = kElementYChanged;
constexpr UINT64 kContentSizeEvents = kElementWidthChanged | kElementHeightChanged;

bool PassesUp(UINT32 code) {
  switch (code) {
    case 3:
    case NOTIFY_NAV_LEFT:
    case NOTIFY_NAV_RIGHT:
    case NOTIFY_NAV_UP:
    case NOTIFY_NAV_DOWN:
    case NOTIFY_SHOW_ITEM:
    case NOTIFY_NAV_TAB:
    case NOTIFY_PAGE_UP:
    case NOTIFY_PAGE_DOWN:
    case NOTIFY_HOME:
    case NOTIFY_END:
    case NOTIFY_FOCUS_IN:
    case NOTIFY_FOCUS_OUT:
      return true;
    default:
      return false;
  }
}

}  // namespace

CScrollView::CScrollView(CElement *parent, UINT32 axisMode) : mode(axisMode), fling(axisMode) {
  auto *viewport = new CElement(parent);
  viewport->SetOwnerView(this);
  viewport->SetClipChildren(true);
  viewport->SetAcceptsPointer(true);
  viewport->SetHasContent(true);
  if (parent != nullptr) parent->NotifyChildAdded(viewport);
  repaintNode_ = new CDeferredCall<CScrollView>(this, &CScrollView::RepaintViewport);
  viewport->AddListener(repaintNode_, kViewportEvents);
}

CScrollView::~CScrollView() {
  if (thumbListener_ >= 0) Leave(&thumbListener_);
  if (scrolled_ && boundsNode_ != nullptr) scrolled_->RemoveListener(boundsNode_);
  if (boundsNode_ != nullptr) boundsNode_->Detach();
  if (repaintNode_ != nullptr) repaintNode_->Detach();
  fling.SetElement(nullptr);
}

void CScrollView::SetScrolledElement(CElement *element) {
  if (scrolled_ && boundsNode_ != nullptr) scrolled_->RemoveListener(boundsNode_);
  scrolled_ = Ref<CElement>::Share(element);
  fling.SetElement(element);
  if (element == nullptr) return;
  if (boundsNode_ == nullptr) boundsNode_ = new CDeferredCall<CScrollView>(this, &CScrollView::UpdateBounds);
  element->AddListener(boundsNode_, kContentSizeEvents);
  UpdateBounds();
}

// The content may move between (viewport - content) and 0 on each axis; content no larger than
// the viewport is held at 0. Each bound is a real bound: no value of it means "unbounded".
void CScrollView::UpdateBounds() {
  CElement *viewport = GetElement();
  if (viewport == nullptr || !scrolled_) return;
  const INT32 minX = viewport->GetWidth() - scrolled_->GetWidth();
  const INT32 minY = viewport->GetHeight() - scrolled_->GetHeight();
  const INT32 lowX = minX < 0 ? minX : 0;
  const INT32 lowY = minY < 0 ? minY : 0;
  fling.drag.minX = fling.minX = lowX;
  fling.drag.minY = fling.minY = lowY;
  fling.drag.maxX = fling.maxX = 0;
  fling.drag.maxY = fling.maxY = 0;
}

bool CScrollView::CanScrollVertically() {
  CElement *viewport = GetElement();
  return mode == kTrackVertical && viewport != nullptr && scrolled_ && viewport->GetHeight() > 0 &&
         scrolled_->GetHeight() > viewport->GetHeight();
}

// Integer divisions truncate toward zero; a thumb that would pass the bottom is moved up.
ScrollThumb CScrollView::Thumb() {
  const INT64 c = GetElement()->GetHeight();
  const INT64 d = scrolled_->GetHeight();
  const INT64 y = scrolled_->GetY();
  INT64 length = c - (d - c) * c / d;
  if (length <= 0) length = kMinimumThumb;
  INT64 top = -(y * c / d);
  if (top + length > c) top = c - length;
  if (top < 0) top = 0;
  return {static_cast<INT32>(top), static_cast<INT32>(length)};
}

UINT32 CScrollView::ThumbColour() const {
  if (thumbDragging_) return kThumbHeldColour;
  return barHovered_ ? kThumbHoveredColour : kThumbColour;
}

// The track runs the viewport's height and the thumb lies in it; both have rounded ends, so a
// thumb at either end of its travel meets the track's end in the same curve.
void CScrollView::Paint(gfx::Canvas &canvas) {
  if (!CanScrollVertically()) return;
  const ScrollThumb thumb = Thumb();
  const float left = static_cast<float>(GetElement()->GetWidth() - kThumbInset);
  const float right = left + kBarWidth;
  constexpr float kRadius = kBarWidth / 2.0f;
  gfx::Paint paint;
  paint.SetAntiAlias(true);
  paint.SetStyle(gfx::Paint::Style::kFill);
  paint.SetColor(kTrackColour);
  canvas.DrawRoundRect({left, 0, right, static_cast<float>(GetElement()->GetHeight())}, kRadius, kRadius, paint);
  paint.SetColor(ThumbColour());
  canvas.DrawRoundRect({left, static_cast<float>(thumb.top), right, static_cast<float>(thumb.top + thumb.length)},
                       kRadius, kRadius, paint);
}

void CScrollView::RepaintViewport() {
  if (CElement *viewport = GetElement()) viewport->MarkDirty();
}

void CScrollView::RepaintBar() {
  if (CanScrollVertically()) RepaintViewport();
}

void CScrollView::SetBarHovered(bool hovered) {
  if (barHovered_ == hovered) return;
  barHovered_ = hovered;
  RepaintBar();
}

INT32 CScrollView::PointerX() {
  return static_cast<INT32>(CGuiManager::Instance().pointerX) - GetElement()->GetAbsoluteX();
}

INT32 CScrollView::PointerY() {
  return static_cast<INT32>(CGuiManager::Instance().pointerY) - GetElement()->GetAbsoluteY();
}

void CScrollView::OnPointerDown(int32_t, int32_t, UINT32, CElement *) {
  StopThumbDrag();
  CElement *viewport = GetElement();
  if (viewport != nullptr && CanScrollVertically()) {
    const INT32 x = PointerX();
    const INT32 y = PointerY();
    const INT32 width = viewport->GetWidth();
    const ScrollThumb thumb = Thumb();
    if (x > width - kThumbInset && x <= width - kThumbInset + kThumbWidth && y > thumb.top &&
        y <= thumb.top + thumb.length) {
      fling.coast.Stop();
      thumbDragging_ = true;
      thumbPressY_ = static_cast<INT32>(CGuiManager::Instance().pointerY);
      thumbStartY_ = scrolled_->GetY();
      thumbListener_ = Join();
      RepaintBar();
      return;
    }
  }
  fling.Press();
}

void CScrollView::OnPointerUp(int32_t x, int32_t y, UINT32 flags, CElement *hit) {
  Ref<CElement> viewport = Ref<CElement>::Share(GetElement());
  if (thumbDragging_) {
    StopThumbDrag();
  } else {
    fling.Release();
  }
  if (viewport) {
    if (Ref<CElement> up = Ref<CElement>::Share(viewport->GetParent())) up->PointerUp(x, y, flags, hit);
  }
}

// Hovers over the rows bubble up here too: the lane is told by the pointer's place, not by the hit.
void CScrollView::OnPointerHover(int32_t x, int32_t y, UINT32 flags, CElement *hit) {
  CElement *viewport = GetElement();
  if (viewport != nullptr) {
    const INT32 px = PointerX();
    const INT32 py = PointerY();
    SetBarHovered(CanScrollVertically() && px > viewport->GetWidth() - kThumbInset && px < viewport->GetWidth() &&
                  py >= 0 && py < viewport->GetHeight());
  }
  CView::OnPointerHover(x, y, flags, hit);
}

void CScrollView::OnPointerLeave(int32_t x, int32_t y, UINT32 flags, CElement *hit) {
  SetBarHovered(false);
  CView::OnPointerLeave(x, y, flags, hit);
}

void CScrollView::OnMove(INT32, INT32 y, UINT32) {
  if (!thumbDragging_ || !CanScrollVertically()) return;
  const INT64 c = GetElement()->GetHeight();
  const INT64 d = scrolled_->GetHeight();
  INT64 target = thumbStartY_ - (static_cast<INT64>(y) - thumbPressY_) * d / c;
  const INT64 low = c - d;
  if (target < low) target = low;
  if (target > 0) target = 0;
  scrolled_->SetY(static_cast<INT32>(target));
}

void CScrollView::StopThumbDrag() {
  if (thumbListener_ >= 0) Leave(&thumbListener_);
  thumbListener_ = -1;
  if (!thumbDragging_) return;
  thumbDragging_ = false;
  RepaintBar();
}

void CScrollView::Notify(UINT32 code, UINTN argument) {
  if (!PassesUp(code)) return;
  if (CElement *viewport = GetElement()) viewport->NotifyOwningControl(code, argument);
}
