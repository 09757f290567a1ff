// The counter clock of tests that run without the timer service, which defines the real one: the session
// drives the manager on a virtual clock of its own.
#include "gui/toolkit/clock.h"

UINT64 TscToMilliseconds(UINT64 tsc) {
  return tsc / 1000000;
}
