// The Confirmation pop-up (title, message, Ok and Cancel) and the Message box (title, message,
// progress line and bar): the front-end's confirmations, its modal message box, and the graphical
// stand-ins of the engine's message box, progress box and progress-bar slots while setup runs.
#pragma once

#include "gui/toolkit/widgets/modal_state.h"
#include "protocols/post_manager.h"
#include "uefi/base.h"

struct ITEM_NODE;

// gModalPopupActive (modal_state.h) is set while any of the front-end's modal pop-ups runs its loop
// (hot keys stay off meanwhile).
// The answer of the innermost message box: 0 Ok or Yes, 1 Cancel or No.
extern UINT32 gMessageBoxAnswer;
inline constexpr UINT32 kMessageBoxAnswerOk = 0;
inline constexpr UINT32 kMessageBoxAnswerCancel = 1;

// Roots of the two screens; NULL until built.
extern ITEM_NODE *gConfirmationPopupRoot;
extern ITEM_NODE *gMessageBoxRoot;
// The Confirmation pop-up's root for the widgets below the front-end (message_box_calls.h).
ITEM_NODE *ConfirmationPopupRoot();

// Row ids and item keys of the Confirmation pop-up that other pop-ups refer to.
inline constexpr UINT32 kConfirmRowRoot = 62;
inline constexpr UINT32 kConfirmRowTitle = 65;
inline constexpr UINT32 kConfirmRowMessage = 66;
inline constexpr UINT32 kConfirmRowOk = 67;
inline constexpr UINT32 kConfirmRowCancel = 68;
inline constexpr UINT32 kConfirmKeyOk = 4101;
inline constexpr UINT32 kConfirmKeyCancel = 4102;

// (Re)builds the Confirmation pop-up; the old tree's widgets are detached and the tree freed first.
void BuildConfirmationPopup();
// As FillConfirmPopup, then shows the pop-up without a focus item.
void ShowConfirmPopup(const MSGBOX_TEMPLATE *msgTemplate, UINT32 action);
// As ShowConfirmPopup, in a taller band: for the key list of General Help, which has a line per hot key.
// The next ShowConfirmPopup or FillConfirmPopup puts the ordinary band back.
void ShowTallConfirmPopup(const MSGBOX_TEMPLATE *msgTemplate, UINT32 action);
// The action code the Confirmation pop-up's buttons carry now (0 when it is not built).
UINT32 ConfirmPopupAction();

// The modal message box (GuiRunMessageBox in frontend.h) answers 0 for Ok or Yes, 1 for Cancel or No
// and for a loop that ended otherwise.
// As the engine's message box, with a title token and a message text, or with two tokens.
EFI_STATUS GuiMessageBoxTextMessage(UINT16 titleToken, CHAR16 *message, UINT8 type, UINT8 *answer);
EFI_STATUS GuiMessageBoxTokens(UINT16 titleToken, UINT16 messageToken, UINT8 type, UINT8 *answer);

// (Re)builds the Message box.
void BuildMessageBox();
void SetMessageBoxTexts(const MSGBOX_TEMPLATE *msgTemplate, UINT16 progressToken);

// The progress box: action 1 opens, 2 updates, 3 closes; each open and update runs one GUI pass.
EFI_STATUS RunProgressBox(UINT8 action, CHAR16 *title, CHAR16 *message, CHAR16 *legend, UINTN percent, VOID **handle);
// The progress line for a percent, with the dot count that 100 percent cycles through (0-3).
void FormatProgressLine(CHAR16 *buffer, UINTN capacity, UINTN percent, UINTN dots);

// The post manager's slots 4, 8, 9 and 15 while the graphical setup runs.
EFI_STATUS EFIAPI GuiShowProgressBox(UINT8 action, CHAR16 *title, CHAR16 *message, CHAR16 *legend, UINTN percent,
                                     VOID **handle, POPUP_KEY *keyOut);
EFI_STATUS EFIAPI GuiShowMessageBoxSlot(CHAR16 *title, CHAR16 *message, UINT8 type, UINT8 *answer);
EFI_STATUS EFIAPI GuiProgressBarStub(UINTN x, UINTN y, UINTN width, UINTN height, UINTN steps);
EFI_STATUS EFIAPI GuiAdvanceProgressBarStub();

// Puts the front-end's functions into the post manager's slots, keeping the engine's to put back.
void InstallGraphicalDialogs(POST_MANAGER_PROTOCOL *postManager);
void RestoreEngineDialogs(POST_MANAGER_PROTOCOL *postManager);

// Forgets the trees, strings and answers of one graphical setup run.
void ReleaseMessagePopups();
