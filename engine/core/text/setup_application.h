// What the forms layer asks of the text-mode setup application: whether it exists, its current page, and the
// redraw and editing state that a reload of values resets. Nothing in this build creates the application, so
// gSetupApplication stays NULL and the forms layer takes the graphical front-end's current page instead.
// Declared for the forms layer; the text-mode application module defines them.
#pragma once

#include "uefi/base.h"

struct SETUP_APPLICATION;
extern SETUP_APPLICATION *gSetupApplication;

// The page the application shows.
UINT32 GetApplicationCurrentPage(SETUP_APPLICATION *Application);
// Sets the application's redraw flag.
void RequestApplicationRedraw(SETUP_APPLICATION *Application);
// The focused control of the current page's content frame leaves editing mode.
void EndApplicationEditing(SETUP_APPLICATION *Application);
