// What the front-end's Password pop-up calls of the drive-security module, declared here until that
// module's own header takes over (then this file goes). Weak: without the module no drive password
// can be checked or set, and the callers treat that as a refusal.
#pragma once

#include "setup_data.h"
#include "uefi/base.h"

#define VORN_DRIVE_SECURITY_NEIGHBOUR __attribute__((weak))

// EFI_SUCCESS when the drive-security record exists, security is on and, with a password, the drive
// accepts it (Commit unlocks with it).
VORN_DRIVE_SECURITY_NEIGHBOUR EFI_STATUS CheckHddPassword(UINT8 *QuestionOpcode, CHAR16 *Password, BOOLEAN Commit);
// Sets, or with an empty password clears, the current drive's user or master password.
VORN_DRIVE_SECURITY_NEIGHBOUR EFI_STATUS SetHddPassword(CONTROL_INFO *Control, CHAR16 *Password);
// Re-reads the current drive's record into engine variable 6 of the working cache.
VORN_DRIVE_SECURITY_NEIGHBOUR void RefreshHddSecurityVariable();
