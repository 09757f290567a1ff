// The TPM's register page at 0xFED40000. The reference board has no TPM: the page reads all ones, which is how board
// code tells that none is fitted. A test that wants one sets its registers as plain registers, which take precedence.
#include "board/base/hwsim/registers.h"

namespace board::hwsim {
namespace {

constexpr UINT64 kTpmBase = 0xFED40000;
constexpr UINT64 kTpmSize = 5 * 0x1000;  // one page per locality

UINT64 ReadAbsent(UINT64, VORN_HW_WIDTH) {
  return ~UINT64{0};
}
void WriteAbsent(UINT64, VORN_HW_WIDTH, UINT64) {}

}  // namespace

void InstallTpmAbsent() {
  AddWindow(Space::Mmio, Window{kTpmBase, kTpmSize, ReadAbsent, WriteAbsent});
}

}  // namespace board::hwsim
