// What the DNS, HTTP and download clients share inside the network stack: the trace level, the controller of the
// last connect, the UDP wait's time-out flag, and the small steps every client repeats (listing the handles of a
// service binding, a bounded wait for a flag that a notify function sets).
#pragma once

#include "protocols/network_clients.h"
#include "uefi/base.h"

// Every trace of the stack uses this level; DebugPrint ignores it.
inline constexpr UINTN kNetTraceLevel = ~UINTN{0};

// Timer periods are counted in 100 ns units.
inline constexpr UINT64 kTimerUnitsPerMs = 10000;

// The controller of the last DNSConnect or HTTPConnect.
extern EFI_HANDLE gNetDeviceHandle;
// Set by the UDP waits' 10-second timer.
extern volatile UINT8 gNetTimeoutFlag;

// The four bytes of an address as one number in memory order, for traces.
inline UINT32 AddressWord(const EFI_IPv4_ADDRESS &address) {
  UINT32 word = 0;
  __builtin_memcpy(&word, address.Addr, sizeof(word));
  return word;
}

// LocateHandleBuffer by protocol; the caller frees the array.
EFI_STATUS NetLocateHandles(const EFI_GUID &protocol, UINTN *count, EFI_HANDLE **handles);

// Notify function of an event whose context is a volatile UINT8 flag: sets it to 1.
VOID EFIAPI NetSetFlag(EFI_EVENT event, VOID *context);

// A one-shot or periodic timer that raises a flag when it runs out, closed with its owner.
class NetDeadline {
 public:
  NetDeadline() = default;
  NetDeadline(const NetDeadline &) = delete;
  NetDeadline &operator=(const NetDeadline &) = delete;
  ~NetDeadline() { Stop(); }

  // Starts (or restarts) the timer: `flag` is cleared now and set when `milliseconds` have passed.
  EFI_STATUS Start(volatile UINT8 *flag, UINT64 milliseconds, bool periodic = false);
  // Moves the deadline `milliseconds` from now again, for a wait that only fails after an idle stretch.
  EFI_STATUS Restart(UINT64 milliseconds);
  void Stop();

 private:
  EFI_EVENT event_ = nullptr;
  volatile UINT8 *flag_ = nullptr;
};
