// The panel view's box, pointer routing and content element; the tree layout.
#include "gui/toolkit/panel.h"

#include <cstring>

#include "gfx/mask_filter.h"
#include "gfx/paint.h"
#include "runtime/memory.h"

// Builds a widget's pair of elements, paints the outer one as a box and hands pointer presses to
// at most one gesture. The constructor hangs the main element under the parent and the content
// element inside the main one, then points all three trackers at the main element. Size changes of
// the main element are passed on to the content, less the margins. The tree layout stacks an
// element's visible children by walking its sibling links; its separate order list has an effect
// only when ApplyOrder relinks the children by it.
CPanelView::CPanelView(CElement *parent) {
  auto *main = new CElement(parent);
  main->SetOwnerView(this);
  if (parent != nullptr) parent->NotifyChildAdded(main);
  content_ = new CElement(main);
  content_->SetX(marginX);
  content_->SetY(marginY);
  content_->SetClipChildren(true);
  main->SetHasContent(true);
  dragTracker.element = main;
  resizeTracker.element = main;
  flingScroller.SetElement(main);
}

void CPanelView::Paint(gfx::Canvas &canvas) {
  CElement *main = GetElement();
  if (main == nullptr) return;
  const INT32 w = main->GetWidth();
  const INT32 h = main->GetHeight();
  const INT32 b = shadowInset;
  // The inset is taken off both sides: a width of 200 with an inset of 10 gives a box from 10 to
  // 190.
  const gfx::Rect box = {static_cast<float>(b), static_cast<float>(b), static_cast<float>(b + (w - 2 * b)),
                         static_cast<float>(b + (h - 2 * b))};
  gfx::Paint paint;
  paint.SetAntiAlias(true);
  // Captures the paint by reference, so each call draws the same box with whatever colour, style
  // and filter are set at that moment.
  auto draw = [&] {
    const float r = static_cast<float>(cornerRadius);
    if (cornerRadius > 0) {
      canvas.DrawRoundRect(box, r, r, paint);
    } else {
      canvas.DrawRect(box, paint);
    }
  };
  if (main->GetShadow()) {
    // No filter for a radius of 0 or less: the shadow is then drawn unblurred.
    paint.SetMaskFilter(
        gfx::BlurMaskFilter::Make(static_cast<float>(b - kShadowBlurReduction), gfx::BlurStyle::kOuter));
    paint.SetColor(shadowColour);
    paint.SetStyle(gfx::Paint::Style::kFill);
    draw();
    // The border and the fill use the same paint and would be blurred too if the filter stayed.
    paint.SetMaskFilter(nullptr);
  }
  if (main->GetBorder()) {
    paint.SetColor(borderColour);
    paint.SetStyle(gfx::Paint::Style::kStroke);
    paint.SetStrokeWidth(1);
    draw();
  }
  if (main->GetFill()) {
    paint.SetColor(fillColour);
    paint.SetStyle(gfx::Paint::Style::kFill);
    draw();
  }
}

// Drag goes before resize, and resize before fling; the base view sees the press only when none of
// them takes it.
void CPanelView::OnPointerDown(int32_t x, int32_t y, UINT32 flags, CElement *hit) {
  CElement *main = GetElement();
  if (dragEnabled && main != nullptr) {
    main->Raise();
    dragTracker.Start();
  } else if (resizeEnabled) {
    resizeTracker.Start();
  } else if (flingEnabled) {
    flingScroller.Press();
  } else {
    CView::OnPointerDown(x, y, flags, hit);
  }
}

// The flags are read again here, so they must not change while the pointer is down: the tracker
// that was started would not be the one stopped. After a drag the base view gets the release as
// well; resize and fling keep it to themselves.
void CPanelView::OnPointerUp(int32_t x, int32_t y, UINT32 flags, CElement *hit) {
  if (dragEnabled) {
    dragTracker.Stop();
    CView::OnPointerUp(x, y, flags, hit);
  } else if (resizeEnabled) {
    resizeTracker.Stop();
  } else if (flingEnabled) {
    flingScroller.Release();
  } else {
    CView::OnPointerUp(x, y, flags, hit);
  }
}

// content_ is null until the constructor has made it. A main width of 400 with a margin of 30
// leaves 340. The content's position is set only in the constructor, so code that changes a margin
// later must move the content itself.
void CPanelView::OnWidthChanged() {
  if (content_ != nullptr && GetElement() != nullptr) content_->SetWidth(GetElement()->GetWidth() - 2 * marginX);
}

void CPanelView::OnHeightChanged() {
  if (content_ != nullptr && GetElement() != nullptr) content_->SetHeight(GetElement()->GetHeight() - 2 * marginY);
}

// Copied field by field, so a field added to the tracker must be added here too; the mode goes in
// through the constructor.
CDragTracker CPanelView::GetDragTracker() const {
  CDragTracker copy(dragTracker.mode);
  copy.active = dragTracker.active;
  copy.element = dragTracker.element;
  copy.minX = dragTracker.minX;
  copy.minY = dragTracker.minY;
  copy.maxX = dragTracker.maxX;
  copy.maxY = dragTracker.maxY;
  copy.pressX = dragTracker.pressX;
  copy.pressY = dragTracker.pressY;
  copy.grabDx = dragTracker.grabDx;
  copy.grabDy = dragTracker.grabDy;
  copy.sampleIndex = dragTracker.sampleIndex;
  copy.sampleCount = dragTracker.sampleCount;
  copy.velocityX = dragTracker.velocityX;
  copy.velocityY = dragTracker.velocityY;
  std::memcpy(copy.velocitiesX, dragTracker.velocitiesX, sizeof(copy.velocitiesX));
  std::memcpy(copy.velocitiesY, dragTracker.velocitiesY, sizeof(copy.velocitiesY));
  // The copy holds no listener entry: only the panel's own tracker may give one up.
  copy.listenerIndex = -1;
  return copy;
}

// --- Tree layout -------------------------------------------------------------------------------

void CTreeLayout::Release() {
  // The count starts at 1 for the creator. No member may be touched after the delete.
  if (--refs_ == 0) delete this;
}

// The first pass places the children, the second measures what they cover. With topOffset 5,
// spacing 2 and heights 20 and 30, the children land at 5 and 27 and end at 57, so extent is 52 +
// 2 * 5 = 62.
void CTreeLayout::Layout(CElement *element) {
  if (element == nullptr) return;
  INT32 y = topOffset;
  for (CElement *child = element->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    // A hidden child takes no room and keeps its old position.
    if (!child->GetVisible()) continue;
    child->SetX(indentX + kChildIndent);
    child->SetY(y);
    y += child->GetHeight() + spacing;
  }
  CElement *first = element->GetFirstChild();
  const bool firstVisible = first != nullptr && first->GetVisible();
  INT32 top = firstVisible ? first->GetY() : 0;
  INT32 bottom = firstVisible ? first->GetY() + first->GetHeight() : 0;
  for (CElement *child = first; child != nullptr; child = child->GetNextSibling()) {
    if (!child->GetVisible()) continue;
    if (child->GetY() < top) top = child->GetY();
    if (child->GetY() + child->GetHeight() > bottom) bottom = child->GetY() + child->GetHeight();
  }
  // The spacing after the last child is not counted, as the measure ends at a child's bottom edge.
  // When nothing is covered, the offsets are left out as well.
  extent = bottom - top == 0 ? 0 : bottom - top + 2 * topOffset;
  result_ = extent != 0 ? topOffset : 0;
}

void CTreeLayout::ChildAdded(CElement *element, CElement *child) {
  AppendToOrder(child);
  Layout(element);
  // Counts the child even when the order list had no room for it, so this can exceed OrderCount.
  ++children;
}

// The removed child leaves the order, so ApplyOrder never links a freed element.
void CTreeLayout::ChildRemoved(CElement *element, CElement *child) {
  order_.Remove(child);
  Layout(element);
  --children;
}

void CTreeLayout::AppendToOrder(CElement *child) {
  order_.Append(child);  // with no room the child stays unlisted
}

void CTreeLayout::ApplyOrder(CElement *element) {
  if (element == nullptr) return;
  // Relinking comes first because Layout places the children in sibling order.
  order_.Apply(element);
  Layout(element);
}
