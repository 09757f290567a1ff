// The board driver's entry: starts every stand-in. The entry reports success even when a stand-in failed: a failed
// entry unloads the image, and the stand-ins that did start (or started half-way) have protocols and notifications
// that point into it. Each failure is on the debug console instead.
#include "board/base/board_entry.h"

#include "board/base/stand_ins.h"
#include "board/base/trace.h"
#include "uefi/system_table.h"

namespace board {

EFI_STATUS StartBoard() {
  for (size_t i = 0; i < kStandInCount; ++i) {
    const EFI_STATUS status = kStandIns[i].Start();
    if (EFI_ERROR(status)) {
      char line[96] = "stand-in did not start: ";
      size_t length = sizeof("stand-in did not start: ") - 1;
      for (const char *c = kStandIns[i].Name; *c != '\0' && length + 1 < sizeof(line); ++c) line[length++] = *c;
      line[length] = '\0';
      TraceStatus(line, status);
    }
  }
  Trace("board started");
  return EFI_SUCCESS;
}

}  // namespace board

#ifdef VORN_FIRMWARE
EFI_STATUS VornImageEntry(EFI_HANDLE /*imageHandle*/, EFI_SYSTEM_TABLE * /*systemTable*/) {
  return board::StartBoard();
}
#endif
