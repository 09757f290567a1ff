// The function keys of the graphical setup: one build-time table, gHotKeyTable (frontend.h), which
// the engine's text-mode frame reads as well. A key that reaches an item without an action of its
// own is looked up there and the handler of every matching row runs; the handlers belong to the
// pages and pop-ups they open.
#pragma once

#include "hooks.h"
#include "uefi/base.h"

// Tries every row in table order; always FALSE.
BOOLEAN DispatchHotKey(const KEY_RECORD *keyRecord);

// The F11 row's handler: the key is bound to nothing.
void NoOpSlot();
