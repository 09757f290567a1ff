// The upper CMOS bank of the chipset (index port 0x72, data port 0x73), which the emulated PC lacks: the board's
// own flags live there.
#include "board/base/hwsim/registers.h"

namespace board::hwsim {
namespace {

constexpr UINT16 kCmosIndexPort = 0x72;
constexpr UINT64 kCmosPorts = 2;  // index, data
constexpr UINT64 kIndexOffset = 0;
constexpr UINT64 kDataOffset = 1;
constexpr size_t kBankSize = 256;

// Register 0x84 holds the board's flags; bit 1 is set until setup clears it before a reset.
constexpr UINT8 kBoardFlagsRegister = 0x84;
constexpr UINT8 kBoardFlagsDefault = 0x02;

struct CmosBank {
  UINT8 Index;
  UINT8 Bytes[kBankSize];
};

CmosBank gBank;

// The bank is byte-wide; a wider access reads nothing meaningful, as on the chipset.
UINT64 ReadCmos(UINT64 offset, VORN_HW_WIDTH width) {
  if (width != VornHwWidth8) return ~UINT64{0};
  return offset == kIndexOffset ? gBank.Index : gBank.Bytes[gBank.Index];
}

void WriteCmos(UINT64 offset, VORN_HW_WIDTH width, UINT64 value) {
  if (width != VornHwWidth8) return;
  if (offset == kIndexOffset) {
    gBank.Index = static_cast<UINT8>(value);
  } else if (offset == kDataOffset) {
    gBank.Bytes[gBank.Index] = static_cast<UINT8>(value);
  }
}

}  // namespace

void InstallCmosBank() {
  gBank = CmosBank{};
  gBank.Bytes[kBoardFlagsRegister] = kBoardFlagsDefault;
  AddWindow(Space::Io, Window{kCmosIndexPort, kCmosPorts, ReadCmos, WriteCmos});
}

}  // namespace board::hwsim
