// The board's boot manager: the steps it takes between the end of driver dispatch and the setup driver's POST
// flow, and the small helpers the steps share. Everything here runs once, on the boot-services thread.
#pragma once

#include "runtime/memory.h"
#include "runtime/services.h"

namespace bootmgr {

// A pool buffer that is not zeroed: each of its users writes every byte before reading any.
inline PoolBuffer AllocateUnzeroed(UINTN size) {
  return PoolBuffer::Adopt(VornPoolAllocate(size), size);
}

// Lines on the emulated PC's debug console, each beginning with the boot manager's name. Tests wait for them.
void DebugLine(const char *text);
void DebugStatus(const char *text, EFI_STATUS status);

// The handles that carry a protocol (or every handle, for a null protocol); the buffer goes back to the pool
// when the list goes out of scope.
class HandleList {
 public:
  explicit HandleList(const EFI_GUID *protocol);
  ~HandleList();
  HandleList(const HandleList &) = delete;
  HandleList &operator=(const HandleList &) = delete;

  EFI_HANDLE *begin() const { return handles_; }
  EFI_HANDLE *end() const { return handles_ + count_; }
  UINTN Count() const { return count_; }

 private:
  EFI_HANDLE *handles_ = nullptr;
  UINTN count_ = 0;
};

// Writes "ConOut" and "ConIn" from the console devices present and reconnects those devices, so that the
// console splitter takes each of them (the USB keyboard comes up only this way).
void ConnectConsoles();

// Copies our volume from flash to memory, hands it to the DXE core and dispatches its drivers.
EFI_STATUS DispatchOurVolume();

// Starts "\EFI\BOOT\BOOTX64.EFI" from the first file system that has it; false when none has.
bool StartDefaultLoader();

// Starts the shell application of our volume; returns when the shell exits, or the reason it did not start.
EFI_STATUS StartShell();

}  // namespace bootmgr
