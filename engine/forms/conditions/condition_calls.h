// What the parser, the merge and the option readers call of the control conditions and refresh
// events. Declarations only: the conditions module defines them.
#pragma once

#ifndef VORN_NEIGHBOUR
#define VORN_NEIGHBOUR __attribute__((weak))
#endif

#include "setup_data.h"

// Registers the REFRESH_ID event group found in the control's scope: an event whose notify
// re-reads the question. EFI_OUT_OF_RESOURCES or EFI_UNSUPPORTED when it cannot be made.
VORN_NEIGHBOUR EFI_STATUS RegisterRefreshEvent(CONTROL_INFO *Control);

// Closes the refresh event registered for the control (same handle, page and question id) and
// clears its registration; nothing when none is registered.
VORN_NEIGHBOUR void CloseRefreshEvent(const CONTROL_INFO *Control);

// The condition code (0 visible, 1 suppressed, 3 grayed) of an option of the control's question
// that lies under SuppressIf, the outermost SUPPRESS_IF inside the question's scope that encloses
// it. An option whose code is 1 is left out of the question's options.
VORN_NEIGHBOUR UINTN EvaluateOptionCondition(CONTROL_INFO *Control, UINT8 *SuppressIf, UINT8 *Option);
