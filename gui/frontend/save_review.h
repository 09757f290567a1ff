// The "Save & reset" review (F10): one line per setting changed since setup was entered, then Ok
// saves, logs and resets; and the Last Modified pop-up of the Advanced frame, which lists the log of
// the last confirmed save.
#pragma once

#include "uefi/base.h"

struct ITEM_NODE;
struct ITEM_DESCRIPTOR;

extern ITEM_NODE *gSaveReviewPopupRoot;
extern ITEM_NODE *gLastModifiedPopupRoot;

// Each builds its pop-up afresh (the old tree goes first); NULL when the pool is exhausted.
ITEM_NODE *BuildSaveReviewPopup();
ITEM_NODE *BuildLastModifiedPopup();

// Shows a built review or Last Modified pop-up with the focus item (may be NULL), its panel as tall
// as its lines need within the bounds of the design, centred on the screen.
void ShowReviewPopup(ITEM_NODE *root, ITEM_DESCRIPTOR *focus);

// The lists' fill callbacks: asked with all ones, they store their lines in the list's record.
void SaveReviewFill(ITEM_DESCRIPTOR *descriptor, void *value);
void LastModifiedFill(ITEM_DESCRIPTOR *descriptor, void *value);

// Ok of the review: favourites and start-page order, then the save; only a save that went through
// is logged and ends setup with a reset. A refused save goes back to the page.
EFI_STATUS SaveReviewOk(ITEM_DESCRIPTOR *descriptor);
// Cancel of both pop-ups (and "Exit (ESC)" of My Favorite): the page again with its focus item.
EFI_STATUS ReturnToPage(ITEM_DESCRIPTOR *descriptor);

void ReleaseSaveReview();
