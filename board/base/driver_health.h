// A board driver that reports its health: a controller that needs a repair and a child in each health state.
#pragma once

#include "uefi/base.h"

namespace board {

EFI_STATUS StartDriverHealth();

}  // namespace board
