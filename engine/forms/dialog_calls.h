// What the text-mode controls and dialogs call of the forms layer (conditions, driver callbacks,
// question storage, strings of the dialogs), declared here until the forms layer's own headers
// take over (then this file goes). Weak: each caller says what it does without the forms layer.
#pragma once

#include "setup_data.h"
#include "uefi/base.h"
#include "uefi/hii.h"

#define VORN_NEIGHBOUR __attribute__((weak))

// The condition result of a control: 0 visible, 1 suppressed, 3 grayed, ...
VORN_NEIGHBOUR UINT8 EvaluateControlCondition(const CONTROL_INFO *Control);
// The value a special control's condition compares (0xFFFF: one row per position); 0xFFFE for others.
VORN_NEIGHBOUR UINT16 GetSpecialControlValue(const CONTROL_INFO *Control, SPECIAL_CONTROL_INFO **Record);
// Driver callbacks: keep the old bytes of an interactive question; run its driver callback.
VORN_NEIGHBOUR void SaveValueForCallback(const CONTROL_INFO *Control);
VORN_NEIGHBOUR EFI_STATUS InvokeControlCallback(CONTROL_INFO *Control, UINT16 QuestionId, UINTN Reserved, UINTN Action);
inline constexpr UINTN kCallbackActionChanging = 1;
// The options of a selection question as new pool arrays.
VORN_NEIGHBOUR EFI_STATUS GetOptionList(CONTROL_INFO *Control, EFI_HII_HANDLE *Handle, UINT16 **Tokens, UINT64 **Values,
                                        UINT16 *Count, UINT16 *Interactive, UINT16 *QuestionId);
VORN_NEIGHBOUR BOOLEAN IsPageInputLocked(UINT32 PageIndex);
// Sets a string in every language of the engine's language list; token 0 makes a new one.
VORN_NEIGHBOUR UINT16 SetStringInAllLanguages(EFI_HII_HANDLE HiiHandle, UINT16 Token, const CHAR16 *String);
// Save, discard and defaults with their confirmations.
VORN_NEIGHBOUR BOOLEAN ExitWithoutSaving();
VORN_NEIGHBOUR EFI_STATUS LoadPreviousValues(BOOLEAN Confirm);
VORN_NEIGHBOUR BOOLEAN SaveChanges(const struct MSGBOX_TEMPLATE *Confirm);
// The standard-defaults cache that the key-help line's "Optimized Defaults" loads (variable_cache.h).
VORN_NEIGHBOUR extern VARIABLE_CACHE_ENTRY *gStdDefaultsCache;
