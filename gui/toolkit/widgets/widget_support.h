// What the widgets share: the event record they hand their item's event handler, the one way they
// call that handler, the class-name words they are told apart by, attribute readers, text copies, and
// a deferred-update node that calls one method of its owner once per loop pass.
#pragma once

#include <cstddef>
#include <cstring>

#include "gui/toolkit/attributes.h"
#include "gui/toolkit/control.h"
#include "gui/toolkit/layout_manager.h"
#include "gui/toolkit/text_layout.h"
#include "gui/toolkit/update_queue.h"
#include "gui/toolkit/view.h"
#include "runtime/memory.h"
#include "uefi/base.h"

// Item event codes the widgets of this folder send.
inline constexpr UINT32 kItemEventKey = 0;  // and every other key action: the action is the code
inline constexpr UINT32 kItemEventActivate = 9;
inline constexpr UINT32 kItemEventTick = 23;
inline constexpr UINT32 kItemEventPageFocus = 30;

// Result words of an activation (the value of event 9 of rows and tree nodes).
inline constexpr UINT32 kActivateAction = 0;  // the row's action icon, Delete
inline constexpr UINT32 kActivateOpen = 3;    // open the row: third button, F4, Activate

// The record a widget hands its item's event handler. The handler reads the code; a handler that
// takes a key sets Handled so that the widget reports the key as used.
struct ITEM_EVENT_RECORD {
  UINT32 Code;
  UINT8 Handled;
};
static_assert(sizeof(ITEM_EVENT_RECORD) == 8);
static_assert(offsetof(ITEM_EVENT_RECORD, Handled) == 4);
// The code of a record a handler is given; 0 for none.
inline UINT32 ItemEventCode(const void *record) {
  UINT32 code = 0;
  if (record != nullptr) std::memcpy(&code, record, sizeof(code));
  return code;
}

// Class-name words of this folder's classes. A word is compared by address, so each has one
// definition; words of other folders are compared by their text (IsClassNamed).
inline constexpr char kClassTreeNodeContainer[] = "CTreeNodeContainer";
inline constexpr char kClassVerticalListContainer[] = "CVerticalListContainer";
inline constexpr char kClassPageContainer[] = "CPageContainer";
inline constexpr char kClassVornSetupPageContainer[] = "CVornSetupPageContainer";
inline constexpr char kClassHorizontalListContainer[] = "CHorizontalListContainer";

// True when the view's class word spells the name, whichever constant it points at.
inline bool IsClassNamed(CView *view, const char *name) {
  if (view == nullptr) return false;
  const char *word = view->GetClassWord();
  return word != nullptr && std::strcmp(word, name) == 0;
}

// An attribute's number, read by the node's own length (up to four bytes), never past it.
inline UINT32 AttributeNumber(const ATTRIBUTE_NODE &node) {
  UINTN length = node.Length < sizeof(UINT32) ? node.Length : sizeof(UINT32);
  UINT32 value = 0;
  for (UINTN i = length; i-- > 0;) value = (value << 8) | node.Value[i];
  return value;
}
inline bool AttributeFlag(const ATTRIBUTE_NODE &node) {
  return node.Length >= 1 && node.Value[0] != 0;
}
// An address that an 8-byte attribute carries (tables that hand a widget a record); null when
// the node is shorter.
inline const void *AttributeAddress(const ATTRIBUTE_NODE &node) {
  if (node.Length < sizeof(UINT64)) return nullptr;
  UINT64 bits = 0;
  std::memcpy(&bits, node.Value, sizeof(bits));
  return reinterpret_cast<const void *>(static_cast<UINTN>(bits));
}
// A terminated pool copy of a text's first `length` characters; null when the pool is exhausted.
inline PoolPtr<CHAR16> CopyTextChars(const CHAR16 *text, UINTN length) {
  PoolPtr<CHAR16> copy = AllocateZeroed<CHAR16>((length + 1) * sizeof(CHAR16));
  if (copy && length != 0) std::memcpy(copy.get(), text, length * sizeof(CHAR16));
  return copy;
}
// The same for the whole text; no text copies as an empty one.
inline PoolPtr<CHAR16> CopyWholeText(const CHAR16 *text) {
  return CopyTextChars(text, TextChars(text));
}

// A design size scaled by a screen factor, truncated toward zero.
inline INT32 Scaled(INT32 value, float factor) {
  return static_cast<INT32>(static_cast<float>(value) * factor);
}

// Hands a layout its parameters 3 to 6 from the control's layout attributes 342 to 345, the first and
// third scaled by the horizontal factor, the others by the vertical one.
inline void PassLayoutParameters(const CControl &control, CLayoutManager &layout, float scaleX, float scaleY) {
  constexpr int kFirstPassed = 2;  // the slot of attribute 342
  const INT32 *values = control.layoutValues + kFirstPassed;
  layout.SetParameter3(Scaled(values[0], scaleX));
  layout.SetParameter4(Scaled(values[1], scaleY));
  layout.SetParameter5(Scaled(values[2], scaleX));
  layout.SetParameter6(Scaled(values[3], scaleY));
}

// An icon beside a text box as wide as its label: the first of the two stands `edge` from the start,
// the second `gap` past the first's width, and the label and a smaller icon are centred on the main
// element's height.
inline void PlaceIconBesideText(CElement &main, CElement &icon, CElement &box, CElement &label, bool iconFirst,
                                INT32 edge, INT32 gap) {
  box.SetWidth(label.GetWidth());
  if (iconFirst) {
    icon.SetX(edge);
    box.SetX(icon.GetWidth() + gap);
  } else {
    box.SetX(edge);
    icon.SetX(box.GetWidth() + gap);
  }
  label.SetY(main.GetHeight() / 2 - label.GetHeight() / 2);
  if (icon.GetHeight() < main.GetHeight()) icon.SetY(main.GetHeight() / 2 - icon.GetHeight() / 2);
}

// Calls the control's event handler with its user data, a record of the code and the value. The
// caller holds the control's element for as long as it touches the control afterwards: a handler
// may destroy its own widget. Returns the record's Handled byte (0 when no handler was called).
inline UINT8 SendItemEvent(CControl &control, UINT32 code, void *value = nullptr) {
  if (control.eventHandler == nullptr) return 0;
  ITEM_EVENT_RECORD record = {code, 0};
  control.eventHandler(control.userData, &record, value);
  return record.Handled;
}

// Sends event 9 with a result word, under the checks rows and tree nodes share: a handler is set,
// an item is bound (user data neither null nor all ones) and the main element is focusable.
inline void SendActivation(CControl &control, UINT32 word) {
  CElement *main = control.GetElement();
  if (control.eventHandler == nullptr || !control.HasItem() || main == nullptr || !main->GetFocusable()) return;
  SendItemEvent(control, kItemEventActivate, &word);
}

// A deferred update that calls one method of its owner. The owner keeps one reference and, as it
// dies, detaches the node: an element may still hold the node and mark it afterwards.
template <typename Owner>
class CDeferredCall final : public CUpdateQueueNode {
 public:
  using Method = void (Owner::*)();

  CDeferredCall(Owner *owner, Method method) : owner_(owner), method_(method) {}
  void Update() override {
    if (owner_ != nullptr) (owner_->*method_)();
  }
  // The owner is gone: the node does nothing from now on. Drops the owner's reference.
  void Detach() {
    owner_ = nullptr;
    Release();
  }

 private:
  ~CDeferredCall() override = default;
  Owner *owner_;
  Method method_;
};
