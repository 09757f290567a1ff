// The boot password policy is plain data: the setup engine reads it once, when POST starts.
#include "board/base/password_policy.h"

#include "board/legacy_bios.h"
#include "protocols/boot_password_policy.h"
#include "runtime/services.h"
#include "uefi/runtime_services.h"

namespace board {
namespace {

BOOT_PASSWORD_POLICY_PROTOCOL gPolicy = {};

bool SettingOn() {
  UINT8 value = 0;
  UINTN size = sizeof(value);
  return !EFI_ERROR(gRT->GetVariable(const_cast<CHAR16 *>(kPasswordPolicySetting),
                                     const_cast<EFI_GUID *>(&gBoardSettingsGuid), nullptr, &size, &value)) &&
         value != 0;
}

}  // namespace

EFI_STATUS StartPasswordPolicy() {
  if (!SettingOn()) return EFI_SUCCESS;  // off: nothing to start, nothing failed
  gPolicy = {};
  gPolicy.Enabled = 1;
  EFI_HANDLE handle = nullptr;
  return gBS->InstallProtocolInterface(&handle, const_cast<EFI_GUID *>(&gBootPasswordPolicyProtocolGuid),
                                       EFI_NATIVE_INTERFACE, &gPolicy);
}

}  // namespace board
