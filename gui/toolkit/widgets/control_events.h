// What the edit, button and container widgets share when they tell their item what happened: the
// event record, the codes they send, and a send that survives a handler which destroys the widget.
#pragma once

#include "gui/toolkit/control.h"
#include "uefi/base.h"

// Item event codes (the first word of the event record).
inline constexpr UINT32 kItemEventRowFocus = 3;
inline constexpr UINT32 kItemEventActivate = 9;
inline constexpr UINT32 kItemEventFocusGained = 26;
inline constexpr UINT32 kItemEventFocusLost = 27;
inline constexpr UINT32 kItemEventPointerEntered = 28;
inline constexpr UINT32 kItemEventPointerLeft = 29;
inline constexpr UINT32 kItemEventChangeBegins = 31;

// An attribute's number, read by the node's own length (up to four bytes), never past it.
inline UINT32 AttributeNumber(const ATTRIBUTE_NODE &node) {
  UINTN length = node.Length < sizeof(UINT32) ? node.Length : sizeof(UINT32);
  UINT32 value = 0;
  for (UINTN i = length; i-- > 0;) value = (value << 8) | node.Value[i];
  return value;
}
inline INT32 AttributeInt(const ATTRIBUTE_NODE &node) {
  return static_cast<INT32>(AttributeNumber(node));
}
inline bool AttributeFlag(const ATTRIBUTE_NODE &node) {
  return node.Length >= 1 && node.Value[0] != 0;
}

// A whole number of pixels from a design value and a screen scale.
inline INT32 Scaled(INT32 value, float scale) {
  return static_cast<INT32>(static_cast<float>(value) * scale);
}

// The record a handler receives; key events carry a result byte the handler may set.
struct ITEM_EVENT_RECORD {
  UINT32 Code;
  UINT8 Result;
};

// A widget whose element is gone, or was taken out of its parent, was taken away by a handler it
// called: it does nothing further. Its callers hold a reference to it, so the object is still
// there to return through. Widgets always stand under a parent element.
inline bool IsDetached(CView &view) {
  const CElement *main = view.GetElement();
  return main == nullptr || main->GetParent() == nullptr;
}

// Calls the item handler when one is set; false when the handler took the widget away.
inline bool SendItemEvent(CControl &control, UINT32 code, void *value = nullptr) {
  if (control.eventHandler == nullptr) return !IsDetached(control);
  ITEM_EVENT_RECORD record = {code, 0};
  control.eventHandler(control.userData, &record, value);
  return !IsDetached(control);
}
