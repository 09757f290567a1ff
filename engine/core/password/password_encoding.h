// The encoding of engine passwords (engine variables 5 and 6), declared for the forms layer; the password module
// defines it.
#pragma once

#include "uefi/base.h"

// An empty password (first character 0) comes back as the argument itself; any other as a new pool copy of Size
// bytes passed through HOOK_ENCODE_PASSWORD, which the caller frees; NULL when the copy cannot be allocated.
CHAR16 *EncodePassword(CHAR16 *Password, UINTN Size);
