// Confirmation actions and exit handlers: every confirmation of the graphical setup is the
// Confirmation pop-up filled with a template and an action code; its Ok button runs the action
// (RunConfirmedAction) and its Cancel button the way back (CancelConfirmedAction). The exit
// handlers here open those confirmations for the exit page's questions, the setup hot keys and the
// drivers' action requests.
#pragma once

#include "frontend_confirm.h"
#include "protocols/post_manager.h"
#include "uefi/base.h"

struct ITEM_DESCRIPTOR;

// Action codes carried by the Ok and Cancel nodes of the Confirmation pop-up.
inline constexpr UINT32 kActionSaveAndExit = 1;
inline constexpr UINT32 kActionExitWithoutSaving = 2;
inline constexpr UINT32 kActionSaveChanges = 3;
inline constexpr UINT32 kActionPreviousValues = 4;
inline constexpr UINT32 kActionOptimizedDefaults = 5;
inline constexpr UINT32 kActionSaveUserDefaults = 6;
inline constexpr UINT32 kActionRestoreUserDefaults = 7;
inline constexpr UINT32 kActionSaveAndReset = 9;
inline constexpr UINT32 kActionResetWithoutSaving = 10;
inline constexpr UINT32 kActionSaveBootOrder = 15;
inline constexpr UINT32 kActionExitToStartPage = 16;
inline constexpr UINT32 kActionClearPassword = 18;
inline constexpr UINT32 kActionRetryPassword = 19;
inline constexpr UINT32 kActionNotice = 20;
inline constexpr UINT32 kActionNoValidFile = 21;
inline constexpr UINT32 kActionMessageBox = 22;
inline constexpr UINT32 kActionBack = 23;
inline constexpr UINT32 kActionSaveBbsOrder = 24;

// The front-end's own templates, laid out as the engine's.
extern const MSGBOX_TEMPLATE gGeneralHelpTemplate;
extern const MSGBOX_TEMPLATE gInvalidCurrentPasswordTemplate;
extern const MSGBOX_TEMPLATE gNoValidFileTemplate;
// "Changes not saved": a save ran but a changed setting could not be stored (the changes stay pending).
extern const MSGBOX_TEMPLATE gSaveFailedTemplate;
// The engine's templates that the actions use, by name.
const MSGBOX_TEMPLATE *EngineTemplate(UINTN index);

// Ok and Cancel of the Confirmation pop-up; both return at once for a missing descriptor.
EFI_STATUS RunConfirmedAction(ITEM_DESCRIPTOR *ok);
EFI_STATUS CancelConfirmedAction(ITEM_DESCRIPTOR *cancel);
// The same by code, for callers that hold no descriptor.
EFI_STATUS RunActionCode(UINT32 code);
EFI_STATUS CancelActionCode(UINT32 code);

// Fills the Confirmation pop-up with a template and a code and shows it.
void ShowConfirmation(const MSGBOX_TEMPLATE *msgTemplate, UINT32 code);
// After a failed save (the caller has gone back to its page): the save-failed notice over that page, unless a
// check refused the save and has told the user itself.
void ReportFailedSave();

// Re-reads the texts of the pre-built screens (frame, QV Mode page, DFan page, My Favorite).
void RefreshFrontEndTexts();

// Exit handlers: the special actions of the exit page and the drivers' action requests (the last
// three are declared for the forms layer in frontend_confirm.h).
EFI_STATUS ConfirmSaveChanges();
EFI_STATUS ConfirmPreviousValues();
EFI_STATUS ConfirmOptimizedDefaults();
EFI_STATUS ConfirmSaveUserDefaults();
EFI_STATUS ConfirmRestoreUserDefaults();
EFI_STATUS ConfirmSaveAndReset();
EFI_STATUS OpenSaveReviewPopup();

// Hot-key handlers; the hot-key table's rows call them.
void SaveHotKey();
void PreviousValuesHotKey();
void OptimizedDefaultsHotKey();
void GeneralHelpHotKey();
void ConfirmExitOnEsc();
