// Showing item trees and keeping their widgets in step: the first show creates and binds the
// widgets, every show applies the State levels, moves the page tick and the focus; the refresh
// operations re-read values and conditions and raise the levels that need repainting.
#include "gui/frontend/item_binding.h"

#include <cstring>

#include "frontend.h"
#include "gui/frontend/item_events_decl.h"
#include "gui/frontend/item_questions.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/control.h"
#include "gui/toolkit/element.h"
#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/pointer_router.h"
#include "gui/toolkit/text_label.h"
#include "gui/toolkit/timer_service.h"

// Neighbours that a build may lack; a missing one is not called. The input overlay hands its
// panel in and out as the screen changes; the front-end's own pre-built screens refresh their
// texts when the language changes.
void ToggleInputPanel() __attribute__((weak));
bool IsInputOverlayEnabled() __attribute__((weak));
void BringInputOverlayToFront() __attribute__((weak));
void RefreshFrontEndTexts() __attribute__((weak));
bool IsWithdrawn(const ITEM_NODE *node) __attribute__((weak));

ITEM_NODE *gActiveItemTree = nullptr;
ITEM_DESCRIPTOR *gLastShownDescriptor = nullptr;
BOOLEAN gScreenChanged = FALSE;
UINT32 gPageTimerIndex = kNoPageTimer;
BOOLEAN gPageTimerStarted = FALSE;
ITEM_NODE *gPageRootNode = nullptr;
ITEM_NODE *gCurrentPageNode = nullptr;
ITEM_DESCRIPTOR *gFocusItem = nullptr;
BOOLEAN gOverlayShownBySwitch = FALSE;
BOOLEAN gLanguageChanged = FALSE;
ITEM_NODE *gInputOverlayTrees[kInputOverlayTreeCount] = {};
ITEM_NODE *gPrebuiltPageRoots[kPrebuiltPageCount] = {};

namespace {

// The element the page timer was last given, so that a timer entry that another user claimed
// after our element died is never taken over.
CElement *gPageTimerElement = nullptr;

CElement *PageLayer() {
  return CDesktop::Instance().GetElement();
}

// The page layer's child that carries the root's identity, or null.
CElement *FindPageElement(ITEM_NODE *root) {
  ITEM_DESCRIPTOR *descriptor = NodeDescriptor(root);
  CElement *layer = PageLayer();
  if (descriptor == nullptr || layer == nullptr) return nullptr;
  const auto id = static_cast<INT32>(DescriptorIdentity(descriptor));
  for (CElement *child = layer->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    if (child->GetId() == id) return child;
  }
  return nullptr;
}

void LowerTooltip() {
  CElement *tooltip = CCompositor::Instance().TooltipElement();
  if (tooltip == nullptr) return;
  tooltip->Lower();
  CCompositor::Instance().AddDirtyRect(tooltip);
}

void ForgetPointerAndFocus() {
  CGuiManager &manager = CGuiManager::Instance();
  manager.CancelPointerPress();
  manager.ClearFocusChains();
}

// Claims the first free element timer for the page tick; kNoPageTimer when all are busy.
UINT32 ClaimPageTimer(CElement *element) {
  CTimerService &timers = CTimerService::Instance();
  for (UINT32 i = 0; i < CTimerService::kElementTimers; ++i) {
    CTimerService::ElementTimer &timer = timers.elementTimers[i];
    if (timer.active) continue;
    timer = {true, element, static_cast<INT32>(kPageTickPeriod), static_cast<INT32>(kPageTickPeriod), 0};
    gPageTimerElement = element;
    return i;
  }
  return kNoPageTimer;
}

void MovePageTimer(ITEM_NODE *root) {
  CElement *element = NodeElement(root);
  if (element == nullptr) return;
  if (!gPageTimerStarted) {
    gPageTimerIndex = ClaimPageTimer(element);
    gPageTimerStarted = TRUE;
    return;
  }
  if (root == gActiveItemTree || gPageTimerIndex == kNoPageTimer) return;
  CTimerService::ElementTimer &timer = CTimerService::Instance().elementTimers[gPageTimerIndex];
  if (timer.active && timer.element == gPageTimerElement) {
    timer.element = element;
    gPageTimerElement = element;
    return;
  }
  // Our element died and the entry was freed (or taken by another user): claim a free one.
  gPageTimerIndex = ClaimPageTimer(element);
}

bool IsInputOverlayTree(const ITEM_NODE *root) {
  for (const ITEM_NODE *tree : gInputOverlayTrees) {
    if (tree != nullptr && tree == root) return true;
  }
  return false;
}

// A tree in sight that is shown again is the one a closed pop-up or a left page lay over: the trees
// in front of it go out of sight, so that they are neither composed under the screen nor keep their surfaces
// (a hidden subtree gives them back at the next update). Only tree roots carry an id in the page
// layer; the input overlay there has none and stays.
void HideTreesInFront(CElement *pageElement) {
  for (CElement *above = pageElement->GetNextSibling(); above != nullptr; above = above->GetNextSibling()) {
    if (above->GetId() != 0 && above->GetVisible()) above->SetVisible(false);
  }
}

// The overlay comes with the trees that take typed input and goes with any other, unless the user
// pinned it before.
void SwitchInputOverlay(ITEM_NODE *root) {
  if (&ToggleInputPanel == nullptr) return;
  const bool typedInput = IsInputOverlayTree(root);
  if (gOverlayShownBySwitch) {
    if (typedInput) return;
    ToggleInputPanel();
    gOverlayShownBySwitch = FALSE;
    return;
  }
  if (&IsInputOverlayEnabled == nullptr || !IsInputOverlayEnabled()) return;
  if (typedInput) {
    ToggleInputPanel();
    gOverlayShownBySwitch = TRUE;
  } else if (&BringInputOverlayToFront != nullptr) {
    BringInputOverlayToFront();
  }
}

CElement *ParentElementFor(ITEM_NODE *node) {
  ITEM_NODE *parent = node->Parent;
  if (parent == nullptr) return PageLayer();
  if (parent->ControlType == kWidgetWindow) return parent->Window;
  if (parent->Widget == nullptr) return nullptr;
  // Containers hold their children in an inner element; a plain control holds them itself.
  if (CElement *inner = parent->Widget->GetInnerElement()) return inner;
  return parent->Widget->GetElement();
}

// A window node's bare element: screen-sized, holding the widgets below it.
CElement *MakeWindow(CElement *parent) {
  auto *window = new CElement(parent);
  const CDesktop &desktop = CDesktop::Instance();
  window->SetWidth(static_cast<INT32>(desktop.screenWidth));
  window->SetHeight(static_cast<INT32>(desktop.screenHeight));
  return window;
}

// The value a widget shows, cached in the descriptor (which keeps its own copy).
void CacheValue(ITEM_DESCRIPTOR *descriptor, const PoolBuffer &value) {
  FreeItemRecord(descriptor->ValueText);
  descriptor->ValueText = nullptr;
  descriptor->ValueSize = 0;
  if (!value) return;
  void *copy = AllocateItemRecord(value.Size());
  if (copy == nullptr) return;
  std::memcpy(copy, value.Data(), value.Size());
  descriptor->ValueText = copy;
  descriptor->ValueSize = static_cast<UINT32>(value.Size());
}

bool SameAsCache(const ITEM_DESCRIPTOR *descriptor, const PoolBuffer &value) {
  if (value.Size() != descriptor->ValueSize) return false;
  if (value.Size() == 0) return true;
  return descriptor->ValueText != nullptr && std::memcmp(descriptor->ValueText, value.Data(), value.Size()) == 0;
}

PoolBuffer ReadNodeValue(ITEM_NODE *node) {
  ITEM_DESCRIPTOR *descriptor = NodeDescriptor(node);
  return descriptor != nullptr ? GetItemValue(descriptor) : PoolBuffer();
}

void ProcessRecreate(ITEM_NODE *node) {
  CGuiManager &manager = CGuiManager::Instance();
  if (!gScreenChanged) manager.ClearFocusChains();
  manager.ResetPointerHover();
  DetachItemWidgets(node);
  CreateNodeWidgets(node);
  RunNodePass(node, kBindPass);
  RunNodePass(node, kValuePass);
  node->State = kNodeStateNone;
}

bool IsFrameRoot(const ITEM_NODE *node) {
  const ITEM_DESCRIPTOR *descriptor = node != nullptr ? NodeDescriptor(node) : nullptr;
  return descriptor != nullptr && descriptor->Origin == ITEM_ORIGIN_FRONTEND &&
         descriptor->Kind == ITEM_KIND_FRAME_ROOT;
}

UINT32 KindOf(const ITEM_NODE *node) {
  const ITEM_DESCRIPTOR *descriptor = NodeDescriptor(node);
  return descriptor != nullptr ? descriptor->Kind : 0;
}

}  // namespace

void ResetItemBinding() {
  if (gPageTimerIndex != kNoPageTimer) {
    CTimerService::ElementTimer &timer = CTimerService::Instance().elementTimers[gPageTimerIndex];
    if (timer.element == gPageTimerElement) timer = {};
  }
  gActiveItemTree = nullptr;
  gLastShownDescriptor = nullptr;
  gScreenChanged = FALSE;
  gPageTimerIndex = kNoPageTimer;
  gPageTimerStarted = FALSE;
  gPageTimerElement = nullptr;
  gPageRootNode = nullptr;
  gCurrentPageNode = nullptr;
  gFocusItem = nullptr;
  gOverlayShownBySwitch = FALSE;
  gLanguageChanged = FALSE;
  for (ITEM_NODE *&tree : gInputOverlayTrees) tree = nullptr;
  for (ITEM_NODE *&page : gPrebuiltPageRoots) page = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Showing a tree.

void ShowItemTree(ITEM_NODE *root, ITEM_DESCRIPTOR *focusItem) {
  if (root == nullptr) return;
  LowerTooltip();
  gScreenChanged = FALSE;
  CElement *pageElement = FindPageElement(root);
  if (pageElement == nullptr) {
    CreateNodeWidgets(root);
    RunNodePass(root, kBindPass);
    gScreenChanged = TRUE;
    ForgetPointerAndFocus();
  } else {
    // A tree in sight is shown again from under others; a hidden one is opened over the screen.
    if (pageElement->GetVisible()) {
      HideTreesInFront(pageElement);
    } else {
      pageElement->SetVisible(true);
    }
    pageElement->Raise();
    if (root->Descriptor != gLastShownDescriptor) {
      gScreenChanged = TRUE;
      ForgetPointerAndFocus();
    }
  }
  ProcessNodeStates(root);
  MovePageTimer(root);
  if (focusItem != nullptr) {
    ITEM_NODE *focusNode = FindNodeByDescriptor(focusItem, root);
    if (focusNode != nullptr) {
      if (CElement *element = NodeElement(focusNode)) CGuiManager::Instance().SetFocus(element);
    }
  }
  // A chain that holds no focus gives it to its first element; the focus just given stays.
  for (CFocusChain *chain : CGuiManager::Instance().focusChains) {
    if (chain != nullptr) chain->EnsureFocus();
  }
  if (pageElement != nullptr && gScreenChanged) CCompositor::Instance().Invalidate(pageElement);
  SwitchInputOverlay(root);
  gScreenChanged = FALSE;
  gActiveItemTree = root;
  CCompositor::Instance().SetKeyFallback(NodeElement(root));
  gLastShownDescriptor = root->Descriptor;
}

void CreateNodeWidgets(ITEM_NODE *node) {
  if (node == nullptr) return;
  CElement *parentElement = ParentElementFor(node);
  // A node whose parent has no widget has no place on the screen, nor has its subtree.
  if (parentElement == nullptr) return;
  if (!NodeHasWidget(node)) {
    if (node->ControlType == kWidgetWindow) {
      node->Window = MakeWindow(parentElement);
    } else {
      node->Widget = ControlFactory(node, parentElement);
    }
  }
  if (IsPageLikeWidget(node->ControlType) && node->Widget != nullptr) {
    if (ITEM_DESCRIPTOR *descriptor = NodeDescriptor(node)) {
      node->Widget->GetElement()->SetId(static_cast<INT32>(DescriptorIdentity(descriptor)));
    }
  }
  for (ITEM_NODE *child = node->FirstChild; child != nullptr; child = child->Next) CreateNodeWidgets(child);
}

void RunNodePass(ITEM_NODE *node, UINT32 pass) {
  for (ITEM_NODE *n = node; n != nullptr; n = NextInSubtree(n, node)) {
    if (n->ControlType == kWidgetWindow || n->Widget == nullptr) continue;
    if (pass == kBindPass) RunBindPass(n);
    if (pass == kValuePass) RunValuePass(n);
  }
}

void RunBindPass(ITEM_NODE *node) {
  CControl *widget = node->Widget;
  if (widget == nullptr) return;
  // The widget's user data is the descriptor, or all ones for a node without one.
  widget->SetUserData(node->Descriptor);
  if (node->Attributes != nullptr) widget->ApplyAttributes(node->Attributes);
  const ITEM_DESCRIPTOR *descriptor = NodeDescriptor(node);
  const bool engineText =
      descriptor != nullptr && descriptor->Origin == ITEM_ORIGIN_ENGINE && node->ControlType == kWidgetStaticText;
  if (node->Interactive != 0 || engineText) widget->SetEventHandler(HandleItemEvent);
}

void RunValuePass(ITEM_NODE *node) {
  CControl *widget = node->Widget;
  if (widget == nullptr) return;
  if (node->EditStyle != 0) {
    void *data = BuildEditStyleData(node);
    widget->SetEditStyle(node->EditStyle);
    widget->SetData(data);
  }
  RefreshNodeValue(node);
  RefreshNodeFocusable(node);
  RefreshNodeCondition(node);
}

void RefreshNodeValue(ITEM_NODE *node) {
  CControl *widget = node->Widget;
  if (widget == nullptr || node->DisplayStyle == 0) return;
  PoolBuffer value = ReadNodeValue(node);
  if (ITEM_DESCRIPTOR *descriptor = NodeDescriptor(node)) CacheValue(descriptor, value);
  widget->SetDisplayStyle(node->DisplayStyle);
  const UINTN size = value.Size();
  widget->SetValue(value.Release(), size);
}

void RefreshNodeFocusable(ITEM_NODE *node) {
  if (node->Widget != nullptr) node->Widget->SetFocusable(IsNodeFocusable(node));
}

void RefreshNodeCondition(ITEM_NODE *node) {
  CControl *widget = node->Widget;
  if (widget == nullptr) return;
  ITEM_DESCRIPTOR *descriptor = NodeDescriptor(node);
  const UINT8 state = descriptor != nullptr ? GetItemConditionState(descriptor) : kConditionNormal;
  if (descriptor != nullptr) descriptor->ConditionState = state;
  widget->SetState(state);
  widget->RegisterFocus();
}

void ProcessNodeStates(ITEM_NODE *node) {
  if (node == nullptr) return;
  switch (node->State) {
    case kNodeStateValue:
      RefreshNodeValue(node);
      RefreshNodeCondition(node);
      break;
    case kNodeStateCondition:
      RefreshNodeCondition(node);
      break;
    case kNodeStateEditData:
      if (node->ControlType != kWidgetWindow) RunValuePass(node);
      break;
    case kNodeStateRecreate:
      ProcessRecreate(node);
      return;
    case kNodeStateNone:
      if (gScreenChanged && node->Widget != nullptr) node->Widget->RegisterFocus();
      break;
    default:
      break;
  }
  node->State = kNodeStateNone;
  for (ITEM_NODE *child = node->FirstChild; child != nullptr; child = child->Next) ProcessNodeStates(child);
}

void DetachItemWidgets(ITEM_NODE *node) {
  if (node == nullptr) return;
  CElement *element = NodeElement(node);
  if (element != nullptr && element->GetParent() != nullptr) {
    // The parent held the widget's one reference: leaving it releases the widget and its subtree.
    element->GetParent()->RemoveChild(element);
  } else if (node->Window != nullptr) {
    node->Window->Release();
  }
  ClearNodeWidgetPointers(node);
}

// ---------------------------------------------------------------------------------------------
// Refresh.

// The node after `node`'s subtree within root's, or null.
static ITEM_NODE *PastSubtree(const ITEM_NODE *node, const ITEM_NODE *root) {
  for (; node != nullptr && node != root; node = node->Parent) {
    if (node->Next != nullptr) return node->Next;
  }
  return nullptr;
}

void RefreshNodeStrings(ITEM_NODE *node) {
  for (ITEM_NODE *n = node; n != nullptr; n = NextInSubtree(n, node)) {
    // A withdrawn page's rows name questions of a formset that went, whose records the engine no
    // longer keeps current; the page is never shown again.
    while (n != nullptr && n != node && &IsWithdrawn != nullptr && IsWithdrawn(n)) n = PastSubtree(n, node);
    if (n == nullptr) break;
    if (n->EditStyle != 0 || n->ControlType == kWidgetFlowContainer) RaiseNodeState(n, kNodeStateEditData);
    if (n->ControlType == kWidgetSetupPageContainer && n->State == kNodeStateNone) n->State = kNodeStateCondition;
    if (n->DisplayStyle == 0) continue;
    ITEM_DESCRIPTOR *descriptor = NodeDescriptor(n);
    if (descriptor == nullptr) continue;
    PoolBuffer value = GetItemValue(descriptor);
    if (value.Size() == 0) continue;
    CacheValue(descriptor, value);
    RaiseNodeState(n, kNodeStateValue);
  }
}

void RefreshPrebuiltPages() {
  for (ITEM_NODE *page : gPrebuiltPageRoots) {
    if (page != nullptr && NodeHasWidget(page)) RefreshNodeStrings(page);
  }
  if (&RefreshFrontEndTexts != nullptr) RefreshFrontEndTexts();
}

void RefreshQuestionRow(ITEM_NODE *row, bool valuesToo) {
  ITEM_DESCRIPTOR *rowDescriptor = row != nullptr ? NodeDescriptor(row) : nullptr;
  if (rowDescriptor == nullptr || rowDescriptor->Kind != ITEM_KIND_QUESTION_ROW) return;
  const UINT8 state = GetItemConditionState(rowDescriptor);
  if (state != rowDescriptor->ConditionState) {
    rowDescriptor->ConditionState = state;
    RaiseNodeState(row, kNodeStateCondition);
  }
  for (ITEM_NODE *child = row->FirstChild; child != nullptr; child = child->Next) {
    ITEM_DESCRIPTOR *descriptor = NodeDescriptor(child);
    if (descriptor == nullptr) continue;
    if (descriptor->ConditionState != state) {
      descriptor->ConditionState = state;
      RaiseNodeState(child, kNodeStateCondition);
    }
    const bool rereads = descriptor->Kind == ITEM_KIND_VALUE || (descriptor->Kind == ITEM_KIND_PROMPT && valuesToo);
    if (!rereads) continue;
    PoolBuffer value = GetItemValue(descriptor);
    if (SameAsCache(descriptor, value)) {
      if (descriptor->Kind == ITEM_KIND_VALUE && child->ItemKey == kKeyValueOneOf)
        RaiseNodeState(child, kNodeStateEditData);
      continue;
    }
    CacheValue(descriptor, value);
    RaiseNodeState(child, kNodeStateValue);
  }
}

ITEM_NODE *FindPageBody(ITEM_NODE *node) {
  if (node == nullptr) return nullptr;
  for (ITEM_NODE *n = node; n != nullptr; n = NextInSubtree(n, node)) {
    if (KindOf(n) != ITEM_KIND_PAGE_BODY) continue;
    if (n == node) return n;
    CElement *element = NodeElement(n);
    if (element == nullptr || element->GetVisible()) return n;
  }
  return nullptr;
}

void RefreshPageRows(ITEM_NODE *node) {
  if (node == nullptr) return;
  ITEM_NODE *body = node;
  if (KindOf(node) == ITEM_KIND_PAGE) {
    body = FindPageBody(node);
    if (body == nullptr) return;
  }
  const ITEM_DESCRIPTOR *descriptor = NodeDescriptor(body);
  if (descriptor == nullptr || descriptor->Origin != ITEM_ORIGIN_ENGINE) return;
  for (ITEM_NODE *child = body->FirstChild; child != nullptr; child = child->Next) RefreshQuestionRow(child, true);
}

void RefreshCurrentPage() {
  if (gLanguageChanged) {
    RefreshPrebuiltPages();
    gLanguageChanged = FALSE;
  } else if (IsFrameRoot(gPageRootNode)) {
    RefreshPageRows(gCurrentPageNode);
  } else if (gPageRootNode != nullptr) {
    RefreshPageRows(gPageRootNode->FirstChild);
  }
  ProcessNodeStates(gPageRootNode);
}

void MarkOneOfValues(ITEM_NODE *node) {
  for (ITEM_NODE *n = node; n != nullptr; n = NextInSubtree(n, node)) {
    if (n->EditStyle != 0 && n->ItemKey == kKeyValueOneOf) RaiseNodeState(n, kNodeStateEditData);
  }
}

void MarkEditedRow(ITEM_NODE *node) {
  for (ITEM_NODE *n = node; n != nullptr; n = NextInSubtree(n, node)) {
    if (n->EditStyle == 0 || n->ItemKey != kKeyValueEdit) continue;
    RaiseNodeState(n, kNodeStateEditData);
    if (n->Parent != nullptr) RaiseNodeState(n->Parent, kNodeStateValue);
  }
}
