// The key-code input protocol: the keyboard as the setup engine reads it, one 20-byte key record per read. The
// reference board installs it on the console-in and console-out handles, over the firmware's text input.
#pragma once

#include "uefi/base.h"
#include "uefi/console.h"

inline constexpr EFI_GUID gKeycodeInputProtocolGuid = EfiGuid("0ADFB62D-FF74-484C-8944-F85C4BEA87A8");

// The first 12 bytes are laid out as EFI_KEY_DATA, so a record can be filled by ReadKeyStrokeEx. A record whose
// toggle state has EFI_KEY_STATE_EXPOSED and that carries neither scan code nor character reports only a change of
// the shift or toggle keys: it is no key.
struct KEYCODE_KEY_DATA {
  EFI_INPUT_KEY Key;
  EFI_KEY_STATE KeyState;
  // Further key fields of this protocol. The reference board's keyboard reports none and leaves them zero.
  UINT8 Reserved[8];
};
static_assert(sizeof(KEYCODE_KEY_DATA) == 20);
static_assert(offsetof(KEYCODE_KEY_DATA, KeyState) == 4 && offsetof(KEYCODE_KEY_DATA, Reserved) == 12);

struct KEYCODE_INPUT_PROTOCOL;

typedef EFI_STATUS(EFIAPI *KEYCODE_INPUT_RESET)(KEYCODE_INPUT_PROTOCOL *This, BOOLEAN ExtendedVerification);
// EFI_NOT_READY when no key is waiting; EFI_INVALID_PARAMETER for a null record.
typedef EFI_STATUS(EFIAPI *KEYCODE_INPUT_READ_KEY)(KEYCODE_INPUT_PROTOCOL *This, KEYCODE_KEY_DATA *KeyData);

struct KEYCODE_INPUT_PROTOCOL {
  KEYCODE_INPUT_RESET Reset;
  KEYCODE_INPUT_READ_KEY ReadKey;  // slot 1
  EFI_EVENT WaitForKey;            // signalled while a key is waiting
};
static_assert(sizeof(KEYCODE_INPUT_PROTOCOL) == 24);
static_assert(offsetof(KEYCODE_INPUT_PROTOCOL, ReadKey) == 8);
