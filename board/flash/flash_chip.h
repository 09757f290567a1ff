// Writing the flash chip: block erase, byte program and read-back over the chip's command interface (the common
// flash interface's basic command set, as the emulated PC's chip speaks it). The bus is given, so tests run the
// same code over a simulated chip.
#pragma once

#include "uefi/base.h"

namespace board::flash {

struct FlashBus {
  // Reads and writes one byte at an offset from the region's start.
  UINT8 (*Read)(void *context, UINTN offset);
  void (*Write)(void *context, UINTN offset, UINT8 value);
  void *Context;
};

inline constexpr UINTN kEraseBlockSize = 4096;

// Called after every block; false stops the write.
using BlockProgress = bool (*)(void *context, UINTN blocksLeft);

// Makes the region at Offset equal to Data (a whole number of erase blocks): blocks already equal are left alone,
// the others are erased, programmed (erased bytes are skipped) and read back. EFI_DEVICE_ERROR when the chip
// reports a failure or a block reads back wrong, EFI_ABORTED when Progress stops it.
EFI_STATUS WriteFlashRegion(const FlashBus &bus, UINTN offset, const UINT8 *data, UINTN size, BlockProgress progress,
                            void *progressContext);

}  // namespace board::flash
