// The flow layout and the flow container.
#include "gui/toolkit/widgets/flow_container.h"

#include "frontend.h"
#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/notify.h"
#include "gui/toolkit/widgets/control_events.h"

namespace {

constexpr UINT32 kAttrMode = 407;
constexpr int kLeftMarginSlot = 2;  // attributes 342-345 in the control's layout values
constexpr int kTopMarginSlot = 3;
constexpr int kHorizontalGapSlot = 4;
constexpr int kVerticalGapSlot = 5;
constexpr UINT32 kNotifyIgnored = 0x9001;
constexpr INT32 kNavigationMode = 1;
constexpr UINT32 kRowFocusLeft = 3;
// A candidate moves past one placed rectangle per step; a pass that found no place after this
// many steps (negative gaps can stall it) leaves the child where the last step put it.
constexpr UINT32 kMaxPlacementSteps = 4 * CFlowLayout::kCapacity;

gfx::Rect RectOf(const CElement *child) {
  return gfx::Rect::FromXYWH(static_cast<float>(child->GetX()), static_cast<float>(child->GetY()),
                             static_cast<float>(child->GetWidth()), static_cast<float>(child->GetHeight()));
}

// The direct child of `parent` on the way up from `element`; null when it is not below it.
CElement *ChildOnPath(CElement *parent, CElement *element) {
  while (element != nullptr && element->GetParent() != parent) element = element->GetParent();
  return element;
}

}  // namespace

// --- CFlowLayout -------------------------------------------------------------------------------------

void CFlowLayout::Release() {
  if (--refs_ == 0) delete this;
}

void CFlowLayout::ChildAdded(CElement *element, CElement *child) {
  AppendToOrder(child);
  if (element != nullptr) element->Relayout();
}

void CFlowLayout::ChildRemoved(CElement *element, CElement *child) {
  order_.Remove(child);
  if (element != nullptr) element->Relayout();
}

void CFlowLayout::ApplyOrder(CElement *element) {
  if (order_.Count() == 0) return;
  order_.Apply(element);
  if (element != nullptr) element->Relayout();
}

const gfx::Rect *CFlowLayout::FirstOverlap(const gfx::Rect &candidate) const {
  for (UINT32 i = 0; i < placedCount_; ++i) {
    if (gfx::Rect::Intersects(placed_[i], candidate)) return &placed_[i];
  }
  return nullptr;
}

void CFlowLayout::Record(const gfx::Rect &rect) {
  if (placedCount_ < kCapacity) placed_[placedCount_++] = rect;
}

// The first free place for the child, stepping past each placed rectangle it meets.
void CFlowLayout::Place(CElement *element, CElement *child) {
  const float w = static_cast<float>(child->GetWidth());
  const float h = static_cast<float>(child->GetHeight());
  const float width = static_cast<float>(element->GetWidth());
  const bool fromBottomRight = mode == kFlowFromBottomRight;
  float x = fromBottomRight ? width - static_cast<float>(kRightEdgeGap) - w : static_cast<float>(leftMargin);
  float y = fromBottomRight ? static_cast<float>(element->GetHeight()) - h : static_cast<float>(topMargin);
  for (UINT32 step = 0; step < kMaxPlacementSteps; ++step) {
    const gfx::Rect *blocker = FirstOverlap(gfx::Rect::FromXYWH(x, y, w, h));
    if (blocker == nullptr) break;
    if (fromBottomRight) {
      x = static_cast<float>(static_cast<INT32>(blocker->left - w - kLeftwardGap));
      if (x < 0) {
        x = static_cast<float>(leftMargin);
        y = blocker->bottom + static_cast<float>(verticalGap);
      }
    } else {
      x = blocker->right + static_cast<float>(horizontalGap);
      if (w + x > width) {
        x = static_cast<float>(leftMargin);
        y = blocker->bottom + static_cast<float>(verticalGap);
      }
    }
  }
  child->SetX(static_cast<INT32>(x));
  child->SetY(static_cast<INT32>(y));
  Record(RectOf(child));
}

// From the first child, up to the first hidden one (a hidden child still takes its place).
void CFlowLayout::MeasureContent(CElement *element) {
  INT32 top = 0;
  INT32 bottom = 0;
  bool first = true;
  for (CElement *child = element->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    if (!child->GetVisible()) break;
    const INT32 childTop = child->GetY();
    const INT32 childBottom = child->GetY() + child->GetHeight();
    if (first || childTop < top) top = childTop;
    if (first || childBottom > bottom) bottom = childBottom;
    first = false;
  }
  contentHeight = bottom == top ? 0 : bottom - top + 2 * topMargin;
}

void CFlowLayout::Layout(CElement *element) {
  if (element == nullptr || busy_) return;
  busy_ = true;
  Ref<CElement> hold = Ref<CElement>::Share(element);
  placedCount_ = 0;
  const bool backward = mode == kFlowFromBottomRight;
  auto next = [backward](CElement *child) { return backward ? child->GetPreviousSibling() : child->GetNextSibling(); };
  CElement *start = backward ? element->GetLastChild() : element->GetFirstChild();
  for (CElement *child = start; child != nullptr; child = next(child)) {
    if (child->GetLayoutExempt()) Record(RectOf(child));
  }
  for (CElement *child = start; child != nullptr; child = next(child)) {
    if (!child->GetLayoutExempt()) Place(element, child);
  }
  MeasureContent(element);
  busy_ = false;
}

// --- CFlowContainer -----------------------------------------------------------------------------------

CFlowContainer::CFlowContainer(CElement *parent) : CControl(parent) {
  background_ = CElement::Create(content_);
  items_ = CElement::Create(content_);
  content_->SetClipChildren(false);
  layout_ = CFlowLayout::Create();
  items_->SetLayoutManager(layout_);
  layout_->Release();  // the items element holds it
}

CFlowContainer::~CFlowContainer() = default;

void CFlowContainer::HeightNode::Update() {
  if (auto *container = static_cast<CFlowContainer *>(target)) container->OnHeightChanged();
}

void CFlowContainer::OnYChanged() {
  background_->SetY(content_->GetY() + kBackgroundInset);
}

void CFlowContainer::OnWidthChanged() {
  CControl::OnWidthChanged();
  items_->SetWidth(content_->GetWidth());
  background_->SetWidth(content_->GetWidth());
}

void CFlowContainer::OnHeightChanged() {
  CElement *main = GetElement();
  if (main->GetAutoHeight()) {
    const INT32 height = layout_->contentHeight;
    if (height != cachedHeight_) {
      cachedHeight_ = height;
      content_->SetHeight(height == -1 ? 0 : height);
      items_->SetHeight(height == -1 ? 0 : height);
    }
  } else {
    content_->SetHeight(main->GetHeight() - 2 * marginY);
    items_->SetHeight(content_->GetHeight());
  }
  const INT32 contentHeight = content_->GetHeight();
  if (contentHeight > kMinimumHighlight) {
    background_->SetHeight(contentHeight - 2 * kBackgroundInset);
  } else if (background_->GetHeight() != 0) {
    background_->SetHeight(0);
  }
}

void CFlowContainer::ApplyAttributes(const ATTRIBUTE_NODE *list) {
  CControl::ApplyAttributes(list);
  for (const ATTRIBUTE_NODE *node = list; node != nullptr; node = node->Next) {
    if (node->Id == kAttrMode) mode = AttributeInt(*node);
  }
  layout_->leftMargin = Scaled(layoutValues[kLeftMarginSlot], gScaleX);
  layout_->topMargin = Scaled(layoutValues[kTopMarginSlot], gScaleY);
  layout_->horizontalGap = Scaled(layoutValues[kHorizontalGapSlot], gScaleX);
  layout_->verticalGap = Scaled(layoutValues[kVerticalGapSlot], gScaleY);
  layout_->mode = mode;
  items_->Relayout();
  CElement *main = GetElement();
  // The base pass shows a focus picture as soon as it is named; a row shows it only with the focus.
  if (!focusWithin_ && HasFocusPicture()) main->SetShowImage(false);
  if (main->GetAutoHeight()) {
    items_->SetAutoHeight(true);
    if (heightNode_ == nullptr) {
      heightNode_ = new HeightNode();
      heightNode_->target = this;
      items_->AddListener(heightNode_, kElementRelaidOut);
      heightNode_->Release();  // the items element holds it, and dies before this container
    }
    OnHeightChanged();
  } else {
    content_->SetHeight(main->GetHeight());
    items_->SetHeight(main->GetHeight());
  }
}

// --- Focus and highlight ------------------------------------------------------------------------------

bool CFlowContainer::HasFocusPicture() const {
  return HasLookPicture(kLookFocused);
}

void CFlowContainer::ShowFocusHighlight() {
  if (!ShowLookPicture(*GetElement(), kLookFocused) && mainFills[0] != 0) {
    background_->SetFillColour(mainFills[0]);
  }
}

void CFlowContainer::HideFocusHighlight() {
  if (HasFocusPicture()) {
    GetElement()->SetShowImage(false);
  } else {
    background_->SetFillColour(0);
  }
}

// Round the children once from the one on the focus path; with no such child the focus stays.
void CFlowContainer::MoveFocus(bool forward) {
  CElement *link = ChildOnPath(items_, GetElement()->GetLinkedElement());
  if (link == nullptr) return;
  CElement *candidate = link;
  for (;;) {
    candidate = forward ? candidate->GetNextSibling() : candidate->GetPreviousSibling();
    if (candidate == nullptr) candidate = forward ? items_->GetFirstChild() : items_->GetLastChild();
    if (candidate == nullptr || candidate == link) return;
    if (!candidate->GetVisible()) continue;
    // The search starts at the candidate itself and reaches its subtree before its siblings.
    CElement *found = forward ? items_->FindFocusableForward(candidate) : items_->FindFocusableBackward(candidate);
    if (found != nullptr && found->IsWithin(candidate)) {
      CGuiManager::Instance().SetFocus(found);
      return;
    }
  }
}

void CFlowContainer::Notify(UINT32 code, UINTN argument) {
  Ref<CView> hold = Ref<CView>::Share(this);
  CElement *main = GetElement();
  switch (code) {
    case NOTIFY_REORDERED: {
      CElement *parent = main->GetParent();
      if (parent == nullptr || parent->GetLayoutManager() == nullptr) return;
      parent->GetLayoutManager()->ApplyOrder(parent);
      if (!IsDetached(*this)) main->NotifyOwningControl(NOTIFY_REORDERED);
      return;
    }
    case kNotifyIgnored:
      return;
    case NOTIFY_NAV_LEFT:
    case NOTIFY_NAV_RIGHT:
      if (mode == kFlowRightThenDown) break;
      MoveFocus(code == NOTIFY_NAV_RIGHT);
      return;
    case NOTIFY_NAV_TAB:
      if (mode != kNavigationMode) break;
      MoveFocus(true);
      return;
    case NOTIFY_FOCUS_IN:
      main->TakeFocusChainHead(argument);
      if (IsDetached(*this) || !ReportItemEvent(*this, kItemEventRowFocus)) return;
      focusWithin_ = true;
      ShowFocusHighlight();
      return;
    case NOTIFY_FOCUS_OUT: {
      main->NotifyOwningControl(code, argument);
      if (IsDetached(*this)) return;
      UINT32 left = kRowFocusLeft;
      if (!ReportItemEvent(*this, kItemEventRowFocus, &left)) return;
      focusWithin_ = false;
      HideFocusHighlight();
      return;
    }
    case NOTIFY_HOVER_ENTER:
      hover_ = true;
      if (!HasFocusPicture() && !focusWithin_) {
        const UINT32 colour = mainFills[2] != 0 ? mainFills[2] : mainFills[0];
        if (colour != 0) background_->SetFillColour(colour);
      } else {
        ShowFocusHighlight();
      }
      return;
    case NOTIFY_HOVER_LEAVE:
      hover_ = false;
      if (!focusWithin_) HideFocusHighlight();
      return;
    default:
      break;
  }
  main->NotifyOwningControl(code, argument);
}
