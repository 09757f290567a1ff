// What the text-mode password control and the frame's password callback call of the drive-security
// module, declared here until its own header reaches this branch (then this file goes). Weak:
// without the module a drive password question is treated like any other.
#pragma once

#include "setup_data.h"
#include "uefi/base.h"

// EFI_SUCCESS when the drive took the change; EFI_UNSUPPORTED for a control of another variable.
__attribute__((weak)) EFI_STATUS SetHddPassword(CONTROL_INFO *Control, CHAR16 *Password);
__attribute__((weak)) EFI_STATUS CheckHddPassword(UINT8 *QuestionOpcode, CHAR16 *Password, BOOLEAN Commit);
__attribute__((weak)) void RefreshHddSecurityVariable();
