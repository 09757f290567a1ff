// The boot password policy stand-in: off by default; on, the policy that leaves the user password to setup entry.
#include <gtest/gtest.h>

#include "board/base/password_policy.h"
#include "board/legacy_bios.h"
#include "protocols/boot_password_policy.h"
#include "tests/fake_uefi/fake_uefi.h"

namespace {

TEST(PasswordPolicyStandIn, IsPublishedOnlyWhenTheBoardSettingIsOn) {
  for (const bool on : {false, true}) {
    fake_uefi::FakeUefi uefi;
    if (on) uefi.SetVariable(board::kPasswordPolicySetting, board::gBoardSettingsGuid, {1});
    ASSERT_EQ(board::StartPasswordPolicy(), EFI_SUCCESS);
    const auto *policy = uefi.Locate<BOOT_PASSWORD_POLICY_PROTOCOL>(gBootPasswordPolicyProtocolGuid);
    if (!on) {
      EXPECT_EQ(policy, nullptr);
      continue;
    }
    ASSERT_NE(policy, nullptr);
    EXPECT_EQ(policy->Enabled, 1);
    EXPECT_NE(policy->Override, kBootPasswordPolicyOverrideAsk) << "the override would bring the POST prompt back";
  }
}

}  // namespace
