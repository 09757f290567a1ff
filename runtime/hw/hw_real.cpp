// Real instructions, for the driver linked for real hardware.
#include "runtime/hw/hw.h"

#include "runtime/services.h"

namespace hw {
namespace {

template <typename T>
T Load(UINT64 address) {
  // A device register is an address by nature.
  return *reinterpret_cast<volatile T *>(static_cast<uintptr_t>(address));
}
template <typename T>
void Store(UINT64 address, T value) {
  *reinterpret_cast<volatile T *>(static_cast<uintptr_t>(address)) = value;
}

UINT64 gTscFrequency = 0;
// Long enough for a stable figure, short enough not to be felt at start-up.
constexpr UINTN kCalibrationMicroseconds = 2000;

}  // namespace

UINT8 IoRead8(UINT16 port) {
  UINT8 value;
  __asm__ volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
  return value;
}
UINT16 IoRead16(UINT16 port) {
  UINT16 value;
  __asm__ volatile("inw %1, %0" : "=a"(value) : "Nd"(port));
  return value;
}
UINT32 IoRead32(UINT16 port) {
  UINT32 value;
  __asm__ volatile("inl %1, %0" : "=a"(value) : "Nd"(port));
  return value;
}
void IoWrite8(UINT16 port, UINT8 value) {
  __asm__ volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}
void IoWrite16(UINT16 port, UINT16 value) {
  __asm__ volatile("outw %0, %1" : : "a"(value), "Nd"(port));
}
void IoWrite32(UINT16 port, UINT32 value) {
  __asm__ volatile("outl %0, %1" : : "a"(value), "Nd"(port));
}

UINT8 MmioRead8(UINT64 address) {
  return Load<UINT8>(address);
}
UINT16 MmioRead16(UINT64 address) {
  return Load<UINT16>(address);
}
UINT32 MmioRead32(UINT64 address) {
  return Load<UINT32>(address);
}
UINT64 MmioRead64(UINT64 address) {
  return Load<UINT64>(address);
}
void MmioWrite8(UINT64 address, UINT8 value) {
  Store(address, value);
}
void MmioWrite16(UINT64 address, UINT16 value) {
  Store(address, value);
}
void MmioWrite32(UINT64 address, UINT32 value) {
  Store(address, value);
}
void MmioWrite64(UINT64 address, UINT64 value) {
  Store(address, value);
}

UINT64 ReadMsr(UINT32 index) {
  UINT32 low, high;
  __asm__ volatile("rdmsr" : "=a"(low), "=d"(high) : "c"(index));
  return (static_cast<UINT64>(high) << 32) | low;
}
void WriteMsr(UINT32 index, UINT64 value) {
  __asm__ volatile("wrmsr" : : "c"(index), "a"(static_cast<UINT32>(value)), "d"(static_cast<UINT32>(value >> 32)));
}
CpuIdRegisters CpuId(UINT32 leaf, UINT32 subleaf) {
  CpuIdRegisters r;
  __asm__ volatile("cpuid" : "=a"(r.Eax), "=b"(r.Ebx), "=c"(r.Ecx), "=d"(r.Edx) : "a"(leaf), "c"(subleaf));
  return r;
}

UINT64 ReadTimeStampCounter() {
  UINT32 low, high;
  __asm__ volatile("rdtsc" : "=a"(low), "=d"(high));
  return (static_cast<UINT64>(high) << 32) | low;
}

UINT64 TimeStampFrequency() {
  if (gTscFrequency != 0) return gTscFrequency;
  const UINT64 start = ReadTimeStampCounter();
  gBS->Stall(kCalibrationMicroseconds);
  const UINT64 elapsed = ReadTimeStampCounter() - start;
  gTscFrequency = elapsed * (1000000 / kCalibrationMicroseconds);
  if (gTscFrequency == 0) gTscFrequency = 1;
  return gTscFrequency;
}

}  // namespace hw
