// The GUI's millisecond clock from the time-stamp counter (defined with the timer service).
#pragma once

#include "uefi/base.h"

// Milliseconds since the counter started, for a counter value read with RDTSC.
UINT64 TscToMilliseconds(UINT64 tsc);
