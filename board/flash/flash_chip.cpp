// The chip's basic command set: every command is a byte written to an address inside the block it concerns, and
// after erase and program commands a read returns the status byte until "read array" is written again.
#include "board/flash/flash_chip.h"

namespace board::flash {
namespace {

constexpr UINT8 kCommandReadArray = 0xFF;
constexpr UINT8 kCommandClearStatus = 0x50;
constexpr UINT8 kCommandBlockErase = 0x20;
constexpr UINT8 kCommandEraseConfirm = 0xD0;
constexpr UINT8 kCommandProgramByte = 0x10;
constexpr UINT8 kStatusReady = 0x80;
// Erase, program, supply-voltage and lock errors.
constexpr UINT8 kStatusErrors = 0x3A;
constexpr UINT8 kErased = 0xFF;
// A chip that never reports ready counts as failed instead of holding setup.
constexpr UINTN kStatusPolls = 1000000;

bool WaitReady(const FlashBus &bus, UINTN offset) {
  for (UINTN poll = 0; poll < kStatusPolls; ++poll) {
    const UINT8 status = bus.Read(bus.Context, offset);
    if ((status & kStatusReady) == 0) continue;
    const bool failed = (status & kStatusErrors) != 0;
    if (failed) bus.Write(bus.Context, offset, kCommandClearStatus);
    bus.Write(bus.Context, offset, kCommandReadArray);
    return !failed;
  }
  bus.Write(bus.Context, offset, kCommandReadArray);
  return false;
}

bool BlockEquals(const FlashBus &bus, UINTN offset, const UINT8 *data) {
  for (UINTN i = 0; i < kEraseBlockSize; ++i) {
    if (bus.Read(bus.Context, offset + i) != data[i]) return false;
  }
  return true;
}

bool EraseBlock(const FlashBus &bus, UINTN offset) {
  bus.Write(bus.Context, offset, kCommandBlockErase);
  bus.Write(bus.Context, offset, kCommandEraseConfirm);
  return WaitReady(bus, offset);
}

bool ProgramBlock(const FlashBus &bus, UINTN offset, const UINT8 *data) {
  for (UINTN i = 0; i < kEraseBlockSize; ++i) {
    if (data[i] == kErased) continue;  // an erased byte already holds it
    bus.Write(bus.Context, offset + i, kCommandProgramByte);
    bus.Write(bus.Context, offset + i, data[i]);
    if (!WaitReady(bus, offset + i)) return false;
  }
  return true;
}

}  // namespace

EFI_STATUS WriteFlashRegion(const FlashBus &bus, UINTN offset, const UINT8 *data, UINTN size, BlockProgress progress,
                            void *progressContext) {
  if (data == nullptr || size % kEraseBlockSize != 0 || offset % kEraseBlockSize != 0) return EFI_INVALID_PARAMETER;
  const UINTN blocks = size / kEraseBlockSize;
  for (UINTN block = 0; block < blocks; ++block) {
    const UINTN at = offset + block * kEraseBlockSize;
    const UINT8 *wanted = data + block * kEraseBlockSize;
    if (!BlockEquals(bus, at, wanted)) {
      if (!EraseBlock(bus, at) || !ProgramBlock(bus, at, wanted) || !BlockEquals(bus, at, wanted)) {
        return EFI_DEVICE_ERROR;
      }
    }
    if (progress != nullptr && !progress(progressContext, blocks - block - 1)) return EFI_ABORTED;
  }
  return EFI_SUCCESS;
}

}  // namespace board::flash
