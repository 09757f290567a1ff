// What the engine core calls of the setup-password module (password.h), declared weak so that the core links
// without it: then no password is ever asked.
#pragma once

#include "uefi/base.h"

#define VORN_NEIGHBOUR __attribute__((weak))

// The POST password prompt of the engine; the login level it reached, 0 when every try failed.
VORN_NEIGHBOUR UINT8 PromptPostPassword(UINT8 mode, UINTN *tries);
// The setup and user password state: bit 0 a password is to be asked at POST, bit 1 a setup
// (administrator) password is set.
VORN_NEIGHBOUR UINT8 GetPasswordState();
// Records a login level and tells the platform through "SystemAccess".
VORN_NEIGHBOUR EFI_STATUS SetLoginLevel(UINT32 Level);
