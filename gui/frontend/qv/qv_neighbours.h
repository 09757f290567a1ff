// What the QV Mode page calls of screens built in other modules of the front-end and not yet on
// the main line, by the names their modules give them (then this file loses them). Weak: each
// caller says what it does without the neighbour.
#pragma once

#include "protocols/fan_control.h"
#include "uefi/base.h"

#define VORN_QV_NEIGHBOUR __attribute__((weak))

// The Boot page's device class of a boot option (1, 2, 3 or 5).
VORN_QV_NEIGHBOUR UINT32 BootOptionDeviceClass(UINT16 optionNumber);
// The engine's platform helpers: the board's platform id, and the CPU family 17h model 08h test.
VORN_QV_NEIGHBOUR EFI_STATUS GetPlatformId(UINT8 *Id, UINT8 *Flag);
VORN_QV_NEIGHBOUR BOOLEAN IsCpuFamily17Model8();
// The boot menu pop-up.
VORN_QV_NEIGHBOUR void OpenBootMenuPopup();
