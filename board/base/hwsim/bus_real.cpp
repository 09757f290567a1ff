// The firmware's pass-through: the runtime's real-instruction hardware access.
#include "board/base/hwsim/bus.h"

#include "runtime/hw/hw.h"

namespace board::bus {

// Reads with exactly the width asked for, since a device register may react to the size of an
// access. The result is zero-extended.
UINT64 IoRead(VORN_HW_WIDTH width, UINT16 port) {
  switch (width) {
    case VornHwWidth8:
      return hw::IoRead8(port);
    case VornHwWidth16:
      return hw::IoRead16(port);
    default:
      return hw::IoRead32(port);  // ports are at most 32 bits wide
  }
}

// Passes on the low bits that fit the width: 0x1234 written as 8 bits sends 0x34. A 64-bit request
// becomes one 32-bit write of the low half.
void IoWrite(VORN_HW_WIDTH width, UINT16 port, UINT64 value) {
  switch (width) {
    case VornHwWidth8:
      hw::IoWrite8(port, static_cast<UINT8>(value));
      return;
    case VornHwWidth16:
      hw::IoWrite16(port, static_cast<UINT16>(value));
      return;
    default:
      hw::IoWrite32(port, static_cast<UINT32>(value));
      return;
  }
}

// Unlike ports, memory has a true 64-bit access, which the default case performs.
UINT64 MmioRead(VORN_HW_WIDTH width, UINT64 address) {
  switch (width) {
    case VornHwWidth8:
      return hw::MmioRead8(address);
    case VornHwWidth16:
      return hw::MmioRead16(address);
    case VornHwWidth32:
      return hw::MmioRead32(address);
    default:
      return hw::MmioRead64(address);
  }
}

// Value bits above the chosen width are dropped, and the neighbouring bytes are not touched.
void MmioWrite(VORN_HW_WIDTH width, UINT64 address, UINT64 value) {
  switch (width) {
    case VornHwWidth8:
      hw::MmioWrite8(address, static_cast<UINT8>(value));
      return;
    case VornHwWidth16:
      hw::MmioWrite16(address, static_cast<UINT16>(value));
      return;
    case VornHwWidth32:
      hw::MmioWrite32(address, static_cast<UINT32>(value));
      return;
    default:
      hw::MmioWrite64(address, value);
      return;
  }
}

// The two register structures are separate types, so the fields are carried over one by one, in
// the order EAX, EBX, ECX, EDX.
VORN_CPUID_REGISTERS CpuId(UINT32 leaf, UINT32 subleaf) {
  const hw::CpuIdRegisters r = hw::CpuId(leaf, subleaf);
  return VORN_CPUID_REGISTERS{r.Eax, r.Ebx, r.Ecx, r.Edx};
}

UINT64 ReadTimeStampCounter() {
  return hw::ReadTimeStampCounter();
}

UINT64 TimeStampFrequency() {
  return hw::TimeStampFrequency();
}

}  // namespace board::bus
