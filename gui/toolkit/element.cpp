// The element tree: geometry that keeps absolute positions current, the two paint phases, hit
// testing, focus search and the safe death of an element that others still point at.
#include "gui/toolkit/element.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "gfx/color_filter.h"
#include "gfx/paint.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/layout_manager.h"
#include "gui/toolkit/view.h"
#include "runtime/abort.h"

CElement *gFocusedControlElement = nullptr;

namespace {

// Chains of linked elements and focus searches follow pointers that widgets set; a loop among
// them must not hang the loop or exhaust the stack.
constexpr int kMaxLinkSteps = 256;
constexpr int kMaxSearchDepth = 64;
constexpr int kMaxSearchVisits = 100000;
// Beyond any screen and any element: the rectangle of "no limit" inside a turned frame.
constexpr float kUnbounded = 1 << 24;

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
  const bool changed = width != width_;
  const bool composedChildren = ComposesChildren();
  if (changed) AddDirtySelf();
  width_ = width;
  LayOut();
  if (parent_ != nullptr) parent_->Relayout();
  if (changed) FreeSurface();
  ApplyAlignment();
  if (changed) AddDirtyAfterResize(composedChildren);
  CCompositor::Instance().Invalidate(this);
  NotifyListeners(kElementWidthChanged);
  if (Ref<CView> view = Ref<CView>::Share(ownerView_)) view->OnWidthChanged();
  AfterGeometryChange(changed);
  if (keepInside_) KeepInsideClipAncestor();
}

void CElement::SetHeight(INT32 height) {
  const bool changed = height != height_;
  const bool composedChildren = ComposesChildren();
  if (changed) AddDirtySelf();
  height_ = height;
  LayOut();
  if (parent_ != nullptr) parent_->Relayout();
  if (changed) FreeSurface();
  ApplyAlignment();
  if (changed) AddDirtyAfterResize(composedChildren);
  CCompositor::Instance().Invalidate(this);
  NotifyListeners(kElementHeightChanged);
  if (Ref<CView> view = Ref<CView>::Share(ownerView_)) view->OnHeightChanged();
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

// --- Painting --------------------------------------------------------------------------------

void CElement::AddDirtySelf() {
  CCompositor::Instance().AddDirtyRect(this);
}

void CElement::AddDirtySubtree() {
  CCompositor &compositor = CCompositor::Instance();
  if (compositor.Root() == nullptr || !visible_) return;
  // One rectangle over everything the visible subtree can paint.
  compositor.AddDirtyArea(TurnedByAncestors(LocalSubtreeArea()));
}

void CElement::MarkDirty() {
  dirty_ = true;
  CCompositor::Instance().Invalidate(this);
}

void CElement::ContentChanged() {
  NotifyListeners(kElementContentChanged);
  dirty_ = true;
}

void CElement::FreeSurface() {
  if (surface_ == nullptr) return;
  DestroyElementSurface(std::exchange(surface_, nullptr));
  dirty_ = true;
}

void CElement::DropSurfaces() {
  FreeSurface();
  for (CElement *child = firstChild_; child != nullptr; child = child->nextSibling_) child->DropSurfaces();
}

bool CElement::CullIfHidden() {
  return CullIfHidden(true);
}

// A turned element, or one under a turned ancestor, is judged by where it paints: a needle whose
// unturned rectangle lies past the edge may still reach into the screen. Edges equal to the
// screen's width or height still count as on the screen.
bool CElement::CullIfHidden(bool turned) {
  bool hidden = !visible_ || covered_;
  if (!hidden) {
    const gfx::Rect area = turned || rotation_ != 0 ? GetPaintBounds() : GetBounds();
    hidden = area.right < 0 || area.bottom < 0;
    if (CElement *root = CCompositor::Instance().Root(); !hidden && root != nullptr) {
      hidden = area.left > static_cast<float>(root->width_) || area.top > static_cast<float>(root->height_);
    }
  }
  if (hidden) DropSurfaces();
  return hidden;
}

// A surface only for a real size; a failed allocation leaves the element as it was, still dirty,
// so it renders once memory is back.
bool CElement::EnsureSurface() {
  if (surface_ != nullptr) return true;
  surface_ = CreateElementSurface(width_, height_);
  if (surface_ == nullptr) return false;
  surface_->bitmap.SetOpaque(opaqueSurface_);
  return true;
}

void *CElement::GetPixels() {
  hasContent_ = true;
  return EnsureSurface() ? surface_->bitmap.Pixels() : nullptr;
}

void CElement::Update() {
  bool turned = false;
  for (const CElement *e = parent_; e != nullptr; e = e->parent_) turned = turned || e->rotation_ != 0;
  UpdateSubtree(turned);
}

void CElement::UpdateSubtree(bool turnedAbove) {
  if (CullIfHidden(turnedAbove)) return;
  Ref<CElement> hold = Ref<CElement>::Share(this);
  const bool hadSurface = surface_ != nullptr;
  if (dirty_ && hasContent_ && EnsureSurface()) {
    gfx::Canvas &canvas = surface_->canvas;
    // A surface made just now is transparent already: erasing it again would cost a pass over every
    // pixel of every surface at a tree's first render.
    if (!keepSurfaceContents_ && hadSurface) surface_->bitmap.Erase(gfx::kTransparent);
    canvas.Save();
    if (scale_ != 1.0f) canvas.Scale(scale_, scale_);
    if (fillColour_ != 0) {
      gfx::Paint paint;
      paint.SetColor(fillColour_);
      canvas.DrawPaint(paint);
    }
    if (showImage_ && image_ != nullptr && !image_->IsEmpty()) {
      canvas.DrawBitmapRect(*image_, nullptr,
                            gfx::Rect::FromXYWH(0, 0, static_cast<float>(width_), static_cast<float>(height_)));
    }
    repaintLimited_ = false;
    if (Ref<CView> view = Ref<CView>::Share(ownerView_)) view->Paint(canvas);
    canvas.Restore();
    AddPaintedArea(hadSurface && !turnedAbove);
    NoteOpaqueOverScreen();
    dirty_ = false;
    StaleCachesUpward(this);
  }
  const bool turned = turnedAbove || rotation_ != 0;
  for (CElement *child = firstChild_; child != nullptr;) {
    CElement *next = child->nextSibling_;
    child->UpdateSubtree(turned);
    child = next;
  }
}

// Only a surface of the screen's size and place is looked at; a transparent one usually ends the
// look at its first pixel, an opaque one costs one pass over its pixels per render.
void CElement::NoteOpaqueOverScreen() {
  opaqueOverScreen_ = false;
  CElement *root = CCompositor::Instance().Root();
  if (surface_ == nullptr || root == nullptr || absoluteX_ != 0 || absoluteY_ != 0 || width_ < root->width_ ||
      height_ < root->height_) {
    return;
  }
  const gfx::Bitmap &bitmap = surface_->bitmap;
  if (!bitmap.IsOpaque()) {
    for (int32_t y = 0; y < root->height_; ++y) {
      const gfx::Pixel *row = bitmap.Row(y);
      for (int32_t x = 0; x < root->width_; ++x) {
        if ((row[x] >> 24) != 0xFF) return;
      }
    }
  }
  opaqueOverScreen_ = true;
}

// Composed unchanged: visible, not turned, scaled or recoloured, at full alpha, and over the whole
// screen where it stands now (a page that slid away since its render no longer covers). Children are
// looked at only while they are screen-sized themselves, so the walk stays on a few wrappers.
bool CElement::CoversScreen() const {
  const CElement *root = CCompositor::Instance().Root();
  if (root == nullptr || !visible_ || rotation_ != 0 || useColourMatrix_ || alpha_ != 0xFF || blurBackground_ ||
      cacheAsBitmap_) {
    return false;
  }
  if (absoluteX_ > 0 || absoluteY_ > 0 || absoluteX_ + width_ < root->width_ || absoluteY_ + height_ < root->height_) {
    return false;
  }
  if (opaqueOverScreen_ && surface_ != nullptr && absoluteX_ == 0 && absoluteY_ == 0) return true;
  for (const CElement *child = firstChild_; child != nullptr; child = child->nextSibling_) {
    if (child->CoversScreen()) return true;
  }
  return false;
}

// A limit from the view stands only where everything else on the surface is what the screen shows
// already: the same surface as before, unturned, unscaled, no glow, and no fill or picture under the
// view's paint (either may have changed with it).
void CElement::AddPaintedArea(bool sameSurfaceUnturned) {
  const bool limited = std::exchange(repaintLimited_, false);
  const bool plain = rotation_ == 0 && scale_ == 1.0f && !glowOn_ && fillColour_ == 0 && !showImage_;
  if (!limited || !sameSurfaceUnturned || !plain) {
    AddDirtySelf();
    return;
  }
  gfx::Rect area = repaintLimit_;
  area.Offset(static_cast<float>(absoluteX_), static_cast<float>(absoluteY_));
  if (area.Intersect(GetBounds())) CCompositor::Instance().AddDirtyArea(area);
}

void CElement::ComposeSurface(gfx::Canvas &canvas, const gfx::Bitmap &bitmap, int32_t count, const gfx::Rect *rects,
                              const gfx::Rect &bounds, INT32 dx, INT32 dy, UINT32 alpha) {
  gfx::Paint paint;
  paint.SetAlpha(alpha);
  if (useColourMatrix_) paint.SetColorFilter(gfx::ColorMatrixFilter::Make(colourMatrix_));
  for (int32_t i = 0; i < count; ++i) {
    gfx::Rect part = rects[i];
    if (!(part.Width() > 0) || !part.Intersect(bounds)) continue;
    const gfx::IRect source = {
        static_cast<int32_t>(part.left) - absoluteX_, static_cast<int32_t>(part.top) - absoluteY_,
        static_cast<int32_t>(part.right) - absoluteX_, static_cast<int32_t>(part.bottom) - absoluteY_};
    part.Offset(static_cast<float>(-dx), static_cast<float>(-dy));
    canvas.DrawBitmapRect(bitmap, &source, part, &paint);
  }
}

bool CElement::RenderCache() {
  cachedBitmap_.Reset();
  if (!cachedBitmap_.Allocate(width_, height_)) return false;
  gfx::Canvas cacheCanvas(&cachedBitmap_);
  if (surface_ != nullptr) cacheCanvas.DrawBitmap(surface_->bitmap, 0, 0);
  gfx::Rect whole = GetBounds();
  for (CElement *child = firstChild_; child != nullptr; child = child->nextSibling_) {
    gfx::Rect one = whole;
    child->Compose(cacheCanvas, 1, &one, whole, absoluteX_, absoluteY_);
  }
  cacheValid_ = true;
  return true;
}

void CElement::Compose(gfx::Canvas &canvas, int32_t count, gfx::Rect *rects, const gfx::Rect &clip, INT32 dx,
                       INT32 dy) {
  if (!visible_ || covered_) return;
  CCompositor &compositor = CCompositor::Instance();
  if (blurBackground_ && compositor.Root() != nullptr && count > 0) {
    CElement *root = compositor.Root();
    BoxBlur(compositor.BackBuffer(), 10, root->width_, root->height_);
    // The blur changed the whole back buffer: all of it goes to the screen. The other entries are
    // emptied rather than dropped, so that no area is blended twice by what is composed after this.
    rects[0] = compositor.ScreenRect();
    for (int32_t i = 1; i < count; ++i) rects[i] = {};
  }
  gfx::Rect bounds = GetBounds();
  if (rotation_ != 0) {
    ComposeTurned(canvas, count, rects, clip, dx, dy);
    return;
  }
  if (!bounds.Intersect(clip)) return;

  canvas.Save();
  if (clipChildren_) {
    gfx::Rect shifted = bounds;
    shifted.Offset(static_cast<float>(-dx), static_cast<float>(-dy));
    canvas.ClipRect(shifted);
  }
  ComposeLayers(canvas, count, rects, bounds, clip, dx, dy);
  canvas.Restore();
}

// The element's own picture (its surface, or its cached subtree), then its children.
void CElement::ComposeLayers(gfx::Canvas &canvas, int32_t count, gfx::Rect *rects, const gfx::Rect &bounds,
                             const gfx::Rect &clip, INT32 dx, INT32 dy) {
  const UINT32 alpha = GetEffectiveAlpha();
  if (cacheAsBitmap_) {
    if (cacheValid_ || RenderCache()) ComposeSurface(canvas, cachedBitmap_, count, rects, bounds, dx, dy, alpha);
    return;
  }
  if (surface_ != nullptr) ComposeSurface(canvas, surface_->bitmap, count, rects, bounds, dx, dy, alpha);
  for (CElement *child = firstChild_; child != nullptr; child = child->nextSibling_) {
    child->Compose(canvas, count, rects, clip, dx, dy);
  }
}

// Under a turn, a rectangle of the screen is no rectangle of the surface: each dirty rectangle that
// meets the turned subtree clips the canvas on the screen, and the subtree is drawn whole and turned
// inside it. A partial repaint then gives the pixels a full one gives, and nothing outside the
// rectangles is blended again. The clip of clip-children is the unturned bounds, taken before the turn.
void CElement::ComposeTurned(gfx::Canvas &canvas, int32_t count, const gfx::Rect *rects, const gfx::Rect &clip,
                             INT32 dx, INT32 dy) {
  gfx::Rect reach = LocalSubtreeArea();
  if (!reach.Intersect(clip)) return;
  gfx::Rect bounds = GetBounds();
  const bool clipped = bounds.Intersect(clip);
  if (clipChildren_ && !clipped) return;
  // Inside the turned frame every part of the subtree is drawn; the screen clip bounds the work.
  const gfx::Rect everything = {-kUnbounded, -kUnbounded, kUnbounded, kUnbounded};
  for (int32_t i = 0; i < count; ++i) {
    gfx::Rect part = rects[i];
    if (!(part.Width() > 0) || !part.Intersect(reach)) continue;
    part.Offset(static_cast<float>(-dx), static_cast<float>(-dy));
    canvas.Save();
    canvas.ClipRect(part);
    if (clipChildren_) {
      gfx::Rect shifted = bounds;
      shifted.Offset(static_cast<float>(-dx), static_cast<float>(-dy));
      canvas.ClipRect(shifted);
    }
    canvas.Rotate(static_cast<float>(rotation_), static_cast<float>(absoluteX_ + pivotX_ - dx),
                  static_cast<float>(absoluteY_ + pivotY_ - dy));
    gfx::Rect whole = everything;
    ComposeLayers(canvas, 1, &whole, GetBounds(), everything, dx, dy);
    canvas.Restore();
  }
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
