// The Edit box pop-up: one line of text typed into a caller's buffer, modal. It serves the setup
// bridge's ShowEditBox and the user-profile page.
#pragma once

#include "uefi/base.h"
#include "uefi/hii.h"

struct ITEM_NODE;
struct ITEM_DESCRIPTOR;

extern ITEM_NODE *gEditBoxPopupRoot;

// The text buffer behind the pop-up's edit field (item kind 0x1001F) while the pop-up runs: the
// caller's buffer and its size in characters, terminator included. NULL otherwise.
CHAR16 *EditBoxTextBuffer(UINTN *capacityChars);

// Builds the pop-up (the old tree goes first).
void BuildEditBoxPopup();
// Ends the pop-up's loop; the edit field's Enter and Cancel lead here. The buffer keeps what the
// item event handler copied into it (Enter) or what it held (Cancel).
EFI_STATUS EditBoxPopupClose(ITEM_DESCRIPTOR *descriptor);
// Ok: Enter to the edit field, which hands its text over and closes.
EFI_STATUS EditBoxPopupOk(ITEM_DESCRIPTOR *descriptor);

void ReleaseEditBoxPopup();
