// The settings a blank variable store lacks and the setup driver needs from its first start: the engine's setup
// variable with its quiet-boot byte (the logo, scaled, in the monitor's native mode) and the boot time-out of
// this board. Variables already stored are left as they are.
#pragma once

#include "uefi/base.h"

namespace board {

// The engine's setup variable: 81 bytes, the last one the quiet-boot byte.
inline constexpr CHAR16 kEngineSetupVariable[] = u"ZYMQRXSetup";
inline constexpr EFI_GUID kEngineSetupGuid = EfiGuid("C811FA38-42C8-4579-A9BB-60E94EDDFB34");
inline constexpr UINTN kEngineSetupSize = 81;
// Non-volatile and boot-service access only: the variable holds the setup passwords.
inline constexpr UINT32 kEngineSetupAttributes = 0x3;
inline constexpr UINTN kQuietBootByte = 80;
inline constexpr UINT8 kQuietBootScaledLogo = 2;
// Seconds the POST screen waits for hot keys.
inline constexpr UINT16 kBoardTimeoutSeconds = 3;

EFI_STATUS StartSetupDefaults();

}  // namespace board
