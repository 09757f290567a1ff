// The drag list layout and container.
#include "gui/toolkit/widgets/drag_list_container.h"

#include <cstring>

#include "frontend.h"
#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/notify.h"
#include "gui/toolkit/pointer_router.h"
#include "gui/toolkit/widgets/control_events.h"
#include "hooks.h"

namespace {

// Stacks rows along one axis inside a scrolled list, lets a dragged row trade places with its
// neighbours, and reports the resulting order of options as an item event. The layout computes row
// positions and the extent; a deferred listener on the list element then carries that extent into
// the container, which sizes the list element from it. A value supplies the whole order and gives
// the rows their ids, and a pointer release writes the rows' new order back into the kept copy.
// Keys move the focus from row to row and scroll the target into view. Sibling order is what the
// layout stacks by, so a new order must be linked into the list before the next relayout.
constexpr int kExtraBreadthSlot = 1;  // attributes 340-347 in the control's layout values
constexpr int kStartOffsetSlot = 6;
constexpr int kSpacingSlot = 7;
constexpr UINTN kAllOnes = ~static_cast<UINTN>(0);

}  // namespace

// --- CDragListLayout ---------------------------------------------------------------------------------

// Rows one after another along the axis; the extent covers them and the start offset at both ends.
void CDragListLayout::Layout(CElement *element) {
  if (element == nullptr) return;
  const bool vertical = IsVertical();
  INT32 at = startOffset;
  for (CElement *row = element->GetFirstChild(); row != nullptr; row = row->GetNextSibling()) {
    // A hidden row takes neither room nor spacing, and its old position stays untouched.
    if (!row->GetVisible()) continue;
    if (vertical) {
      MoveTo(row, row->GetX(), at);
      at += row->GetHeight() + spacing;
    } else {
      MoveTo(row, at, row->GetY());
      at += row->GetWidth() + spacing;
    }
  }
  const CElement *first = element->GetFirstChild();
  const CElement *last = element->GetLastChild();
  const INT32 begin = first != nullptr && first->GetVisible() ? (vertical ? first->GetY() : first->GetX()) : 0;
  const INT32 end = last != nullptr && last->GetVisible()
                        ? (vertical ? last->GetY() + last->GetHeight() : last->GetX() + last->GetWidth())
                        : 0;
  // With a start offset of 10, spacing 5 and three rows of 40, the rows sit at 10, 55 and 100, so
  // end is 140, begin is 10 and the extent is 140 + 20 - 10 = 150.
  const INT32 extent = begin == end ? 0 : end + 2 * startOffset - begin;
  (vertical ? verticalExtent : horizontalExtent) = extent;
  // Stacking has just put the dragged row into its slot too, so its position here is the slot that
  // KeepInLine measures the next movement from.
  if (dragged != nullptr && dragged->GetParent() == element) {
    homeX = dragged->GetX();
    homeY = dragged->GetY();
  }
}

void CDragListLayout::ChildAdded(CElement *element, CElement *child) {
  AdoptChild(element, child);
  // The relayout has to come first: the child's place in the stack, saved below as home, is not
  // known before it.
  if (element != nullptr) element->Relayout();
  if (child != nullptr) {
    homeX = child->GetX();
    homeY = child->GetY();
  }
}

void CDragListLayout::ChildRemoved(CElement *element, CElement *child) {
  ReleaseChild(element, child);
  // The row leaves the assigned list with its removal, so no pointer to it stays behind there and
  // a row added later is not mistaken for it.
  assigned.Remove(child);
  if (element != nullptr) element->Relayout();
}

// Rows that change size while nothing is dragged are stacked again in their order.
void CDragListLayout::Rest() {
  if (parent != nullptr) Layout(parent);
}

// Across the list the dragged row keeps its place; along it, it stays within the start offsets and
// swaps with a neighbour once it has moved half its size past its slot.
void CDragListLayout::KeepInLine(bool horizontal) {
  // Both the dragged row and the parent must be set when this runs; neither is tested here.
  CElement *d = dragged;
  const bool alongList = horizontal != IsVertical();
  if (!alongList) {
    MoveTo(d, horizontal ? homeX : d->GetX(), horizontal ? d->GetY() : homeY);
    return;
  }
  const INT32 position = horizontal ? d->GetX() : d->GetY();
  const INT32 size = horizontal ? d->GetWidth() : d->GetHeight();
  const INT32 length = horizontal ? parent->GetWidth() : parent->GetHeight();
  const INT32 home = horizontal ? homeX : homeY;
  const INT32 lowest = startOffset;
  // In a list 300 long with a start offset of 10, a row of 40 may go no further than 250.
  const INT32 highest = length - startOffset - size;
  auto place = [&](INT32 at) { MoveTo(d, horizontal ? at : d->GetX(), horizontal ? d->GetY() : at); };
  if (position < lowest) {
    // The limits are tested before the swaps, so a call that pushes the row back inside does not
    // swap as well.
    place(lowest);
  } else if (position > highest && highest >= lowest) {
    place(highest);
  } else if (position >= home + size / 2) {
    SwapForward(position + size, horizontal);
  } else if (home >= position + size / 2) {
    SwapBackward(position, horizontal);
  }
}

// --- CDragListContainer -------------------------------------------------------------------------------

CDragListContainer::CDragListContainer(CElement *parent) : CControl(parent) {
  scroll_ = new CScrollView(content_, kTrackBoth);
  list_ = new CElement(scroll_->GetElement());
  layout_ = CDragListLayout::Create();
  list_->SetLayoutManager(layout_);
  layout_->Release();  // the list element holds it
  scroll_->SetScrolledElement(list_);
  scroll_->Release();  // the viewport holds it
  // Deferred, so the list is resized after its relayout has been reported and not from within
  // Layout.
  extentNode_ = new CDeferredCall<CDragListContainer>(this, &CDragListContainer::ExtentChanged);
  list_->AddListener(extentNode_, kElementRelaidOut);
}

CDragListContainer::~CDragListContainer() {
  // The node holds a pointer to this container, so it is detached before the container goes away.
  extentNode_->Detach();
}

void CDragListContainer::ExtentChanged() {
  if (Axis() == kAxisHorizontal) {
    OnWidthChanged();
  } else {
    OnHeightChanged();
  }
}

void CDragListContainer::ResetScroll() {
  list_->Relayout();
  MoveTo(list_, 0, 0);
}

void CDragListContainer::SetRowOption(CElement *row, UINT16 option) {
  // Only direct children of the list can be given an option; null and deeper elements are ignored.
  if (row == nullptr || row->GetParent() != list_) return;
  row->SetId(option);
  // Appended once at most, so the single Remove in ChildRemoved is enough. Membership is what
  // makes SetValue leave this row's id alone.
  if (layout_->assigned.IndexOf(row) < 0) layout_->assigned.Append(row);
}

// The value is the whole order (a boot order, say, with options that have no row). Rows that were
// given their option keep it; the others take the value's entries by their place.
void CDragListContainer::SetValue(void *value, UINTN size) {
  CControl::SetValue(value, size);
  if (Value() == nullptr || ValueSize() < sizeof(ORDER_LIST_VALUE)) return;
  ORDER_LIST_VALUE list;
  // The record is copied out, so the stored bytes need no particular alignment.
  std::memcpy(&list, Value(), sizeof(list));
  if (list.Kind != kOrderedListKind) return;
  // Entries placed behind the record in the same block are read no further than the block goes.
  UINT32 count = list.Entries != nullptr ? list.Count : 0;
  const auto *block = static_cast<const UINT8 *>(Value());
  const auto *entries = reinterpret_cast<const UINT8 *>(list.Entries);
  if (entries >= block && entries < block + ValueSize()) {
    // In a block of 40 bytes with the entries starting at byte 24, 16 bytes remain, which is room
    // for 8 entries. Entries outside the block are not limited here: Count must then be true to
    // the memory they point to.
    const UINTN room = (ValueSize() - static_cast<UINTN>(entries - block)) / sizeof(UINT16);
    if (count > room) count = static_cast<UINT32>(room);
  }
  // The extra element keeps the request above zero bytes when there are no entries. An empty order
  // is still stored, and ReportOrder then falls back to the rows alone.
  PoolPtr<UINT16> copy = AllocateZeroed<UINT16>((count + 1) * sizeof(UINT16));
  if (!copy) return;  // the rows keep the order they show
  if (count != 0) std::memcpy(copy.get(), list.Entries, count * sizeof(UINT16));
  UINT32 k = 0;
  // The index advances over assigned rows too, so entries match rows by place: with entries 5, 3,
  // 7 and a second row assigned 9, the rows end up as 5, 9, 7.
  for (CElement *row = list_->GetFirstChild(); row != nullptr && k < count; row = row->GetNextSibling(), ++k) {
    if (layout_->assigned.IndexOf(row) < 0) row->SetId(copy.get()[k]);
  }
  order_ = static_cast<PoolPtr<UINT16> &&>(copy);
  orderCount_ = count;
}

// --- Release ---------------------------------------------------------------------------------------

void CDragListContainer::Relink() {
  CChildOrder order;
  for (UINT32 i = 0; i < layout_->OrderedCount(); ++i) {
    // The order is applied whole or not at all; a partial one would leave rows out.
    if (!order.Append(layout_->OrderedAt(i))) return;  // short of memory: the rows stay linked as they are
  }
  order.Apply(list_);
}

// The rows' options in their new order take the places in the whole order that rows stand for;
// options without a row keep theirs.
void CDragListContainer::ReportOrder() {
  const UINT32 rows = layout_->OrderedCount();
  if (rows == 0) return;
  PoolPtr<UINT16> options = AllocateZeroed<UINT16>((rows + 1) * sizeof(UINT16));
  if (!options) return;
  for (UINT32 i = 0; i < rows; ++i) options.get()[i] = static_cast<UINT16>(layout_->OrderedAt(i)->GetId());
  auto hasRow = [&](UINT16 option) {
    for (UINT32 i = 0; i < rows; ++i) {
      if (options.get()[i] == option) return true;
    }
    return false;
  };
  if (order_ && orderCount_ != 0) {
    UINT32 next = 0;
    for (UINT32 slot = 0; slot < orderCount_ && next < rows; ++slot) {
      // Suppose the whole order is 4, 1, 9, 2 and the rows now read 2, 4, 1. The slots holding 4,
      // 1 and 2 are refilled in turn while 9 has no row and stays, which gives 2, 4, 9, 1. Each
      // slot is tested before it is overwritten, and the options array itself does not change, so
      // earlier writes cannot affect later tests.
      if (hasRow(order_.get()[slot])) order_.get()[slot] = options.get()[next++];
    }
  } else {
    // Without a stored order the rows' options become the whole order. The move empties options,
    // so hasRow must not be called after this.
    order_ = static_cast<PoolPtr<UINT16> &&>(options);
    orderCount_ = rows;
  }
  // User data of all ones suppresses the event, but the stored order has been updated by then.
  if (reinterpret_cast<UINTN>(userData) == kAllOnes) return;
  // The array passed stays owned by order_, and a later SetValue may replace it.
  SendItemEvent(*this, kItemEventActivate, order_.get());
}

void CDragListContainer::OnPointerUp(int32_t, int32_t, UINT32, CElement *) {
  if (list_->GetFirstChild() == nullptr) return;
  // Handlers run by the focus change or the order event may drop the last outside reference; this
  // one keeps the container alive to the end of the method.
  Ref<CView> hold = Ref<CView>::Share(this);
  const bool horizontal = !layout_->IsVertical();
  layout_->SettleDrag();
  layout_->OrderByPosition(horizontal);
  // Relinking must precede the relayout: Layout follows the sibling chain, so rows still linked in
  // the old order would be stacked back into their old places.
  Relink();
  layout_->OrderByPosition(horizontal);
  list_->Relayout();
  if (layout_->OrderedCount() != 0) FocusReorder(layout_->OrderedEntries(), layout_->OrderedCount());
  ReportOrder();
}

// --- Keys ---------------------------------------------------------------------------------------------

INT32 CDragListContainer::KeyOffset(bool alongAxis) const {
  const float scale = alongAxis && Axis() == kAxisVertical ? gScaleY : gScaleX;
  return Scaled(layoutValues[kSpacingSlot], scale);
}

// The row on the focus path; none until a row had the focus (the focus then stays where it is).
CElement *CDragListContainer::FocusedRow() const {
  CElement *link = const_cast<CDragListContainer *>(this)->GetElement()->GetLinkedElement();
  while (link != nullptr && link->GetParent() != list_) link = link->GetParent();
  return link;
}

// Tests only the edge that the movement heads for. With the control at 100 and 200 high, a row at
// 280 that is 40 high ends at 320, past 300, and so is not visible going down.
bool CDragListContainer::Visible(const CElement *candidate, bool leading) const {
  const CElement *main = const_cast<CDragListContainer *>(this)->GetElement();
  if (Axis() == kAxisVertical) {
    return leading ? candidate->GetAbsoluteY() >= main->GetAbsoluteY()
                   : candidate->GetAbsoluteY() + candidate->GetHeight() <= main->GetAbsoluteY() + main->GetHeight();
  }
  if (Axis() == kAxisHorizontal) {
    return leading ? candidate->GetAbsoluteX() >= main->GetAbsoluteX()
                   : candidate->GetAbsoluteX() + candidate->GetWidth() <= main->GetAbsoluteX() + main->GetWidth();
  }
  return true;
}

bool CDragListContainer::MoveAlong(UINT32 action) {
  CElement *row = FocusedRow();
  // The key counts as handled even though nothing moves.
  if (row == nullptr) return true;
  // Left counts as up and right as down, so all four arrows work in either orientation.
  const bool leading = action == ACTION_LEFT || action == ACTION_UP;
  CElement *candidate = leading ? list_->FindFocusableBackward(row->GetPreviousSibling())
                                : list_->FindFocusableForward(row->GetNextSibling());
  if (candidate == nullptr) {
    // At the end of the list the owner is told up or down, whichever axis the list has, and the
    // key is still reported as handled.
    if (passNavigation) GetElement()->NotifyOwningControl(leading ? NOTIFY_NAV_UP : NOTIFY_NAV_DOWN);
    return true;
  }
  if (InList(candidate) && !Visible(candidate, leading)) {
    ScrollToShow(list_, candidate, content_, KeyOffset(true), Axis(), leading ? kAlignLeading : kAlignTrailing);
  }
  CGuiManager::Instance().SetFocus(candidate);
  return true;
}

bool CDragListContainer::OnKey(UINT32 action) {
  Ref<CView> hold = Ref<CView>::Share(this);
  switch (action) {
    case ACTION_LEFT:
    case ACTION_UP:
    case ACTION_RIGHT:
    case ACTION_DOWN:
      return MoveAlong(action);
    case ACTION_HOME: {
      CElement *found = FocusEndItem(*this, false);
      if (found == nullptr) return false;
      // Home scrolls to the first row, not to the one that took the focus, so rows above it that
      // cannot take the focus come into view as well.
      CElement *first = list_->GetFirstChild();
      const CElement *main = GetElement();
      // Setting the focus can run handlers that detach the control; the reference above keeps the
      // object valid, but scrolling is then skipped.
      if (first != nullptr && !IsDetached(*this)) {
        const bool before = Axis() == kAxisVertical ? first->GetAbsoluteY() < main->GetAbsoluteY()
                                                    : first->GetAbsoluteX() < main->GetAbsoluteX();
        if (before) ScrollToShow(list_, first, content_, KeyOffset(false), Axis(), kAlignLeading);
      }
      return true;
    }
    case ACTION_END: {
      CElement *found = FocusEndItem(*this, true);
      if (found == nullptr) return false;
      const CElement *main = GetElement();
      if (InList(found) && !IsDetached(*this)) {
        const bool beyond = Axis() == kAxisVertical
                                ? found->GetAbsoluteY() + found->GetHeight() > main->GetAbsoluteY() + main->GetHeight()
                                : found->GetAbsoluteX() + found->GetWidth() > main->GetAbsoluteX() + main->GetWidth();
        if (beyond) ScrollToShow(list_, found, content_, KeyOffset(false), Axis(), kAlignTrailing);
      }
      return true;
    }
    default:
      return false;
  }
}

void CDragListContainer::Notify(UINT32 code, UINTN argument) {
  if (code == NOTIFY_FOCUS_OUT) return;
  static constexpr KEY_NOTICE kAcross[] = {{NOTIFY_NAV_LEFT, ACTION_LEFT}, {NOTIFY_NAV_RIGHT, ACTION_RIGHT}};
  if (Axis() == kAxisVertical) {
    RelayListNotice(*this, code, argument, kVerticalListKeys);
  } else {
    RelayListNotice(*this, code, argument, kAcross);
  }
}

// --- Geometry and attributes ---------------------------------------------------------------------------

void CDragListContainer::OnWidthChanged() {
  CControl::OnWidthChanged();
  // The extent last applied is remembered, so a relayout that leaves it unchanged does not resize
  // the list again and set off another round.
  if (Axis() == kAxisHorizontal && layout_->horizontalExtent != lastHorizontalExtent_) {
    lastHorizontalExtent_ = layout_->horizontalExtent;
    list_->SetWidth(lastHorizontalExtent_ < 0 ? 0 : lastHorizontalExtent_);
  }
  scroll_->GetElement()->SetWidth(content_->GetWidth());
}

void CDragListContainer::OnHeightChanged() {
  CControl::OnHeightChanged();
  if (Axis() == kAxisVertical && layout_->verticalExtent != lastVerticalExtent_) {
    lastVerticalExtent_ = layout_->verticalExtent;
    list_->SetHeight(lastVerticalExtent_ < 0 ? 0 : lastVerticalExtent_);
  }
  scroll_->GetElement()->SetHeight(content_->GetHeight());
}

void CDragListContainer::ApplyAttributes(const ATTRIBUTE_NODE *list) {
  CControl::ApplyAttributes(list);
  CElement *main = GetElement();
  CElement *viewport = scroll_->GetElement();
  const INT32 breadth = layoutValues[kExtraBreadthSlot];
  if (Axis() == kAxisVertical) {
    layout_->orientation = kDragListVertical;
    layout_->startOffset = Scaled(layoutValues[kStartOffsetSlot], gScaleY);
    layout_->spacing = Scaled(layoutValues[kSpacingSlot], gScaleY);
    for (CElement *e : {content_, viewport, list_}) {
      e->SetHeight(main->GetHeight());
      e->SetWidth(main->GetWidth() + breadth);
    }
    // The loop above has just given the list the control's own height. Forgetting the last extent
    // makes OnHeightChanged apply the stacked one again even if its number is the same as before;
    // the relayout comes first because it computes that extent.
    lastVerticalExtent_ = -1;
    list_->Relayout();
    OnHeightChanged();
  } else if (Axis() == kAxisHorizontal) {
    layout_->orientation = kDragListHorizontal;
    layout_->startOffset = Scaled(layoutValues[kStartOffsetSlot], gScaleX);
    layout_->spacing = Scaled(layoutValues[kSpacingSlot], gScaleX);
    for (CElement *e : {content_, viewport, list_}) {
      e->SetHeight(main->GetHeight() + breadth);
      e->SetWidth(main->GetWidth());
    }
    lastHorizontalExtent_ = -1;
    list_->Relayout();
    OnWidthChanged();
  }
  // This also covers a control with neither axis, which both branches pass over.
  list_->Relayout();
}
