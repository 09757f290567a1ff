// Host builds: a machine without devices. The time-stamp counter stays 0 unless a test gives the simulation a source.
#include "board/base/hwsim/bus.h"

namespace board::bus {
namespace {

UINT64 AllOnes(VORN_HW_WIDTH width) {
  return width >= VornHwWidth64 ? ~UINT64{0} : (UINT64{1} << (8 * width)) - 1;
}

// A nominal 1 GHz, so that tests that only divide by it get sane figures.
constexpr UINT64 kHostFrequency = 1000000000;

}  // namespace

UINT64 IoRead(VORN_HW_WIDTH width, UINT16) {
  return AllOnes(width);
}
void IoWrite(VORN_HW_WIDTH, UINT16, UINT64) {}
UINT64 MmioRead(VORN_HW_WIDTH width, UINT64) {
  return AllOnes(width);
}
void MmioWrite(VORN_HW_WIDTH, UINT64, UINT64) {}
VORN_CPUID_REGISTERS CpuId(UINT32, UINT32) {
  return VORN_CPUID_REGISTERS{};
}
UINT64 ReadTimeStampCounter() {
  return 0;
}
UINT64 TimeStampFrequency() {
  return kHostFrequency;
}

}  // namespace board::bus
