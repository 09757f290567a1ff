// The boot menu pop-up: the boot menu items that can be booted now, one of which the user boots
// from inside the graphical setup. When the boot returns (the option failed or its program ended)
// the screen comes back as it was, without the pop-up.
#pragma once

#include "gui/frontend/item_tree.h"
#include "uefi/base.h"

// The pop-up's tree; NULL before it was first opened.
extern ITEM_NODE *gBootMenuPopupRoot;

// Builds and shows the pop-up from fresh boot menu data, or says in a message box that nothing can
// be booted.
void OpenBootMenuPopup();
// Builds the pop-up's tree into gBootMenuPopupRoot (an earlier tree is taken down first).
void BuildBootMenuPopup();
// The list's value handler: with all ones the list asks for its lines; otherwise the value is the
// place of the chosen line among the listed items, which is booted.
void OnBootMenuChosen(ITEM_DESCRIPTOR *descriptor, void *value);
// Shows the current page root with no focus item (taking a pop-up off the screen); 0. The second
// form is the Cancel button's handler, which the network connection page shares.
EFI_STATUS ReturnToPageRoot();
void ReturnToPageRoot(ITEM_DESCRIPTOR *descriptor, void *value);
// Releases the pop-up's tree and lists at the end of a run.
void ReleaseBootMenuPopup();

// The lines the list shows: the items that have a name and are not disabled, in item order. Each
// line's item index comes with it. Exposed for the pop-up's own tests.
struct BOOT_MENU_LINES {
  CHAR16 **Names;  // Count names, owned by the boot option records
  UINT16 *Items;   // the item index of each line
  UINT16 Count;
};
const BOOT_MENU_LINES &BootMenuLines();
// Reads the lines afresh; false when the pool is exhausted (no lines then).
bool CollectBootMenuLines();
