// The machine's own hardware, for every register the simulation passes through. In the firmware these are real
// instructions; in host builds there is no hardware: reads float high (all ones), writes go nowhere, and the
// time-stamp counter is whatever a test sets.
#pragma once

#include "protocols/hw_sim.h"

namespace board::bus {

UINT64 IoRead(VORN_HW_WIDTH width, UINT16 port);
void IoWrite(VORN_HW_WIDTH width, UINT16 port, UINT64 value);
UINT64 MmioRead(VORN_HW_WIDTH width, UINT64 address);
void MmioWrite(VORN_HW_WIDTH width, UINT64 address, UINT64 value);
VORN_CPUID_REGISTERS CpuId(UINT32 leaf, UINT32 subleaf);
UINT64 ReadTimeStampCounter();
UINT64 TimeStampFrequency();

}  // namespace board::bus
