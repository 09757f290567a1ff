// What the text-mode password control and the frame's password callback call of the setup-password
// module, declared here until its own header reaches this branch (then this file goes). Weak:
// without the module no engine password is read or stored.
#pragma once

#include "uefi/base.h"

// An empty password comes back as the argument; any other as a scrambled pool copy of Size bytes.
__attribute__((weak)) CHAR16 *EncodePassword(CHAR16 *Password, UINTN Size);
