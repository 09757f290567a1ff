// The platform's text console draws on the same screen as its graphics, and boot loaders switch no modes, so the
// mode is the engine's record of what it shows: graphics mode holds no text back (a boot loader started after the
// logo must still be seen). The lock holds for the key-code protocol, through which the setup reads the keyboard.
#include "board/base/console_control.h"

#include "board/base/tpl.h"
#include "board/base/trace.h"
#include "runtime/services.h"
#include "uefi/console_control.h"
#include "uefi/graphics_output.h"

namespace board {
namespace {

// Longer passwords are refused rather than cut, so that what unlocks is exactly what locked.
constexpr size_t kMaxPasswordLength = 32;

struct InputLock {
  bool Locked = false;
  size_t Length = 0;
  CHAR16 Password[kMaxPasswordLength] = {};
  // The last Length characters typed, oldest first.
  CHAR16 Typed[kMaxPasswordLength] = {};
};

EFI_CONSOLE_CONTROL_SCREEN_MODE gMode = EfiConsoleControlScreenText;
InputLock gLock;
EFI_HANDLE gHandle = nullptr;

// The password does not stay in memory once it has done its work.
void Wipe(CHAR16 *text, size_t count) {
  volatile CHAR16 *bytes = text;
  for (size_t i = 0; i < count; ++i) bytes[i] = 0;
}

void Unlock() {
  Wipe(gLock.Password, kMaxPasswordLength);
  Wipe(gLock.Typed, kMaxPasswordLength);
  gLock.Length = 0;
  gLock.Locked = false;
}

// Compares every character, so the time taken does not tell how much of a guess was right.
bool SameText(const CHAR16 *a, const CHAR16 *b, size_t length) {
  CHAR16 difference = 0;
  for (size_t i = 0; i < length; ++i) difference |= static_cast<CHAR16>(a[i] ^ b[i]);
  return difference == 0;
}

bool MatchesPassword(const CHAR16 *candidate) {
  size_t length = 0;
  while (length <= kMaxPasswordLength && candidate[length] != 0) ++length;
  if (length != gLock.Length) return false;
  return SameText(candidate, gLock.Password, gLock.Length);
}

EFI_STATUS EFIAPI GetMode(EFI_CONSOLE_CONTROL_PROTOCOL * /*This*/, EFI_CONSOLE_CONTROL_SCREEN_MODE *mode,
                          BOOLEAN *gopUgaExists, BOOLEAN *stdInLocked) {
  if (mode == nullptr) return EFI_INVALID_PARAMETER;
  *mode = gMode;
  if (gopUgaExists != nullptr) {
    VOID *gop = nullptr;
    *gopUgaExists = EFI_ERROR(gBS->LocateProtocol(&gEfiGraphicsOutputProtocolGuid, nullptr, &gop)) ? FALSE : TRUE;
  }
  if (stdInLocked != nullptr) *stdInLocked = InputLocked() ? TRUE : FALSE;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SetMode(EFI_CONSOLE_CONTROL_PROTOCOL * /*This*/, EFI_CONSOLE_CONTROL_SCREEN_MODE mode) {
  if (mode >= EfiConsoleControlScreenMaxValue) return EFI_INVALID_PARAMETER;
  gMode = mode;
  return EFI_SUCCESS;
}

// Unlocked: locks with the password. Locked: the same password unlocks, another is refused.
EFI_STATUS EFIAPI LockStdIn(EFI_CONSOLE_CONTROL_PROTOCOL * /*This*/, CHAR16 *password) {
  if (password == nullptr || password[0] == 0) return EFI_INVALID_PARAMETER;
  TplScope scope(kInputTpl);
  if (gLock.Locked) {
    if (!MatchesPassword(password)) return EFI_ACCESS_DENIED;
    Unlock();
    return EFI_SUCCESS;
  }
  size_t length = 0;
  while (length < kMaxPasswordLength && password[length] != 0) ++length;
  if (password[length] != 0) return EFI_INVALID_PARAMETER;
  for (size_t i = 0; i < length; ++i) gLock.Password[i] = password[i];
  gLock.Length = length;
  gLock.Locked = true;
  Trace("console input locked");
  return EFI_SUCCESS;
}

EFI_CONSOLE_CONTROL_PROTOCOL gProtocol = {GetMode, SetMode, LockStdIn};

}  // namespace

bool InputLocked() {
  TplScope scope(kInputTpl);
  return gLock.Locked;
}

bool DeliverKey(const EFI_INPUT_KEY &key) {
  TplScope scope(kInputTpl);
  if (!gLock.Locked) return true;
  if (key.UnicodeChar == 0) return false;  // a key without a character is no part of a password
  for (size_t i = 1; i < gLock.Length; ++i) gLock.Typed[i - 1] = gLock.Typed[i];
  gLock.Typed[gLock.Length - 1] = key.UnicodeChar;
  if (SameText(gLock.Typed, gLock.Password, gLock.Length)) {
    Unlock();
    Trace("console input unlocked");
  }
  return false;
}

EFI_STATUS StartConsoleControl() {
  gMode = EfiConsoleControlScreenText;
  Unlock();
  gHandle = nullptr;
  return gBS->InstallProtocolInterface(&gHandle, &gEfiConsoleControlProtocolGuid, EFI_NATIVE_INTERFACE, &gProtocol);
}

}  // namespace board
