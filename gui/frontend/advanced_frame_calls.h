// What My Favorite and the search call of the Advanced-mode frame, declared here until the
// frame's own header takes over (then this file goes). Weak: a build without the frame has a null
// address, and the caller then stays on the page it shows.
#pragma once

#include "uefi/base.h"

void SelectAdvancedTab(UINT16 formId) __attribute__((weak));
