// The vertical list container: layout, keys and the focused child kept in view.
#include "gui/toolkit/widgets/vertical_list_container.h"

#include "frontend.h"
#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/notify.h"
#include "gui/toolkit/widgets/control_events.h"
#include "gui/toolkit/widgets/widget_support.h"

namespace {

constexpr UINT32 kSpacingSlot = ATTR_LAYOUT_LAST - ATTR_LAYOUT_FIRST;  // attribute 347
constexpr UINT32 kStartSlot = kSpacingSlot - 1;                        // attribute 346

INT32 Bottom(const CElement *e) {
  return e->GetAbsoluteY() + e->GetHeight();
}

void Focus(CElement *element) {
  if (element != nullptr) CGuiManager::Instance().SetFocus(element);
}

}  // namespace

CVerticalListContainer::CVerticalListContainer(CElement *parent) : CControl(parent) {
  SetClassWord(kClassVerticalListContainer);
  scroll_ = new CScrollView(content_, kTrackVertical);
  list_ = new CElement(scroll_->GetElement());
  list_->SetAutoSize(false);
  list_->SetAutoWidth(false);
  list_->SetAutoHeight(true);
  // The viewport clips the rows; the rows' element does not, so that an open drop-down list reaches
  // past the last row to the viewport's foot.
  layout_ = CLinearBoxLayout::Create(true);
  list_->SetLayoutManager(layout_);
  layout_->Release();  // the list element holds it
  scroll_->SetScrolledElement(list_);
  scroll_->Release();  // the viewport holds it
}

INT32 CVerticalListContainer::MarginY() const {
  return static_cast<INT32>(static_cast<float>(layoutValues[kSpacingSlot]) * gScaleY);
}

INT32 CVerticalListContainer::MarginX() const {
  return static_cast<INT32>(static_cast<float>(layoutValues[kSpacingSlot]) * gScaleX);
}

CElement *CVerticalListContainer::FocusedChild() const {
  CElement *linked = const_cast<CVerticalListContainer *>(this)->GetElement()->GetLinkedElement();
  return LiesInside(linked) && linked != list_ ? linked : nullptr;
}

void CVerticalListContainer::ApplyAttributes(const ATTRIBUTE_NODE *list) {
  CControl::ApplyAttributes(list);
  layout_->startOffset = static_cast<INT32>(static_cast<float>(layoutValues[kStartSlot]) * gScaleX);
  layout_->spacing = MarginX();
  list_->Relayout();
}

void CVerticalListContainer::OnWidthChanged() {
  const INT32 width = GetElement()->GetWidth() - 2 * marginX;
  content_->SetWidth(width);
  if (!list_->GetAutoSize() && !list_->GetAutoWidth()) list_->SetWidth(width - kScrollBarLane);
  Viewport()->SetWidth(width);
}

void CVerticalListContainer::OnHeightChanged() {
  const INT32 height = GetElement()->GetHeight() - 2 * marginY;
  content_->SetHeight(height);
  if (!list_->GetAutoSize() && !list_->GetAutoHeight()) list_->SetHeight(height);
  Viewport()->SetHeight(height);
}

// --- Keys ----------------------------------------------------------------------------------------

bool CVerticalListContainer::StepFocus(bool forward) {
  CElement *child = FocusedChild();
  if (child == nullptr) return true;
  CElement *main = GetElement();
  CElement *next = forward ? main->FindFocusableForward(child->GetNextSibling())
                           : main->FindFocusableBackward(child->GetPreviousSibling());
  if (next == nullptr) {
    GoToEnd(forward, true);
    return true;
  }
  if (LiesInside(next)) {
    if (!forward && next->GetAbsoluteY() < content_->GetAbsoluteY()) {
      ScrollToShow(list_, next, content_, MarginY(), kSlideVertical, kAlignLeading);
    } else if (forward && Bottom(next) > Bottom(content_)) {
      ScrollToShow(list_, next, content_, MarginY(), kSlideVertical, kAlignTrailing);
    }
  }
  Focus(next);
  return true;
}

void CVerticalListContainer::FocusFirstInside() {
  CElement *main = GetElement();
  const INT32 top = main->GetAbsoluteY();
  const INT32 bottom = Bottom(main);
  for (CElement *child = list_->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    CElement *found = main->FindFocusableForward(child);
    if (found != nullptr && found->GetAbsoluteY() > top && found->GetAbsoluteY() < bottom) {
      Focus(found);
      return;
    }
  }
}

// The page is the viewport, less the part of a row that straddles the top edge and still shows.
void CVerticalListContainer::PageUp() {
  CElement *main = GetElement();
  const INT32 viewHeight = main->GetHeight();
  if (list_->GetHeight() < viewHeight) return;
  const INT32 edge = main->GetAbsoluteY();
  INT32 amount = viewHeight;
  for (CElement *child = list_->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    if (child->GetAbsoluteY() >= edge) break;
    if (Bottom(child) > edge) {
      amount = viewHeight - (Bottom(child) - edge);
      break;
    }
  }
  const INT32 room = -list_->GetY();
  if (room <= 0) return;
  list_->SetY(list_->GetY() + (room < amount ? room : amount));
  FocusFirstInside();
}

// The page ends at a row that straddles the bottom edge; less than a page left moves to the end.
void CVerticalListContainer::PageDown() {
  CElement *main = GetElement();
  const INT32 viewHeight = main->GetHeight();
  const INT32 listHeight = list_->GetHeight();
  if (listHeight < viewHeight) return;
  const INT32 top = main->GetAbsoluteY();
  const INT32 edge = top + viewHeight;
  INT32 amount = viewHeight;
  for (CElement *child = list_->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    if (child->GetAbsoluteY() >= edge) break;
    if (Bottom(child) > edge) {
      amount = child->GetAbsoluteY() - top;
      break;
    }
  }
  const INT32 y = list_->GetY();
  const INT32 left = listHeight + y - amount;
  if (left <= 0) return;
  list_->SetY(left > amount ? y - amount : y - (listHeight + y - viewHeight));
  FocusFirstInside();
}

void CVerticalListContainer::GoToEnd(bool last, bool moveFocus) {
  CElement *child = last ? list_->GetLastChild() : list_->GetFirstChild();
  while (child != nullptr && !child->GetVisible()) child = last ? child->GetPreviousSibling() : child->GetNextSibling();
  if (child == nullptr) return;
  if (list_->GetHeight() > content_->GetHeight()) {
    ScrollToShow(list_, child, content_, MarginX(), kSlideVertical, last ? kAlignTrailing : kAlignLeading);
  }
  CElement *main = GetElement();
  CElement *found = last ? main->FindFocusableBackward(child) : main->FindFocusableForward(child);
  if (found == nullptr) return;
  if (moveFocus) {
    Focus(found);
    return;
  }
  Ref<CElement> hold = Ref<CElement>::Share(found);
  found->SendFocus();
  found->SendBlur();
}

bool CVerticalListContainer::OnKey(UINT32 action) {
  Ref<CElement> hold = Ref<CElement>::Share(GetElement());
  switch (action) {
    case ACTION_UP:
      return StepFocus(false);
    case ACTION_DOWN:
      return StepFocus(true);
    case ACTION_PAGE_UP:
      PageUp();
      return true;
    case ACTION_PAGE_DOWN:
      PageDown();
      return true;
    case ACTION_HOME:
      GoToEnd(false, true);
      return true;
    case ACTION_END:
      GoToEnd(true, true);
      return true;
    case kActionShowLast:
      GoToEnd(true, false);
      return true;
    default:
      return false;
  }
}

// --- Notifications -------------------------------------------------------------------------------

void CVerticalListContainer::Notify(UINT32 code, UINTN argument) {
  Ref<CElement> hold = Ref<CElement>::Share(GetElement());
  CElement *main = GetElement();
  if (TakeNoticeAsKey(*this, code, kVerticalListKeys)) return;
  switch (code) {
    case NOTIFY_REORDERED:
      ReapplyParentOrder(*main);
      main->NotifyOwningControl(code, argument);
      main->MarkDirty();
      return;
    case NOTIFY_SHOW_ITEM: {
      CElement *item = gFocusedControlElement;
      if (!LiesInside(item)) return;
      if (Bottom(item) > Bottom(content_)) {
        ScrollToShowNow(list_, item, content_, MarginY(), kAlignTrailing);
      } else if (item->GetAbsoluteY() < content_->GetAbsoluteY()) {
        ScrollToShowNow(list_, item, content_, MarginY(), kAlignLeading);
      }
      return;
    }
    case NOTIFY_FOCUS_IN:
      main->TakeFocusChainHead(argument);
      main->MarkLinkedEnd();
      return;
    case NOTIFY_FOCUS_OUT:
      return;
    default:
      main->NotifyOwningControl(code, argument);
      return;
  }
}
