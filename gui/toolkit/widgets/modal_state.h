// The front-end's modal pop-up state that the toolkit's list box reads: while the List pop-up runs
// modally, a chosen row ends its loop instead of being reported to the item handler.
#pragma once

#include "uefi/base.h"

// Set while a modal pop-up runs its own loop.
extern BOOLEAN gModalPopupActive;
// The List pop-up's chosen row and whether a row was chosen (1) or the pop-up was left (0).
extern UINT16 gListPopupChosenRow;
extern UINT8 gListPopupAnswer;
