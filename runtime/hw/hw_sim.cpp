// The board's simulated registers. Without the board protocol (a board that lacks it, a host test that did not
// install it) reads return all ones, as an absent device does on a real bus, and writes go nowhere.
#include "runtime/hw/hw.h"

#include "protocols/hw_sim.h"
#include "runtime/services.h"

namespace hw {
namespace {

// The protocol is looked up once per set of boot services, so tests that bring up a fresh firmware find the new one.
VORN_HW_SIM_PROTOCOL *Sim() {
  static EFI_BOOT_SERVICES *cachedFor = nullptr;
  static VORN_HW_SIM_PROTOCOL *cached = nullptr;
  if (gBS == nullptr) return nullptr;
#ifdef VORN_HOST
  // Host tests bring up and tear down firmware instances that may reuse addresses: always look it up.
  cachedFor = nullptr;
#endif
  if (cachedFor != gBS || cached == nullptr) {
    VOID *interface = nullptr;
    cached = EFI_ERROR(gBS->LocateProtocol(&gVornHwSimProtocolGuid, nullptr, &interface))
                 ? nullptr
                 : static_cast<VORN_HW_SIM_PROTOCOL *>(interface);
    cachedFor = gBS;
  }
  return cached;
}

template <typename T>
T Read(VORN_HW_WIDTH width, UINT16 port) {
  VORN_HW_SIM_PROTOCOL *sim = Sim();
  return sim != nullptr ? static_cast<T>(sim->IoRead(sim, width, port)) : static_cast<T>(~T(0));
}
template <typename T>
void Write(VORN_HW_WIDTH width, UINT16 port, T value) {
  if (VORN_HW_SIM_PROTOCOL *sim = Sim()) sim->IoWrite(sim, width, port, value);
}
template <typename T>
T Load(VORN_HW_WIDTH width, UINT64 address) {
  VORN_HW_SIM_PROTOCOL *sim = Sim();
  return sim != nullptr ? static_cast<T>(sim->MmioRead(sim, width, address)) : static_cast<T>(~T(0));
}
template <typename T>
void Store(VORN_HW_WIDTH width, UINT64 address, T value) {
  if (VORN_HW_SIM_PROTOCOL *sim = Sim()) sim->MmioWrite(sim, width, address, value);
}

}  // namespace

UINT8 IoRead8(UINT16 port) {
  return Read<UINT8>(VornHwWidth8, port);
}
UINT16 IoRead16(UINT16 port) {
  return Read<UINT16>(VornHwWidth16, port);
}
UINT32 IoRead32(UINT16 port) {
  return Read<UINT32>(VornHwWidth32, port);
}
void IoWrite8(UINT16 port, UINT8 value) {
  Write(VornHwWidth8, port, value);
}
void IoWrite16(UINT16 port, UINT16 value) {
  Write(VornHwWidth16, port, value);
}
void IoWrite32(UINT16 port, UINT32 value) {
  Write(VornHwWidth32, port, value);
}

UINT8 MmioRead8(UINT64 address) {
  return Load<UINT8>(VornHwWidth8, address);
}
UINT16 MmioRead16(UINT64 address) {
  return Load<UINT16>(VornHwWidth16, address);
}
UINT32 MmioRead32(UINT64 address) {
  return Load<UINT32>(VornHwWidth32, address);
}
UINT64 MmioRead64(UINT64 address) {
  return Load<UINT64>(VornHwWidth64, address);
}
void MmioWrite8(UINT64 address, UINT8 value) {
  Store(VornHwWidth8, address, value);
}
void MmioWrite16(UINT64 address, UINT16 value) {
  Store(VornHwWidth16, address, value);
}
void MmioWrite32(UINT64 address, UINT32 value) {
  Store(VornHwWidth32, address, value);
}
void MmioWrite64(UINT64 address, UINT64 value) {
  Store(VornHwWidth64, address, value);
}

UINT64 ReadMsr(UINT32 index) {
  VORN_HW_SIM_PROTOCOL *sim = Sim();
  return sim != nullptr ? sim->ReadMsr(sim, index) : ~UINT64(0);
}
void WriteMsr(UINT32 index, UINT64 value) {
  if (VORN_HW_SIM_PROTOCOL *sim = Sim()) sim->WriteMsr(sim, index, value);
}
CpuIdRegisters CpuId(UINT32 leaf, UINT32 subleaf) {
  VORN_CPUID_REGISTERS r{};
  if (VORN_HW_SIM_PROTOCOL *sim = Sim()) sim->CpuId(sim, leaf, subleaf, &r);
  return CpuIdRegisters{r.Eax, r.Ebx, r.Ecx, r.Edx};
}

UINT64 ReadTimeStampCounter() {
  VORN_HW_SIM_PROTOCOL *sim = Sim();
  return sim != nullptr ? sim->ReadTimeStampCounter(sim) : 0;
}
UINT64 TimeStampFrequency() {
  VORN_HW_SIM_PROTOCOL *sim = Sim();
  const UINT64 frequency = sim != nullptr ? sim->TimeStampFrequency(sim) : 0;
  return frequency != 0 ? frequency : 1;
}

}  // namespace hw
