// Driver callbacks: a question with the CALLBACK flag belongs to a driver that sees its value change before the
// browser keeps it. This module calls the driver's configuration access Callback with the value in the form the
// question type asks for, writes back what the driver leaves, and carries out the action the driver requests.
#pragma once

#include "setup_data.h"
#include "uefi/base.h"
#include "uefi/ifr.h"

// The engine's action codes.
inline constexpr UINTN kCallbackChanging = 1;
inline constexpr UINTN kCallbackRetrieve = 2;
inline constexpr UINTN kCallbackFormOpen = 3;
inline constexpr UINTN kCallbackFormClose = 4;
inline constexpr UINTN kCallbackDefaultStandard = 0x1000;
inline constexpr UINTN kCallbackDefaultManufacturing = 0x1001;

// Runs the control's driver callback for Action (one of the codes above; any other is EFI_UNSUPPORTED).
EFI_STATUS InvokeControlCallback(CONTROL_INFO *Control, UINT16 QuestionId, UINTN Reserved, UINTN Action);
// CHANGING for an ACTION question, with its prompt string id as the value.
EFI_STATUS InvokeActionCallback(CONTROL_INFO *Control, UINT16 QuestionId);
// Keeps the interactive question's cached bytes, so the next callback can put them back until the driver agrees.
void SaveValueForCallback(const CONTROL_INFO *Control);
// Keeps a new PASSWORD or STRING value for the next callback (storage width bytes).
void SaveStringForCallback(const CONTROL_INFO *Control, const CHAR16 *String);
// Every interactive question of every page with a formset, in order, with the in-callback flag set.
EFI_STATUS InvokeAllControlCallbacks(UINTN Action);
// The one place a driver's Callback is called; then the package changes are taken in and a requested action
// is carried out.
EFI_STATUS CallConfigAccessCallback(EFI_HII_HANDLE HiiHandle, UINT16 QuestionId, UINT8 Type, EFI_IFR_TYPE_VALUE *Value,
                                    EFI_BROWSER_ACTION Action);
EFI_STATUS DispatchActionRequest(EFI_BROWSER_ACTION_REQUEST ActionRequest);

// The callback context: the package list and variable of the callback in progress. A push with a NULL handle pops.
void PushCallbackContext(EFI_HII_HANDLE HiiHandle, UINT32 VarIndex);
void PopCallbackContext();
// FALSE when no callback is in progress.
BOOLEAN GetCallbackContext(EFI_HII_HANDLE *HiiHandle, UINT32 *VarIndex);
// TRUE while the in-callback flag or the nesting flag is set.
BOOLEAN IsDriverCallbackInProgress();

// Set while the engine runs a driver callback (and for a whole InvokeAllControlCallbacks or LoadDefaults).
extern BOOLEAN gInDriverCallback;
// Set while a driver's configuration code runs; a callback called from inside another leaves it set.
extern BOOLEAN gCallbackNesting;
// The browser action of the callback in progress.
extern EFI_BROWSER_ACTION gCurrentBrowserAction;
// Entries of the ordered list being edited, recorded by the ordered-list control.
extern UINT16 gOrderedListEntryCount;

// Sets the nesting flag for a scope and restores it after, so a nested call leaves it as the outer one set it.
class CallbackNestingScope {
 public:
  CallbackNestingScope() : wasSet_(gCallbackNesting) { gCallbackNesting = TRUE; }
  ~CallbackNestingScope() { gCallbackNesting = wasSet_; }
  CallbackNestingScope(const CallbackNestingScope &) = delete;
  CallbackNestingScope &operator=(const CallbackNestingScope &) = delete;

 private:
  BOOLEAN wasSet_;
};

// Frees the pending values and the context stack (driver unload, tests).
void ReleaseCallbackState();
