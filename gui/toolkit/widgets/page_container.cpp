// The page containers: navigation among children, unhandled keys, the page timer and the slide.
#include "gui/toolkit/widgets/page_container.h"

#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/notify.h"
#include "gui/toolkit/pointer_router.h"
#include "gui/toolkit/text_label.h"

namespace {

// Longest chain of focus links followed; links between live elements never loop, but a bound
// costs nothing.
constexpr int kMaxLinkDepth = 64;

// Set while End is offered to the ancestors of the element it focused: a page container met on
// that walk does not start the same offer again.
bool gOfferingEnd = false;

bool IsPageContainer(CView *view) {
  return IsClassNamed(view, kClassPageContainer) || IsClassNamed(view, kClassVornSetupPageContainer);
}

CElement *FocusedElement() {
  CElement *focused = nullptr;
  for (CFocusChain *chain : CGuiManager::Instance().focusChains) {
    if (chain != nullptr && chain->FocusedElement() != nullptr) focused = chain->FocusedElement();
  }
  return focused;
}

}  // namespace

// --- Construction ------------------------------------------------------------------------------

CPageContainer::CPageContainer(CElement *parent) : CControl(parent) {
  SetClassWord(kClassPageContainer);
}

CPageContainer::~CPageContainer() {
  pageSlide.Stop();
  StopPageTimer();
}

void CPageContainer::StopPageTimer() {
  const UINT32 index = pageTimerId & ~kCallbackTimerIdBit;
  if (pageTimerId != 0 && pageTimerId != kNoTimer && (pageTimerId & kCallbackTimerIdBit) != 0 &&
      index < CTimerService::kCallbackTimers) {
    CTimerService::CallbackTimer &timer = CTimerService::Instance().callbackTimers[index];
    if (timer.object == &pageTimer_) timer.active = false;
  }
  pageTimerId = 0;
}

void CPageContainer::PageTimer::OnTimerCallback() {
  Ref<CElement> hold = Ref<CElement>::Share(owner_->GetElement());
  SendItemEvent(*owner_, kItemEventTick);
}

void CPageContainer::ApplyAttributes(const ATTRIBUTE_NODE *list) {
  CControl::ApplyAttributes(list);
  for (const ATTRIBUTE_NODE *node = list; node != nullptr; node = node->Next) {
    switch (node->Id) {
      case ATTR_NAVIGATION_MODE:
        navigationMode = static_cast<INT32>(AttributeNumber(*node));
        break;
      case ATTR_PAGE_TIMER: {
        // A second pass replaces the timer: the earlier one would call a freed page later.
        StopPageTimer();
        const INT32 period = static_cast<UINT8>(AttributeNumber(*node));
        if (period > 0) pageTimerId = CTimerService::Instance().AddCallbackTimer(&pageTimer_, period);
        break;
      }
      case ATTR_CLIP_CHILDREN:
        content_->SetClipChildren(true);
        GetElement()->SetClipChildren(true);
        break;
      default:
        break;
    }
  }
}

// --- Slide ---------------------------------------------------------------------------------------

void CPageContainer::StartSlideIn() {
  pageSlide.Stop();
  CElement *main = GetElement();
  targetX = main->GetX();
  targetY = main->GetY();
  if (presetX == kNoPreset) {
    presetX = targetX;
  } else {
    targetX = presetX;
  }
  if (presetY == kNoPreset) {
    presetY = targetY;
  } else {
    targetY = presetY;
  }
  pageEndX = targetX;
  pageEndY = targetY;
  pageStartX = targetX + main->GetWidth();
  pageStartY = targetY;
  if (fadeOut) main->SetVisible(true);
  sliding = true;
  pageSlide.Start();
  gScreenSettled = FALSE;
}

void CPageContainer::FinishSlide() {
  if (!sliding) return;
  pageSlide.Stop();
  Finished(kSlideCookie);
}

void CPageContainer::Started(UINT32 cookie) {
  if (cookie != kSlideCookie) CControl::Started(cookie);
}

void CPageContainer::Step(UINT32 cookie, double value) {
  if (cookie != kSlideCookie) {
    CControl::Step(cookie, value);
    return;
  }
  CElement *main = GetElement();
  if (fadeOut) {
    main->SetAlpha(static_cast<UINT8>((1.0 - value) * 255.0));
    return;
  }
  main->SetX(static_cast<INT32>(pageStartX + (pageEndX - pageStartX) * value));
  main->SetY(static_cast<INT32>(pageStartY + (pageEndY - pageStartY) * value));
}

void CPageContainer::Finished(UINT32 cookie) {
  if (cookie != kSlideCookie) {
    CControl::Finished(cookie);
    return;
  }
  CElement *main = GetElement();
  if (fadeOut) {
    main->SetAlpha(255);
    main->SetVisible(false);
    fadeOut = false;
  } else {
    main->SetX(targetX);
    main->SetY(targetY);
  }
  sliding = false;
  gScreenSettled = TRUE;
}

// --- Keys ----------------------------------------------------------------------------------------

// A key that an inner page container already handed to its item handler is not handed on again:
// the item handler runs each key once, however many page containers enclose the focus.
bool CPageContainer::KeyReportedBelow() {
  CElement *main = GetElement();
  for (CElement *e = FocusedElement(); e != nullptr && e != main; e = e->GetParent()) {
    CView *view = e->GetOwnerView();
    if (IsClassNamed(view, kClassPageContainer) && static_cast<CControl *>(view)->eventHandler != nullptr) return true;
  }
  return false;
}

bool CPageContainer::ReportKey(UINT32 action) {
  if (eventHandler == nullptr || KeyReportedBelow()) return false;
  return SendItemEvent(*this, action) != 0;
}

bool CPageContainer::OnKey(UINT32 action) {
  Ref<CElement> hold = Ref<CElement>::Share(GetElement());
  CGuiManager &manager = CGuiManager::Instance();
  CElement *found = nullptr;
  switch (action) {
    case ACTION_LEFT:
    case ACTION_UP:
      FocusNavigate(kNavigatePrevious, &found);
      if (found == nullptr) FocusNavigate(kNavigateLast, &found);
      break;
    case ACTION_RIGHT:
    case ACTION_DOWN:
    case ACTION_NEXT:
      FocusNavigate(kNavigateNext, &found);
      if (found == nullptr) FocusNavigate(kNavigateFirst, &found);
      break;
    case ACTION_HOME:
      manager.FocusFirst();
      return true;
    case ACTION_END: {
      if (gOfferingEnd) return false;
      FocusNavigate(kNavigateLastEnabled, &found);
      if (found == nullptr) return true;
      Ref<CElement> target = Ref<CElement>::Share(found);
      manager.SetFocus(found);
      gOfferingEnd = true;
      for (Ref<CElement> up = Ref<CElement>::Share(found->GetParent()); up;
           up = Ref<CElement>::Share(up->GetParent())) {
        if (up->SendKey(ACTION_END)) break;
      }
      gOfferingEnd = false;
      return true;
    }
    default:
      return ReportKey(action);
  }
  if (found == nullptr) return ReportKey(action);
  manager.SetFocus(found);
  return true;
}

void CPageContainer::OnTimer(UINT32) {
  Ref<CElement> hold = Ref<CElement>::Share(GetElement());
  SendItemEvent(*this, kItemEventTick);
}

// --- Navigation among children -------------------------------------------------------------------

CElement *CPageContainer::FocusLink() {
  CElement *main = GetElement();
  CElement *link = main->GetLinkedElement();
  return link != nullptr && link->GetParent() == main ? link : nullptr;
}

CElement *CPageContainer::FocusableIn(CElement *child, bool forward) {
  if (child == nullptr || !child->GetVisible()) return nullptr;
  if (child->GetOwnerView() != nullptr && child->GetFocusable() && child->GetSelectable()) return child;
  return forward ? child->FindFocusableForward(child->GetFirstChild())
                 : child->FindFocusableBackward(child->GetLastChild());
}

// Without a focus link no child had the focus yet, or it left: the focus stays where it is.
bool CPageContainer::ScanAndFocus(bool forward, bool wrap) {
  CElement *link = FocusLink();
  if (link == nullptr) return true;
  CElement *main = GetElement();
  auto step = [forward](CElement *e) { return forward ? e->GetNextSibling() : e->GetPreviousSibling(); };
  for (CElement *child = step(link); child != nullptr; child = step(child)) {
    if (CElement *found = FocusableIn(child, forward)) {
      CGuiManager::Instance().SetFocus(found);
      return true;
    }
  }
  if (!wrap) return false;
  for (CElement *child = forward ? main->GetFirstChild() : main->GetLastChild(); child != nullptr;
       child = step(child)) {
    if (CElement *found = FocusableIn(child, forward)) {
      CGuiManager::Instance().SetFocus(found);
      return true;
    }
    if (child == link) break;
  }
  return true;
}

void CPageContainer::TakeFocusIn(bool updateSelection, UINTN argument) {
  CElement *main = GetElement();
  main->TakeFocusChainHead(argument);
  if (updateSelection) main->MarkLinkedEnd();
}

// A page directly on the desktop wraps whatever its mode.
bool CPageContainer::WrapsAtTop() {
  CDesktop &desktop = CDesktop::Instance();
  for (CElement *e = GetElement()->GetParent(); e != nullptr; e = e->GetParent()) {
    if (CView *view = e->GetOwnerView()) {
      CElement *element = view->GetElement();
      return element == desktop.root || element == desktop.GetElement();
    }
  }
  return true;
}

void CPageContainer::NavigateGrid(UINT32 code, UINTN argument) {
  CElement *main = GetElement();
  const bool wraps = navigationMode != kNavigatePassOn && navigationMode != kNavigateNoVertical;
  switch (code) {
    case NOTIFY_NAV_LEFT:
    case NOTIFY_NAV_UP:
    case NOTIFY_NAV_RIGHT:
    case NOTIFY_NAV_DOWN: {
      const bool forward = code == NOTIFY_NAV_RIGHT || code == NOTIFY_NAV_DOWN;
      if (ScanAndFocus(forward, false)) return;
      if (wraps || WrapsAtTop()) {
        ScanAndFocus(forward, true);
      } else if (navigationMode == kNavigatePassOn) {
        main->NotifyOwningControl(code, argument);
      }
      return;
    }
    case NOTIFY_NAV_TAB:
      main->NotifyOwningControl(code, argument);
      return;
    case NOTIFY_FOCUS_IN:
      TakeFocusIn(true, argument);
      return;
    case NOTIFY_REPAINT_PAGE:
      main->MarkDirty();
      main->NotifyOwningControl(code, argument);
      return;
    default:
      return;
  }
}

void CPageContainer::NavigateOther(UINT32 code, UINTN argument) {
  CElement *main = GetElement();
  switch (code) {
    case NOTIFY_NAV_LEFT:
    case NOTIFY_NAV_RIGHT:
      if (!ScanAndFocus(code == NOTIFY_NAV_RIGHT, false)) main->NotifyOwningControl(code, argument);
      return;
    case NOTIFY_NAV_TAB:
      ScanAndFocus(true, true);
      return;
    case NOTIFY_FOCUS_IN:
      TakeFocusIn(false, argument);
      return;
    case NOTIFY_REPAINT_PAGE:
      main->MarkDirty();
      main->NotifyOwningControl(code, argument);
      return;
    default:
      return;
  }
}

void CPageContainer::Notify(UINT32 code, UINTN argument) {
  Ref<CElement> hold = Ref<CElement>::Share(GetElement());
  CElement *main = GetElement();
  if (main->GetParent() == nullptr || main == CDesktop::Instance().root) return;
  const bool up = code == NOTIFY_NAV_UP;
  const bool down = code == NOTIFY_NAV_DOWN;
  switch (navigationMode) {
    case kNavigateForwardAll:
      main->NotifyOwningControl(code, argument);
      return;
    case kNavigateDownOut:
      if (down) main->NotifyOwningControl(code, argument);
      if (up || down) return;
      break;
    case kNavigateUpOut:
      if (up) main->NotifyOwningControl(code, argument);
      if (up || down) return;
      break;
    case kNavigateVerticalOut:
      if (up || down) {
        main->NotifyOwningControl(code, argument);
        return;
      }
      break;
    case kNavigateNoVertical:
      if (up || down) return;
      break;
    default:
      break;
  }
  if (navigationMode >= kNavigateWrapAll && navigationMode <= kNavigateNoVertical && navigationMode != kNavigateRow) {
    NavigateGrid(code, argument);
  } else {
    NavigateOther(code, argument);
  }
}

// --- Advanced Mode frame ---------------------------------------------------------------------------

CVornSetupPageContainer::CVornSetupPageContainer(CElement *parent) : CPageContainer(parent) {
  SetClassWord(kClassVornSetupPageContainer);
}

void CVornSetupPageContainer::OnWidthChanged() {
  CControl::OnWidthChanged();
}

void CVornSetupPageContainer::OnHeightChanged() {
  CControl::OnHeightChanged();
}

CElement *CVornSetupPageContainer::TabBar() {
  for (CElement *child = GetElement()->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    if (IsClassNamed(child->GetOwnerView(), kClassHorizontalListContainer)) return child;
  }
  return nullptr;
}

void CVornSetupPageContainer::Notify(UINT32 code, UINTN argument) {
  Ref<CElement> hold = Ref<CElement>::Share(GetElement());
  CElement *main = GetElement();
  switch (code) {
    case NOTIFY_NAV_LEFT:
    case NOTIFY_NAV_RIGHT:
      if (CElement *bar = TabBar()) bar->SendKey(code == NOTIFY_NAV_LEFT ? ACTION_LEFT : ACTION_RIGHT);
      return;
    case NOTIFY_NAV_TAB:
      main->NotifyOwningControl(code, argument);
      return;
    case NOTIFY_FOCUS_IN: {
      TakeFocusIn(true, argument);
      CElement *link = FocusLink();
      if (link == nullptr || !IsPageContainer(link->GetOwnerView())) return;
      // The deepest element of the focus path names the item the page now shows focused.
      CElement *deepest = link;
      CView *view = link->GetOwnerView();
      for (int depth = 0; deepest->GetLinkedElement() != nullptr && depth < kMaxLinkDepth; ++depth) {
        deepest = deepest->GetLinkedElement();
        if (deepest->GetOwnerView() != nullptr) view = deepest->GetOwnerView();
      }
      SendItemEvent(*this, kItemEventPageFocus, static_cast<CControl *>(view)->GetUserData());
      return;
    }
    default:
      return;
  }
}
