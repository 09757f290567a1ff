// Control conditions: whether a control is visible, grayed out or hidden, and whether a check fails, from the IFR
// condition scopes around it and its access level. Also the defaults of a RESET_BUTTON, defaults given as
// expressions, and the refresh of questions whose REFRESH_ID event group is signalled.
#pragma once

#include "engine/forms/conditions/condition_calls.h"
#include "setup_data.h"
#include "uefi/base.h"
#include "uefi/device_path.h"

// Condition results.
inline constexpr UINT8 COND_NONE = 0;
inline constexpr UINT8 COND_SUPPRESS = 1;
inline constexpr UINT8 COND_GRAYOUT = 3;
inline constexpr UINT8 COND_INCONSISTENT = 4;
inline constexpr UINT8 COND_NOSUBMIT = 5;

// Engine strings of the check message boxes.
inline constexpr UINT16 kStringInconsistencyError = 76;
inline constexpr UINT16 kStringSubmitError = 77;

// The result for a CONTROL_INFO, or a 64-byte header made for the purpose.
UINT8 EvaluateControlCondition(const CONTROL_INFO *Control);
// TRUE after showing the first failing INCONSISTENT_IF of the page.
BOOLEAN CheckPageInconsistency(UINT32 PageIndex);
// TRUE after showing the first failing NO_SUBMIT_IF of all pages.
BOOLEAN CheckNoSubmit();
// The result of one option of a selection question under ConditionOpcode (condition_calls.h):
// UINTN EvaluateOptionCondition(CONTROL_INFO *Control, UINT8 *ConditionOpcode, UINT8 *OptionOpcode);
// The value of the question's DEFAULT expression in the question's storage form in Buffer (at least 8 bytes,
// or the storage width when larger); the width, 0 when there is none.
UINT16 EvaluateDefaultValue(const CONTROL_INFO *Control, UINT8 *Buffer, UINTN BufferSize);
// Writes the defaults of DefaultId for every control of the reset button's page.
EFI_STATUS ApplyResetButtonDefaults(const CONTROL_INFO *ResetControl, UINT16 DefaultId);

// REFRESH_ID: an event in the question's event group re-reads it from storage; RegisterRefreshEvent and the
// per-control CloseRefreshEvent, which a withdrawn formset's controls go through, are in condition_calls.h.

// The device path of the driver that installed a package list, and its text through the device-path-to-text
// protocol (a pool string the caller frees).
EFI_STATUS GetPackageListDevicePath(EFI_HII_HANDLE HiiHandle, EFI_DEVICE_PATH_PROTOCOL **DevicePath);
EFI_STATUS DevicePathToText(const EFI_DEVICE_PATH_PROTOCOL *DevicePath, CHAR16 **Text);

// Closes every refresh event and frees the registrations (driver unload, tests).
void ReleaseRefreshEvents();
