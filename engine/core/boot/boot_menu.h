// The boot menu: one boot menu item picked for this boot only, in a text-mode "BBS MENU" drawn
// straight into the text screen or in the post manager's options list, then booted with every
// other enabled item after it as fallbacks.
#pragma once

#include "engine/core/boot/boot_options.h"
#include "uefi/base.h"

// One menu entry: the item's name (owned by the boot option records; NULL draws empty), its item
// index, and the shortened copy shown in its place when the name is too long.
struct BOOT_MENU_ENTRY {
  const CHAR16 *Name;
  UINT32 Index;
  CHAR16 *ShortName;
};

extern BOOT_MENU_ENTRY *gBootMenu;
extern UINT16 gBootMenuCount;
// The chosen item; 0 when nothing was chosen.
extern UINT16 gBootMenuChoice;
// The text menu's selected item and the highlight's row in the visible window.
extern INT32 gBootMenuSelection;
extern INT32 gBootMenuWindowRow;

// Runs the setup-entry preparation, writes "BootNowCount" and builds the menu list; the status of
// the variable-cache rebuild.
EFI_STATUS InitBootMenuList();
// Frees the list (teardown, tests).
void FreeBootMenuList();
// The default of HOOK_BOOT_MENU_POPUP: the text-mode menu.
void TextBootMenuPopup();
// The hook table lists the next two; weak, so that the core links without this module.
// The override of HOOK_BOOT_MENU_POPUP: the post manager's options list.
VORN_BOOT_CALL void OptionsListBootMenuPopup();
// The default of HOOK_BOOT_MENU_SELECTION.
VORN_BOOT_CALL void BootSelectedMenuItem();
// Names longer than 28 characters are shown as their first 25 and "...".
void ShortenBootMenuNames();
