// The board's simulated hardware registers, behind VORN_HW_SIM_PROTOCOL. The emulated PC lacks the registers of a
// real desktop board (the processor's identity, its MSRs, the chipset's CMOS bank and configuration window), so the
// board answers for them; every other port and memory address reaches the machine itself. Each stand-in file fills
// its registers with plausible defaults; tests set any of them through the functions here.
//
// Precedence for a port or memory access: a plain register set here, then a window, then the machine. MSRs are
// never passed to the processor (an MSR it lacks faults); one that nothing set reads 0.
#pragma once

#include "protocols/hw_sim.h"

namespace board::hwsim {

enum class Space { Io, Mmio };

// A device-like range that answers by itself: an index/data pair, a configuration window. Offsets are from Base.
struct Window {
  UINT64 Base;
  UINT64 Size;
  UINT64 (*Read)(UINT64 offset, VORN_HW_WIDTH width);
  void (*Write)(UINT64 offset, VORN_HW_WIDTH width, UINT64 value);
};

// Room for the registers of all stand-ins and a test's own; beyond it a setter reports false.
inline constexpr size_t kMaxWindows = 16;
inline constexpr size_t kMaxRegisters = 128;
inline constexpr size_t kMaxMsrs = 64;
inline constexpr size_t kMaxCpuIdLeaves = 48;
// For CPUID leaves whose answer does not depend on the subleaf.
inline constexpr UINT32 kAnySubleaf = 0xFFFFFFFF;

bool AddWindow(Space space, const Window &window);
// A plain register: reads give the value last set or written, at that width only.
bool SetRegister(Space space, UINT64 address, VORN_HW_WIDTH width, UINT64 value);
bool SetMsr(UINT32 index, UINT64 value);
bool SetCpuId(UINT32 leaf, UINT32 subleaf, const VORN_CPUID_REGISTERS &registers);
// Where the time-stamp counter comes from (the machine's by default); tests pass their virtual clock.
void SetTimeStampSource(UINT64 (*read)(), UINT64 frequency);

// Back to the defaults of every stand-in (as at power-on), then the protocol on a handle of its own.
EFI_STATUS StartHardwareSimulation();
// Back to the defaults without installing anything (tests that drive the protocol table directly).
void ResetToDefaults();
VORN_HW_SIM_PROTOCOL *HardwareSimulationProtocol();

// The stand-ins' defaults, run by ResetToDefaults in this order.
void InstallProcessorDefaults();
void InstallCmosBank();
void InstallPciWindow();
void InstallTpmAbsent();

}  // namespace board::hwsim
