// What the edit-widget tests share: doubles of the front-end calls the widgets make (message box,
// Confirmation pop-up, item trees, the input panel), an item handler that records its events, an
// attribute list builder, and key presses as the GUI manager delivers them.
#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gui/toolkit/attributes.h"
#include "gui/toolkit/control.h"
#include "protocols/post_manager.h"
#include "runtime/memory.h"
#include "tests/unit/gui_toolkit/support.h"

struct ITEM_NODE;

namespace widgets_test {

// What the front-end doubles saw.
struct FrontEndCalls {
  int messageBoxes = 0;
  UINT16 lastTitle = 0;
  UINT16 lastMessage = 0;
  int confirmFills = 0;
  UINT32 lastConfirmAction = 0;
  int itemTreesShown = 0;
  ITEM_NODE *lastShownTree = nullptr;
  // What ConfirmationPopupRoot hands out: any non-null address stands for the built pop-up.
  ITEM_NODE *confirmationPopup = nullptr;
  std::vector<int> panelModes;  // shown modes; -1 for each hide
  bool panelHoldsPointer = false;
  std::function<void()> duringMessageBox;
};
extern FrontEndCalls gCalls;

// One item event as the handler saw it: the code and the value's first bytes.
struct Event {
  UINT32 code;
  bool hasValue;
  UINT64 number;        // the first 8 bytes (a number value), or 0
  std::u16string text;  // the value read as a UCS-2 text, up to 64 characters
};

// The item a widget is bound to: a descriptor whose second word is its kind, and its events.
struct Item {
  UINT32 words[4] = {0, 0, 0, 0};
  std::vector<Event> events;
  std::function<void(UINT32 code, void *value)> react;
  // How the handler reads a value: this many bytes as a number, or as a text.
  size_t valueBytes = 4;
  bool textValues = false;
  // Codes only, for compact checks.
  std::vector<UINT32> Codes() const;
};
void RecordEvent(void *userData, void *eventRecord, void *value);
void Bind(CControl &control, Item &item);

// A linked attribute list that owns its nodes.
class Attributes {
 public:
  Attributes &Number(UINT32 id, UINT32 value, UINT16 length = 4);
  Attributes &Guid(UINT32 id, const EFI_GUID &guid);
  const ATTRIBUTE_NODE *List();

 private:
  std::vector<ATTRIBUTE_NODE> nodes_;
};

// A pool copy of bytes: what the front-end hands SetValue and SetData.
template <typename T>
T *PoolCopy(const T &value) {
  T *copy = static_cast<T *>(VornPoolAllocate(sizeof(T)));
  std::memcpy(static_cast<void *>(copy), &value, sizeof(T));
  return copy;
}
CHAR16 *PoolText(const char16_t *text);

// The key as the manager records it, then offered to the element (and its ancestors, as the
// focus chain does) until one takes it.
bool Press(CElement *element, UINT32 action, CHAR16 character = 0, UINT16 scanCode = 0);
// Typed text: one alpha action per character.
void TypeText(CElement *element, const char16_t *text);

std::u16string TextOf(const CHAR16 *text);

// The pointer as the manager reports it to every pointer listener (the router and any active
// tracker), then the deferred updates of that pass.
void PointerPress(INT32 x, INT32 y);
void PointerMove(INT32 x, INT32 y);
void PointerRelease(INT32 x, INT32 y);
// A press, moves in steps of at most `step` pixels, and a release.
void Drag(INT32 fromX, INT32 fromY, INT32 toX, INT32 toY, INT32 step = 4);
void ProcessUpdates();

// A GUI session with a parent element for widgets under the root.
struct Scene {
  Scene();
  ~Scene();
  gui_test::Session session;
  CElement *parent = nullptr;
};

}  // namespace widgets_test
