// Pointer routing with capture and click detection, and the focus chain. Every handler that an
// event reaches may destroy its own element or the whole page: targets are held for the call, and
// a dying element is forgotten here through the element observers.
#include "gui/toolkit/pointer_router.h"

#include <cstdlib>
#include <new>
#include <vector>

#include "gui/toolkit/compositor.h"
#include "runtime/abort.h"

namespace {

CPointerRouter *gRouter = nullptr;

Ref<CElement> Hold(CElement *element) {
  return Ref<CElement>::Share(element);
}

}  // namespace

// --- The focus chain ---------------------------------------------------------------------------

CFocusChain::CFocusChain() {
  managerIndex_ = CGuiManager::Instance().AddFocusChain(this);
  AddElementObserver(this);
}

CFocusChain::~CFocusChain() {
  RemoveElementObserver(this);
  FreeAllNodes();
  CGuiManager &manager = CGuiManager::Instance();
  for (auto &slot : manager.focusChains) {
    if (slot == this) slot = nullptr;
  }
}

CFocusChain::Node *CFocusChain::FindNode(const CElement *element) const {
  if (element == nullptr) return nullptr;
  for (Node *node = first_; node != nullptr; node = node->next) {
    if (node->element == element) return node;
  }
  return nullptr;
}

void CFocusChain::Unlink(Node *node) {
  if (node->previous != nullptr)
    node->previous->next = node->next;
  else
    first_ = node->next;
  if (node->next != nullptr)
    node->next->previous = node->previous;
  else
    last_ = node->previous;
  node->next = node->previous = nullptr;
}

void CFocusChain::LinkAfter(Node *anchor, Node *node) {
  node->previous = anchor;
  node->next = anchor != nullptr ? anchor->next : first_;
  if (node->next != nullptr)
    node->next->previous = node;
  else
    last_ = node;
  if (anchor != nullptr)
    anchor->next = node;
  else
    first_ = node;
}

void CFocusChain::FreeNode(Node *node) {
  if (focused_ == node) focused_ = nullptr;
  Unlink(node);
  --count_;
  delete node;
}

void CFocusChain::FreeAllNodes() {
  Node *node = first_;
  first_ = last_ = focused_ = nullptr;
  count_ = 0;
  while (node != nullptr) {
    Node *next = node->next;
    delete node;
    node = next;
  }
}

void CFocusChain::ForgetElement(CElement *element) {
  // A dying element gets no blur: the focus just goes.
  while (Node *node = FindNode(element)) FreeNode(node);
}

void CFocusChain::DropFocus() {
  Node *old = focused_;
  if (old == nullptr) return;
  focused_ = nullptr;
  Ref<CElement> element = Hold(old->element);
  if (element) element->SendBlur();
}

CFocusChain::Node *CFocusChain::Add(CElement *element, bool enabled) {
  if (element == nullptr) return nullptr;
  if (Node *node = FindNode(element)) {
    node->enabled = enabled;
    return node;
  }
  auto *node = new (std::nothrow) Node{enabled, element, nullptr, nullptr};
  if (node == nullptr) VornAbort("focus chain: out of memory");
  LinkAfter(last_, node);
  ++count_;
  return node;
}

void CFocusChain::HandleKey(UINT32 action) {
  if (focused_ == nullptr) {
    if (Ref<CElement> fallback = Hold(CCompositor::Instance().KeyFallback())) fallback->SendKey(action);
    return;
  }
  Ref<CElement> focused = Hold(focused_->element);
  Ref<CElement> target = focused;
  if (focused->GetPassKeysToNext() && focused_->next != nullptr) target = Hold(focused_->next->element);
  if (target->SendKey(action)) return;
  for (Ref<CElement> up = Hold(focused->GetParent()); up; up = Hold(up->GetParent())) {
    if (up->SendKey(action)) return;
  }
}

void CFocusChain::FocusFirst() {
  for (Node *node = first_; node != nullptr; node = node->next) {
    if (node->enabled) {
      SetFocus(node->element);
      return;
    }
  }
}

// The run may be any length and need not be contiguous: the given elements take the places their
// nodes hold, in the given order. Nodes stay where they are, so the ends and the count stay right,
// and the focus stays with its element.
void CFocusChain::Reorder(CElement *const *elements, UINT32 count) {
  if (elements == nullptr || count == 0) return;
  std::vector<Node *> wanted;
  wanted.reserve(count);
  for (UINT32 i = 0; i < count; ++i) {
    Node *node = FindNode(elements[i]);
    bool duplicate = false;
    for (Node *seen : wanted) duplicate = duplicate || seen == node;
    if (node != nullptr && !duplicate) wanted.push_back(node);
  }
  std::vector<Node *> places;
  places.reserve(wanted.size());
  for (Node *node = first_; node != nullptr; node = node->next) {
    for (Node *w : wanted) {
      if (w == node) {
        places.push_back(node);
        break;
      }
    }
  }
  struct Content {
    bool enabled;
    CElement *element;
  };
  std::vector<Content> contents;
  contents.reserve(wanted.size());
  for (Node *w : wanted) contents.push_back({w->enabled, w->element});
  CElement *focusedElement = focused_ != nullptr ? focused_->element : nullptr;
  for (size_t i = 0; i < places.size(); ++i) {
    places[i]->enabled = contents[i].enabled;
    places[i]->element = contents[i].element;
    if (contents[i].element == focusedElement && focusedElement != nullptr) focused_ = places[i];
  }
}

void CFocusChain::InsertAfter(CElement *anchor, CElement *const *elements, UINT32 count) {
  Node *at = FindNode(anchor);
  if (at == nullptr || elements == nullptr || count == 0) return;
  for (UINT32 i = 0; i < count; ++i) {
    if (elements[i] == nullptr || FindNode(elements[i]) != nullptr) continue;
    auto *node = new (std::nothrow) Node{true, elements[i], nullptr, nullptr};
    if (node == nullptr) VornAbort("focus chain: out of memory");
    LinkAfter(at, node);
    ++count_;
    at = node;
  }
}

void CFocusChain::RemoveRun(CElement *anchor, CElement *const *elements, UINT32 count) {
  if (elements == nullptr || count == 0) return;
  if (FindNode(anchor) == nullptr || FindNode(elements[count - 1]) == nullptr) return;
  for (UINT32 i = 0; i < count; ++i) {
    Node *node = FindNode(elements[i]);
    if (node == nullptr || node->element == anchor) continue;
    if (node == focused_) {
      DropFocus();
      node = FindNode(elements[i]);  // the blur handler may have changed the chain
      if (node == nullptr) continue;
    }
    FreeNode(node);
  }
}

// The blur handler may clear the chain itself (an edit box's error box does): the focus is gone
// before it runs, and only what is left afterwards is freed.
void CFocusChain::Clear() {
  Node *old = focused_;
  focused_ = nullptr;
  if (old != nullptr && !CGuiManager::Instance().quit) {
    Ref<CElement> element = Hold(old->element);
    if (element) element->SendBlur();
  }
  FreeAllNodes();
}

void CFocusChain::EnsureFocus() {
  if (focused_ == nullptr || !focused_->enabled) FocusFirst();
}

void CFocusChain::SetFocus(CElement *element) {
  Node *node = FindNode(element);
  if (node == nullptr || !node->enabled) return;
  Ref<CElement> hold = Hold(element);
  DropFocus();
  // The blur handler may have changed the chain: look the node up again.
  node = FindNode(element);
  if (node == nullptr || !node->enabled) return;
  focused_ = node;
  element->SendFocus();
}

void CFocusChain::RemoveFocus(CElement *element) {
  if (focused_ != nullptr && focused_->element == element) DropFocus();
}

void CFocusChain::Navigate(UINT32 kind, CElement **out) {
  if (out == nullptr) return;
  Node *found = nullptr;
  switch (kind) {
    case kNavigatePrevious:
      for (Node *n = focused_ != nullptr ? focused_->previous : nullptr; n != nullptr && found == nullptr;
           n = n->previous) {
        if (n->enabled) found = n;
      }
      break;
    case kNavigateNext:
      for (Node *n = focused_ != nullptr ? focused_->next : nullptr; n != nullptr && found == nullptr; n = n->next) {
        if (n->enabled) found = n;
      }
      break;
    case kNavigateFirst:
      found = first_;
      break;
    case kNavigateLast:
      found = last_;
      break;
    case kNavigateLastEnabled:
      for (Node *n = last_; n != nullptr && found == nullptr; n = n->previous) {
        if (n->enabled) found = n;
      }
      break;
    case kNavigateFirstEnabled:
      for (Node *n = first_; n != nullptr && found == nullptr; n = n->next) {
        if (n->enabled) found = n;
      }
      break;
    case kNavigateFocused:
      found = focused_;
      break;
    default:
      break;
  }
  if (found != nullptr) *out = found->element;
}

// --- The router ----------------------------------------------------------------------------------

CPointerRouter &CPointerRouter::Instance() {
  static CPointerRouter router;
  gRouter = &router;
  return router;
}

CPointerRouter *CPointerRouter::IfCreated() {
  return gRouter;
}

CPointerRouter::CPointerRouter() {
  listenerIndex_ = CGuiManager::Instance().AddPointerListener(this);
  AddElementObserver(this);
}

void CPointerRouter::ForgetElement(CElement *element) {
  if (keyTarget_ == element) keyTarget_ = nullptr;
  if (root_ == element) root_ = nullptr;
  if (pressed_ == element) pressed_ = nullptr;
  if (hover_ == element) hover_ = nullptr;
  UINT32 kept = 0;
  for (UINT32 i = 0; i < rootCount_; ++i) {
    if (rootStack_[i] != element) rootStack_[kept++] = rootStack_[i];
  }
  rootCount_ = kept;
}

// The stack starts with room for two and grows: every session pushes the root it replaces.
void CPointerRouter::PushRoot(CElement *newRoot) {
  if (root_ != nullptr) {
    if (rootCount_ == rootCapacity_) {
      const UINT32 capacity = rootCapacity_ == 0 ? kInitialRootCapacity : rootCapacity_ * 2;
      auto *grown = new (std::nothrow) CElement *[capacity]();
      if (grown == nullptr) VornAbort("pointer router: out of memory");
      for (UINT32 i = 0; i < rootCount_; ++i) grown[i] = rootStack_[i];
      delete[] rootStack_;
      rootStack_ = grown;
      rootCapacity_ = capacity;
    }
    rootStack_[rootCount_++] = root_;
  }
  root_ = newRoot;
}

bool CPointerRouter::PopRoot() {
  if (rootCount_ == 0) return false;
  root_ = rootStack_[--rootCount_];
  return true;
}

void CPointerRouter::ClearRoots() {
  delete[] rootStack_;
  rootStack_ = nullptr;
  rootCount_ = rootCapacity_ = 0;
  root_ = nullptr;
}

void CPointerRouter::HandleKeyTargetKey(UINT32 action) {
  if (Ref<CElement> target = Hold(keyTarget_)) target->SendKey(action);
}

CElement *CPointerRouter::Hit(INT32 x, INT32 y) {
  return root_ != nullptr ? root_->HitTest(x, y, true) : nullptr;
}

void CPointerRouter::OnMove(INT32 x, INT32 y, UINT32 flags) {
  if (root_ == nullptr) {
    ClearPress();
    return;
  }
  Ref<CElement> h = Hold(Hit(x, y));
  if (hover_ != nullptr && hover_ != h.Get()) {
    Ref<CElement> old = Hold(hover_);
    hover_ = nullptr;
    old->PointerLeave(x - old->GetAbsoluteX(), y - old->GetAbsoluteY(), flags, old.Get());
  }
  if (Ref<CElement> pressed = Hold(pressed_)) {
    pressed->Drag(x - pressed->GetAbsoluteX(), y - pressed->GetAbsoluteY(), flags, h.Get());
  } else if (h) {
    hover_ = h.Get();
    h->PointerHover(x - h->GetAbsoluteX(), y - h->GetAbsoluteY(), flags, h.Get());
  }
  ClearPress();
}

// A page or pop-up built anew under a resting pointer makes the router forget what it hovered.
// That element stays on the screen as often as not (a tab whose page was switched), and without
// its leave it would keep the hover look for good. Leaving the setup sends nothing, as the focus
// chain sends no blur then.
void CPointerRouter::ForgetHover() {
  Ref<CElement> old = Hold(hover_);
  hover_ = nullptr;
  CGuiManager &manager = CGuiManager::Instance();
  if (!old || manager.quit) return;
  const INT32 x = static_cast<INT32>(manager.pointerX);
  const INT32 y = static_cast<INT32>(manager.pointerY);
  old->PointerLeave(x - old->GetAbsoluteX(), y - old->GetAbsoluteY(), 0, old.Get());
}

void CPointerRouter::OnLeftPress(INT32 x, INT32 y, UINT32 flags) {
  if (root_ == nullptr) {
    ClearPress();
    return;
  }
  Ref<CElement> h = Hold(Hit(x, y));
  if (!h) return;
  pressed_ = h.Get();
  pressX_ = x;
  pressY_ = y;
  hasPress_ = true;
  h->PointerDown(x - h->GetAbsoluteX(), y - h->GetAbsoluteY(), flags, h.Get());
}

// A release clicks only when it ends a press that no move report came between, within 20 pixels.
void CPointerRouter::OnLeftRelease(INT32 x, INT32 y, UINT32 flags) {
  if (root_ == nullptr) {
    ClearPress();
    return;
  }
  Ref<CElement> h = Hold(Hit(x, y));
  Ref<CElement> p = Hold(pressed_);
  Ref<CElement> f = Hold(chain_.FocusedElement());
  if (!p) {
    ClearPress();
    return;
  }
  const bool click = hasPress_ && std::abs(x - pressX_) <= kClickSlop && std::abs(y - pressY_) <= kClickSlop;
  pressed_ = nullptr;
  if (f && f != p && h) f->PointerUpElsewhere(x - h->GetAbsoluteX(), y - h->GetAbsoluteY(), flags, h.Get());
  p->PointerUp(x - p->GetAbsoluteX(), y - p->GetAbsoluteY(), flags, h.Get());
  if (click) {
    // A click focuses what it pressed, also when nothing held the focus before.
    if (f != p) chain_.SetFocus(p.Get());
    p->Click(x - p->GetAbsoluteX(), y - p->GetAbsoluteY(), flags, h.Get());
  }
  ClearPress();
}

void CPointerRouter::OnRightPress(INT32 x, INT32 y, UINT32 flags) {
  if (root_ == nullptr) {
    ClearPress();
    return;
  }
  Ref<CElement> h = Hold(Hit(x - root_->GetAbsoluteX(), y - root_->GetAbsoluteY()));
  if (!h) return;
  pressed_ = h.Get();
  h->RightDown(x - h->GetAbsoluteX(), y - h->GetAbsoluteY(), flags, h.Get());
}

void CPointerRouter::OnRightRelease(INT32 x, INT32 y, UINT32 flags) {
  if (root_ == nullptr) {
    ClearPress();
    return;
  }
  Ref<CElement> h = Hold(Hit(x, y));
  if (h) h->RightUp(x - h->GetAbsoluteX(), y - h->GetAbsoluteY(), flags, h.Get());
  pressed_ = nullptr;
}

void CPointerRouter::OnThirdButton(INT32 x, INT32 y, UINT32 flags) {
  if (root_ == nullptr) {
    ClearPress();
    return;
  }
  Ref<CElement> h = Hold(Hit(x, y));
  if (h) h->ThirdButton(x - h->GetAbsoluteX(), y - h->GetAbsoluteY(), flags, h.Get());
}

namespace {

void FurtherEvent(CPointerRouter &router, CElement *hit, CElement **pressed, int which, INT32 x, INT32 y,
                  UINT32 flags) {
  (void)router;
  Ref<CElement> h = Hold(hit);
  if (!h) return;
  *pressed = h.Get();
  h->FurtherPointerEvent(which, x - h->GetAbsoluteX(), y - h->GetAbsoluteY(), flags, h.Get());
}

}  // namespace

void CPointerRouter::OnPointerEvent6(INT32 x, INT32 y, UINT32 flags) {
  FurtherEvent(*this, root_ ? Hit(x, y) : nullptr, &pressed_, 6, x, y, flags);
}
void CPointerRouter::OnPointerEvent7(INT32 x, INT32 y, UINT32 flags) {
  FurtherEvent(*this, root_ ? Hit(x, y) : nullptr, &pressed_, 7, x, y, flags);
}
void CPointerRouter::OnPointerEvent8(INT32 x, INT32 y, UINT32 flags) {
  FurtherEvent(*this, root_ ? Hit(x, y) : nullptr, &pressed_, 8, x, y, flags);
}
