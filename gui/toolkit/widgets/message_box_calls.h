// The front-end pop-ups that toolkit widgets call: the modal message box built from an engine
// template, the Confirmation pop-up filled from one, and showing an item tree again. The widgets
// sit below the front-end, so these are weak: in a build without the pop-ups the address is null
// and the widget shows nothing, which it can tell apart from a message that was shown.
#pragma once

#include "protocols/post_manager.h"
#include "uefi/base.h"

struct ITEM_NODE;
struct ITEM_DESCRIPTOR;

// Type kMessageBoxOk: one Ok button. Answer 0 is Ok.
EFI_STATUS GuiRunMessageBox(const MSGBOX_TEMPLATE *msgTemplate, UINT8 type) __attribute__((weak));
void FillConfirmPopup(const MSGBOX_TEMPLATE *msgTemplate, UINT32 action) __attribute__((weak));
void ShowItemTree(ITEM_NODE *root, ITEM_DESCRIPTOR *focusItem) __attribute__((weak));
extern ITEM_NODE *gActiveItemTree __attribute__((weak));
// The Confirmation pop-up's item tree, which FillConfirmPopup fills; null before it is built.
ITEM_NODE *ConfirmationPopupRoot() __attribute__((weak));
