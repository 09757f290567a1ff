// What the text-mode password control and the frame's password callback call of the drive-security
// module (drive_security.h), declared weak: the text-mode setup links without the module, and a
// drive password question is then treated like any other.
#pragma once

#include "setup_data.h"
#include "uefi/base.h"

// EFI_SUCCESS when the drive took the change; EFI_UNSUPPORTED for a control of another variable.
__attribute__((weak)) EFI_STATUS SetHddPassword(CONTROL_INFO *Control, CHAR16 *Password);
__attribute__((weak)) EFI_STATUS CheckHddPassword(UINT8 *QuestionOpcode, CHAR16 *Password, BOOLEAN Commit);
__attribute__((weak)) void RefreshHddSecurityVariable();
