// The board's small services behind the setup driver's board hooks (protocols/board_services.h), and the
// variables those hooks expect the board to have made.
#pragma once

#include "uefi/base.h"

namespace board {

EFI_STATUS StartBoardServices();
// How often the setup driver polled the board control during POST.
UINTN BoardPostKeyPolls();

}  // namespace board
