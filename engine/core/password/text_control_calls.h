// What the text-mode password control and the frame's password callback call of the setup-password
// module (password.h), declared weak: the text-mode setup links without the module, and then
// stores no engine password at all, since it never stores one unscrambled.
#pragma once

#include "uefi/base.h"

// An empty password comes back as the argument; any other as a scrambled pool copy of Size bytes.
__attribute__((weak)) CHAR16 *EncodePassword(CHAR16 *Password, UINTN Size);
