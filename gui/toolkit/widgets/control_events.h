// What the edit, button and container widgets add to the shared widget support: their event codes,
// a report that tells whether the handler it called took the widget away, and how lists pass on
// what their items notify.
#pragma once

#include <span>

#include "gui/toolkit/control.h"
#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/notify.h"
#include "gui/toolkit/pointer_router.h"
#include "gui/toolkit/widgets/widget_support.h"
#include "uefi/base.h"

// Item event codes of the edit widgets, buttons and containers, beside the shared ones.
inline constexpr UINT32 kItemEventRowFocus = 3;
inline constexpr UINT32 kItemEventFocusGained = 26;
inline constexpr UINT32 kItemEventFocusLost = 27;
inline constexpr UINT32 kItemEventPointerEntered = 28;
inline constexpr UINT32 kItemEventPointerLeft = 29;
inline constexpr UINT32 kItemEventChangeBegins = 31;

inline INT32 AttributeInt(const ATTRIBUTE_NODE &node) {
  return static_cast<INT32>(AttributeNumber(node));
}

// A widget whose element is gone, or was taken out of its parent, was taken away by a handler it
// called: it does nothing further. Its callers hold a reference to it, so the object is still
// there to return through. Widgets always stand under a parent element.
inline bool IsDetached(CView &view) {
  const CElement *main = view.GetElement();
  return main == nullptr || main->GetParent() == nullptr;
}

// Calls the item handler when one is set; false when the handler took the widget away.
inline bool ReportItemEvent(CControl &control, UINT32 code, void *value = nullptr) {
  SendItemEvent(control, code, value);
  return !IsDetached(control);
}

// Home and End of a list: the focus goes to its first, or last, enabled item. Null, moving nothing, when
// there is none.
inline CElement *FocusEndItem(CControl &list, bool last) {
  CElement *found = nullptr;
  list.FocusNavigate(last ? kNavigateLastEnabled : kNavigateFirstEnabled, &found);
  if (found != nullptr) CGuiManager::Instance().SetFocus(found);
  return found;
}

// A notification an item sends up that stands for a key of its list.
struct KEY_NOTICE {
  UINT32 Code;
  UINT32 Action;
};
// The keys that move along a vertical list.
inline constexpr KEY_NOTICE kVerticalListKeys[] = {
    {NOTIFY_NAV_UP, ACTION_UP},           {NOTIFY_NAV_DOWN, ACTION_DOWN}, {NOTIFY_PAGE_UP, ACTION_PAGE_UP},
    {NOTIFY_PAGE_DOWN, ACTION_PAGE_DOWN}, {NOTIFY_HOME, ACTION_HOME},     {NOTIFY_END, ACTION_END}};

// A notice of the table becomes that key for the list; false when the code is none of them.
inline bool TakeNoticeAsKey(CControl &list, UINT32 code, std::span<const KEY_NOTICE> keys) {
  for (const KEY_NOTICE &key : keys) {
    if (key.Code != code) continue;
    list.OnKey(key.Action);
    return true;
  }
  return false;
}

// The element's place among its siblings changed: the layout of its parent relinks them.
inline void ReapplyParentOrder(CElement &element) {
  CElement *parent = element.GetParent();
  if (parent == nullptr) return;
  if (CLayoutManager *layout = parent->GetLayoutManager()) layout->ApplyOrder(parent);
}

// How a strip of items takes what they notify: a notice of the table becomes that key for it, a
// focus coming in makes it the head of the focus chain and marks the end of the path, and any other
// code goes on to its own owner.
inline void RelayListNotice(CControl &list, UINT32 code, UINTN argument, std::span<const KEY_NOTICE> keys) {
  Ref<CView> hold = Ref<CView>::Share(&list);
  if (TakeNoticeAsKey(list, code, keys)) return;
  CElement *main = list.GetElement();
  if (code == NOTIFY_FOCUS_IN) {
    main->TakeFocusChainHead(argument);
    if (!IsDetached(list)) main->MarkLinkedEnd();
    return;
  }
  main->NotifyOwningControl(code, argument);
}
