// The reference board's memory controllers as the processor's data fabric shows them: two DRAM
// controllers behind one register view of device 0x18 (function 1 selects the controller, function
// 2 shows its timing registers and the index/data pair of its PHY registers). Both channels carry a
// DDR4-3200 module by default.
#pragma once

#include "uefi/base.h"

namespace board::fans {

inline constexpr UINT32 kDramControllers = 2;

// A timing register of function 2 (offsets 0x40..0x2A0) of one controller.
bool SetDramRegister(UINT32 controller, UINT16 reg, UINT32 value);
// A PHY register behind the index/data pair of one controller.
bool SetDramPhyRegister(UINT32 controller, UINT32 index, UINT32 value);
// A controller that never reports its PHY read done (the readouts must give up).
void SetDramPhyStuck(bool stuck);

// Back to the defaults and the register windows added to the simulated hardware.
EFI_STATUS StartDramRegisters();

}  // namespace board::fans
