// What the post manager forwards to of the engine's text-mode dialogs, declared here until the
// dialog modules' own headers take over (then this file goes). Weak: without those modules the
// post manager answers EFI_UNSUPPORTED for a dialog it cannot show.
#pragma once

#include "protocols/post_manager.h"
#include "uefi/base.h"

#define VORN_NEIGHBOUR __attribute__((weak))

VORN_NEIGHBOUR EFI_STATUS TextMessageBox(CHAR16 *title, CHAR16 *message, UINT8 type, UINT8 *result);
VORN_NEIGHBOUR EFI_STATUS TextMessageBoxEx(CHAR16 *title, CHAR16 *message, CHAR16 *legend, UINT32 colorStyle,
                                           UINT8 type, UINT16 *buttonTokens, UINT16 buttonCount, POPUP_KEY *closingKeys,
                                           UINT16 keyCount, UINT8 *result, POPUP_KEY *keyOut);
VORN_NEIGHBOUR EFI_STATUS TextInfoBox(CHAR16 *title, CHAR16 *message, UINTN seconds, EFI_EVENT *timerEvent);
VORN_NEIGHBOUR EFI_STATUS TextOptionsList(EFI_HII_HANDLE handle, UINT16 titleToken, UINT16 legendToken,
                                          POPUP_MENU_ITEM *items, UINT16 count, UINT16 *selection);
VORN_NEIGHBOUR EFI_STATUS TextProgressBox(UINT8 action, CHAR16 *title, CHAR16 *message, CHAR16 *legend, UINTN percent,
                                          VOID **handle, POPUP_KEY *keyOut);
VORN_NEIGHBOUR EFI_STATUS TextFilteredEntryBox(EFI_HII_HANDLE handle, UINT16 titleToken, TEXT_INPUT_ITEM *items,
                                               UINT16 count, TEXT_ENTRY_FILTER filter);
// The text-mode setup application, when one exists: destroyed (keepObject FALSE) or only told to
// stop its loop (keepObject TRUE).
VORN_NEIGHBOUR void ReleaseTextSetupApplication(BOOLEAN keepObject);
// The POST password prompt of the engine; the login level it reached, 0 when every try failed.
VORN_NEIGHBOUR UINT8 PromptPostPassword(UINT8 mode, UINTN *tries);
// The setup and user password state: bit 0 a password is to be asked at POST, bit 1 a setup
// (administrator) password is set.
VORN_NEIGHBOUR UINT8 GetPasswordState();
// Records a login level.
VORN_NEIGHBOUR void SetLoginLevel(UINT8 level);
