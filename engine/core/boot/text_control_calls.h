// What the text-mode question controls call of the special actions and the legacy order edits,
// declared here until those modules' own headers take over (then this file goes). Weak: without
// them no question is a command and a legacy priority item keeps its value.
#pragma once

#include "setup_data.h"
#include "uefi/base.h"

// Each is declared exactly as its module defines it: another signature names a function that never links.
// TRUE when the control's question was a command that ended the question handling.
__attribute__((weak)) BOOLEAN ProcessSpecialAction(CONTROL_INFO *control);
// The neighbouring entry of the legacy priority item in the cached legacy order; FALSE when the
// item lies in no current group.
__attribute__((weak)) BOOLEAN GetAdjacentLegacyOrderValue(const CONTROL_INFO *control, BOOLEAN up, UINT16 *value);
