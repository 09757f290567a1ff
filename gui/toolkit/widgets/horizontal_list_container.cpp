// The horizontal list and the sliding panel.
#include "gui/toolkit/widgets/horizontal_list_container.h"

#include "frontend.h"
#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/notify.h"
#include "gui/toolkit/pointer_router.h"
#include "gui/toolkit/widgets/control_events.h"
#include "gui/toolkit/widgets/widget_support.h"
#include "hooks.h"

namespace {

constexpr UINT32 kAttrSelectOnFocus = 388;
constexpr UINT32 kAttrNoWrap = 400;
constexpr int kOrientationSlot = 0;  // attributes 340-347 in the control's layout values
constexpr int kStartOffsetSlot = 6;
constexpr int kSpacingSlot = 7;
constexpr INT32 kStackVertically = 0;
constexpr INT32 kStackHorizontally = 1;

// The direct child of `parent` on the way up from `element`; null when it is not below it.
CElement *ChildOnPath(CElement *parent, CElement *element) {
  while (element != nullptr && element->GetParent() != parent) element = element->GetParent();
  return element;
}

}  // namespace

// --- CHorizontalListContainer ------------------------------------------------------------------------

CHorizontalListContainer::CHorizontalListContainer(CElement *parent) : CControl(parent) {
  SetClassWord(kClassHorizontalListContainer);
  scroll_ = new CScrollView(content_, kTrackBoth);
  items_ = new CElement(scroll_->GetElement());
  items_->SetAutoSize(true);
  items_->SetAutoWidth(true);
  layout_ = CLinearBoxLayout::Create(false);
  items_->SetLayoutManager(layout_);
  layout_->Release();  // the items element holds it
  scroll_->SetScrolledElement(items_);
  scroll_->Release();  // the viewport holds it
}

INT32 CHorizontalListContainer::Margin() const {
  return Scaled(layoutValues[kSpacingSlot], gScaleX);
}

CElement *CHorizontalListContainer::FocusedItem() {
  return ChildOnPath(items_, GetElement()->GetLinkedElement());
}

void CHorizontalListContainer::Focus(CElement *target) {
  Ref<CElement> hold = Ref<CElement>::Share(target);
  CGuiManager::Instance().SetFocus(target);
  if (selectOnFocus && !IsDetached(*this)) target->SendKey(ACTION_SELECT);
}

// One item towards the start (backward) or the end, round to the other end unless the strip does
// not wrap; the item reached scrolls into view.
bool CHorizontalListContainer::Step(bool backward) {
  CElement *link = FocusedItem();
  if (link == nullptr) return false;
  CElement *found = backward ? items_->FindFocusableBackward(link->GetPreviousSibling())
                             : items_->FindFocusableForward(link->GetNextSibling());
  const bool wrapped = found == nullptr;
  if (wrapped) {
    if (noWrap) {
      // Only the start passes the key on: the end of a strip is its last word.
      if (backward) GetElement()->NotifyOwningControl(NOTIFY_NAV_LEFT);
      return false;
    }
    found = backward ? items_->FindFocusableBackward(items_->GetLastChild())
                     : items_->FindFocusableForward(items_->GetFirstChild());
    if (found == nullptr) return false;
  }
  if (found->IsWithin(items_)) {
    const INT32 viewLeft = content_->GetAbsoluteX();
    const INT32 viewRight = viewLeft + content_->GetWidth();
    const INT32 left = found->GetAbsoluteX();
    const INT32 right = left + found->GetWidth();
    // Towards the start the item's start comes into view, unless the wrap took it to the far end.
    const bool showEnd = backward == wrapped;
    if (showEnd && viewRight < right) {
      ScrollToShow(items_, found, content_, Margin(), kSlideHorizontal, kAlignTrailing);
    } else if (!showEnd && left < viewLeft) {
      ScrollToShow(items_, found, content_, Margin(), kSlideHorizontal, kAlignLeading);
    }
  }
  Focus(found);
  return true;
}

bool CHorizontalListContainer::OnKey(UINT32 action) {
  Ref<CView> hold = Ref<CView>::Share(this);
  switch (action) {
    case ACTION_LEFT:
    case ACTION_UP:
      return Step(true);
    case ACTION_RIGHT:
    case ACTION_DOWN:
      return Step(false);
    case ACTION_HOME: {
      CElement *found = FocusEndItem(*this, false);
      if (found == nullptr) return false;
      CElement *first = items_->GetFirstChild();
      if (!IsDetached(*this) && first != nullptr && first->GetAbsoluteX() < content_->GetAbsoluteX()) {
        ScrollToShow(items_, first, content_, Margin(), kSlideHorizontal, kAlignLeading);
      }
      return true;
    }
    case ACTION_END: {
      CElement *found = FocusEndItem(*this, true);
      if (found == nullptr) return false;
      if (!IsDetached(*this) && found->IsWithin(items_) &&
          found->GetAbsoluteX() + found->GetWidth() > content_->GetAbsoluteX() + content_->GetWidth()) {
        ScrollToShow(items_, found, content_, Margin(), kSlideHorizontal, kAlignTrailing);
      }
      return true;
    }
    default:
      return false;
  }
}

void CHorizontalListContainer::OnWidthChanged() {
  CControl::OnWidthChanged();
  FitWidthToContent(*items_);
  scroll_->GetElement()->SetWidth(content_->GetWidth());
}

void CHorizontalListContainer::OnHeightChanged() {
  CControl::OnHeightChanged();
  FitHeightToContent(*items_);
  scroll_->GetElement()->SetHeight(content_->GetHeight());
}

void CHorizontalListContainer::Notify(UINT32 code, UINTN argument) {
  static constexpr KEY_NOTICE kKeys[] = {{NOTIFY_NAV_LEFT, ACTION_LEFT}, {NOTIFY_NAV_RIGHT, ACTION_RIGHT}};
  RelayListNotice(*this, code, argument, kKeys);
}

void CHorizontalListContainer::ApplyAttributes(const ATTRIBUTE_NODE *list) {
  CControl::ApplyAttributes(list);
  for (const ATTRIBUTE_NODE *node = list; node != nullptr; node = node->Next) {
    if (node->Id == kAttrSelectOnFocus) selectOnFocus = AttributeFlag(*node);
    if (node->Id == kAttrNoWrap) noWrap = AttributeFlag(*node);
  }
  layout_->startOffset = Scaled(layoutValues[kStartOffsetSlot], gScaleX);
  layout_->spacing = Scaled(layoutValues[kSpacingSlot], gScaleX);
  items_->Relayout();
}

// --- CSlidingPanelContainer ---------------------------------------------------------------------------

CSlidingPanelContainer::CSlidingPanelContainer(CElement *parent) : CControl(parent) {
  panel_ = CElement::Create(content_);
  panel_->SetVisible(false);
  layout_ = CLinearBoxLayout::Create(true);
  panel_->SetLayoutManager(layout_);
  layout_->Release();  // the panel element holds it
  CElement *main = GetElement();
  main->SetAcceptsPointer(true);
  main->SetVisible(true);
}

void CSlidingPanelContainer::ToMain(int32_t *x, int32_t *y, const CElement *hit) {
  if (hit == nullptr) return;
  const CElement *main = GetElement();
  *x += hit->GetAbsoluteX() - main->GetAbsoluteX();
  *y += hit->GetAbsoluteY() - main->GetAbsoluteY();
}

void CSlidingPanelContainer::EnableItems(bool enabled) {
  CGuiManager &manager = CGuiManager::Instance();
  for (CElement *child = panel_->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    if (child->GetFocusable()) manager.AddFocusable(child, enabled);
  }
}

void CSlidingPanelContainer::OnPointerHover(int32_t x, int32_t y, UINT32 flags, CElement *hit) {
  Ref<CView> hold = Ref<CView>::Share(this);
  CControl::OnPointerHover(x, y, flags, hit);
  if (IsDetached(*this) || animating_ || open_) return;
  ToMain(&x, &y, hit);
  CElement *main = GetElement();
  if (x < main->GetWidth() - kCornerSize || y > kCornerSize) return;
  if (firstTime_) {
    homeX_ = main->GetX();
    homeY_ = main->GetY();
    firstTime_ = false;
  }
  opening_ = true;
  animating_ = true;
  startX_ = homeX_ + main->GetWidth();
  startY_ = homeY_;
  endX_ = homeX_;
  endY_ = homeY_;
  panelSlide_.Start();
  open_ = true;
  EnableItems(true);
}

void CSlidingPanelContainer::OnPointerLeave(int32_t x, int32_t y, UINT32 flags, CElement *hit) {
  Ref<CView> hold = Ref<CView>::Share(this);
  CControl::OnPointerLeave(x, y, flags, hit);
  if (IsDetached(*this) || animating_ || !open_) return;
  const INT32 ax = x + (hit != nullptr ? hit->GetAbsoluteX() : 0);
  if (ax >= homeX_) return;  // only leaving to the left closes the panel
  opening_ = false;
  animating_ = true;
  startX_ = homeX_;
  startY_ = homeY_;
  endX_ = homeX_ + GetElement()->GetWidth();
  endY_ = homeY_;
  panelSlide_.Start();
  open_ = false;
  EnableItems(false);
}

void CSlidingPanelContainer::SlideStep(double t) {
  CElement *main = GetElement();
  if (main == nullptr) return;
  main->SetX(static_cast<INT32>(startX_ + (endX_ - startX_) * t));
  main->SetY(static_cast<INT32>(startY_ + (endY_ - startY_) * t));
  main->SetVisible(true);
  panel_->SetVisible(true);
}

// A closed panel stays hidden until its page shows it again.
void CSlidingPanelContainer::SlideFinished() {
  CElement *main = GetElement();
  if (main == nullptr) return;
  main->SetX(homeX_);
  main->SetY(homeY_);
  animating_ = false;
  if (!opening_) {
    main->SetVisible(false);
    panel_->SetVisible(false);
  }
}

bool CSlidingPanelContainer::OnKey(UINT32 action) {
  if (action != ACTION_UP && action != ACTION_DOWN) return false;
  CElement *link = ChildOnPath(panel_, GetElement()->GetLinkedElement());
  if (link == nullptr) return false;
  CElement *found = action == ACTION_UP ? panel_->FindFocusableBackward(link->GetPreviousSibling())
                                        : panel_->FindFocusableForward(link->GetNextSibling());
  if (found == nullptr) return false;
  CGuiManager::Instance().SetFocus(found);
  return true;
}

void CSlidingPanelContainer::OnWidthChanged() {
  CControl::OnWidthChanged();
  panel_->SetWidth(content_->GetWidth());
}

void CSlidingPanelContainer::OnHeightChanged() {
  CControl::OnHeightChanged();
  panel_->SetHeight(content_->GetHeight());
}

void CSlidingPanelContainer::Notify(UINT32 code, UINTN argument) {
  static constexpr KEY_NOTICE kKeys[] = {{NOTIFY_NAV_UP, ACTION_UP}, {NOTIFY_NAV_DOWN, ACTION_DOWN}};
  RelayListNotice(*this, code, argument, kKeys);
}

void CSlidingPanelContainer::ApplyAttributes(const ATTRIBUTE_NODE *list) {
  CControl::ApplyAttributes(list);
  const INT32 orientation = layoutValues[kOrientationSlot];
  if (orientation == kStackVertically) {
    layout_->vertical = true;
    layout_->startOffset = Scaled(layoutValues[kStartOffsetSlot], gScaleY);
    layout_->spacing = Scaled(layoutValues[kSpacingSlot], gScaleY);
  } else if (orientation == kStackHorizontally) {
    layout_->vertical = false;
    layout_->startOffset = Scaled(layoutValues[kStartOffsetSlot], gScaleX);
    layout_->spacing = Scaled(layoutValues[kSpacingSlot], gScaleX);
  }
  // The panel carries the picture; the sliding frame itself shows none.
  GetElement()->SetShowImage(false);
  ShowLookPicture(*panel_, kLookNormal);
  panel_->Relayout();
}
