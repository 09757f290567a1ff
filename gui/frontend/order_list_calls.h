// What the question expansion calls of the order-list, drive-security and driver-health modules,
// declared here until their headers are on the main line (then this file goes). Weak: a build
// without one of them expands the questions without what that module adds.
#pragma once

#include "setup_data.h"
#include "uefi/base.h"

#define VORN_EXPANSION_CALL __attribute__((weak))

// Rewrite a per-position question's option list (into a copy of its opcodes).
VORN_EXPANSION_CALL void BuildLanguageOptions(CONTROL_INFO *control);
VORN_EXPANSION_CALL void BuildBootOrderOptions(CONTROL_INFO *control, UINT16 position);
VORN_EXPANSION_CALL void BuildDriverOrderOptions(CONTROL_INFO *control, UINT16 position);
VORN_EXPANSION_CALL void BuildLegacyDevOrderOptions(CONTROL_INFO *control, UINT16 position);
VORN_EXPANSION_CALL void BuildDeleteBootOptionList(CONTROL_INFO *control);
VORN_EXPANSION_CALL void BuildDeleteDriverOptionList(CONTROL_INFO *control);
// The drive-security record of a drive refreshed and written back; the id of the drive's prompt.
VORN_EXPANSION_CALL UINT16 UpdateIdeSecDevVariable(UINT32 DeviceIndex);
// Texts of the driver-health items, new pool strings the caller frees.
VORN_EXPANSION_CALL CHAR16 *GetDriverHealthItemText(UINT16 index);
VORN_EXPANSION_CALL CHAR16 *GetDriverHealthControllerText(UINT16 index);
