// The key-code input protocol over the firmware's console input. The setup engine opens it on the console-in handle,
// and after it has made the console-in handle the console-out handle, there too; so it is on both.
#pragma once

#include "protocols/keycode_input.h"

namespace board {

EFI_STATUS StartKeycodeInput();

}  // namespace board
