/*
 * Answers memory-mapped PCI configuration accesses in a window of 1 MiB per bus. An access is
 * split into bus, device, function and register, then tried in a fixed order: the
 * system-management index and data pair, the simulated functions, and last the real root bridge.
 * What nobody answers reads as all ones, and such writes are dropped. Simulated functions and
 * system-management registers live in fixed tables, which the setters at the end fill. Installing
 * the window empties the tables and adds the data fabric, so other settings have to follow it.
 */
#include "board/base/hwsim/pci_window.h"

#include "runtime/services.h"
#include "uefi/pci_root_bridge_io.h"

namespace board::hwsim {
namespace {

constexpr UINT64 kWindowSize = UINT64{kPciWindowBuses} << 20;
constexpr UINT32 kConfigSize = 4096;
constexpr UINT32 kLegacyConfigSize = 256;  // what the root bridge reaches of a real function
// The data fabric takes eight of these places, which leaves four for other functions.
constexpr size_t kMaxSimulatedFunctions = 12;
constexpr size_t kMaxSmnRegisters = 64;

// The data fabric: eight functions of device 0x18, as family 17h model 00h-0Fh parts show them.
constexpr UINT8 kFabricDevice = 0x18;
constexpr UINT8 kFabricFunctions = 8;
constexpr UINT16 kAmdVendor = 0x1022;
constexpr UINT16 kFabricDeviceIdBase = 0x1460;
constexpr UINT32 kClassHostBridge = 0x060000;
constexpr UINT8 kHeaderMultiFunction = 0x80;
constexpr UINT16 kRegVendor = 0x00;
constexpr UINT16 kRegDevice = 0x02;
constexpr UINT16 kRegRevisionClass = 0x08;
constexpr UINT16 kRegHeaderType = 0x0E;

// The system-management pair of the root complex.
constexpr UINT16 kSmnIndexRegister = 0xB8;
constexpr UINT16 kSmnDataRegister = 0xBC;

struct SimulatedFunction {
  UINT8 Bus;
  UINT8 Device;
  UINT8 Function;
  UINT8 Config[kConfigSize];
};

struct SmnRegister {
  UINT32 Address;
  UINT32 Value;
};

struct PciWindow {
  SimulatedFunction Functions[kMaxSimulatedFunctions];
  size_t FunctionCount;
  SmnRegister Smn[kMaxSmnRegisters];
  size_t SmnCount;
  UINT32 SmnIndex;
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *RootBridge;
};

PciWindow gWindow;

struct ConfigAddress {
  UINT8 Bus, Device, Function;
  UINT16 Register;
};

// Follows the PCI Express layout: 4 KiB per function, 8 functions per device, 32 devices per bus.
// Offset 0xC3004 gives bus 0, device 0x18, function 3, register 0x004.
ConfigAddress Decode(UINT64 offset) {
  return ConfigAddress{static_cast<UINT8>(offset >> 20), static_cast<UINT8>((offset >> 15) & 0x1F),
                       static_cast<UINT8>((offset >> 12) & 0x7), static_cast<UINT16>(offset & 0xFFF)};
}

SimulatedFunction *Find(UINT8 bus, UINT8 device, UINT8 function) {
  for (size_t i = 0; i < gWindow.FunctionCount; ++i) {
    SimulatedFunction &f = gWindow.Functions[i];
    if (f.Bus == bus && f.Device == device && f.Function == function) return &f;
  }
  return nullptr;
}

SimulatedFunction *FindOrAdd(UINT8 bus, UINT8 device, UINT8 function) {
  if (SimulatedFunction *found = Find(bus, device, function)) return found;
  if (gWindow.FunctionCount == kMaxSimulatedFunctions) return nullptr;
  SimulatedFunction &f = gWindow.Functions[gWindow.FunctionCount++];
  f.Bus = bus;
  f.Device = device;
  f.Function = function;
  // Registers nobody sets read as ones, like an absent function. Until a vendor ID is stored, a
  // scan therefore sees nothing here.
  for (UINT8 &byte : f.Config) byte = 0xFF;
  return &f;
}

// The width's numeric value is its byte count, which the loop and the shifts here depend on.
UINT64 LoadLittle(const UINT8 *bytes, VORN_HW_WIDTH width) {
  UINT64 value = 0;
  for (UINT32 i = 0; i < width; ++i) value |= UINT64{bytes[i]} << (8 * i);
  return value;
}

void StoreLittle(UINT8 *bytes, VORN_HW_WIDTH width, UINT64 value) {
  for (UINT32 i = 0; i < width; ++i) bytes[i] = static_cast<UINT8>(value >> (8 * i));
}

UINT64 AllOnes(VORN_HW_WIDTH width) {
  // 64 bits need their own case, because shifting a 64-bit value by 64 is undefined. A 16-bit
  // width gives 0x10000 - 1 = 0xFFFF.
  return width >= VornHwWidth64 ? ~UINT64{0} : (UINT64{1} << (8 * width)) - 1;
}

// Refuses 64-bit accesses and those that straddle their natural boundary. The last test bounds the
// register for SetPciConfig, whose argument does not come from Decode and may exceed 0xFFF.
bool Aligned(UINT16 reg, VORN_HW_WIDTH width) {
  return width <= VornHwWidth32 && reg % width == 0 && reg + width <= kConfigSize;
}

// Looks the bridge up on first need and keeps it. A failed lookup is not remembered, so an access
// made before the bridge exists does not rule out later ones.
EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *RootBridge() {
  if (gWindow.RootBridge == nullptr && gBS != nullptr) {
    VOID *interface = nullptr;
    if (!EFI_ERROR(gBS->LocateProtocol(&gEfiPciRootBridgeIoProtocolGuid, nullptr, &interface))) {
      gWindow.RootBridge = static_cast<EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *>(interface);
    }
  }
  return gWindow.RootBridge;
}

EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH BridgeWidth(VORN_HW_WIDTH width) {
  return width == VornHwWidth8 ? EfiPciWidthUint8 : width == VornHwWidth16 ? EfiPciWidthUint16 : EfiPciWidthUint32;
}

bool IsSmnPair(const ConfigAddress &a, VORN_HW_WIDTH width) {
  // Narrower accesses to these two registers do not count as the pair and go on to the ordinary
  // lookup.
  return a.Bus == 0 && a.Device == 0 && a.Function == 0 && width == VornHwWidth32 &&
         (a.Register == kSmnIndexRegister || a.Register == kSmnDataRegister);
}

SmnRegister *FindSmn(UINT32 address) {
  for (size_t i = 0; i < gWindow.SmnCount; ++i) {
    if (gWindow.Smn[i].Address == address) return &gWindow.Smn[i];
  }
  return nullptr;
}

UINT64 ReadSmnPair(UINT16 reg) {
  if (reg == kSmnIndexRegister) return gWindow.SmnIndex;
  const SmnRegister *r = FindSmn(gWindow.SmnIndex);
  // A register that was never set reads 0, not all ones.
  return r != nullptr ? r->Value : 0;
}

void WriteSmnPair(UINT16 reg, UINT64 value) {
  if (reg == kSmnIndexRegister) {
    gWindow.SmnIndex = static_cast<UINT32>(value);
  } else {
    // Writing the data register creates the entry if it is new. When the table is full the value
    // is lost, as the result is not looked at.
    SetSmn(gWindow.SmnIndex, static_cast<UINT32>(value));
  }
}

UINT64 ReadConfig(UINT64 offset, VORN_HW_WIDTH width) {
  const ConfigAddress a = Decode(offset);
  if (!Aligned(a.Register, width)) return AllOnes(width);
  if (IsSmnPair(a, width)) return ReadSmnPair(a.Register);
  // A simulated function hides a real one at the same address completely, including the registers
  // nobody set.
  if (const SimulatedFunction *f = Find(a.Bus, a.Device, a.Function)) return LoadLittle(&f->Config[a.Register], width);
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *bridge = RootBridge();
  // The bridge fills just the low bytes for a narrow read, so the rest must already be 0.
  UINT64 value = 0;
  if (bridge == nullptr || a.Register >= kLegacyConfigSize ||
      EFI_ERROR(bridge->Pci.Read(bridge, BridgeWidth(width),
                                 EfiPciAddress(a.Bus, a.Device, a.Function, static_cast<UINT8>(a.Register)), 1,
                                 &value))) {
    return AllOnes(width);
  }
  return value;
}

void WriteConfig(UINT64 offset, VORN_HW_WIDTH width, UINT64 value) {
  const ConfigAddress a = Decode(offset);
  if (!Aligned(a.Register, width)) return;
  if (IsSmnPair(a, width)) {
    WriteSmnPair(a.Register, value);
    return;
  }
  if (SimulatedFunction *f = Find(a.Bus, a.Device, a.Function)) {
    // Every byte can be written, identification registers included; there are no read-only bits.
    StoreLittle(&f->Config[a.Register], width, value);
    return;
  }
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *bridge = RootBridge();
  if (bridge == nullptr || a.Register >= kLegacyConfigSize) return;
  bridge->Pci.Write(bridge, BridgeWidth(width),
                    EfiPciAddress(a.Bus, a.Device, a.Function, static_cast<UINT8>(a.Register)), 1, &value);
}

// Must run with room in the table, since it stops at the first function it cannot add.
void AddFabric() {
  for (UINT8 function = 0; function < kFabricFunctions; ++function) {
    SimulatedFunction *f = FindOrAdd(0, kFabricDevice, function);
    if (f == nullptr) return;
    for (UINT8 &byte : f->Config) byte = 0;  // the fabric's unused registers read 0
    SetPciConfig(0, kFabricDevice, function, kRegVendor, VornHwWidth16, kAmdVendor);
    SetPciConfig(0, kFabricDevice, function, kRegDevice, VornHwWidth16, kFabricDeviceIdBase + function);
    // The dword at 0x08 holds the revision in its low byte and the class above it, so the shift
    // gives 0x06000000 with revision 0.
    SetPciConfig(0, kFabricDevice, function, kRegRevisionClass, VornHwWidth32, kClassHostBridge << 8);
    // Software that scans the bus looks at function 0 for the multi-function bit before it probes
    // functions 1 to 7.
    SetPciConfig(0, kFabricDevice, function, kRegHeaderType, VornHwWidth8, function == 0 ? kHeaderMultiFunction : 0);
  }
}

}  // namespace

bool SetPciConfig(UINT8 bus, UINT8 device, UINT8 function, UINT16 reg, VORN_HW_WIDTH width, UINT64 value) {
  // Checked before FindOrAdd, so a refused call does not use up a place in the table.
  if (device > 0x1F || function > 7 || !Aligned(reg, width)) return false;
  SimulatedFunction *f = FindOrAdd(bus, device, function);
  if (f == nullptr) return false;
  StoreLittle(&f->Config[reg], width, value);
  return true;
}

// Replaces the value of a known address, which works even with a full table; a new address then
// gives false.
bool SetSmn(UINT32 address, UINT32 value) {
  if (SmnRegister *r = FindSmn(address)) {
    r->Value = value;
    return true;
  }
  if (gWindow.SmnCount == kMaxSmnRegisters) return false;
  gWindow.Smn[gWindow.SmnCount++] = SmnRegister{address, value};
  return true;
}

void InstallPciWindow() {
  // Resetting the counts is enough, because FindOrAdd and SetSmn rewrite an entry in full when
  // they hand it out again.
  gWindow.FunctionCount = 0;
  gWindow.SmnCount = 0;
  gWindow.SmnIndex = 0;
  gWindow.RootBridge = nullptr;
  AddFabric();
  // Comes last, so that the first access through the window already finds the fabric.
  AddWindow(Space::Mmio, Window{kPciWindowBase, kWindowSize, ReadConfig, WriteConfig});
}

}  // namespace board::hwsim
