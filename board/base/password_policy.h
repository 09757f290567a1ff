// The board's boot password policy, off by default. With the board setting "PasswordPolicyStandIn" non-zero it
// publishes the policy that leaves the user password to setup entry, so a user can log in to setup as a user.
#pragma once

#include "uefi/base.h"

namespace board {

inline constexpr const CHAR16 kPasswordPolicySetting[] = u"PasswordPolicyStandIn";

// Installs nothing while the setting is off.
EFI_STATUS StartPasswordPolicy();

}  // namespace board
