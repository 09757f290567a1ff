// Hardware access: the one narrow interface through which the driver touches ports, MSRs, CPUID, MMIO and the
// time-stamp counter. Two implementations are chosen at link time: real instructions (vorn_hw_real) and the board's
// simulated registers (vorn_hw_sim).
#pragma once

#include "uefi/base.h"

namespace hw {

struct CpuIdRegisters {
  UINT32 Eax;
  UINT32 Ebx;
  UINT32 Ecx;
  UINT32 Edx;
};

UINT8 IoRead8(UINT16 port);
UINT16 IoRead16(UINT16 port);
UINT32 IoRead32(UINT16 port);
void IoWrite8(UINT16 port, UINT8 value);
void IoWrite16(UINT16 port, UINT16 value);
void IoWrite32(UINT16 port, UINT32 value);

UINT8 MmioRead8(UINT64 address);
UINT16 MmioRead16(UINT64 address);
UINT32 MmioRead32(UINT64 address);
UINT64 MmioRead64(UINT64 address);
void MmioWrite8(UINT64 address, UINT8 value);
void MmioWrite16(UINT64 address, UINT16 value);
void MmioWrite32(UINT64 address, UINT32 value);
void MmioWrite64(UINT64 address, UINT64 value);

UINT64 ReadMsr(UINT32 index);
void WriteMsr(UINT32 index, UINT64 value);
CpuIdRegisters CpuId(UINT32 leaf, UINT32 subleaf = 0);

UINT64 ReadTimeStampCounter();
// Counts per second of ReadTimeStampCounter (measured once, then kept).
UINT64 TimeStampFrequency();

}  // namespace hw
