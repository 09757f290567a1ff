// The fan-control model of the board tools: one record per fan with its five curves, assembled from
// the "DFan" settings, the base curves of "DFanConfig" and the calibration results, written back
// into "DFan" when a profile is chosen, and programmed into the hardware-monitor controller's
// automatic fan-control registers. The DFan page edits curves through it; the QV Mode panels show
// the records.
#pragma once

#include "protocols/fan_control.h"
#include "uefi/base.h"

// Fans with settings, in the order of their "DFan" blocks.
inline constexpr UINT32 kFanSettingIds[] = {14, 15, 16, 17, 20};
inline constexpr UINTN kFanSettingCount = sizeof(kFanSettingIds) / sizeof(kFanSettingIds[0]);
// The DFan page shows the first four; they are the ones with a controller header.
inline constexpr UINT64 kFanPageFanCount = 4;

inline constexpr UINT32 kFanModeCount = 2;
inline constexpr UINT32 kDefaultMinimumDuty[kFanModeCount] = {51, 153};  // 20 % and 60 %
inline constexpr UINT32 kManualTopTemperature = 75;
inline constexpr UINT32 kFullDuty = 255;

// "DFan": five 18-byte blocks (fans 14, 15, 16, 17, 20), found through the setup bridge.
inline constexpr UINTN kDFanBlockSize = 18;
inline constexpr UINTN kDFanSize = kDFanBlockSize * kFanSettingCount;
enum DFanField : UINTN {
  kDFanControl = 0,
  kDFanProfile = 1,
  kDFanManualT3 = 5,
  kDFanManualD3 = 6,
  kDFanManualT2 = 7,   // + mode
  kDFanManualD2 = 9,   // + mode
  kDFanManualT1 = 11,  // + mode
  kDFanManualD1 = 13,  // + mode
  kDFanFanOff = 15,
};
// Control byte values.
inline constexpr UINT8 kDFanControlFullSpeed = 0;
inline constexpr UINT8 kDFanControlMode1 = 2;
inline constexpr UINT8 kDFanControlMode0 = 3;
// "DFanConfig": per slot the mode-0 base curve at 18 * slot and the mode-1 one 9 bytes later
// (T0..T4, D0..D3), then the shared Turbo decrements and Silent increments per point and mode.
inline constexpr UINTN kDFanConfigSize = 110;
inline constexpr UINTN kDFanConfigTurboDecrements = 90;
inline constexpr UINTN kDFanConfigSilentIncrements = 100;

// The templates (a mode-0 and a mode-1 record for fans 14, 15, 16, 17, 18 and 20) and the live
// records (fan ids 14..20, the interface of the calibration-data protocol).
inline constexpr UINTN kFanTemplateFans = 6;
extern FAN_RECORD gFanTemplates[kFanTemplateFans * kFanModeCount];
extern FAN_RECORD gFanRecords[kFanRecordCount];

// Rebuilds the templates and the live records from the variables and installs the records on a new
// handle; the result is that install's status. Without "DFan" or "DFanConfig" (or with one too short)
// the records stay as they were and the result is EFI_NOT_FOUND.
EFI_STATUS LoadFanSettings();
// Writes a chosen profile (and for Manual the curve) into "DFan" and the records and programs the
// fan's controller header. Nothing happens without the bridge or "DFan"; without the fan-control
// protocol only the register writes are skipped.
EFI_STATUS ApplyFanSetting(UINT32 fanId, UINT32 profile, const FAN_CURVE &manual, UINT32 mode, UINT8 fanOff);
// Sets the fan's output type for the mode and copies its template of that mode over its record.
EFI_STATUS SetFanMode(UINT32 fanId, UINT32 mode);
// Normalises a manual curve: temperatures rise by at least 5 degC and end at most at 75.
VOID ClampManualCurve(FAN_CURVE *curve, UINT32 start);

// The live record and the template of a fan id; NULL for an id without one.
FAN_RECORD *FanRecord(UINT32 fanId);
FAN_RECORD *FanTemplate(UINT32 fanId, UINT32 mode);
// Back to the build-time templates and empty records (driver teardown, tests).
VOID ResetFanSettings();

// Conversions between percent and controller duty (single precision, rounding half up).
UINT32 PercentToDuty(UINT32 percent);
UINT32 DutyToPercent(UINT32 duty);
// A curve segment's slope in duty units per degC, integer part in bits 6..3 and eighths in bits 2..0.
INT32 FanSlope(INT32 rise, INT32 run);
