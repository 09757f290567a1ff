// The platform's rule for the user password at POST: a data interface of which the setup engine reads two bytes.
// With Enabled set and Override not 1, POST asks no user password unless "CheckUserPSW" says so; the password is
// then asked when setup is entered, where the user password gives the user's login level.
#pragma once

#include <cstddef>

#include "uefi/base.h"

inline constexpr EFI_GUID gBootPasswordPolicyProtocolGuid = EfiGuid("0302CB4F-AF05-4A16-99A9-31ADCF870890");

inline constexpr UINT8 kBootPasswordPolicyOverrideAsk = 1;  // Override's value that brings the POST prompt back

struct BOOT_PASSWORD_POLICY_PROTOCOL {
  UINT8 Enabled;  // byte 0
  UINT8 Reserved[68];
  UINT8 Override;  // byte 69
};
static_assert(sizeof(BOOT_PASSWORD_POLICY_PROTOCOL) == 70);
static_assert(offsetof(BOOT_PASSWORD_POLICY_PROTOCOL, Override) == 69);
