// Fixed tables, so that a register access never allocates: the engine reads hardware from timer notifications at
// raised task priority too.
#include "board/base/hwsim/registers.h"

#include "board/base/hwsim/bus.h"
#include "runtime/services.h"

namespace board::hwsim {
namespace {

struct PlainRegister {
  Space RegisterSpace;
  UINT64 Address;
  VORN_HW_WIDTH Width;
  UINT64 Value;
};

struct MsrValue {
  UINT32 Index;
  UINT64 Value;
};

struct CpuIdLeaf {
  UINT32 Leaf;
  UINT32 Subleaf;
  VORN_CPUID_REGISTERS Registers;
};

struct SpaceWindow {
  Space WindowSpace;
  Window Range;
};

// The time-stamp counter as an MSR too, as the processor offers it.
constexpr UINT32 kTimeStampCounterMsr = 0x10;

struct Simulation {
  SpaceWindow Windows[kMaxWindows];
  size_t WindowCount;
  PlainRegister Registers[kMaxRegisters];
  size_t RegisterCount;
  MsrValue Msrs[kMaxMsrs];
  size_t MsrCount;
  CpuIdLeaf Leaves[kMaxCpuIdLeaves];
  size_t LeafCount;
  UINT64 (*TimeStampRead)();
  UINT64 TimeStampFrequency;
};

Simulation gSim;
EFI_HANDLE gHandle = nullptr;

UINT64 Mask(VORN_HW_WIDTH width, UINT64 value) {
  return width >= VornHwWidth64 ? value : value & ((UINT64{1} << (8 * width)) - 1);
}

PlainRegister *FindRegister(Space space, UINT64 address, VORN_HW_WIDTH width) {
  for (size_t i = 0; i < gSim.RegisterCount; ++i) {
    PlainRegister &r = gSim.Registers[i];
    if (r.RegisterSpace == space && r.Address == address && r.Width == width) return &r;
  }
  return nullptr;
}

const Window *FindWindow(Space space, UINT64 address) {
  // The newest window wins, so a test's window can cover part of a default one.
  for (size_t i = gSim.WindowCount; i-- > 0;) {
    const SpaceWindow &w = gSim.Windows[i];
    if (w.WindowSpace == space && address >= w.Range.Base && address - w.Range.Base < w.Range.Size) return &w.Range;
  }
  return nullptr;
}

MsrValue *FindMsr(UINT32 index) {
  for (size_t i = 0; i < gSim.MsrCount; ++i) {
    if (gSim.Msrs[i].Index == index) return &gSim.Msrs[i];
  }
  return nullptr;
}

UINT64 Read(Space space, VORN_HW_WIDTH width, UINT64 address) {
  if (const PlainRegister *r = FindRegister(space, address, width)) return r->Value;
  if (const Window *w = FindWindow(space, address)) return Mask(width, w->Read(address - w->Base, width));
  return space == Space::Io ? bus::IoRead(width, static_cast<UINT16>(address)) : bus::MmioRead(width, address);
}

void Write(Space space, VORN_HW_WIDTH width, UINT64 address, UINT64 value) {
  if (PlainRegister *r = FindRegister(space, address, width)) {
    r->Value = Mask(width, value);
    return;
  }
  if (const Window *w = FindWindow(space, address)) {
    w->Write(address - w->Base, width, Mask(width, value));
    return;
  }
  if (space == Space::Io) {
    bus::IoWrite(width, static_cast<UINT16>(address), value);
  } else {
    bus::MmioWrite(width, address, value);
  }
}

bool ValidWidth(VORN_HW_WIDTH width) {
  return width == VornHwWidth8 || width == VornHwWidth16 || width == VornHwWidth32 || width == VornHwWidth64;
}

UINT64 EFIAPI SimIoRead(VORN_HW_SIM_PROTOCOL *, VORN_HW_WIDTH width, UINT16 port) {
  if (!ValidWidth(width) || width == VornHwWidth64) return ~UINT64{0};
  return Read(Space::Io, width, port);
}
VOID EFIAPI SimIoWrite(VORN_HW_SIM_PROTOCOL *, VORN_HW_WIDTH width, UINT16 port, UINT64 value) {
  if (ValidWidth(width) && width != VornHwWidth64) Write(Space::Io, width, port, value);
}
UINT64 EFIAPI SimMmioRead(VORN_HW_SIM_PROTOCOL *, VORN_HW_WIDTH width, UINT64 address) {
  if (!ValidWidth(width)) return ~UINT64{0};
  return Read(Space::Mmio, width, address);
}
VOID EFIAPI SimMmioWrite(VORN_HW_SIM_PROTOCOL *, VORN_HW_WIDTH width, UINT64 address, UINT64 value) {
  if (ValidWidth(width)) Write(Space::Mmio, width, address, value);
}

UINT64 TimeStamp() {
  return gSim.TimeStampRead != nullptr ? gSim.TimeStampRead() : bus::ReadTimeStampCounter();
}

UINT64 EFIAPI SimReadMsr(VORN_HW_SIM_PROTOCOL *, UINT32 index) {
  if (index == kTimeStampCounterMsr) return TimeStamp();
  const MsrValue *msr = FindMsr(index);
  return msr != nullptr ? msr->Value : 0;
}

VOID EFIAPI SimWriteMsr(VORN_HW_SIM_PROTOCOL *, UINT32 index, UINT64 value) {
  SetMsr(index, value);  // an MSR the table has no room for keeps reading 0
}

VOID EFIAPI SimCpuId(VORN_HW_SIM_PROTOCOL *, UINT32 leaf, UINT32 subleaf, VORN_CPUID_REGISTERS *registers) {
  if (registers == nullptr) return;
  const CpuIdLeaf *any = nullptr;
  for (size_t i = 0; i < gSim.LeafCount; ++i) {
    const CpuIdLeaf &entry = gSim.Leaves[i];
    if (entry.Leaf != leaf) continue;
    if (entry.Subleaf == subleaf) {
      *registers = entry.Registers;
      return;
    }
    if (entry.Subleaf == kAnySubleaf) any = &entry;
  }
  *registers = any != nullptr ? any->Registers : bus::CpuId(leaf, subleaf);
}

UINT64 EFIAPI SimReadTimeStampCounter(VORN_HW_SIM_PROTOCOL *) {
  return TimeStamp();
}

UINT64 EFIAPI SimTimeStampFrequency(VORN_HW_SIM_PROTOCOL *) {
  return gSim.TimeStampRead != nullptr ? gSim.TimeStampFrequency : bus::TimeStampFrequency();
}

VORN_HW_SIM_PROTOCOL gProtocol = {
    kVornHwSimRevision,    SimIoRead,    SimIoWrite,
    SimMmioRead,           SimMmioWrite, SimReadMsr,
    SimWriteMsr,           SimCpuId,     SimReadTimeStampCounter,
    SimTimeStampFrequency,
};

}  // namespace

bool AddWindow(Space space, const Window &window) {
  if (gSim.WindowCount == kMaxWindows || window.Read == nullptr || window.Write == nullptr) return false;
  gSim.Windows[gSim.WindowCount++] = SpaceWindow{space, window};
  return true;
}

bool SetRegister(Space space, UINT64 address, VORN_HW_WIDTH width, UINT64 value) {
  if (!ValidWidth(width)) return false;
  if (PlainRegister *r = FindRegister(space, address, width)) {
    r->Value = Mask(width, value);
    return true;
  }
  if (gSim.RegisterCount == kMaxRegisters) return false;
  gSim.Registers[gSim.RegisterCount++] = PlainRegister{space, address, width, Mask(width, value)};
  return true;
}

bool SetMsr(UINT32 index, UINT64 value) {
  if (MsrValue *msr = FindMsr(index)) {
    msr->Value = value;
    return true;
  }
  if (gSim.MsrCount == kMaxMsrs) return false;
  gSim.Msrs[gSim.MsrCount++] = MsrValue{index, value};
  return true;
}

bool SetCpuId(UINT32 leaf, UINT32 subleaf, const VORN_CPUID_REGISTERS &registers) {
  for (size_t i = 0; i < gSim.LeafCount; ++i) {
    if (gSim.Leaves[i].Leaf == leaf && gSim.Leaves[i].Subleaf == subleaf) {
      gSim.Leaves[i].Registers = registers;
      return true;
    }
  }
  if (gSim.LeafCount == kMaxCpuIdLeaves) return false;
  gSim.Leaves[gSim.LeafCount++] = CpuIdLeaf{leaf, subleaf, registers};
  return true;
}

void SetTimeStampSource(UINT64 (*read)(), UINT64 frequency) {
  gSim.TimeStampRead = read;
  gSim.TimeStampFrequency = frequency != 0 ? frequency : 1;
}

void ResetToDefaults() {
  gSim = Simulation{};
  InstallProcessorDefaults();
  InstallCmosBank();
  InstallPciWindow();
  InstallTpmAbsent();
}

EFI_STATUS StartHardwareSimulation() {
  ResetToDefaults();
  gHandle = nullptr;
  return gBS->InstallProtocolInterface(&gHandle, &gVornHwSimProtocolGuid, EFI_NATIVE_INTERFACE, &gProtocol);
}

VORN_HW_SIM_PROTOCOL *HardwareSimulationProtocol() {
  return &gProtocol;
}

}  // namespace board::hwsim
