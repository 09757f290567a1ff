// The item event handler's state, apart from the handler itself: the run and the binding read and
// reset it without taking the handler in (tests of the binding play the handler themselves).
#include "engine/core/base/pool.h"
#include "gui/frontend/item_events.h"

BOOLEAN gTimedRefreshAllowed = TRUE;
UINT16 *gWorkingBootOrder = nullptr;
UINTN gWorkingBootOrderCount = 0;
UINT64 gGuiPass = 0;
UINT64 gHotKeyPass = ~0ULL;

void NoteGuiPass() {
  ++gGuiPass;
}

void ResetItemEventState() {
  gTimedRefreshAllowed = TRUE;
  FreePoolAndNull(&gWorkingBootOrder);
  gWorkingBootOrderCount = 0;
  gHotKeyPass = ~0ULL;
}
