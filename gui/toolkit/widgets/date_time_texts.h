// The words on the date and time editor's two buttons come from whoever holds the translated strings: the
// front-end defines the lookup; without it (a toolkit test, say) the editor shows its English words.
#pragma once

#include "uefi/base.h"

// The Set button's word (on true) or the Cancel button's in the display language, as a pool string that the
// caller frees; null when there is none. Weak: a build without the front-end links no lookup.
CHAR16 *DateTimeButtonText(bool set) __attribute__((weak));
