// What My Favorite and the search call of the Advanced-mode frame and its pages, declared here by
// the names the frame gives them until the frame's own header takes over (then this file goes).
// Weak: in a build without the frame the address is null and the caller stays where it is.
#pragma once

#include "uefi/base.h"

#define VORN_FAVORITES_CALL __attribute__((weak))

VORN_FAVORITES_CALL void SelectAdvancedTab(UINT16 formId);
// How the last move between pages was made; 2 is the favourites tab.
extern UINT32 gLastNavigationKind VORN_FAVORITES_CALL;
