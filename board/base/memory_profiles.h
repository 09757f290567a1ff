// The board's memory-profile driver: its modules carry both overclocking profiles, and the chosen
// one stays chosen until the machine is reset, as a memory driver that applies it at the next
// training would keep it.
#pragma once

#include "protocols/memory_profiles.h"
#include "uefi/base.h"

namespace board {

EFI_STATUS StartMemoryProfiles();

// Tests: what the modules carry, and back to the board's start (both profiles, none chosen).
void SetMemoryProfilesPresent(UINT8 present);
void ResetMemoryProfiles();
MEMORY_INFO_PROTOCOL &MemoryProfiles();

}  // namespace board
