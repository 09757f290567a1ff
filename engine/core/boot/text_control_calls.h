// What the text-mode question controls call of the special actions and the legacy order edits. The
// forms layer links without those modules, so the calls are weak: without them no question is a
// command and a legacy priority item keeps its value.
#pragma once

#include "engine/core/boot/order_lists.h"
#include "engine/core/boot/special_actions.h"
#include "uefi/base.h"

// The modules' own declarations, made weak here: a caller that takes the function's address gets
// the module's function or NULL, and a signature that drifted from the module's would make that
// address ambiguous instead of naming a function that never links. A control passes its copy of the
// question record.
// TRUE when the control's question was a command that ended the question handling.
__attribute__((weak)) BOOLEAN ProcessSpecialAction(CONTROL_INFO *control);
// The neighbouring entry of the legacy priority item in the cached legacy order; EFI_NOT_FOUND when
// the item is no position of the current legacy group.
__attribute__((weak)) EFI_STATUS GetAdjacentLegacyOrderValue(const CONTROL_INFO *control, BOOLEAN up, UINT16 *value);
