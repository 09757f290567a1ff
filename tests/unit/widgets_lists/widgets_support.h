// What the widget tests share: attribute lists built in place, a pointer that the test scripts
// pass by pass, and an item event handler that records each event and can run a test's action.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "gui/toolkit/attributes.h"
#include "gui/toolkit/control.h"
#include "gui/toolkit/gui_manager.h"
#include "tests/unit/gui_toolkit/support.h"

namespace widgets_test {

// An attribute list whose nodes live as long as the builder.
class Attributes {
 public:
  Attributes &Number(UINT32 id, UINT32 value, UINT16 length = 4);
  Attributes &Address(UINT32 id, const void *address);
  Attributes &Guid(UINT32 id, const EFI_GUID &guid);
  const ATTRIBUTE_NODE *Head();

 private:
  std::vector<std::unique_ptr<ATTRIBUTE_NODE>> nodes_;
};

// One pointer report per pass of the manager's modal loop.
class ScriptedPointer : public CPointerEventSource {
 public:
  EFI_STATUS GetState(POINTER_STATE *state) override;
  std::vector<POINTER_STATE> script;
};

struct Event {
  void *item;
  UINT32 code;
  bool hasWord;
  UINT32 word;
  void *value;
};

// The item event handler of the tests: records the event, then runs the action when one is set.
// Words are read from the value as 32 bits only for the events that carry one.
extern std::vector<Event> gEvents;
extern std::function<void(void *item, UINT32 code)> gOnEvent;
extern UINT8 gHandledAnswer;  // written into the record's handled byte
void RecordEvent(void *item, void *record, void *value);
void ResetEvents();

// A session with a scripted pointer, and helpers that drive it through the manager's passes.
struct Screen : gui_test::Session {
  Screen();
  ~Screen();
  void Press(INT32 x, INT32 y);
  void MoveHeld(INT32 x, INT32 y);
  void Release(INT32 x, INT32 y);
  void Click(INT32 x, INT32 y);
  void Hover(INT32 x, INT32 y);
  void Key(UINT32 action, UINT16 scan = 0);
  void Pass();
  ScriptedPointer pointer;
};

// Binds a control as the factory does: user data, handler, state, focus registration.
void Bind(CControl &control, void *item, bool focusable = true);

}  // namespace widgets_test
