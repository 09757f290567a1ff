// The engine's modal message boxes: from a build-time template, the plain and the extended box
// behind the post manager, the info box that stays on screen (optionally closing itself after
// some seconds), and the table of templates that the graphical front-end uses too.
#pragma once

#include "engine/core/controls/control.h"
#include "protocols/post_manager.h"
#include "uefi/base.h"

// Creates, runs and destroys a message box; the low byte of the result is the chosen button (0
// first, 1 for ESC, 0xFF when the box could not be shown).
UINT64 ShowTemplateMessageBox(const MSGBOX_TEMPLATE *Template, UINT8 Type);
// The modal loop over the shared input action object; the chosen button.
UINT8 RunMessageBoxModal(CONTROL_OBJECT *Box);

// Behind the post manager's ShowMessageBox: Result (may be NULL) gets the chosen button.
EFI_STATUS TextMessageBox(CHAR16 *Title, CHAR16 *Message, UINT8 Type, UINT8 *Result);
// Behind the post manager's extended message box. A closing key ends the box with the key in
// *KeyOut and *Result untouched; otherwise *Result gets the chosen button.
EFI_STATUS TextMessageBoxEx(CHAR16 *Title, CHAR16 *Message, CHAR16 *Legend, UINT32 ColorStyle, UINT8 Type,
                            UINT16 *ButtonTokens, UINT16 ButtonCount, POPUP_KEY *ClosingKeys, UINT16 KeyCount,
                            UINT8 *Result, POPUP_KEY *KeyOut);
// Shows a box without buttons and returns at once; with Seconds not 0 a timer removes it then.
EFI_STATUS TextInfoBox(CHAR16 *Title, CHAR16 *Message, UINTN Seconds, EFI_EVENT *TimerEvent);
// The info box's timer: removes the box it was armed for (nothing when the slot is empty or holds
// a newer box) and closes itself.
void EFIAPI InfoBoxTimeout(EFI_EVENT Event, VOID *Context);
// The info box now on screen, or NULL.
CONTROL_OBJECT *CurrentInfoBox();

// Stores Text under the template's title or message token (a new token on first use, the same
// token after that). NULL text gives token 0 (no title). EFI_OUT_OF_RESOURCES when the string
// could not be stored.
EFI_STATUS StoreDialogString(UINT16 *Token, const CHAR16 *Text);

// The engine's twenty templates, in table order.
inline constexpr UINTN kMsgBoxTemplateCount = 20;
extern MSGBOX_TEMPLATE gMsgBoxTemplates[kMsgBoxTemplateCount];

// Indices into gMsgBoxTemplates.
inline constexpr UINTN kMsgBoxLoadPreviousValues = 0;
inline constexpr UINTN kMsgBoxLoadFailSafeDefaults = 1;
inline constexpr UINTN kMsgBoxLoadOptimizedDefaults = 2;
inline constexpr UINTN kMsgBoxSaveSetupValues = 3;
inline constexpr UINTN kMsgBoxSaveAndExit = 4;
inline constexpr UINTN kMsgBoxExitWithoutSaving = 5;
inline constexpr UINTN kMsgBoxSaveAndReset = 6;
inline constexpr UINTN kMsgBoxResetWithoutSaving = 7;
inline constexpr UINTN kMsgBoxGeneralHelp = 8;
inline constexpr UINTN kMsgBoxSaveUserDefaults = 9;
inline constexpr UINTN kMsgBoxRestoreUserDefaults = 10;
inline constexpr UINTN kMsgBoxInvalidPassword = 11;
inline constexpr UINTN kMsgBoxClearOldPassword = 12;
inline constexpr UINTN kMsgBoxClearOld = 13;
inline constexpr UINTN kMsgBoxSecureBootShell = 14;
inline constexpr UINTN kMsgBoxInvalidInputRange = 15;
inline constexpr UINTN kMsgBoxReservedBootOption = 16;
inline constexpr UINTN kMsgBoxReservedOptionName = 17;
inline constexpr UINTN kMsgBoxBootOptionNameAndPath = 18;
inline constexpr UINTN kMsgBoxDriverOptionNameAndPath = 19;

// The general help is an Ok box whose text is aligned left.
inline constexpr UINT8 kGeneralHelpBoxType = 0x11;

// The working templates of the post manager's dialogs; their tokens are made on first use.
extern MSGBOX_TEMPLATE gShowMessageBoxTemplate;
extern MSGBOX_TEMPLATE gMessageBoxExTemplate;
extern MSGBOX_TEMPLATE gInfoBoxTemplate;
extern MSGBOX_TEMPLATE gProgressBoxTemplate;

// The most buttons of a box with the caller's buttons.
inline constexpr UINT16 kMaxCustomButtons = 4;

// Forgets the info box and the working templates' tokens (tests, and a driver that starts again).
void ResetMessageBoxes();
