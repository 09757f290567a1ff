// The element tree: geometry that keeps absolute positions current, hit testing, focus search and
// the safe death of an element that others still point at. The two paint phases are in
// element_paint.cpp.
#include "gui/toolkit/element.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "gui/toolkit/compositor.h"
#include "gui/toolkit/layout_manager.h"
#include "gui/toolkit/notify.h"
#include "gui/toolkit/view.h"
#include "runtime/abort.h"

CElement *gFocusedControlElement = nullptr;

namespace {

// Chains of linked elements and focus searches follow pointers that widgets set; a loop among
// them must not hang the loop or exhaust the stack.
constexpr int kMaxLinkSteps = 256;
constexpr int kMaxSearchDepth = 64;
constexpr int kMaxSearchVisits = 100000;

CElementObserver *gObservers[kMaxElementObservers] = {};
CElement *gLinkHolders = nullptr;

}  // namespace

bool AddElementObserver(CElementObserver *observer) {
  for (auto &slot : gObservers) {
    if (slot == observer) return true;
  }
  for (auto &slot : gObservers) {
    if (slot == nullptr) {
      slot = observer;
      return true;
    }
  }
  return false;
}

void RemoveElementObserver(CElementObserver *observer) {
  for (auto &slot : gObservers) {
    if (slot == observer) slot = nullptr;
  }
}

CElement::CElement(CElement *parent) {
  if (parent == nullptr) return;
  foreColour_ = parent->foreColour_;
  parent->AppendChild(this);
  Release();  // the parent's reference is the only one
}

// A dying element is first forgotten by everyone who points at it without owning it, then it lets
// go of what it owns: the layout (cleared first, so removing the children tells no released
// layout), the children, the surface, its view and its listeners.
CElement::~CElement() {
  ForgetThisElement();

  if (CLayoutManager *layout = std::exchange(layout_, nullptr)) layout->Release();
  while (firstChild_ != nullptr) RemoveChild(firstChild_);
  FreeSurface();
  cachedBitmap_.Reset();
  if (parent_ != nullptr) parent_->Unlink(this);  // only when counts were misused; no reference is dropped
  if (CView *view = std::exchange(ownerView_, nullptr)) view->BindElement(nullptr);
  for (int32_t i = 0; i < listenerCapacity_; ++i) {
    if (CElementListener *listener = listeners_[i].listener) {
      listeners_[i].listener = nullptr;
      listener->Release();
    }
  }
  delete[] listeners_;
}

void CElement::ForgetThisElement() {
  for (CElementObserver *observer : gObservers) {
    if (observer != nullptr) observer->ForgetElement(this);
  }
  if (gFocusedControlElement == this) gFocusedControlElement = nullptr;
  // This element's own names no longer count for their targets.
  SetLinkTarget(&linkedElement_, nullptr);
  SetLinkTarget(&markedElement_, nullptr);
  SetLinkTarget(&childOrigin_, nullptr);
  if (referenceCounted_) {
    --positionReference_->linkedBy_;
    referenceCounted_ = false;
    positionReference_ = nullptr;
    UpdateLinkHolder();
  }
  for (CElement *holder = gLinkHolders; holder != nullptr && linkedBy_ > 0;) {
    CElement *next = holder->nextLinkHolder_;
    if (holder->linkedElement_ == this) holder->SetLinkTarget(&holder->linkedElement_, nullptr);
    if (holder->markedElement_ == this) holder->SetLinkTarget(&holder->markedElement_, nullptr);
    if (holder->childOrigin_ == this) holder->SetLinkTarget(&holder->childOrigin_, nullptr);
    if (holder->positionReference_ == this) holder->FallBackToParentReference();
    holder = next;
  }
}

void CElement::SetLinkTarget(CElement **field, CElement *target) {
  if (*field == target) return;
  if (*field != nullptr) --(*field)->linkedBy_;
  *field = target;
  if (target != nullptr) ++target->linkedBy_;
  UpdateLinkHolder();
}

// The element's position then follows its parent; what is on the screen stays until it next moves.
void CElement::FallBackToParentReference() {
  --positionReference_->linkedBy_;
  referenceCounted_ = false;
  positionReference_ = parent_;
  UpdateLinkHolder();
  absoluteX_ = parent_ != nullptr ? parent_->absoluteX_ + x_ : x_;
  absoluteY_ = parent_ != nullptr ? parent_->absoluteY_ + y_ : y_;
  RecomputeAbsolute();
}

void CElement::UpdateLinkHolder() {
  const bool holds =
      linkedElement_ != nullptr || markedElement_ != nullptr || childOrigin_ != nullptr || referenceCounted_;
  if (holds == isLinkHolder_) return;
  if (holds) {
    nextLinkHolder_ = gLinkHolders;
    previousLinkHolder_ = nullptr;
    if (gLinkHolders != nullptr) gLinkHolders->previousLinkHolder_ = this;
    gLinkHolders = this;
  } else {
    if (previousLinkHolder_ != nullptr)
      previousLinkHolder_->nextLinkHolder_ = nextLinkHolder_;
    else
      gLinkHolders = nextLinkHolder_;
    if (nextLinkHolder_ != nullptr) nextLinkHolder_->previousLinkHolder_ = previousLinkHolder_;
    nextLinkHolder_ = previousLinkHolder_ = nullptr;
  }
  isLinkHolder_ = holds;
}

UINT32 CElement::GetEffectiveAlpha() const {
  UINT32 alpha = alpha_;
  for (const CElement *e = parent_; e != nullptr; e = e->parent_) alpha = alpha * e->alpha_ / 255;
  return alpha;
}

// --- Tree ------------------------------------------------------------------------------------

void CElement::SetParent(CElement *parent) {
  parent_ = parent;
  CElement *reference = parent;
  if (parent != nullptr && parent->childOrigin_ != nullptr && positionReference_ == nullptr && !ignoreChildOrigin_) {
    reference = parent->childOrigin_;
  }
  SetPositionReference(reference);
}

void CElement::SetPositionReference(CElement *reference) {
  if (referenceCounted_) --positionReference_->linkedBy_;
  positionReference_ = reference;
  referenceCounted_ = reference != nullptr && reference != parent_;
  if (referenceCounted_) ++reference->linkedBy_;
  UpdateLinkHolder();
  CCompositor::Instance().Invalidate(this);
  SetX(x_);
  SetY(y_);
}

void CElement::SetOwnerView(CView *view) {
  ownerView_ = view;
  if (view != nullptr) view->BindElement(this);
}

void CElement::LinkLast(CElement *child) {
  child->previousSibling_ = lastChild_;
  child->nextSibling_ = nullptr;
  if (lastChild_ != nullptr)
    lastChild_->nextSibling_ = child;
  else
    firstChild_ = child;
  lastChild_ = child;
}

void CElement::LinkFirst(CElement *child) {
  child->nextSibling_ = firstChild_;
  child->previousSibling_ = nullptr;
  if (firstChild_ != nullptr)
    firstChild_->previousSibling_ = child;
  else
    lastChild_ = child;
  firstChild_ = child;
}

void CElement::Unlink(CElement *child) {
  if (child->previousSibling_ != nullptr)
    child->previousSibling_->nextSibling_ = child->nextSibling_;
  else if (firstChild_ == child)
    firstChild_ = child->nextSibling_;
  if (child->nextSibling_ != nullptr)
    child->nextSibling_->previousSibling_ = child->previousSibling_;
  else if (lastChild_ == child)
    lastChild_ = child->previousSibling_;
  child->nextSibling_ = child->previousSibling_ = nullptr;
}

CElement *CElement::AppendChild(CElement *child) {
  if (child == nullptr || child == this) return child;
  child->AddRef();
  if (child->parent_ != nullptr) child->parent_->RemoveChild(child);
  LinkLast(child);
  child->SetParent(this);
  child->AddDirtySubtree();
  return child;
}

void CElement::NotifyChildAdded(CElement *child) {
  if (layout_ != nullptr) layout_->ChildAdded(this, child);
}

void CElement::RemoveChild(CElement *child) {
  if (child == nullptr || child->parent_ != this) return;
  Ref<CElement> hold = Ref<CElement>::Adopt(child);  // the parent's reference, dropped at the end
  child->AddDirtySubtree();
  Unlink(child);
  child->SetParent(nullptr);
  if (layout_ != nullptr) layout_->ChildRemoved(this, child);
}

void CElement::BringToFront(CElement *child) {
  if (child == nullptr || child->parent_ != this || lastChild_ == child) return;
  Unlink(child);
  LinkLast(child);
  child->AddDirtySubtree();
}

void CElement::SendToBack(CElement *child) {
  if (child == nullptr || child->parent_ != this || firstChild_ == child) return;
  Unlink(child);
  LinkFirst(child);
  child->AddDirtySubtree();
}

void CElement::Raise() {
  if (parent_ != nullptr) parent_->BringToFront(this);
  NotifyListeners(kElementRaised);
}

void CElement::Lower() {
  if (parent_ != nullptr) parent_->SendToBack(this);
}

CElement *CElement::FindById(INT32 id) {
  if (id_ == id) return this;
  for (CElement *child = firstChild_; child != nullptr; child = child->nextSibling_) {
    if (CElement *found = child->FindById(id)) return found;
  }
  return nullptr;
}

bool CElement::IsWithin(const CElement *ancestor) const {
  for (const CElement *e = this; e != nullptr; e = e->parent_) {
    if (e == ancestor) return true;
  }
  return false;
}

// --- Geometry --------------------------------------------------------------------------------

gfx::Rect CElement::GetBounds() const {
  return gfx::Rect::FromXYWH(static_cast<float>(absoluteX_), static_cast<float>(absoluteY_), static_cast<float>(width_),
                             static_cast<float>(height_));
}

// A turned element paints inside the box of its turned rectangle: whole pixels outward, and one
// more for the anti-aliased edge. The area keeps the unturned rectangle as well.
gfx::Rect CElement::Turned(gfx::Rect r) const {
  if (rotation_ == 0) return r;
  const float px = static_cast<float>(absoluteX_ + pivotX_);
  const float py = static_cast<float>(absoluteY_ + pivotY_);
  const gfx::Rect mapped = gfx::Matrix::Rotate(static_cast<float>(rotation_), px, py).MapRect(r);
  const gfx::Rect box = {static_cast<float>(static_cast<INT32>(mapped.left)) - 1,
                         static_cast<float>(static_cast<INT32>(mapped.top)) - 1,
                         static_cast<float>(static_cast<INT32>(mapped.right)) + 1,
                         static_cast<float>(static_cast<INT32>(mapped.bottom)) + 1};
  r.Join(box);
  return r;
}

// Descendants of a turned element turn with it.
gfx::Rect CElement::TurnedByAncestors(gfx::Rect r) const {
  for (const CElement *e = parent_; e != nullptr; e = e->parent_) r = e->Turned(r);
  return r;
}

gfx::Rect CElement::GetPaintBounds() const {
  gfx::Rect r = GetBounds();
  if (glowOn_) r.Inset(static_cast<float>(-glowSize_), static_cast<float>(-glowSize_));
  return TurnedByAncestors(Turned(r));
}

// In the frame this element is composed in: its ancestors' turns are not applied.
gfx::Rect CElement::LocalSubtreeArea() const {
  gfx::Rect r = GetBounds();
  if (glowOn_) r.Inset(static_cast<float>(-glowSize_), static_cast<float>(-glowSize_));
  for (const CElement *child = firstChild_; child != nullptr; child = child->nextSibling_) {
    if (child->visible_) r.Join(child->LocalSubtreeArea());
  }
  return Turned(r);
}

bool CElement::Contains(INT32 x, INT32 y) const {
  return x >= absoluteX_ && x < absoluteX_ + width_ && y >= absoluteY_ && y < absoluteY_ + height_;
}

bool CElement::IsOnScreen() const {
  CElement *root = CCompositor::Instance().Root();
  if (root == nullptr) return false;
  return gfx::Rect::Intersects(GetBounds(), root->GetBounds());
}

void CElement::RecomputeAbsolute() {
  for (CElement *child = firstChild_; child != nullptr; child = child->nextSibling_) {
    const CElement *ref = child->positionReference_;
    child->absoluteX_ = ref != nullptr ? ref->absoluteX_ + child->x_ : child->x_;
    child->absoluteY_ = ref != nullptr ? ref->absoluteY_ + child->y_ : child->y_;
    child->RecomputeAbsolute();
  }
}

// Elements that came back on the screen (or into it) render again at the next update.
void CElement::InvalidateDirtySubtree() {
  if (dirty_ && visible_) CCompositor::Instance().Invalidate(this);
  for (CElement *child = firstChild_; child != nullptr; child = child->nextSibling_) child->InvalidateDirtySubtree();
}

void CElement::StaleCachesUpward(CElement *from) {
  for (CElement *e = from; e != nullptr; e = e->parent_) {
    if (e->cacheAsBitmap_) e->cacheValid_ = false;
  }
}

void CElement::AfterGeometryChange(bool changed) {
  if (changed && parent_ != nullptr) parent_->DoLayout(!noParentRelayout_);
}

void CElement::SetX(INT32 x) {
  const bool changed = x != x_;
  const INT32 absolute = positionReference_ != nullptr ? positionReference_->absoluteX_ + x : x;
  if (changed || absolute != absoluteX_) {
    AddDirtySubtree();
    x_ = x;
    absoluteX_ = absolute;
    RecomputeAbsolute();
    AddDirtySubtree();
    InvalidateDirtySubtree();
    StaleCachesUpward(parent_);
  }
  NotifyListeners(kElementXChanged);
  if (Ref<CView> view = Ref<CView>::Share(ownerView_)) view->OnXChanged();
  AfterGeometryChange(changed);
}

void CElement::SetY(INT32 y) {
  const bool changed = y != y_;
  const INT32 absolute = positionReference_ != nullptr ? positionReference_->absoluteY_ + y : y;
  if (changed || absolute != absoluteY_) {
    AddDirtySubtree();
    y_ = y;
    absoluteY_ = absolute;
    RecomputeAbsolute();
    AddDirtySubtree();
    InvalidateDirtySubtree();
    StaleCachesUpward(parent_);
  }
  NotifyListeners(kElementYChanged);
  if (Ref<CView> view = Ref<CView>::Share(ownerView_)) view->OnYChanged();
  AfterGeometryChange(changed);
}

// Compose passes over the children of an element that is empty or wholly off the screen.
bool CElement::ComposesChildren() const {
  gfx::Rect bounds = GetBounds();
  return rotation_ != 0 || bounds.Intersect(CCompositor::Instance().ScreenRect());
}

// The size decides what of the children shows: nothing under an element that is empty or off the
// screen, only the inside under clip-children. When the children appear or vanish the subtree is
// repainted; a clip that grew shows what it uncovered. Otherwise the children are as they were, and
// the element's own new area is added when it renders.
void CElement::AddDirtyAfterResize(bool composedChildren) {
  if (rotation_ != 0 || ComposesChildren() != composedChildren) {
    AddDirtySubtree();
  } else if (clipChildren_) {
    AddDirtySelf();
  }
}

void CElement::SetWidth(INT32 width) {
  Resize(&width_, width, kElementWidthChanged, &CView::OnWidthChanged);
}

void CElement::SetHeight(INT32 height) {
  Resize(&height_, height, kElementHeightChanged, &CView::OnHeightChanged);
}

void CElement::Resize(INT32 *extent, INT32 value, UINT64 listenerMask, void (CView::*tellView)()) {
  const bool changed = value != *extent;
  const bool composedChildren = ComposesChildren();
  if (changed) AddDirtySelf();
  *extent = value;
  LayOut();
  if (parent_ != nullptr) parent_->Relayout();
  if (changed) FreeSurface();
  ApplyAlignment();
  if (changed) AddDirtyAfterResize(composedChildren);
  CCompositor::Instance().Invalidate(this);
  NotifyListeners(listenerMask);
  if (Ref<CView> view = Ref<CView>::Share(ownerView_)) (view.Get()->*tellView)();
  AfterGeometryChange(changed);
  if (keepInside_) KeepInsideClipAncestor();
}

void CElement::ApplyAlignment() {
  if (parent_ != nullptr) {
    switch (horizontalAlignment_) {
      case kAlignStart:
        SetX(alignOffsetX_);
        break;
      case kAlignCenter:
        SetX((parent_->width_ - width_) / 2);
        break;
      case kAlignEnd:
        SetX(parent_->width_ - alignOffsetX_ - width_);
        break;
      default:
        break;
    }
    switch (verticalAlignment_) {
      case kAlignStart:
        SetY(alignOffsetY_);
        break;
      case kAlignCenter:
        SetY((parent_->height_ - height_) / 2);
        break;
      case kAlignEnd:
        SetY(parent_->height_ - alignOffsetY_ - height_);
        break;
      default:
        break;
    }
  }
  for (CElement *child = firstChild_; child != nullptr; child = child->nextSibling_) child->ApplyAlignment();
}

void CElement::KeepInsideClipAncestor() {
  CElement *ancestor = GetClipAncestor();
  if (ancestor == nullptr || ancestor == this) return;
  const gfx::Rect a = ancestor->GetBounds();
  const gfx::Rect b = GetBounds();
  if (a.Contains(b)) return;
  INT32 dx = 0;
  if (b.left < a.left)
    dx = static_cast<INT32>(a.left - b.left);
  else if (b.right > a.right)
    dx = static_cast<INT32>(a.right - b.right);
  INT32 dy = 0;
  if (b.top < a.top)
    dy = static_cast<INT32>(a.top - b.top);
  else if (b.bottom > a.bottom)
    dy = static_cast<INT32>(a.bottom - b.bottom);
  if (dx != 0) SetX(x_ + dx);
  if (dy != 0) SetY(y_ + dy);
}

CElement *CElement::GetClipAncestor() {
  for (CElement *e = parent_; e != nullptr; e = e->parent_) {
    if (e->clipChildren_) return e;
  }
  return CCompositor::Instance().Root();
}

void CElement::FitToChildren() {
  if (!autoSize_ && !autoWidth_ && !autoHeight_) return;
  INT32 w = 0;
  INT32 h = 0;
  for (CElement *child = firstChild_; child != nullptr; child = child->nextSibling_) {
    if (!child->visible_) continue;
    w = std::max(w, child->x_ + child->width_);
    h = std::max(h, child->y_ + child->height_);
  }
  if ((autoSize_ || autoWidth_) && w != width_) SetWidth(padding2_ + padding1_ + w);
  if ((autoSize_ || autoHeight_) && h != height_) SetHeight(h);
}

void CElement::DoLayout(bool relayout) {
  FitToChildren();
  if (relayout) Relayout();
}

// Placing a child moves it, and a move asks the parent to lay out again; the guard keeps that from
// nesting once per child on the firmware's small stack.
void CElement::LayOut() {
  if (inLayout_ || layout_ == nullptr) return;
  inLayout_ = true;
  Ref<CElement> hold = Ref<CElement>::Share(this);
  layout_->Layout(this);
  inLayout_ = false;
}

void CElement::Relayout() {
  if (inLayout_) return;
  Ref<CElement> hold = Ref<CElement>::Share(this);
  LayOut();
  NotifyListeners(kElementRelaidOut);
}

void CElement::SetLayoutManager(CLayoutManager *layout) {
  if (layout == nullptr) return;
  layout->Retain();
  if (CLayoutManager *old = std::exchange(layout_, layout)) old->Release();
  LayOut();
}

CElement *CElement::HitTest(INT32 x, INT32 y, bool pointer) {
  if (!visible_) return nullptr;
  if (!clipChildren_ || Contains(x, y)) {
    for (CElement *child = lastChild_; child != nullptr; child = child->previousSibling_) {
      CElement *found = child->HitTest(x, y, pointer);
      if (found != nullptr && (!pointer || found->acceptsPointer_)) return found;
    }
  }
  return Contains(x, y) ? this : nullptr;
}

// --- Listeners -------------------------------------------------------------------------------

void CElement::AddListener(CElementListener *listener, UINT64 mask) {
  if (listener == nullptr) return;
  int32_t slot = -1;
  for (int32_t i = 0; i < listenerCapacity_ && slot < 0; ++i) {
    if (listeners_[i].listener == nullptr) slot = i;
  }
  if (slot < 0) {
    const int32_t capacity = listenerCapacity_ + kListenerStep;
    auto *grown = new (std::nothrow) ListenerEntry[capacity]();
    if (grown == nullptr) VornAbort("element listeners: out of memory");
    if (listeners_ != nullptr) std::memcpy(grown, listeners_, sizeof(ListenerEntry) * listenerCapacity_);
    delete[] listeners_;
    listeners_ = grown;
    slot = listenerCapacity_;
    listenerCapacity_ = capacity;
  }
  listeners_[slot] = {listener, mask};
  ++listenerCount_;
  listener->Retain();
}

void CElement::RemoveListener(CElementListener *listener) {
  for (int32_t i = 0; i < listenerCapacity_; ++i) {
    if (listeners_[i].listener == listener) {
      listeners_[i].listener = nullptr;
      --listenerCount_;
      listener->Release();
      return;
    }
  }
}

void CElement::NotifyListeners(UINT64 mask) {
  // A listener may add or remove listeners: the array is read afresh at every step.
  for (int32_t i = 0; i < listenerCapacity_; ++i) {
    CElementListener *listener = listeners_[i].listener;
    if (listener != nullptr && (listeners_[i].mask & mask) != 0) listener->OnElementEvent();
  }
}

// --- Events: each call holds this element and its view, so a handler may free either --------

#define VORN_TO_VIEW_OR_PARENT(viewCall, parentCall)             \
  Ref<CElement> hold = Ref<CElement>::Share(this);               \
  if (Ref<CView> view = Ref<CView>::Share(ownerView_)) {         \
    view->viewCall(x, y, flags, hit);                            \
  } else if (Ref<CElement> up = Ref<CElement>::Share(parent_)) { \
    up->parentCall(x, y, flags, hit);                            \
  }

#define VORN_TO_VIEW_ONLY(viewCall)                      \
  Ref<CElement> hold = Ref<CElement>::Share(this);       \
  if (Ref<CView> view = Ref<CView>::Share(ownerView_)) { \
    view->viewCall(x, y, flags, hit);                    \
  }

void CElement::PointerDown(INT32 x, INT32 y, UINT32 flags, CElement *hit) {
  VORN_TO_VIEW_OR_PARENT(OnPointerDown, PointerDown)
}
void CElement::PointerUp(INT32 x, INT32 y, UINT32 flags, CElement *hit) {
  VORN_TO_VIEW_OR_PARENT(OnPointerUp, PointerUp)
}
void CElement::PointerUpElsewhere(INT32 x, INT32 y, UINT32 flags, CElement *hit) {
  VORN_TO_VIEW_OR_PARENT(OnPointerUpOutside, PointerUpElsewhere)
}
void CElement::PointerHover(INT32 x, INT32 y, UINT32 flags, CElement *hit) {
  VORN_TO_VIEW_OR_PARENT(OnPointerHover, PointerHover)
}
void CElement::PointerLeave(INT32 x, INT32 y, UINT32 flags, CElement *hit) {
  VORN_TO_VIEW_OR_PARENT(OnPointerLeave, PointerLeave)
}
void CElement::Click(INT32 x, INT32 y, UINT32 flags, CElement *hit) {
  VORN_TO_VIEW_ONLY(OnClick)
}
void CElement::ThirdButton(INT32 x, INT32 y, UINT32 flags, CElement *hit) {
  VORN_TO_VIEW_ONLY(OnThirdButton)
}
void CElement::Drag(INT32 x, INT32 y, UINT32 flags, CElement *hit) {
  VORN_TO_VIEW_ONLY(OnDrag)
}

#undef VORN_TO_VIEW_OR_PARENT
#undef VORN_TO_VIEW_ONLY

// Right presses and the further pointer events reach no view.
void CElement::RightDown(INT32, INT32, UINT32, CElement *) {}
void CElement::RightUp(INT32, INT32, UINT32, CElement *) {}
void CElement::FurtherPointerEvent(int, INT32, INT32, UINT32, CElement *) {}

void CElement::TimerFired(UINT32 id) {
  Ref<CElement> hold = Ref<CElement>::Share(this);
  if (Ref<CView> view = Ref<CView>::Share(ownerView_)) view->OnTimer(id);
}

bool CElement::SendKey(UINT32 action) {
  Ref<CElement> hold = Ref<CElement>::Share(this);
  Ref<CView> view = Ref<CView>::Share(ownerView_);
  return view ? view->OnKey(action) : false;
}

void CElement::SendFocus() {
  Ref<CElement> hold = Ref<CElement>::Share(this);
  if (Ref<CView> view = Ref<CView>::Share(ownerView_)) view->OnFocus();
}

void CElement::SendBlur() {
  Ref<CElement> hold = Ref<CElement>::Share(this);
  if (Ref<CView> view = Ref<CView>::Share(ownerView_)) view->OnBlur();
}

void CElement::SendNotify(UINT32 code, UINTN argument) {
  Ref<CElement> hold = Ref<CElement>::Share(this);
  if (Ref<CView> view = Ref<CView>::Share(ownerView_)) view->Notify(code, argument);
}

void CElement::NotifyOwningControl(UINT32 code, UINTN argument) {
  for (CElement *e = parent_; e != nullptr; e = e->parent_) {
    if (e->ownerView_ != nullptr) {
      e->SendNotify(code, argument);
      return;
    }
  }
}

void CElement::Broadcast(UINT32 code, UINTN argument) {
  Ref<CElement> hold = Ref<CElement>::Share(this);
  SendNotify(code, argument);
  for (CElement *child = firstChild_; child != nullptr;) {
    Ref<CElement> current = Ref<CElement>::Share(child);
    child->Broadcast(code, argument);
    child = child->parent_ == this ? child->nextSibling_ : nullptr;
  }
}

UINTN CElement::ViewQueryA(UINTN argument) {
  Ref<CView> view = Ref<CView>::Share(ownerView_);
  return view ? view->ElementQueryA(argument) : 0;
}
void CElement::ViewCommandA(UINTN argument) {
  if (Ref<CView> view = Ref<CView>::Share(ownerView_)) view->ElementCommandA(argument);
}
UINTN CElement::ViewQueryB(UINTN argument) {
  Ref<CView> view = Ref<CView>::Share(ownerView_);
  return view ? view->ElementQueryB(argument) : 0;
}
void CElement::ViewCommandB(UINTN argument) {
  if (Ref<CView> view = Ref<CView>::Share(ownerView_)) view->ElementCommandB(argument);
}

// --- Focus search ------------------------------------------------------------------------------

namespace {

bool TakesFocus(const CElement *e) {
  return e->GetOwnerView() != nullptr && e->GetFocusable() && e->GetVisible() && e->GetSelectable();
}

// A search visits each element at most a bounded number of times in all: linked elements may
// form loops, and every loop would otherwise double the work at each level.
struct SearchBudget {
  int depth = 0;
  int visits = kMaxSearchVisits;
};

CElement *SearchForward(CElement *start, SearchBudget &budget) {
  if (budget.depth > kMaxSearchDepth) return nullptr;
  ++budget.depth;
  CElement *result = nullptr;
  for (CElement *e = start; e != nullptr && result == nullptr && budget.visits-- > 0; e = e->GetNextSibling()) {
    if (!e->GetVisible()) continue;
    if (TakesFocus(e)) result = e;
    if (result == nullptr) result = SearchForward(e->GetLinkedElement(), budget);
    if (result == nullptr) result = SearchForward(e->GetFirstChild(), budget);
  }
  --budget.depth;
  return result;
}

CElement *SearchBackward(CElement *start, SearchBudget &budget) {
  if (budget.depth > kMaxSearchDepth) return nullptr;
  ++budget.depth;
  CElement *result = nullptr;
  for (CElement *e = start; e != nullptr && result == nullptr && budget.visits-- > 0; e = e->GetPreviousSibling()) {
    if (!e->GetVisible()) continue;
    if (TakesFocus(e)) result = e;
    if (result == nullptr) result = SearchBackward(e->GetLinkedElement(), budget);
    if (result == nullptr) result = SearchBackward(e->GetLastChild(), budget);
  }
  --budget.depth;
  return result;
}

}  // namespace

CElement *CElement::FindFocusableForward(CElement *start) {
  SearchBudget budget;
  return SearchForward(start, budget);
}

CElement *CElement::FindFocusableBackward(CElement *start) {
  SearchBudget budget;
  return SearchBackward(start, budget);
}

void CElement::SetLinkedElement(CElement *element) {
  SetLinkTarget(&linkedElement_, element);
}

void CElement::TakeFocusChainHead(UINTN argument) {
  SetLinkedElement(gFocusedControlElement);
  gFocusedControlElement = this;
  NotifyOwningControl(NOTIFY_FOCUS_IN, argument);
}

void CElement::SetMarkedElement(CElement *element) {
  SetLinkTarget(&markedElement_, element);
}

void CElement::MarkLinkedEnd() {
  if (!markLinkedEnd_) return;
  Ref<CElement> hold = Ref<CElement>::Share(this);
  if (CElement *previous = markedElement_) {
    Ref<CElement> keep = Ref<CElement>::Share(previous);
    previous->marked_ = false;
    if (Ref<CView> view = Ref<CView>::Share(previous->ownerView_)) view->SyncMarked();
  }
  CElement *end = linkedElement_;
  for (int steps = 0; end != nullptr && end->linkedElement_ != nullptr && steps < kMaxLinkSteps; ++steps) {
    end = end->linkedElement_;
  }
  SetMarkedElement(end);
  if (end == nullptr) return;
  end->marked_ = true;
  if (Ref<CView> view = Ref<CView>::Share(end->ownerView_)) view->SyncMarked();
}

// --- Pictures ------------------------------------------------------------------------------------

void CElement::SetImage(const gfx::Bitmap *image) {
  image_ = image;
  imageWidth_ = image != nullptr ? static_cast<UINT32>(image->Width()) : 0;
  imageHeight_ = image != nullptr ? static_cast<UINT32>(image->Height()) : 0;
}

void CElement::SetImageById(const EFI_GUID &guid, UINT16 id) {
  SetImage(GetBitmapByIdOrGuid(GetPlaceholderBitmap(), guid, id));
  MarkDirty();
}

void CElement::SetImageFromMemory(const void *pixels, UINTN size, const EFI_GUID &key) {
  SetImage(PutBitmapFromMemory(GetPlaceholderBitmap(), pixels, size, width_, height_, key));
  MarkDirty();
}

void CElement::SetImageByPath(const CHAR16 *path) {
  SetImage(GetBitmapByPath(GetPlaceholderBitmap(), path));
  MarkDirty();
}

void CElement::SetColourMatrix(const float (&matrix)[20]) {
  std::memcpy(colourMatrix_, matrix, sizeof(colourMatrix_));
}

// --- Property setters with side effects --------------------------------------------------------

void CElement::SetRotation(INT32 degrees) {
  AddDirtySubtree();
  rotation_ = degrees;
  AddDirtySubtree();
  StaleCachesUpward(parent_);
}

void CElement::SetPivotX(INT32 x) {
  AddDirtySubtree();
  pivotX_ = x;
  AddDirtySubtree();
}

void CElement::SetPivotY(INT32 y) {
  AddDirtySubtree();
  pivotY_ = y;
  AddDirtySubtree();
}

void CElement::SetAlpha(UINT8 alpha) {
  alpha_ = alpha;
  AddDirtySubtree();
  StaleCachesUpward(parent_);
}

void CElement::SetFillColour(UINT32 colour) {
  fillColour_ = colour;
  hasContent_ = true;
  CCompositor::Instance().Invalidate(this);
}

void CElement::SetForeColour(UINT32 colour) {
  foreColour_ = colour;
  hasContent_ = true;
  CCompositor::Instance().Invalidate(this);
}

void CElement::SetCacheAsBitmap(bool on) {
  cacheAsBitmap_ = on;
  cacheValid_ = false;
  AddDirtySubtree();
}

void CElement::SetClipChildren(bool on) {
  clipChildren_ = on;
  AddDirtySubtree();
  CCompositor::Instance().Invalidate(this);
}

void CElement::SetShadow(bool on) {
  shadow_ = on;
  if (on) hasContent_ = true;
  CCompositor::Instance().Invalidate(this);
}

void CElement::SetBorder(bool on) {
  border_ = on;
  if (on) hasContent_ = true;
  CCompositor::Instance().Invalidate(this);
}

void CElement::SetFill(bool on) {
  fill_ = on;
  if (on) hasContent_ = true;
  CCompositor::Instance().Invalidate(this);
}

void CElement::SetHorizontalAlignment(INT32 alignment) {
  horizontalAlignment_ = alignment;
  ApplyAlignment();
  CCompositor::Instance().Invalidate(this);
}

void CElement::SetVerticalAlignment(INT32 alignment) {
  verticalAlignment_ = alignment;
  ApplyAlignment();
  CCompositor::Instance().Invalidate(this);
}

// What a hidden subtree covered must be repainted, or it stays on the screen.
void CElement::SetVisible(bool on) {
  Ref<CElement> hold = Ref<CElement>::Share(this);
  if (on != visible_) {
    if (!on) AddDirtySubtree();
    visible_ = on;
    if (on) {
      AddDirtySubtree();
      InvalidateDirtySubtree();
    }
  }
  CCompositor::Instance().Invalidate(this);
  LayOut();
  if (parent_ != nullptr) parent_->Relayout();
}

void CElement::SetGlowOn(bool on) {
  AddDirtySelf();
  glowOn_ = on;
  AddDirtySelf();
  StaleCachesUpward(parent_);
}

void CElement::SetGlowSize(INT32 size) {
  AddDirtySelf();
  glowSize_ = size;
  AddDirtySelf();
  StaleCachesUpward(parent_);
}

void CElement::SetSpareValue(float value) {
  spareValue_ = value;
  CCompositor::Instance().Invalidate(this);
}

void CElement::SetShowImage(bool on) {
  showImage_ = on;
  hasContent_ = hasContent_ || on;
  MarkDirty();
}

void CElement::SetScale(float scale) {
  scale_ = scale;
  CCompositor::Instance().Invalidate(this);
}
