// The reference board's hardware-monitor controller: banked byte registers with four automatic
// fan-control headers, and the board register file beside it (the CPU fan's temperature offset,
// the platform type). When the setup latches a new curve, each connected fan settles at the speed
// its curve gives for the present temperature, which the monitor's fan readings then show.
#pragma once

#include <cstddef>

#include "uefi/base.h"

namespace board::fans {

inline constexpr UINT32 kFanHeaders = 4;
// The last register writes, oldest first, for tests that check what the setup programmed.
inline constexpr size_t kWriteTraceLength = 64;
struct RegisterWrite {
  UINT8 Bank;
  UINT8 Register;
  UINT8 Value;
};

UINT8 ControllerRegister(UINT8 bank, UINT8 reg);
void SetControllerRegister(UINT8 bank, UINT8 reg, UINT8 value);
size_t WriteTrace(RegisterWrite *out, size_t capacity);
void ClearWriteTrace();

// The duty (0..255) a header's programmed curve gives at a temperature in degC.
UINT32 HeaderDuty(UINT32 header, INT32 temperature);
// Full-speed rpm of each header's fan; 0 = nothing connected.
void SetFanFullSpeed(UINT32 header, INT32 rpm);

// Board registers (BOARD_REGISTER_PROTOCOL).
void SetBoardRegister(UINT32 reg, UINT8 value);

EFI_STATUS StartFanController();
EFI_STATUS StartBoardRegisters();

}  // namespace board::fans
