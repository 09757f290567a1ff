// What the text-mode question controls call of the special actions and the legacy order edits,
// declared here until those modules' own headers take over (then this file goes). Weak: without
// them no question is a command and a legacy priority item keeps its value.
#pragma once

#include "uefi/base.h"

struct CONTROL_OBJECT;

// TRUE when the control's question was a command that ended the question handling.
__attribute__((weak)) BOOLEAN ProcessSpecialAction(CONTROL_OBJECT *Control);
// The neighbouring entry of the legacy priority item in the cached legacy order.
__attribute__((weak)) EFI_STATUS GetAdjacentLegacyOrderValue(CONTROL_OBJECT *Control, BOOLEAN Up, UINT16 *Value);
