// What the special actions call of modules that have no header of their own yet (the text-mode
// application and frame, drive security, driver health), declared here until those modules'
// headers take over (then this file goes). Weak: each call says what happens without the module.
#pragma once

#include "setup_data.h"
#include "uefi/base.h"

#define VORN_SPECIAL_NEIGHBOUR __attribute__((weak))

// The text-mode application's Leaving flag: set while a boot or launch started from setup runs.
VORN_SPECIAL_NEIGHBOUR void SetApplicationLeaving(BOOLEAN Leaving);
// The application's Exit field (also declared with the application's other calls).
VORN_SPECIAL_NEIGHBOUR void SetApplicationExit(BOOLEAN Exit);
// Sets the text mode and the frame layout again after a launched image returned.
VORN_SPECIAL_NEIGHBOUR EFI_STATUS PrepareTextLayout();
// Fills a drive-security record (engine variable 6) for the drive of that number. Each is declared exactly as its
// module defines it: another signature would name a function that never links.
VORN_SPECIAL_NEIGHBOUR void RefreshHddSecurityRecord(UINT8 *Record, UINT32 Drive);
VORN_SPECIAL_NEIGHBOUR EFI_STATUS RefreshDriverHealthList(UINT16 Index);
VORN_SPECIAL_NEIGHBOUR void ProcessDriverHealthNode(CONTROL_INFO *Control, UINT16 Index);
