// The board's drive-security driver: the drive-security protocol on the first fixed disk behind a PCI controller.
#pragma once

#include "uefi/base.h"

namespace board {

EFI_STATUS StartDriveSecurity();

}  // namespace board
