// The board's simulated hardware registers. On the emulated PC the driver reaches CPUID, MSRs, I/O ports, MMIO and
// the time-stamp counter through this protocol, so that registers of a real desktop board (which the emulator lacks)
// read plausible values and tests can set them. The board decides per register whether to simulate or pass through.
#pragma once

#include "uefi/base.h"

inline constexpr EFI_GUID gVornHwSimProtocolGuid = EfiGuid("FAA4C62C-AA93-4DDA-B073-0C83397D213F");

struct VORN_HW_SIM_PROTOCOL;

enum VORN_HW_WIDTH : UINT32 { VornHwWidth8 = 1, VornHwWidth16 = 2, VornHwWidth32 = 4, VornHwWidth64 = 8 };

struct VORN_CPUID_REGISTERS {
  UINT32 Eax;
  UINT32 Ebx;
  UINT32 Ecx;
  UINT32 Edx;
};
static_assert(sizeof(VORN_CPUID_REGISTERS) == 16);

struct VORN_HW_SIM_PROTOCOL {
  UINT64 Revision;
  UINT64(EFIAPI *IoRead)(VORN_HW_SIM_PROTOCOL *This, VORN_HW_WIDTH Width, UINT16 Port);
  VOID(EFIAPI *IoWrite)(VORN_HW_SIM_PROTOCOL *This, VORN_HW_WIDTH Width, UINT16 Port, UINT64 Value);
  UINT64(EFIAPI *MmioRead)(VORN_HW_SIM_PROTOCOL *This, VORN_HW_WIDTH Width, UINT64 Address);
  VOID(EFIAPI *MmioWrite)(VORN_HW_SIM_PROTOCOL *This, VORN_HW_WIDTH Width, UINT64 Address, UINT64 Value);
  UINT64(EFIAPI *ReadMsr)(VORN_HW_SIM_PROTOCOL *This, UINT32 Index);
  VOID(EFIAPI *WriteMsr)(VORN_HW_SIM_PROTOCOL *This, UINT32 Index, UINT64 Value);
  VOID(EFIAPI *CpuId)(VORN_HW_SIM_PROTOCOL *This, UINT32 Leaf, UINT32 Subleaf, VORN_CPUID_REGISTERS *Registers);
  UINT64(EFIAPI *ReadTimeStampCounter)(VORN_HW_SIM_PROTOCOL *This);
  // Counts per second of ReadTimeStampCounter.
  UINT64(EFIAPI *TimeStampFrequency)(VORN_HW_SIM_PROTOCOL *This);
};

inline constexpr UINT64 kVornHwSimRevision = 0x00010000;
