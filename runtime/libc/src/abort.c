// The libraries' ways to stop: abort() and failed assertions both end in the runtime's VornAbort with a reason.
#include <assert.h>
#include <stdio.h>
#include <stdlib.h>

#include "vorn_libc.h"

void abort(void) {
  VornAbort("abort() called by a library");
}

void __vorn_assert_fail(const char *condition, const char *file, int line) {
  // Static: the stop may come from deep inside a library, where the stack is already short.
  static char reason[256];
  snprintf(reason, sizeof(reason), "assertion failed: %s (%s:%d)", condition, file, line);
  VornAbort(reason);
}
