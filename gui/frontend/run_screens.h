// The screens of a run of the graphical setup: the desktop the pages live on, the blank screen, the
// pop-ups and pages built once per run, and the first page shown. Their records are item trees;
// the run (setup_run.h) calls these steps in order and tears them down at its end.
#pragma once

#include "uefi/base.h"

struct ITEM_NODE;

// The desktop of the screen size: root, page layer, tooltip and cursor, the compositor's back buffer
// and the pointer router's root. False when the back buffer cannot be had.
bool BuildDesktop();
// The screens built once per run, each with its widgets created and bound.
void BuildRunScreens();
enum class RunScreen : UINTN { StartPage, Confirmation, BootPage, Password, BbsMenuPage, List, MessageBox, Count };
// The root of a screen built this run; NULL when its module is absent, outside a run, or for a
// screen built when first shown that has not been shown yet.
ITEM_NODE *RunScreenRoot(RunScreen screen);
// Where the root of a screen is kept, the screen built first if this run has not built it yet (a
// screen whose tree waits for its first show). The root stays NULL when its module is absent, the
// build fails or no run is on; NULL for a screen this table does not know.
ITEM_NODE *const *BuiltRunScreen(RunScreen screen);
// The empty page shown while the setup data is prepared.
void ShowBlankScreen();
// The board information, the QV Mode page, the Advanced frame and the favourites (once per run).
void BuildFrontEndScreens();
// Shows the Advanced frame on its first page (FormId 10004, else the first tab's page) and gives it
// the focus; QV Mode afterwards when asked. EFI_NOT_FOUND when there is no page to show.
EFI_STATUS ShowFirstAdvancedPage(bool qvMode);
// Ends the run's screens: focus, hover and press forgotten, trees freed, the desktop taken down.
void ReleaseRunScreens();
