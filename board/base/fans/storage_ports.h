// The reference board's SATA ports as the processor family's chipset bridge (00:08.1) shows them.
// The emulated PC's drives sit on its own AHCI controller, so each of them is published once more
// as a drive behind the chipset bridge, with the same disk information; and the PCIe port map says
// that no drive sits on the processor's M.2 root ports.
#pragma once

#include "uefi/base.h"

namespace board::fans {

EFI_STATUS StartStoragePorts();

}  // namespace board::fans
