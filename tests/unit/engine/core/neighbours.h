// Doubles of the modules the engine core calls that are not built yet, for the core's tests: boot
// options, the launcher, variable storage, the graphical front-end, and a key-code input protocol
// over the fake keyboard.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/boot/boot_calls.h"
#include "hooks.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "uefi/base.h"

namespace neighbours {

// What the doubles saw and what they answer; Reset() before each test.
struct World {
  // Boot options by number; an image "returns" when BootLoadOption is called.
  std::map<UINT16, UINT32> Options;  // number -> attributes
  std::vector<UINT16> Booted;
  std::function<void(UINT16)> OnBoot;
  // Engine variables in storage, by index.
  std::map<UINT32, std::vector<UINT8>> Storage;
  int SetupEntries = 0;
  std::function<EFI_STATUS()> OnSetup;
  UINT8 PasswordState = 0;
  // Virtual milliseconds each key read moves the clock on.
  UINT64 MsPerKeyRead = 0;
};
World &State();
void Reset();

// Installs the key-code input protocol on the console-in handle, reading the fake keyboard.
void InstallKeyCodeInput(fake_uefi::FakeUefi &uefi);

}  // namespace neighbours
