// The board driver's start, apart from the image entry so that host tests can run it over the fake UEFI.
#pragma once

#include "uefi/base.h"

namespace board {

EFI_STATUS StartBoard();

}  // namespace board
