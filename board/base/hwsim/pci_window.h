// The PCI configuration window of the reference board at 0xF8000000 (64 buses, 4 KiB per function), as board code
// reads it. The processor's own functions (device 0x18 of bus 0: the data fabric, with the DRAM controller's
// registers) and the system-management index/data pair of 00:00.0 (registers 0xB8 and 0xBC) are simulated; every
// other function is the emulated PC's own, reached through its PCI root bridge.
#pragma once

#include "board/base/hwsim/registers.h"

namespace board::hwsim {

inline constexpr UINT64 kPciWindowBase = 0xF8000000;
inline constexpr UINT32 kPciWindowBuses = 64;

// Sets a register of a simulated function, adding the function (all ones, as an empty slot reads) when it is new;
// false when the table of simulated functions is full or the register is not aligned to its width.
bool SetPciConfig(UINT8 bus, UINT8 device, UINT8 function, UINT16 reg, VORN_HW_WIDTH width, UINT64 value);
// A register behind the system-management index/data pair.
bool SetSmn(UINT32 address, UINT32 value);

}  // namespace board::hwsim
