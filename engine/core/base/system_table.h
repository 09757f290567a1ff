// Lookups in what the platform hands over: the system table's configuration tables and the HOB list.
#pragma once

#include "runtime/hw/hw.h"
#include "uefi/base.h"

// The vendor table of the first configuration-table entry whose GUID equals Guid, or NULL.
VOID *EfiLibGetSystemConfigurationTable(const EFI_GUID *Guid);

// Moves *Hob to the next capsule HOB after the current one (the current HOB itself is never the answer).
// EFI_INVALID_PARAMETER for a NULL pointer; EFI_NOT_FOUND when the list ends first. The first argument is not read.
EFI_STATUS GetNextCapsuleHob(VOID *Unused, VOID **Hob);

// The HOB list the platform hands over (the configuration table of the HOB-list GUID), or NULL when there is none.
// Its first HOB is the hand-off information table.
VOID *GetHobList();

// Time-stamp-counter ticks per second, measured once around a short stall and kept. Inline, since which
// hardware backend answers (the machine's or the simulated one) is chosen when the driver is linked.
inline UINT64 GetTscFrequency() {
  return hw::TimeStampFrequency();
}
