// The reference board's stand-ins for what the platform lacks: one file each, started in table order by the
// board's entry. A stand-in that fails is reported and the others still start.
#pragma once

#include "uefi/base.h"

namespace board {

struct StandIn {
  const char *Name;
  EFI_STATUS (*Start)();
};

extern const StandIn kStandIns[];
extern const size_t kStandInCount;

}  // namespace board
