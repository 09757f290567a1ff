// The front-end's page-switch request, which the GUI manager's main loop serves once per pass: the
// front-end's item event handler sets the flag with the item tree and focus item to show beside it.
#pragma once

#include "uefi/base.h"

struct ITEM_NODE;
struct ITEM_DESCRIPTOR;

extern BOOLEAN gPageSwitchPending;
extern ITEM_NODE *gPageSwitchRoot;
extern ITEM_DESCRIPTOR *gPageSwitchFocus;
