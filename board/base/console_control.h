// The console control protocol, which the platform lacks: the screen mode the setup engine sets and reads back
// (text while it writes text, graphics while it draws its logo and its graphical setup), and the input lock it takes
// before a firmware update.
#pragma once

#include "uefi/console.h"

namespace board {

EFI_STATUS StartConsoleControl();

// Every key the board's keyboard protocol reads passes through here first. While input is locked the key is taken
// as part of the password and not delivered (false); typing the password unlocks.
bool DeliverKey(const EFI_INPUT_KEY &key);
bool InputLocked();

}  // namespace board
