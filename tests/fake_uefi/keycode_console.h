// The board's keycode input over the fake console's keys, as the engine's key readers expect it:
// each key pressed on the console comes out of ReadKey with no shift or toggle state, and the
// console's key event is the one to wait on.
#pragma once

#include "protocols/keycode_input.h"
#include "runtime/services.h"
#include "tests/fake_uefi/fake_uefi.h"

namespace fake_uefi {

class KeycodeConsole {
 public:
  // Installs the input on the console-in handle. The object must outlive the installation.
  void Install(FakeUefi &uefi) {
    protocol_.Reset = Reset;
    protocol_.ReadKey = ReadKey;
    protocol_.WaitForKey = gST->ConIn->WaitForKey;
    uefi.Install(gKeycodeInputProtocolGuid, &protocol_, uefi.ConsoleInHandle());
  }
  void Uninstall(FakeUefi &uefi) { uefi.Uninstall(uefi.ConsoleInHandle(), gKeycodeInputProtocolGuid, &protocol_); }

 private:
  static EFI_STATUS EFIAPI Reset(KEYCODE_INPUT_PROTOCOL *, BOOLEAN) { return EFI_SUCCESS; }
  static EFI_STATUS EFIAPI ReadKey(KEYCODE_INPUT_PROTOCOL *, KEYCODE_KEY_DATA *data) {
    if (data == nullptr) return EFI_INVALID_PARAMETER;
    *data = {};
    return gST->ConIn->ReadKeyStroke(gST->ConIn, &data->Key);
  }

  KEYCODE_INPUT_PROTOCOL protocol_ = {};
};

}  // namespace fake_uefi
