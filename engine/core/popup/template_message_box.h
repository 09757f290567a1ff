// The engine's message boxes built from templates, as the save, discard and defaults operations of the forms
// layer show them. Declared for the forms layer; the message-box module defines them.
#pragma once

#include "protocols/post_manager.h"
#include "uefi/base.h"

// Creates, runs and destroys a message box; the low byte of the result is the chosen button (0 first, 1 for ESC,
// 0xFF when the box could not be shown).
UINT64 ShowTemplateMessageBox(const MSGBOX_TEMPLATE *Template, UINT8 Type);

// The engine's twenty templates, in table order.
inline constexpr UINTN kMsgBoxTemplateCount = 20;
extern MSGBOX_TEMPLATE gMsgBoxTemplates[kMsgBoxTemplateCount];

// Indices into gMsgBoxTemplates of the templates the forms layer and its callers use.
inline constexpr UINTN kMsgBoxLoadPreviousValues = 0;
inline constexpr UINTN kMsgBoxLoadFailSafeDefaults = 1;
inline constexpr UINTN kMsgBoxLoadOptimizedDefaults = 2;
inline constexpr UINTN kMsgBoxSaveSetupValues = 3;
inline constexpr UINTN kMsgBoxSaveAndExit = 4;
inline constexpr UINTN kMsgBoxExitWithoutSaving = 5;
inline constexpr UINTN kMsgBoxSaveAndReset = 6;
inline constexpr UINTN kMsgBoxResetWithoutSaving = 7;
inline constexpr UINTN kMsgBoxSaveUserDefaults = 9;
inline constexpr UINTN kMsgBoxRestoreUserDefaults = 10;
