// What the frame's buttons and tabs call of screens that are built in other modules of this folder
// and not yet on the main line, declared by the names their modules give them (then this file
// goes). Weak: a button whose screen is not in the build does nothing.
#pragma once

#include "gui/frontend/item_tree.h"
#include "uefi/base.h"

#define VORN_FRAME_CALL __attribute__((weak))

// The language and lighting pop-ups; each returns its root so that the frame can place it below
// the button that opened it (NULL when it did not open).
VORN_FRAME_CALL ITEM_NODE *OpenLanguagePopup();
VORN_FRAME_CALL ITEM_NODE *OpenLedPopup();
VORN_FRAME_CALL void OpenDFanPage();
// The Last Modified pop-up, built afresh for each opening; its root.
VORN_FRAME_CALL ITEM_NODE *BuildLastModifiedPopup();
VORN_FRAME_CALL void ShowReviewPopup(ITEM_NODE *root, ITEM_DESCRIPTOR *focus);
// The date-and-time pop-up of the clock.
VORN_FRAME_CALL void OpenDateTimePopup();
// The QV Mode page: its root, and the way back to the frame.
VORN_FRAME_CALL ITEM_NODE *QvModePageRoot();
VORN_FRAME_CALL void LeaveQvMode();
// The My Favorite tab's handler (the favourites list in place of an engine page).
VORN_FRAME_CALL void FavoritesTabHandler(ITEM_DESCRIPTOR *tab, void *value);
