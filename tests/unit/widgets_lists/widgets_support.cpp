/*
 * Plays the user for the widget tests and keeps what the widgets report. Screen turns presses,
 * moves and keys into pointer samples or a last key and runs a manager pass after each; in the
 * passes ScriptedPointer gives out the samples, and controls prepared by Bind answer through
 * RecordEvent, which appends to gEvents. That record is global, so a Screen clears it both when it
 * is built and when it goes.
 */
#include "tests/unit/widgets_lists/widgets_support.h"

#include <gtest/gtest.h>

#include <cstring>

#include "gui/toolkit/animation.h"
#include "gui/toolkit/pointer_router.h"
#include "gui/toolkit/widgets/widget_support.h"

namespace widgets_test {

std::vector<Event> gEvents;
std::function<void(void *item, UINT32 code)> gOnEvent;
UINT8 gHandledAnswer = 0;

Attributes &Attributes::Number(UINT32 id, UINT32 value, UINT16 length) {
  auto node = std::make_unique<ATTRIBUTE_NODE>();
  node->Id = id;
  node->Length = length;
  // Four bytes are copied whatever the length says. Shorter lengths work because the low bytes
  // come first: 2602 with length 2 is whole in the first two bytes.
  std::memcpy(node->Value, &value, sizeof(value));
  nodes_.push_back(std::move(node));
  return *this;
}

Attributes &Attributes::Address(UINT32 id, const void *address) {
  auto node = std::make_unique<ATTRIBUTE_NODE>();
  node->Id = id;
  node->Length = sizeof(UINT64);
  const auto bits = static_cast<UINT64>(reinterpret_cast<UINTN>(address));
  std::memcpy(node->Value, &bits, sizeof(bits));
  nodes_.push_back(std::move(node));
  return *this;
}

Attributes &Attributes::Guid(UINT32 id, const EFI_GUID &guid) {
  auto node = std::make_unique<ATTRIBUTE_NODE>();
  node->Id = id;
  node->Length = sizeof(EFI_GUID);
  std::memcpy(node->Value, &guid, sizeof(guid));
  nodes_.push_back(std::move(node));
  return *this;
}

// The links are written anew on each call, so call this after the last attribute was added. The
// nodes are allocated one by one and keep their addresses when the vector grows. An empty list
// gives null.
const ATTRIBUTE_NODE *Attributes::Head() {
  for (size_t i = 0; i < nodes_.size(); ++i) nodes_[i]->Next = i + 1 < nodes_.size() ? nodes_[i + 1].get() : nullptr;
  return nodes_.empty() ? nullptr : nodes_.front().get();
}

EFI_STATUS ScriptedPointer::GetState(POINTER_STATE *state) {
  // An empty script means no new sample, so passes can go on without pointer input.
  if (script.empty()) return EFI_NOT_READY;
  *state = script.front();
  script.erase(script.begin());
  return EFI_SUCCESS;
}

void RecordEvent(void *item, void *record, void *value) {
  const auto *event = static_cast<ITEM_EVENT_RECORD *>(record);
  const UINT32 code = event->Code;
  // Only these two events are read as a 32-bit word. For others the pointer is stored but not
  // followed, since its target may have another size.
  const bool hasWord = value != nullptr && (code == kItemEventActivate || code == kItemEventTick);
  UINT32 word = 0;
  if (hasWord) std::memcpy(&word, value, sizeof(word));
  gEvents.push_back({item, code, hasWord, word, value});
  static_cast<ITEM_EVENT_RECORD *>(record)->Handled = gHandledAnswer;
  // Runs last, so the action already finds its event in gEvents.
  if (gOnEvent) gOnEvent(item, code);
}

void ResetEvents() {
  gEvents.clear();
  gOnEvent = nullptr;
  gHandledAnswer = 0;
}

Screen::Screen() {
  ResetEvents();
  // The singletons outlive a test: the 100 ms ticks start again on this test's clock.
  for (CGuiManager::TickClientEntry &entry : manager.tickClients) entry.lastTickMs = clockMs;
  CAnimationScheduler::Instance().active = false;  // the phase requests were cleared with the session
  manager.SetPointerEventSource(&pointer);
}

Screen::~Screen() {
  ResetEvents();
  // The manager outlives this object, so it must let go of the pointer member before that is
  // destroyed.
  manager.SetPointerEventSource(nullptr);
}

void Screen::Pass() {
  manager.RunModalPass();
}

void Screen::Press(INT32 x, INT32 y) {
  pointer.script.push_back({static_cast<UINT32>(x), static_cast<UINT32>(y), 1, 0, 0, 0, 0});
  Pass();
}

// The same sample as a press; an earlier Press is what makes it a move with the button held.
void Screen::MoveHeld(INT32 x, INT32 y) {
  Press(x, y);
}

void Screen::Release(INT32 x, INT32 y) {
  pointer.script.push_back({static_cast<UINT32>(x), static_cast<UINT32>(y), 0, 0, 0, 0, 0});
  Pass();
}

void Screen::Click(INT32 x, INT32 y) {
  Press(x, y);
  Release(x, y);
}

void Screen::Hover(INT32 x, INT32 y) {
  Release(x, y);
}

void Screen::Key(UINT32 action, UINT16 scan) {
  // Clears the whole key first, so nothing from an earlier key remains.
  manager.lastKey = {};
  manager.lastKey.ScanCode = scan;
  router.FocusChain().HandleKey(action);
  Pass();
}

void Bind(CControl &control, void *item, bool focusable) {
  control.SetUserData(item);
  control.SetEventHandler(&RecordEvent);
  control.SetFocusable(focusable);
  control.SetState(kControlNormal);
  control.RegisterFocus();
}

}  // namespace widgets_test
