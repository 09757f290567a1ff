// What the engine calls of the setup-password module, declared here until that module's own
// header takes over (then this file goes). Weak: without it no password is ever asked.
#pragma once

#include "uefi/base.h"

#define VORN_NEIGHBOUR __attribute__((weak))

// The POST password prompt of the engine; the login level it reached, 0 when every try failed.
VORN_NEIGHBOUR UINT8 PromptPostPassword(UINT8 mode, UINTN *tries);
// The setup and user password state: bit 0 a password is to be asked at POST, bit 1 a setup
// (administrator) password is set.
VORN_NEIGHBOUR UINT8 GetPasswordState();
// Records a login level.
VORN_NEIGHBOUR void SetLoginLevel(UINT8 level);
