// The console control protocol of older firmware: switches the screen between text and graphics
// and locks console input behind a password.
#pragma once

#include "uefi/base.h"

inline constexpr EFI_GUID gEfiConsoleControlProtocolGuid = EfiGuid("F42F7782-012E-4C12-9956-49F94304F721");

enum EFI_CONSOLE_CONTROL_SCREEN_MODE : UINT32 {
  EfiConsoleControlScreenText,
  EfiConsoleControlScreenGraphics,
  EfiConsoleControlScreenMaxValue
};

struct EFI_CONSOLE_CONTROL_PROTOCOL;

typedef EFI_STATUS(EFIAPI *EFI_CONSOLE_CONTROL_PROTOCOL_GET_MODE)(EFI_CONSOLE_CONTROL_PROTOCOL *This,
                                                                  EFI_CONSOLE_CONTROL_SCREEN_MODE *Mode,
                                                                  BOOLEAN *GopUgaExists, BOOLEAN *StdInLocked);
typedef EFI_STATUS(EFIAPI *EFI_CONSOLE_CONTROL_PROTOCOL_SET_MODE)(EFI_CONSOLE_CONTROL_PROTOCOL *This,
                                                                  EFI_CONSOLE_CONTROL_SCREEN_MODE Mode);
// Locks console input until the same password is given again.
typedef EFI_STATUS(EFIAPI *EFI_CONSOLE_CONTROL_PROTOCOL_LOCK_STD_IN)(EFI_CONSOLE_CONTROL_PROTOCOL *This,
                                                                     CHAR16 *Password);

struct EFI_CONSOLE_CONTROL_PROTOCOL {
  EFI_CONSOLE_CONTROL_PROTOCOL_GET_MODE GetMode;
  EFI_CONSOLE_CONTROL_PROTOCOL_SET_MODE SetMode;
  EFI_CONSOLE_CONTROL_PROTOCOL_LOCK_STD_IN LockStdIn;
};
static_assert(sizeof(EFI_CONSOLE_CONTROL_PROTOCOL) == 24);
