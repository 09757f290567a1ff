// The tree node container: expanding, tree-order navigation, the header row and its icons.
#include "gui/toolkit/widgets/tree_node_container.h"

#include "frontend.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/notify.h"
#include "gui/toolkit/text_layout.h"
#include "gui/toolkit/update_queue.h"
#include "gui/toolkit/value_text.h"
#include "gui/toolkit/widgets/control_events.h"
#include "gui/toolkit/widgets/vertical_list_container.h"

namespace {

// Page Up and Page Down step the focus node by node; a tree is never this long.
constexpr int kMaxPageSteps = 4096;
// The header's action icon area for hovering.
constexpr INT32 kHoverAreaLeft = 15;
constexpr INT32 kHoverAreaRight = 5;
constexpr INT32 kHoverAreaTop = 7;
constexpr INT32 kHoverAreaBottom = 21;

void ProcessUpdates() {
  if (&CUpdateQueue::Instance != nullptr) CUpdateQueue::ProcessPending(CUpdateQueue::Instance());
}

// A picture of the GUI image set, or null when it cannot be had.
const gfx::Bitmap *Picture(const EFI_GUID &set, UINT16 id) {
  if (id == 0) return nullptr;
  return GetBitmapByIdOrGuid(GetPlaceholderBitmap(), set, id);
}

}  // namespace

CTreeNodeContainer::CTreeNodeContainer(CElement *parent) : CControl(parent) {
  SetClassWord(kClassTreeNodeContainer);
  childList_ = new CElement(content_);
  label_ = new CTextLabel(childList_);
  label_->Release();  // the label's element holds it
  label_->fontSize = Scaled(kDesignFontSize, gScaleY);
  label_->horizontalAlignment = kAlignCenter;
  CElement *header = label_->GetElement();
  header->SetForeColour(kHeaderColour);
  header->SetAutoWidth(true);
  header->SetHeight(kRowHeight);
  layout_ = CTreeLayout::Create();
  childList_->SetLayoutManager(layout_);
  layout_->Release();  // the child list holds it
  // The header is listed first, so a re-order keeps it above the child nodes.
  layout_->AppendToOrder(header);
  content_->SetClipChildren(true);
}

CTreeNodeContainer::~CTreeNodeContainer() {
  if (resizeNode_ != nullptr) resizeNode_->Detach();
}

// --- Attributes, value and state -----------------------------------------------------------------

void CTreeNodeContainer::ApplyAttributes(const ATTRIBUTE_NODE *list) {
  CControl::ApplyAttributes(list);
  CElement *header = label_->GetElement();
  for (const ATTRIBUTE_NODE *node = list; node != nullptr; node = node->Next) {
    const UINT32 number = AttributeNumber(*node);
    switch (node->Id) {
      case ATTR_CLASS_VALUE:
        header->SetHorizontalAlignment(static_cast<UINT8>(number));
        break;
      case ATTR_LABEL_VERTICAL_ALIGNMENT:
        header->SetVerticalAlignment(static_cast<UINT8>(number));
        break;
      case ATTR_AUTO_SIZE:
        header->SetAutoSize(AttributeFlag(*node));
        break;
      case ATTR_LABEL_X:
        header->SetX(static_cast<INT32>(number));
        break;
      case ATTR_EXPANDABLE:
        expandable_ = AttributeFlag(*node);
        break;
      case ATTR_TREE_EXPANDED_ICON:
        expandedIcon_ = static_cast<UINT16>(number);
        break;
      case ATTR_TREE_COLLAPSED_ICON:
        collapsedIcon_ = static_cast<UINT16>(number);
        break;
      case ATTR_ACTION_ICON:
        actionIcon_ = static_cast<UINT16>(number);
        break;
      case ATTR_ACTION_ICON_HOVERED:
        actionIconHovered_ = static_cast<UINT16>(number);
        break;
      default:
        break;
    }
  }
  if (GiveLabelFont(*label_)) header->SetHeight(kRowHeight);
  PassLayoutParameters(*this, *layout_, gScaleX, gScaleY);
  childList_->Relayout();
  CElement *main = GetElement();
  if (main->GetAutoHeight()) {
    childList_->SetAutoHeight(true);
    if (resizeNode_ == nullptr) {
      resizeNode_ = new CDeferredCall<CTreeNodeContainer>(this, &CTreeNodeContainer::OnListRelaidOut);
      childList_->AddListener(resizeNode_, kElementRelaidOut);
    }
    OnHeightChanged();
  } else {
    content_->SetHeight(main->GetHeight());
    childList_->SetHeight(main->GetHeight());
  }
}

void CTreeNodeContainer::SetValue(void *value, UINTN size) {
  CControl::SetValue(value, size);
  if (Value() == nullptr) return;
  PoolPtr<CHAR16> text =
      ValueTextFormatter({static_cast<const UINT8 *>(Value()), ValueSize()}, displayStyle, kNumberFormatSignedDecimal);
  label_->SetText(text.get(), static_cast<INT32>(TextChars(text.get())));
  headerText_ = static_cast<PoolPtr<CHAR16> &&>(text);  // freed only after the label let go of it
  GetElement()->MarkDirty();
}

// A node outside any other node shows in the normal state; a nested node waits for its parent to
// expand, and a node that is not normal stays out of its parent's expanding and of navigation.
void CTreeNodeContainer::SetState(UINT32 state) {
  CControl::SetState(state);
  CElement *main = GetElement();
  const bool shown = state == kControlNormal && FindEnclosingNode() == nullptr;
  main->SetAcceptsPointer(shown);
  main->SetLayoutExempt(!shown);
  excluded_ = state != kControlNormal;
  main->SetVisible(shown);
  expanded_ = false;
}

// --- Expanding ---------------------------------------------------------------------------------

bool CTreeNodeContainer::HasChildNodes() const {
  CElement *first = childList_->GetFirstChild();
  return first != nullptr && first->GetNextSibling() != nullptr;
}

void CTreeNodeContainer::Reveal(bool show) {
  Ref<CElement> hold = Ref<CElement>::Share(GetElement());
  CElement *first = childList_->GetFirstChild();
  for (CElement *child = first != nullptr ? first->GetNextSibling() : nullptr; child != nullptr;) {
    CElement *next = child->GetNextSibling();
    CTreeNodeContainer *node = NodeOf(child);
    if (node == nullptr || !node->excluded_) {
      child->SetAcceptsPointer(show);
      child->SetLayoutExempt(!show);
      child->SetVisible(show);
    }
    child = next;
  }
  expanded_ = show;
}

void CTreeNodeContainer::Collapse() {
  Reveal(false);
}

void CTreeNodeContainer::Expand() {
  Reveal(true);
}

// --- Geometry ------------------------------------------------------------------------------------

void CTreeNodeContainer::OnWidthChanged() {
  CElement *parent = GetElement()->GetParent();
  const INT32 width = (parent != nullptr ? parent->GetWidth() : GetElement()->GetWidth()) - kWidthInset;
  content_->SetWidth(width);
  childList_->SetWidth(width);
}

// In auto-height mode the node is as tall as its laid-out children; the heights are written only
// when they differ, so the resize this causes comes to rest.
void CTreeNodeContainer::OnHeightChanged() {
  CElement *main = GetElement();
  if (main->GetAutoHeight()) {
    const INT32 extent = layout_->extent < 0 ? 0 : layout_->extent;
    if (extent != cachedExtent_ || content_->GetHeight() != extent || childList_->GetHeight() != extent) {
      cachedExtent_ = extent;
      content_->SetHeight(extent);
      childList_->SetHeight(extent);
    }
    return;
  }
  content_->SetHeight(main->GetHeight() - 2 * marginY);
  childList_->SetHeight(content_->GetHeight());
}

// --- Finding nodes and lists -----------------------------------------------------------------

CTreeNodeContainer *CTreeNodeContainer::NodeOf(CElement *element) {
  if (element == nullptr) return nullptr;
  CView *view = element->GetOwnerView();
  if (view == nullptr || !view->IsKindOf(kClassTreeNodeContainer)) return nullptr;
  return static_cast<CTreeNodeContainer *>(view);
}

CTreeNodeContainer *CTreeNodeContainer::Candidate(CElement *element) {
  CTreeNodeContainer *node = NodeOf(element);
  if (node == nullptr || node->excluded_ || element->GetHeight() == 0 || !element->GetVisible()) return nullptr;
  return node;
}

CTreeNodeContainer *CTreeNodeContainer::FindEnclosingNode() {
  for (CElement *e = GetElement()->GetParent(); e != nullptr; e = e->GetParent()) {
    if (CTreeNodeContainer *node = NodeOf(e)) return node;
  }
  return nullptr;
}

CVerticalListContainer *CTreeNodeContainer::FindEnclosingList() {
  for (CElement *e = GetElement()->GetParent(); e != nullptr; e = e->GetParent()) {
    CView *view = e->GetOwnerView();
    if (view != nullptr && view->IsKindOf(kClassVerticalListContainer))
      return static_cast<CVerticalListContainer *>(view);
  }
  return nullptr;
}

// The last shown descendant of an expanded node, walking down one level at a time.
CTreeNodeContainer *CTreeNodeContainer::DeepestLast() {
  CTreeNodeContainer *node = this;
  for (;;) {
    if (!node->expanded_ || !node->expandable_ || !node->HasChildNodes()) return node;
    CTreeNodeContainer *last = nullptr;
    for (CElement *e = node->childList_->GetLastChild(); e != nullptr && last == nullptr; e = e->GetPreviousSibling()) {
      last = Candidate(e);
    }
    if (last == nullptr) return node;
    node = last;
  }
}

CTreeNodeContainer *CTreeNodeContainer::PreviousNode() {
  for (CElement *e = GetElement()->GetPreviousSibling(); e != nullptr; e = e->GetPreviousSibling()) {
    if (CTreeNodeContainer *node = Candidate(e)) return node->DeepestLast();
  }
  return FindEnclosingNode();
}

CTreeNodeContainer *CTreeNodeContainer::NextNode() {
  if (expanded_ && expandable_ && !excluded_ && HasChildNodes()) {
    for (CElement *e = childList_->GetFirstChild(); e != nullptr; e = e->GetNextSibling()) {
      if (CTreeNodeContainer *node = Candidate(e)) return node;
    }
  }
  for (CTreeNodeContainer *level = this; level != nullptr; level = level->FindEnclosingNode()) {
    for (CElement *e = level->GetElement()->GetNextSibling(); e != nullptr; e = e->GetNextSibling()) {
      if (CTreeNodeContainer *node = Candidate(e)) return node;
    }
  }
  return nullptr;
}

void CTreeNodeContainer::ScrollIntoList(UINT32 mode) {
  CVerticalListContainer *list = FindEnclosingList();
  if (list == nullptr) return;
  CElement *scrolled = list->ListElement();
  CElement *viewport = list->Viewport();
  const INT32 top = GetElement()->GetAbsoluteY();
  INT32 y = scrolled->GetY() - top + viewport->GetAbsoluteY();
  if (mode == kAlignTrailing) y += viewport->GetHeight() - kRowHeight;
  scrolled->SetY(y);
}

// --- Painting ----------------------------------------------------------------------------------

void CTreeNodeContainer::Paint(gfx::Canvas &canvas) {
  CControl::Paint(canvas);
  const float width = static_cast<float>(content_->GetWidth());
  if (IsFocused() || IsHovered()) {
    gfx::Paint bar;
    bar.SetStyle(gfx::Paint::Style::kFill);
    bar.SetColor(IsFocused() ? kFocusedBar : kHoveredBar);
    canvas.DrawRect({0, 0, width, static_cast<float>(kRowHeight)}, bar);
  }
  const EFI_GUID &set = imageSlots[0].set;
  if (IsHovered() && actionIcon_ != 0 && actionIconHovered_ != 0) {
    if (const gfx::Bitmap *icon = Picture(set, overActionIcon_ ? actionIconHovered_ : actionIcon_)) {
      const INT32 top = kIconCentreY - icon->Height() / 2;  // whole pixels
      canvas.DrawBitmap(*icon, width - static_cast<float>(icon->Width()) - kActionIconGap, static_cast<float>(top));
    }
  }
  if (expandable_) {
    if (const gfx::Bitmap *arrow = Picture(set, expanded_ ? expandedIcon_ : collapsedIcon_)) {
      const INT32 top = kIconCentreY - arrow->Height() / 2;
      canvas.DrawBitmap(*arrow, 0, static_cast<float>(top));
    }
  }
}

// --- Pointer -----------------------------------------------------------------------------------

void CTreeNodeContainer::OnClick(int32_t x, int32_t y, UINT32, CElement *) {
  Ref<CElement> hold = Ref<CElement>::Share(GetElement());
  const INT32 width = content_->GetWidth();
  if (x <= kArrowZone) {
    if (!expandable_) return;
    if (expanded_) {
      Collapse();
    } else {
      Expand();
    }
    GetElement()->MarkDirty();
    return;
  }
  if (x > width - kActionZone && x <= width && y >= 1 && y <= kRowHeight && eventHandler != nullptr) Activate();
}

bool CTreeNodeContainer::InActionArea(int32_t x, int32_t y) const {
  const INT32 width = content_->GetWidth();
  return x > width - kHoverAreaLeft && x <= width - kHoverAreaRight && y >= kHoverAreaTop && y <= kHoverAreaBottom;
}

void CTreeNodeContainer::OnPointerHover(int32_t x, int32_t y, UINT32 flags, CElement *hit) {
  if (GetState() != kControlNormal) return;
  const bool over = InActionArea(x, y);
  const bool changed = over != overActionIcon_;
  overActionIcon_ = over;
  if (!changed && IsHovered()) return;
  CControl::OnPointerHover(x, y, flags, hit);
  GetElement()->MarkDirty();
}

void CTreeNodeContainer::OnPointerLeave(int32_t x, int32_t y, UINT32 flags, CElement *hit) {
  if (GetState() != kControlNormal) return;
  overActionIcon_ = false;
  CControl::OnPointerLeave(x, y, flags, hit);
  GetElement()->MarkDirty();
}

void CTreeNodeContainer::Activate() {
  Ref<CElement> hold = Ref<CElement>::Share(GetElement());
  SendActivation(*this, kActivateAction);
}

// --- Focus and keys ------------------------------------------------------------------------------

void CTreeNodeContainer::OnFocus() {
  Ref<CElement> hold = Ref<CElement>::Share(GetElement());
  CControl::OnFocus();
  if (CVerticalListContainer *list = FindEnclosingList()) {
    CElement *viewport = list->Viewport();
    const INT32 top = GetElement()->GetAbsoluteY();
    if (viewport->GetAbsoluteY() + viewport->GetHeight() < top + kRowHeight) {
      ScrollIntoList(kAlignTrailing);
    } else if (top < viewport->GetAbsoluteY()) {
      ScrollIntoList(kAlignLeading);
    }
  }
  GetElement()->MarkDirty();
}

void CTreeNodeContainer::OnBlur() {
  CControl::OnBlur();
  GetElement()->MarkDirty();
}

// Page keys step the focus one node at a time and let the list follow each step, until the list
// has moved by a page or no node is left.
void CTreeNodeContainer::MoveFocusBy(bool forward) {
  CVerticalListContainer *list = FindEnclosingList();
  if (list == nullptr) return;
  Ref<CElement> scrolled = Ref<CElement>::Share(list->ListElement());
  const INT32 start = scrolled->GetY();
  const INT32 page = list->Viewport()->GetHeight();
  INT32 amount = 0;
  if (forward) {
    amount = scrolled->GetHeight() + start - page;
    if (amount > page) amount = page;
  } else {
    amount = -start < page ? -start : page;
  }
  if (amount <= 0) return;
  Ref<CElement> current = Ref<CElement>::Share(GetElement());
  for (int step = 0; step < kMaxPageSteps; ++step) {
    CTreeNodeContainer *node = NodeOf(current.Get());
    CTreeNodeContainer *next = node == nullptr ? nullptr : forward ? node->NextNode() : node->PreviousNode();
    if (next == nullptr) return;
    current = Ref<CElement>::Share(next->GetElement());
    CGuiManager::Instance().SetFocus(current.Get());
    ProcessUpdates();
    const INT32 moved = forward ? start - scrolled->GetY() : scrolled->GetY() - start;
    if (moved >= amount) return;
  }
}

bool CTreeNodeContainer::OnKey(UINT32 action) {
  Ref<CElement> hold = Ref<CElement>::Share(GetElement());
  switch (action) {
    case ACTION_LEFT:
    case ACTION_RIGHT:
      if (!expandable_) return CControl::OnKey(action);
      if (action == ACTION_LEFT) {
        Collapse();
      } else {
        Expand();
      }
      GetElement()->MarkDirty();
      return true;
    case ACTION_UP:
    case ACTION_DOWN: {
      CTreeNodeContainer *node = action == ACTION_UP ? PreviousNode() : NextNode();
      if (node != nullptr) CGuiManager::Instance().SetFocus(node->GetElement());
      return true;
    }
    case ACTION_PAGE_UP:
    case ACTION_PAGE_DOWN:
      if (FindEnclosingList() == nullptr) return false;
      MoveFocusBy(action == ACTION_PAGE_DOWN);
      return true;
    case ACTION_NEXT:
      GetElement()->NotifyOwningControl(NOTIFY_NAV_TAB);
      return true;
    case ACTION_SELECT:
      if (eventHandler != nullptr) Activate();
      return true;
    default:
      return false;
  }
}

// --- Notifications -------------------------------------------------------------------------------

void CTreeNodeContainer::Notify(UINT32 code, UINTN argument) {
  Ref<CElement> hold = Ref<CElement>::Share(GetElement());
  CElement *main = GetElement();
  static constexpr KEY_NOTICE kKeys[] = {{NOTIFY_NAV_UP, ACTION_UP}, {NOTIFY_NAV_DOWN, ACTION_DOWN}};
  if (TakeNoticeAsKey(*this, code, kKeys)) return;
  switch (code) {
    case NOTIFY_REORDERED:
      ReapplyParentOrder(*main);
      main->NotifyOwningControl(code, argument);
      return;
    case NOTIFY_SHOW_ITEM:
    case NOTIFY_NAV_TAB:
      main->NotifyOwningControl(code, argument);
      return;
    case NOTIFY_COLLAPSE:
    case NOTIFY_EXPAND: {
      CVerticalListContainer *list = FindEnclosingList();
      if (list != nullptr) {
        CElement *first = list->ListElement()->GetFirstChild();
        while (first != nullptr && !first->GetVisible()) first = first->GetNextSibling();
        if (first != nullptr && first == main) first->SendFocus();
      }
      if (code == NOTIFY_COLLAPSE) {
        Collapse();
      } else {
        Expand();
      }
      main->MarkDirty();
      return;
    }
    case NOTIFY_FOCUS_IN:
      focusedIndex_ = -1;
      for (UINT32 i = 0; i < layout_->OrderCount(); ++i) {
        if (layout_->OrderAt(i) == gFocusedControlElement) focusedIndex_ = static_cast<INT32>(i);
      }
      main->TakeFocusChainHead(argument);
      return;
    default:
      main->MarkDirty();
      return;
  }
}
