// What the engine calls of the text-mode application and its pages (page.h), as the rest of the
// engine sees them: the driver does not link the text-mode setup, so these are weak, and without
// it no text-mode page ever runs.
#pragma once

#include "uefi/base.h"

#define VORN_NEIGHBOUR __attribute__((weak))

// The text-mode setup application, when one exists: destroyed (keepObject FALSE) or only told to
// stop its loop (keepObject TRUE).
VORN_NEIGHBOUR void ReleaseTextSetupApplication(BOOLEAN keepObject);
// A text-mode page is running; it then owns the shared input action object.
VORN_NEIGHBOUR BOOLEAN IsTextPageRunning();
// Asks the running page to rebuild its screen, as a page switch does.
VORN_NEIGHBOUR void RequestPageRedraw();
// The focused control of the running page's content leaves editing mode (values were reloaded under it).
VORN_NEIGHBOUR void EndPageEditing();
// The current page of the application and its index; FALSE when there is none.
VORN_NEIGHBOUR BOOLEAN GetCurrentTextPage(UINT32 *PageIndex);
// Back to the previous page of the history.
VORN_NEIGHBOUR void PageGoBack();
// The application's exit flag, and its flag that a boot or launch started from setup runs.
VORN_NEIGHBOUR void SetApplicationExit(BOOLEAN Exit);
VORN_NEIGHBOUR void SetApplicationLeaving(BOOLEAN Leaving);
