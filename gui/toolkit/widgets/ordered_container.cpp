// Reordering by drag: the shared drag bookkeeping, the ordered layout and the ordered container.
#include "gui/toolkit/widgets/ordered_container.h"

#include "frontend.h"
#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/notify.h"
#include "gui/toolkit/panel.h"
#include "gui/toolkit/pointer_router.h"
#include "gui/toolkit/widgets/control_events.h"
#include "hooks.h"

namespace {

constexpr UINT64 kChildEvents =
    kElementXChanged | kElementYChanged | kElementWidthChanged | kElementHeightChanged | kElementRaised;
constexpr int kLeftMarginSlot = 2;  // attributes 342-345 in the control's layout values
constexpr int kTopMarginSlot = 3;
constexpr int kHorizontalGapSlot = 4;
constexpr int kVerticalGapSlot = 5;

// The item tree puts only controls into reordering containers, so a child's view is a panel.
CPanelView *PanelOf(const CElement *child) {
  return static_cast<CPanelView *>(child != nullptr ? child->GetOwnerView() : nullptr);
}

}  // namespace

// Moves only what changes: every move is heard by the layout again, and one that changes nothing
// must not keep the update queue going.
void MoveTo(CElement *child, INT32 x, INT32 y) {
  if (child->GetX() != x) child->SetX(x);
  if (child->GetY() != y) child->SetY(y);
}

namespace {

CElement *LastVisibleChild(const CElement *parent) {
  for (CElement *child = parent->GetLastChild(); child != nullptr; child = child->GetPreviousSibling()) {
    if (child->GetVisible()) return child;
  }
  return nullptr;
}

}  // namespace

// --- CReorderLayout ----------------------------------------------------------------------------------

CReorderLayout::CReorderLayout() : node_(new MoveNode()) {
  node_->target = this;
}

// Children may outlive the layout for a moment while their parent is destroyed; the node they
// hold then no longer reaches it.
CReorderLayout::~CReorderLayout() {
  node_->target = nullptr;
  node_->Release();
}

void CReorderLayout::Release() {
  if (--refs_ == 0) delete this;
}

void CReorderLayout::MoveNode::Update() {
  if (auto *layout = static_cast<CReorderLayout *>(target)) layout->ChildMoved();
}

void CReorderLayout::AdoptChild(CElement *element, CElement *child) {
  if (child == nullptr) return;
  child->SetAcceptsPointer(true);
  child->SetNoParentRelayout(true);
  if (CPanelView *panel = PanelOf(child)) {
    panel->dragEnabled = true;
    panel->dragTracker.mode = kTrackBoth;
  }
  child->AddListener(node_, kChildEvents);
  ++childCount;
  dragged = child;
  parent = element;
  homeX = child->GetX();
  homeY = child->GetY();
}

// A removed child leaves the count, the order and the drag, so no release relinks it.
void CReorderLayout::ReleaseChild(CElement *element, CElement *child) {
  (void)element;
  if (child == nullptr) return;
  child->SetNoParentRelayout(false);
  if (CPanelView *panel = PanelOf(child)) {
    panel->dragEnabled = false;
    panel->dragTracker.mode = kTrackBoth;
    child->SetAcceptsPointer(panel->resizeEnabled || panel->flingEnabled);
  } else {
    child->SetAcceptsPointer(false);
  }
  child->RemoveListener(node_);
  ForgetOrdered(child);
  if (dragged == child) dragged = nullptr;
  if (childCount > 0) --childCount;
}

bool CReorderLayout::DragActive() const {
  const CPanelView *panel = PanelOf(dragged);
  return panel != nullptr && panel->dragTracker.active;
}

// The press raises the child it drags, so the last child is the dragged one: a new last child is a
// new drag, whose slot is where it rests now.
void CReorderLayout::ChildMoved() {
  if (parent == nullptr) return;
  CElement *last = LastVisibleChild(parent);
  if (last != nullptr && last != dragged) {
    dragged = last;
    homeX = last->GetX();
    homeY = last->GetY();
    swapped = false;
    return;
  }
  if (dragged == nullptr || !DragActive()) {
    Rest();
    return;
  }
  KeepInLine(true);
  KeepInLine(false);
}

void CReorderLayout::SwapWith(CElement *neighbour) {
  targetX = neighbour->GetX();
  targetY = neighbour->GetY();
  MoveTo(dragged, targetX, targetY);
  MoveTo(neighbour, homeX, homeY);
  swapped = true;
  // The dragged child now owns its neighbour's old slot: the next swap and the release start there.
  homeX = targetX;
  homeY = targetY;
}

void CReorderLayout::SwapForward(INT32 edge, bool horizontal) {
  for (CElement *s = parent->GetFirstChild(); s != nullptr; s = s->GetNextSibling()) {
    if (s == dragged || !s->GetVisible()) continue;
    const INT32 position = horizontal ? s->GetX() : s->GetY();
    const INT32 size = horizontal ? s->GetWidth() : s->GetHeight();
    if (position > (horizontal ? homeX : homeY) && edge >= position + size / 2) {
      SwapWith(s);
      return;
    }
  }
}

void CReorderLayout::SwapBackward(INT32 edge, bool horizontal) {
  for (CElement *s = parent->GetFirstChild(); s != nullptr; s = s->GetNextSibling()) {
    if (s == dragged || !s->GetVisible()) continue;
    const INT32 position = horizontal ? s->GetX() : s->GetY();
    const INT32 size = horizontal ? s->GetWidth() : s->GetHeight();
    if (position < (horizontal ? homeX : homeY) && position + size / 2 >= edge) {
      SwapWith(s);
      return;
    }
  }
}

void CReorderLayout::SettleDrag() {
  if (dragged == nullptr || parent == nullptr || dragged->GetParent() != parent) return;
  if (swapped) {
    MoveTo(dragged, targetX, targetY);
  } else {
    MoveTo(dragged, homeX, homeY);
  }
  swapped = false;
  homeX = dragged->GetX();
  homeY = dragged->GetY();
}

bool CReorderLayout::IsOrdered(const CElement *child) const {
  for (UINT32 i = 0; i < orderedCount_; ++i) {
    if (ordered_.get()[i] == child) return true;
  }
  return false;
}

void CReorderLayout::ForgetOrdered(const CElement *child) {
  UINT32 kept = 0;
  for (UINT32 i = 0; i < orderedCount_; ++i) {
    if (ordered_.get()[i] != child) ordered_.get()[kept++] = ordered_.get()[i];
  }
  orderedCount_ = kept;
}

// Each visible child once, by its place along the axis; as many as there are, so no child is lost
// and none is listed twice.
void CReorderLayout::OrderByPosition(bool horizontal) {
  orderedCount_ = 0;
  if (parent == nullptr) return;
  UINT32 visible = 0;
  for (CElement *child = parent->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    if (child->GetVisible()) ++visible;
  }
  ordered_ = AllocateZeroed<CElement *>(
      (visible + 1) * sizeof(CElement *));  // NOLINT(bugprone-sizeof-expression): an array of pointers
  if (!ordered_) return;                    // no order this time: the children stay as they are
  while (orderedCount_ < visible) {
    CElement *best = nullptr;
    for (CElement *child = parent->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
      if (!child->GetVisible() || IsOrdered(child)) continue;
      const INT32 position = horizontal ? child->GetX() : child->GetY();
      if (best == nullptr || position < (horizontal ? best->GetX() : best->GetY())) best = child;
    }
    if (best == nullptr) return;
    ordered_.get()[orderedCount_++] = best;
  }
}

// --- COrderedLayout ----------------------------------------------------------------------------------

void COrderedLayout::Layout(CElement *element) {
  if (element == nullptr) return;
  INT32 x = leftMargin;
  INT32 y = topMargin;
  INT32 rowHeight = 0;
  for (CElement *child = element->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    if (!child->GetVisible()) continue;
    if (element->GetWidth() < x + child->GetWidth() + horizontalGap) {
      x = leftMargin;
      y += rowHeight + verticalGap;
      rowHeight = 0;
    }
    MoveTo(child, x, y);
    if (child->GetHeight() > rowHeight) rowHeight = child->GetHeight();
    x += child->GetWidth() + horizontalGap;
  }
  if (dragged != nullptr && dragged->GetParent() == element) {
    homeX = dragged->GetX();
    homeY = dragged->GetY();
  }
}

void COrderedLayout::ChildAdded(CElement *element, CElement *child) {
  AdoptChild(element, child);
  Layout(element);
  if (child != nullptr) {
    homeX = child->GetX();
    homeY = child->GetY();
  }
}

void COrderedLayout::ChildRemoved(CElement *element, CElement *child) {
  ReleaseChild(element, child);
  Layout(element);
}

// Within the margins; sideways past half a neighbour's width swaps with it.
void COrderedLayout::KeepInLine(bool horizontal) {
  CElement *d = dragged;
  if (horizontal) {
    if (d->GetX() < leftMargin) {
      d->SetX(leftMargin);
      return;
    }
    if (d->GetX() + d->GetWidth() > parent->GetWidth() - leftMargin) {
      d->SetX(parent->GetWidth() - leftMargin - d->GetWidth());
      return;
    }
    const INT32 half = d->GetWidth() / 2;
    if (d->GetX() >= homeX + half) {
      SwapForward(d->GetX() + d->GetWidth(), true);
    } else if (homeX >= d->GetX() + half) {
      SwapBackward(d->GetX(), true);
    }
    return;
  }
  if (d->GetY() < topMargin) {
    d->SetY(topMargin);
  } else if (d->GetY() + d->GetHeight() > parent->GetHeight() - topMargin) {
    d->SetY(parent->GetHeight() - topMargin - d->GetHeight());
  }
}

// --- COrderedContainer -------------------------------------------------------------------------------

COrderedContainer::COrderedContainer(CElement *parent) : CControl(parent) {
  holder_ = CElement::Create(content_);
  layout_ = COrderedLayout::Create();
  holder_->SetLayoutManager(layout_);
  layout_->Release();  // the holder holds it
}

// The release of a drag reaches the container through the element tree.
void COrderedContainer::OnPointerUp(int32_t, int32_t, UINT32, CElement *) {
  layout_->SettleDrag();
  layout_->OrderByPosition(true);
  if (layout_->OrderedCount() != 0) FocusReorder(layout_->OrderedEntries(), layout_->OrderedCount());
}

bool COrderedContainer::OnKey(UINT32 action) {
  UINT32 kind = 0;
  switch (action) {
    case ACTION_LEFT:
    case ACTION_UP:
      kind = kNavigatePrevious;
      break;
    case ACTION_RIGHT:
    case ACTION_DOWN:
      kind = kNavigateNext;
      break;
    case ACTION_END:
      kind = kNavigateLastEnabled;
      break;
    case ACTION_HOME:
      CGuiManager::Instance().FocusFirst();
      return true;
    default:
      return false;
  }
  CElement *found = nullptr;
  FocusNavigate(kind, &found);
  if (found == nullptr) return false;
  CGuiManager::Instance().SetFocus(found);
  return true;
}

void COrderedContainer::Notify(UINT32 code, UINTN argument) {
  struct Mapping {
    UINT32 code;
    UINT32 action;
  };
  static constexpr Mapping kKeys[] = {{NOTIFY_NAV_LEFT, ACTION_LEFT}, {NOTIFY_NAV_RIGHT, ACTION_RIGHT},
                                      {NOTIFY_NAV_UP, ACTION_UP},     {NOTIFY_NAV_DOWN, ACTION_DOWN},
                                      {NOTIFY_HOME, ACTION_HOME},     {NOTIFY_END, ACTION_END}};
  for (const Mapping &key : kKeys) {
    if (key.code == code && OnKey(key.action)) return;
  }
  if (code == NOTIFY_NAV_LEFT || code == NOTIFY_NAV_RIGHT || code == NOTIFY_NAV_UP || code == NOTIFY_NAV_DOWN) {
    GetElement()->NotifyOwningControl(code, argument);  // nothing further here: the page's turn
    return;
  }
  CControl::Notify(code, argument);
}

void COrderedContainer::OnWidthChanged() {
  CControl::OnWidthChanged();
  holder_->SetWidth(content_->GetWidth());
  layout_->Layout(holder_);
}

void COrderedContainer::OnHeightChanged() {
  CControl::OnHeightChanged();
  holder_->SetHeight(content_->GetHeight());
}

void COrderedContainer::ApplyAttributes(const ATTRIBUTE_NODE *list) {
  CControl::ApplyAttributes(list);
  layout_->leftMargin = Scaled(layoutValues[kLeftMarginSlot], gScaleX);
  layout_->topMargin = Scaled(layoutValues[kTopMarginSlot], gScaleY);
  layout_->horizontalGap = Scaled(layoutValues[kHorizontalGapSlot], gScaleX);
  layout_->verticalGap = Scaled(layoutValues[kVerticalGapSlot], gScaleY);
  layout_->Layout(holder_);
}
