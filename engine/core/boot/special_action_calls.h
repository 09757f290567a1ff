// What the special actions call of the text-mode frame, drive security and driver health, which
// this library does not link: weak, and each call says what happens without the module. Each is
// declared exactly as its module defines it. The text-mode application's calls are in
// application_calls.h.
#pragma once

#include "setup_data.h"
#include "uefi/base.h"

#define VORN_SPECIAL_NEIGHBOUR __attribute__((weak))

// Sets the text mode and the frame layout again after a launched image returned.
VORN_SPECIAL_NEIGHBOUR EFI_STATUS PrepareTextLayout();
// Fills a drive-security record (engine variable 6) for the drive of that number.
VORN_SPECIAL_NEIGHBOUR void RefreshHddSecurityRecord(UINT8 *Record, UINT32 Drive);
VORN_SPECIAL_NEIGHBOUR EFI_STATUS RefreshDriverHealthList(UINT16 Index);
VORN_SPECIAL_NEIGHBOUR void ProcessDriverHealthNode(CONTROL_INFO *Control, UINT16 Index);
