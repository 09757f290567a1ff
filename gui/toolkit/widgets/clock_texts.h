// The clock's weekday names come from whoever holds the translated strings: the front-end defines the
// lookup; without it (a toolkit test, say) the clock shows its English names.
#pragma once

#include "uefi/base.h"

// The name of the weekday (0 Sunday to 6 Saturday) in the display language, as a pool string that the caller
// frees; null when there is none. Weak: a build without the front-end links no lookup.
CHAR16 *ClockWeekdayText(UINT8 day) __attribute__((weak));
