// What the edit, button and container widgets add to the shared widget support: their event codes,
// and a report that tells whether the handler it called took the widget away.
#pragma once

#include "gui/toolkit/control.h"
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
