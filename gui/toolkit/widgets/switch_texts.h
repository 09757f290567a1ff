// The words on an on/off switch's two halves come from whoever holds the translated strings: the front-end
// defines the lookup; without it (a toolkit test, say) the switch shows its English words.
#pragma once

#include "uefi/base.h"

// The word on the on half (on true) or the off half of a switch in the display language, in capitals or as
// a word, as a pool string that the caller frees; null when there is none. Weak: a build without the
// front-end links no lookup.
CHAR16 *SwitchSideText(bool on, bool capitals) __attribute__((weak));
