// The item event handler's state, apart from the handler itself: the run and the binding read and
// reset it without taking the handler in (tests of the binding play the handler themselves).
#include "engine/core/base/pool.h"
#include "gui/frontend/item_events.h"
#include "gui/toolkit/page_switch.h"

BOOLEAN gTimedRefreshAllowed = TRUE;
UINT16 *gWorkingBootOrder = nullptr;
UINTN gWorkingBootOrderCount = 0;
UINT64 gGuiPass = 0;
UINT64 gHotKeyPass = ~0ULL;
BOOLEAN gPageSwitchPending = FALSE;
ITEM_NODE *gPageSwitchRoot = nullptr;
ITEM_DESCRIPTOR *gPageSwitchFocus = nullptr;

void NoteGuiPass() {
  ++gGuiPass;
}

void ResetItemEventState() {
  gTimedRefreshAllowed = TRUE;
  FreePoolAndNull(&gWorkingBootOrder);
  gWorkingBootOrderCount = 0;
  gHotKeyPass = ~0ULL;
  // A request the loop did not serve belongs to the run that made it.
  gPageSwitchPending = FALSE;
  gPageSwitchRoot = nullptr;
  gPageSwitchFocus = nullptr;
}
