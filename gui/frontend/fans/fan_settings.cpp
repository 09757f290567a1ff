/*
 * Builds each fan's curves from the setup variables, keeps them in two tables and programs the fan
 * controller when a setting is applied. gFanTemplates holds one record per fan and mode, and
 * gFanRecords holds the record of the mode in use, copied from its template. LoadFanSettings fills
 * both and publishes gFanRecords as a protocol. ApplyFanSetting writes a choice into the cached
 * "DFan" block and the records, then programs the header from the template. The build-time
 * templates have empty preset curves, so a load has to come before a preset is applied. SetFanMode
 * switches the output type and swaps the record for the other mode's template.
 */
#include "gui/frontend/fans/fan_settings.h"

#include <cstring>

#include "runtime/memory.h"
#include "gui/frontend/board_info.h"
#include "protocols/setup_bridge.h"
#include "runtime/hw/hw.h"
#include "runtime/services.h"
#include "setup_data.h"
#include "uefi/runtime_services.h"

// The provider record belongs to the board readouts; a build without them has no fan count to keep.
#pragma weak gBoardInfoProvider

namespace {

// The first two variables are reached through the setup bridge's working cache, the other three
// are read with GetVariable.
constexpr const CHAR16 kDFanName[] = u"DFan";
constexpr const CHAR16 kDFanConfigName[] = u"DFanConfig";
constexpr const CHAR16 kCalibrateDataName[] = u"FanCalibrateData";
constexpr const CHAR16 kCalibrateFlagName[] = u"FanCalibrateFlag";
constexpr const CHAR16 kHwmFeaturesName[] = u"SetupHWMFeatures";

constexpr UINTN kCalibratedFans = 4;  // fans 14..17
constexpr UINTN kHwmFeaturesSize = 7;
// "FanCalibrateFlag": which mode a fan's calibration applies to.
constexpr UINT32 kCalibratedForMode1 = 1;
constexpr UINT32 kCalibratedForMode0 = 2;

constexpr UINT32 kMaxPercent = 100;
constexpr UINT32 kClampStep = 5;  // degC between neighbouring manual points
constexpr UINT32 kPumpStartTemperature = 20;
// The position in this list is the fan's row in gFanTemplates. BuildTemplates and FanTemplate both
// index by it, so the order may change only for both together, which sharing this array ensures.
constexpr UINT32 kTemplateFanIds[kFanTemplateFans] = {14, 15, 16, 17, 18, 20};
// Fans whose mode-1 curves may switch the fan off.
constexpr bool FanOffAvailable(UINT32 fanId) {
  return fanId == 15 || fanId == 16 || fanId == 17 || fanId == 18 || fanId == 20;
}

// Controller registers. Bank 0 holds each header's first segment (8 registers per header), bank 2
// its second and third segments (16 per header).
constexpr UINT8 kBankSegment1 = 0;
constexpr UINT8 kBankSegment2 = 2;
constexpr UINT8 kRegControl = 0x60;  // + 8k: bit 7 = automatic mode; in manual mode with the fan off, T1
constexpr UINT8 kRegStartTemperature = 0x61;
constexpr UINT8 kRegFullTemperature = 0x62;
constexpr UINT8 kRegStartDuty = 0x63;
constexpr UINT8 kRegSlope = 0x64;
constexpr UINT8 kRegSlopeExtra = 0x65;
constexpr UINT8 kRegSegment2Temperature = 0x10;  // + 16k
constexpr UINT8 kRegSegment2Delta = 0x11;
constexpr UINT8 kRegSegment2Extra = 0x13;
constexpr UINT8 kRegSegment3A = 0x15;
constexpr UINT8 kRegSegment3B = 0x19;
constexpr UINT8 kRegLatch = 0x0A;
constexpr UINT8 kRegEnableLow = 0x14;   // + n for headers 1..3
constexpr UINT8 kRegEnableHigh = 0x1A;  // + n for header 4
constexpr UINT8 kAutomatic = 0x80;
constexpr UINT8 kBit7 = 0x80;
constexpr UINT8 kSlopeMask = 0x7F;
// Slopes are in eighths of a duty step per degree, so the largest seven-bit value stands for
// 15.875 steps per degree.
constexpr INT32 kSteepestSlope = 0x7F;
constexpr UINT32 kHeaderCount = 4;

// The fan output-type registers: code 3 sets a fan's bit in both, code 2 only in the first.
constexpr UINT64 kOutputTypeA = 0xFEC30000;
constexpr UINT64 kOutputTypeB = 0xFEC30008;
constexpr UINT32 kOutputTypeFirstBit = 2;
constexpr UINT32 kOutputCodeMode1 = 2;
constexpr UINT32 kOutputCodeMode0 = 3;
constexpr UINT32 kPumpOutputIndex = 5;

constexpr FAN_CURVE kFullSpeedCurve = {{0, 100, 100, 100, 100}, {255, 255, 255, 255, 255}};

// Everything not set here starts as zero, including the Standard, Silent, Turbo and Manual curves,
// which LoadFanSettings fills in later.
constexpr FAN_RECORD BuildTemplate(UINT32 fanId, UINT32 mode) {
  FAN_RECORD record{};
  record.FanId = fanId;
  record.Mode = mode;
  record.FanOffAvailable = mode == 1 && FanOffAvailable(fanId) ? 1 : 0;
  record.FullSpeed = kFullSpeedCurve;
  record.StartTemperature = fanId == kFanIdPump ? kPumpStartTemperature : 0;
  record.MinimumDuty = kDefaultMinimumDuty[mode];
  return record;
}

struct TemplateTable {
  FAN_RECORD Records[kFanTemplateFans * kFanModeCount];
};
constexpr TemplateTable BuildTemplates() {
  TemplateTable table{};
  for (UINTN fan = 0; fan < kFanTemplateFans; ++fan) {
    for (UINT32 mode = 0; mode < kFanModeCount; ++mode) {
      table.Records[fan * kFanModeCount + mode] = BuildTemplate(kTemplateFanIds[fan], mode);
    }
  }
  return table;
}
constexpr TemplateTable kBuildTimeTemplates = BuildTemplates();

// Which "DFan" block a fan id has; kFanSettingCount for none.
UINTN SettingSlot(UINT32 fanId) {
  for (UINTN slot = 0; slot < kFanSettingCount; ++slot) {
    if (kFanSettingIds[slot] == fanId) return slot;
  }
  return kFanSettingCount;
}

SETUP_BRIDGE_PROTOCOL *Bridge() {
  VOID *interface = nullptr;
  if (gBS == nullptr || EFI_ERROR(gBS->LocateProtocol(&gSetupBridgeProtocolGuid, nullptr, &interface))) {
    return nullptr;
  }
  return static_cast<SETUP_BRIDGE_PROTOCOL *>(interface);
}

// A pointer into the working cache when the variable is there with at least `need` bytes.
UINT8 *FindCached(SETUP_BRIDGE_PROTOCOL *bridge, const CHAR16 *name, UINTN need) {
  if (bridge == nullptr || bridge->FindVariable == nullptr) return nullptr;
  VOID *data = nullptr;
  UINTN size = kDFanSize;
  if (EFI_ERROR(bridge->FindVariable(name, &gSetupVariableGuid, &data, &size)) || data == nullptr) return nullptr;
  // The working cache holds what the board stored; a short variable is not read past its end.
  if (size < need) return nullptr;
  return static_cast<UINT8 *>(data);
}

// Reads exactly `size` bytes of a variable; false for a missing or differently sized one.
bool ReadVariable(const CHAR16 *name, const EFI_GUID &guid, VOID *buffer, UINTN size) {
  if (gRT == nullptr) return false;
  UINTN got = size;
  const EFI_STATUS status =
      gRT->GetVariable(const_cast<CHAR16 *>(name), const_cast<EFI_GUID *>(&guid), nullptr, &got, buffer);
  // A longer variable already fails in GetVariable, as the buffer is too small; the size
  // comparison catches a shorter one, which succeeds but fills only part of the buffer.
  return !EFI_ERROR(status) && got == size;
}

// The CPU fan's temperature offset from the board register; 0 when the board does not say.
UINT8 ReadCpuFanOffset() {
  VOID *interface = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gBoardRegisterProtocolGuid, nullptr, &interface))) return 0;
  auto *registers = static_cast<BOARD_REGISTER_PROTOCOL *>(interface);
  BOARD_REGISTER_ACCESS access{};
  if (registers->Open == nullptr || EFI_ERROR(registers->Open(registers, &access))) return 0;
  UINT8 offset = 0;
  if (registers->ReadRegister == nullptr ||
      EFI_ERROR(registers->ReadRegister(registers, kBoardRegisterCpuFanOffset, &offset))) {
    return 0;
  }
  return offset;
}

UINT32 LimitPercent(UINT32 percent) {
  return percent > kMaxPercent ? kMaxPercent : percent;
}

// What LoadFanSettings reads before it builds anything.
struct FanInputs {
  UINT8 *DFan;
  const UINT8 *Config;
  UINT8 Calibration[kCalibratedFans];
  bool CalibrationPresent;
  UINT32 Flags[kCalibratedFans];
  UINT8 HwmFeatures[kHwmFeaturesSize];
  bool HwmFeaturesRead;
  UINT8 CpuOffset;
};

// The calibration values and the flags are separate variables, and either may be missing.
// CalibratedMinimumDuty needs both before it uses a calibrated value.
void ReadCalibration(FanInputs *in) {
  PoolBuffer calibration = PoolBuffer::Allocate(kCalibratedFans);
  in->CalibrationPresent =
      calibration && ReadVariable(kCalibrateDataName, gFanCalibrateDataGuid, calibration.Data(), kCalibratedFans);
  if (in->CalibrationPresent) std::memcpy(in->Calibration, calibration.Data(), kCalibratedFans);
  if (!ReadVariable(kCalibrateFlagName, gSetupVariableGuid, in->Flags, sizeof(in->Flags))) {
    // A short variable may have filled part of the array, so all of it is cleared. Zero matches
    // neither mode, which turns calibration off for each fan.
    std::memset(in->Flags, 0, sizeof(in->Flags));
  }
}

// An explicit mode 1 in the control byte wins. The feature byte is consulted only for control
// values 0 and 1, and only a feature value of exactly 1 selects mode 1; everything else, full
// speed included, gives mode 0.
UINT32 ChosenMode(const FanInputs &in, UINT32 fanId, const UINT8 *block) {
  const UINT8 control = block[kDFanControl];
  if (control == kDFanControlMode1) return 1;
  const UINTN feature = fanId - kFanIdCpu;
  if ((control == 0 || control == 1) && in.HwmFeaturesRead && feature < kHwmFeaturesSize &&
      in.HwmFeatures[feature] == 1) {
    return 1;
  }
  return 0;
}

UINT32 StoredProfile(const UINT8 *block) {
  // Full speed is held in the control byte, so it overrides whatever profile byte is stored.
  if (block[kDFanControl] == kDFanControlFullSpeed) return kFanProfileFullSpeed;
  // A damaged profile byte would pick a curve (and a page button) that does not exist.
  const UINT32 stored = block[kDFanProfile];
  return stored > kFanProfileFullSpeed ? UINT32{kFanProfileStandard} : stored;
}

// The calibration is a percentage and counts only for the mode its flag names: with flag 1, a
// stored 30 gives duty 77 in mode 1, while mode 0 gets its default minimum.
UINT32 CalibratedMinimumDuty(const FanInputs &in, UINT32 fanId, UINT32 mode) {
  const UINTN fan = fanId - kFanIdCpu;
  const UINT32 wanted = mode == 1 ? kCalibratedForMode1 : kCalibratedForMode0;
  if (fan < kCalibratedFans && in.CalibrationPresent && in.Flags[fan] == wanted) {
    return PercentToDuty(LimitPercent(in.Calibration[fan]));
  }
  return kDefaultMinimumDuty[mode];
}

// Each mode has nine bytes in the fan's preset block: five temperatures, then the duties of the
// first four points; the fifth duty is full by rule. Turbo and Silent share the Standard duties
// and only move the temperatures. A base of 50 with decrement 5 and increment 10 gives Turbo 45
// and Silent 60, so Turbo reaches the same duty earlier.
void BuildPresetCurves(FAN_RECORD *record, UINTN slot, const UINT8 *config, UINT8 cpuOffset) {
  const UINT32 mode = record->Mode;
  const UINT8 *base = config + kDFanBlockSize * slot + 9 * mode;
  const UINT8 *decrement = config + kDFanConfigTurboDecrements + kFanCurvePoints * mode;
  const UINT8 *increment = config + kDFanConfigSilentIncrements + kFanCurvePoints * mode;
  for (UINTN i = 0; i < kFanCurvePoints; ++i) {
    const UINT32 duty = i + 1 < kFanCurvePoints ? base[kFanCurvePoints + i] : kFullDuty;
    record->Standard.Temperature[i] = base[i];
    record->Turbo.Temperature[i] = base[i] - decrement[i];
    record->Silent.Temperature[i] = base[i] + increment[i];
    record->Standard.Duty[i] = record->Turbo.Duty[i] = record->Silent.Duty[i] = duty;
  }
  if (record->FanId != kFanIdCpu) return;
  // The board's offset moves the CPU fan's middle points earlier.
  for (FAN_CURVE *curve : {&record->Standard, &record->Turbo, &record->Silent}) {
    curve->Temperature[1] -= cpuOffset;
    // Mode 1 presets are programmed from points 0 and 1 alone, so point 2 matters to the
    // controller only in mode 0.
    if (mode == 0) curve->Temperature[2] -= cpuOffset;
  }
}

// Points 1 and 2 have separate bytes for each mode, while point 3 is shared by both.
// StartTemperature and MinimumDuty must be set in the record beforehand, as they become point 0.
void BuildManualCurve(FAN_RECORD *record, const UINT8 *block) {
  const UINT32 mode = record->Mode;
  FAN_CURVE &manual = record->Manual;
  manual.Temperature[0] = record->StartTemperature;
  manual.Temperature[1] = block[kDFanManualT1 + mode];
  manual.Temperature[2] = block[kDFanManualT2 + mode];
  manual.Temperature[3] = block[kDFanManualT3];
  manual.Temperature[4] = kManualTopTemperature;
  manual.Duty[0] = record->MinimumDuty;
  manual.Duty[1] = PercentToDuty(LimitPercent(block[kDFanManualD1 + mode]));
  manual.Duty[2] = PercentToDuty(LimitPercent(block[kDFanManualD2 + mode]));
  manual.Duty[3] = PercentToDuty(LimitPercent(block[kDFanManualD3]));
  manual.Duty[4] = kFullDuty;
  ClampManualCurve(&manual, record->StartTemperature);
}

// Both modes are built so that a later mode switch can copy a finished template. FanTemplate and
// FanRecord results are used unchecked, so each id in kFanSettingIds needs a template row and a
// record.
void BuildFan(const FanInputs &in, UINTN slot) {
  const UINT32 fanId = kFanSettingIds[slot];
  const UINT8 *block = in.DFan + kDFanBlockSize * slot;
  const UINT32 chosen = ChosenMode(in, fanId, block);
  for (UINT32 mode = 0; mode < kFanModeCount; ++mode) {
    FAN_RECORD *record = FanTemplate(fanId, mode);
    record->Profile = StoredProfile(block);
    record->FanOff = mode == 1 && fanId != kFanIdCpu ? block[kDFanFanOff] : 0;
    // This has to come before BuildManualCurve, which takes the minimum duty as the duty of its
    // first point. The mode not in use keeps the minimum its template already has.
    if (mode == chosen) record->MinimumDuty = CalibratedMinimumDuty(in, fanId, mode);
    BuildPresetCurves(record, slot, in.Config, in.CpuOffset);
    BuildManualCurve(record, block);
  }
  *FanRecord(fanId) = *FanTemplate(fanId, chosen);
}

// --- The controller ----------------------------------------------------------------------------

// The register interface of one programming run; without the protocol every access is skipped.
class Controller {
 public:
  explicit Controller(FAN_CONTROL_PROTOCOL *protocol) : protocol_(protocol) {}

  void Write(UINT8 bank, UINT8 reg, UINT8 value) {
    if (protocol_ != nullptr && protocol_->WriteRegister != nullptr) protocol_->WriteRegister(bank, reg, value);
  }
  bool Read(UINT8 bank, UINT8 reg, UINT8 *value) {
    return protocol_ != nullptr && protocol_->ReadRegister != nullptr &&
           !EFI_ERROR(protocol_->ReadRegister(bank, reg, value));
  }
  // Read-modify-write of bank 0; a register that cannot be read is not written with a guess.
  void SetBits(UINT8 reg, UINT8 set, UINT8 clear) {
    UINT8 value = 0;
    if (Read(kBankSegment1, reg, &value)) Write(kBankSegment1, reg, static_cast<UINT8>((value | set) & ~clear));
  }
  // Headers 1 to 3 use registers 0x15 to 0x17, and header 4 uses 0x1E.
  void Enable(UINT32 header) {
    SetBits(static_cast<UINT8>(header < kHeaderCount ? kRegEnableLow + header : kRegEnableHigh + header), kBit7, 0);
  }
  // The controller takes the new curve when bit 7 of the latch register pulses.
  void Latch() {
    SetBits(kRegLatch, kBit7, 0);
    SetBits(kRegLatch, 0, kBit7);
  }

 private:
  FAN_CONTROL_PROTOCOL *protocol_;
};

// Headers count from 1, so header 1 uses the base register itself. For header 3, register 0x61
// becomes 0x71 here, and in Segment2 register 0x10 becomes 0x30.
UINT8 Segment1(UINT8 reg, UINT32 header) {
  return static_cast<UINT8>(reg + 8 * (header - 1));
}
UINT8 Segment2(UINT8 reg, UINT32 header) {
  return static_cast<UINT8>(reg + 16 * (header - 1));
}
UINT8 Byte(UINT32 value) {
  return static_cast<UINT8>(value);
}

void ClearUpperSegments(Controller &c, UINT32 n) {
  c.Write(kBankSegment2, Segment2(kRegSegment3A, n), 0);
  c.Write(kBankSegment2, Segment2(kRegSegment3B, n), 0);
}

// One straight line from duty da at ta up to full duty at tb. The second segment's delta is zeroed
// so that nothing from an earlier two-slope curve remains, and the latch comes last so that the
// controller takes the complete set.
void ProgramOneSlopeCurve(Controller &c, UINT32 n, UINT32 ta, UINT32 tb, UINT32 da) {
  c.Write(kBankSegment1, Segment1(kRegControl, n), kAutomatic);
  c.Write(kBankSegment1, Segment1(kRegStartTemperature, n), Byte(ta));
  c.Write(kBankSegment1, Segment1(kRegFullTemperature, n), Byte(tb));
  c.Write(kBankSegment1, Segment1(kRegStartDuty, n), Byte(da));
  const INT32 slope = FanSlope(static_cast<INT32>(kFullDuty - da), static_cast<INT32>(tb - ta));
  c.Write(kBankSegment1, Segment1(kRegSlope, n), Byte(slope) & kSlopeMask);
  c.Write(kBankSegment1, Segment1(kRegSlopeExtra, n), 0);
  c.Write(kBankSegment2, Segment2(kRegSegment2Delta, n), 0);
  ClearUpperSegments(c, n);
  c.Enable(n);
  c.Latch();
}

// Two lines that meet at tb: da to db, then db to full duty at tc. The delta register is cleared
// before the other values change and gets its new value, with bit 7 set, only when both slopes are
// in place.
void ProgramTwoSlopeCurve(Controller &c, UINT32 n, UINT32 ta, UINT32 tb, UINT32 tc, UINT32 da, UINT32 db) {
  c.Write(kBankSegment2, Segment2(kRegSegment2Delta, n), 0);
  c.Write(kBankSegment1, Segment1(kRegControl, n), kAutomatic);
  c.Write(kBankSegment1, Segment1(kRegStartTemperature, n), Byte(ta));
  c.Write(kBankSegment1, Segment1(kRegFullTemperature, n), Byte(tc));
  c.Write(kBankSegment1, Segment1(kRegStartDuty, n), Byte(da));
  const INT32 s1 = FanSlope(static_cast<INT32>(db - da), static_cast<INT32>(tb - ta));
  c.Write(kBankSegment1, Segment1(kRegSlope, n), Byte(s1) & kSlopeMask);
  c.Write(kBankSegment1, Segment1(kRegSlopeExtra, n), 0);
  c.Write(kBankSegment2, Segment2(kRegSegment2Temperature, n), Byte(tb));
  c.Write(kBankSegment2, Segment2(kRegSegment2Extra, n), 0);
  const INT32 s2 = FanSlope(static_cast<INT32>(kFullDuty - db), static_cast<INT32>(tc - tb));
  // The second slope is stored as its difference from the first. With points 40/50, 60/100 and 80
  // degrees at a full duty of 255, s1 is 20 (2.5), s2 is 62 (7.75), and the register gets 42 with
  // bit 7, 0xAA.
  c.Write(kBankSegment2, Segment2(kRegSegment2Delta, n), Byte(s2 - s1) | kBit7);
  ClearUpperSegments(c, n);
  c.Enable(n);
  c.Latch();
}

// Temperatures that are equal or out of order give the steepest slope, tested before the unsigned
// subtraction. A falling duty turns negative in the cast, and FanSlope makes it flat. The cap
// keeps the value within the seven bits written to the register; a slope of 128 would otherwise be
// masked to 0.
INT32 CappedSlope(const FAN_CURVE &curve, UINTN from, UINTN to) {
  if (curve.Temperature[to] <= curve.Temperature[from]) return kSteepestSlope;
  const INT32 slope = FanSlope(static_cast<INT32>(curve.Duty[to] - curve.Duty[from]),
                               static_cast<INT32>(curve.Temperature[to] - curve.Temperature[from]));
  return slope < kSteepestSlope ? slope : kSteepestSlope;
}

// Only points 1 to 3 reach the controller. The control register is left to ProgramFanHeader, since
// its value depends on the fan-off choice.
void ProgramManualCurve(Controller &c, UINT32 n, const FAN_CURVE &curve) {
  INT32 s1 = CappedSlope(curve, 1, 2);
  const INT32 s2 = CappedSlope(curve, 2, 3);
  INT32 delta = 0;
  // A second segment flatter than the first cannot be programmed: one straight line from 1 to 3.
  if (s1 > s2 && curve.Temperature[3] > curve.Temperature[1]) {
    // For points 40/50, 50/150 and 80/255 the slopes are 80 and 28, so the fan gets a single line
    // of slope 41 (5.125) and delta stays 0.
    s1 = CappedSlope(curve, 1, 3);
  } else {
    delta = s2 - s1;
  }
  c.Write(kBankSegment2, Segment2(kRegSegment2Delta, n), 0);
  c.Write(kBankSegment1, Segment1(kRegStartTemperature, n), Byte(curve.Temperature[1]));
  c.Write(kBankSegment1, Segment1(kRegFullTemperature, n), Byte(curve.Temperature[3]));
  c.Write(kBankSegment1, Segment1(kRegStartDuty, n), Byte(curve.Duty[1]));
  UINT8 old = 0;
  c.Read(kBankSegment1, Segment1(kRegSlope, n), &old);
  // Bit 7 of this register is carried over from the old value; only the seven slope bits are
  // replaced.
  c.Write(kBankSegment1, Segment1(kRegSlope, n), static_cast<UINT8>((old & kBit7) | (Byte(s1) & kSlopeMask)));
  c.Write(kBankSegment2, Segment2(kRegSegment2Temperature, n), Byte(curve.Temperature[2]));
  c.Write(kBankSegment2, Segment2(kRegSegment2Extra, n), 0);
  c.Write(kBankSegment2, Segment2(kRegSegment2Delta, n), Byte(delta) | kBit7);
  ClearUpperSegments(c, n);
  c.Enable(n);
  c.Latch();
}

// The duty already starts at its maximum, so the temperatures and the slope are left as they were.
void ProgramFullSpeed(Controller &c, UINT32 n) {
  c.Write(kBankSegment1, Segment1(kRegControl, n), kAutomatic);
  c.Write(kBankSegment1, Segment1(kRegStartDuty, n), 0xFF);
  c.Write(kBankSegment2, Segment2(kRegSegment2Delta, n), 0);
  ClearUpperSegments(c, n);
}

// Header n counts from 1, the CPU fan being header 1. A profile that is not one of the named
// curves falls through to full speed, the choice that cools most. Presets use two slopes in mode 0
// and one in mode 1.
void ProgramFanHeader(Controller &c, UINT32 n, const FAN_RECORD &record, UINT32 profile, UINT8 fanOff) {
  const FAN_CURVE *preset = nullptr;
  switch (profile) {
    case kFanProfileStandard:
      preset = &record.Standard;
      break;
    case kFanProfileSilent:
      preset = &record.Silent;
      break;
    case kFanProfileTurbo:
      preset = &record.Turbo;
      break;
    case kFanProfileManual: {
      ProgramManualCurve(c, n, record.Manual);
      // Headers 2..4 switch the fan off below T1.
      const UINT8 control = n >= 2 && fanOff == 1 ? Byte(record.Manual.Temperature[1]) : kAutomatic;
      c.Write(kBankSegment1, Segment1(kRegControl, n), control);
      return;
    }
    default:
      ProgramFullSpeed(c, n);
      return;
  }
  const FAN_CURVE &p = *preset;
  if (record.Mode == 0) {
    ProgramTwoSlopeCurve(c, n, p.Temperature[0], p.Temperature[1], p.Temperature[2], p.Duty[0], p.Duty[1]);
  } else {
    ProgramOneSlopeCurve(c, n, p.Temperature[0], p.Temperature[1], p.Duty[0]);
  }
}

FAN_CONTROL_PROTOCOL *LocateFanControl() {
  VOID *interface = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gFanControlProtocolGuid, nullptr, &interface))) return nullptr;
  return static_cast<FAN_CONTROL_PROTOCOL *>(interface);
}

// The manual choice into the "DFan" block and both records.
void StoreManualChoice(UINT8 *block, FAN_RECORD *record, FAN_RECORD *tmpl, const FAN_CURVE &manual, UINT32 mode,
                       UINT8 fanOff) {
  if (mode == 1 && record->FanId != kFanIdCpu) {
    block[kDFanFanOff] = fanOff;
    record->FanOff = fanOff;
  }
  tmpl->Manual = manual;
  record->Manual = manual;
  const UINT32 *t = manual.Temperature;
  const UINT32 *d = manual.Duty;
  block[kDFanProfile] = kFanProfileManual;
  block[kDFanManualT1 + mode] = Byte(t[1]);
  block[kDFanManualT2 + mode] = Byte(t[2]);
  block[kDFanManualT3] = Byte(t[3] > kManualTopTemperature ? kManualTopTemperature : t[3]);
  // Point 1 is raised to the minimum duty, but a point 3 below the minimum is stored as 100
  // percent. With a minimum of 77, a d[3] of 60 is stored as 100 and one of 128 as 50.
  const UINT32 d1 = d[1] > record->MinimumDuty ? d[1] : record->MinimumDuty;
  block[kDFanManualD1 + mode] = Byte(LimitPercent(DutyToPercent(d1)));
  block[kDFanManualD2 + mode] = Byte(LimitPercent(DutyToPercent(d[2])));
  const UINT32 d3 = DutyToPercent(d[3]);
  block[kDFanManualD3] = Byte(d[3] < record->MinimumDuty || d3 > kMaxPercent ? kMaxPercent : d3);
}

}  // namespace

FAN_RECORD gFanTemplates[kFanTemplateFans * kFanModeCount];
FAN_RECORD gFanRecords[kFanRecordCount];

namespace {
// The templates start as their build-time image.
struct TemplateInit {
  // Runs during static initialization. The image it copies is constexpr, so it is ready whatever
  // the order of the constructors.
  TemplateInit() { ResetFanSettings(); }
} gTemplateInit;
}  // namespace

// Drops all loaded settings: the templates return to their build-time values and the active
// records become zero until the next load.
VOID ResetFanSettings() {
  std::memcpy(gFanTemplates, kBuildTimeTemplates.Records, sizeof(gFanTemplates));
  std::memset(gFanRecords, 0, sizeof(gFanRecords));
}

// Records are indexed by distance from the CPU fan's id, without gaps for ids that have no
// setting. An id outside the range gives null.
FAN_RECORD *FanRecord(UINT32 fanId) {
  if (fanId < kFanIdCpu || fanId > kFanIdLast) return nullptr;
  return &gFanRecords[fanId - kFanIdCpu];
}

// Each fan's modes lie next to each other, as BuildTemplates lays them out: fan 16 is the third
// entry, so its mode 1 record is at 2 * kFanModeCount + 1. An unknown fan or mode gives null.
FAN_RECORD *FanTemplate(UINT32 fanId, UINT32 mode) {
  if (mode >= kFanModeCount) return nullptr;
  for (UINTN fan = 0; fan < kFanTemplateFans; ++fan) {
    if (kTemplateFanIds[fan] == fanId) return &gFanTemplates[fan * kFanModeCount + mode];
  }
  return nullptr;
}

// Rounds to the nearest step by adding one half before the cast: 50 percent is 127.5 and becomes
// 128. DutyToPercent(128) gives 50 again, and whole percentages from 0 to 100 survive the round
// trip.
UINT32 PercentToDuty(UINT32 percent) {
  return static_cast<UINT32>(static_cast<float>(percent) * 255.0f / 100.0f + 0.5f);
}

UINT32 DutyToPercent(UINT32 duty) {
  return static_cast<UINT32>(static_cast<float>(duty) * 100.0f / 255.0f + 0.5f);
}

INT32 FanSlope(INT32 rise, INT32 run) {
  // Equal temperatures: the steepest slope the register holds.
  if (run <= 0) return kSteepestSlope;
  // A falling segment cannot be programmed; it stays flat rather than wrap into a steep byte.
  if (rise <= 0) return 0;
  // The whole part goes above the three fraction bits, and the fraction is cut down to eighths: a
  // rise of 100 over 30 degrees is 3.333, giving whole 3 and eighths 2, so 26, which stands for
  // 3.25.
  const INT32 whole = rise / run;
  const INT32 eighths = ((rise * 1000 / run) % 1000) / 125;
  return (whole << 3) | eighths;
}

// Raises the points to their floors from the bottom up, then pushes them down from the top, so the
// upper points win a conflict. With start 0 and temperatures 60, 50 and 52 below a higher t[4],
// t[2] becomes 47 and t[1] becomes 42.
VOID ClampManualCurve(FAN_CURVE *curve, UINT32 start) {
  UINT32 *t = curve->Temperature;
  t[0] = start;
  for (UINT32 i = 1; i < kFanCurvePoints; ++i) {
    // With start 20 the floors are 20, 25, 30 and 35. They must be applied first: given a top
    // temperature of at least 10, they keep the unsigned subtractions below from wrapping.
    const UINT32 floor = start + kClampStep * (i - 1);
    if (t[i] < floor) t[i] = floor;
  }
  if (t[4] > kManualTopTemperature) t[4] = kManualTopTemperature;
  if (t[3] > t[4]) t[3] = t[4];
  if (t[2] > t[3] - kClampStep) t[2] = t[3] - kClampStep;
  if (t[1] > t[2] - kClampStep) t[1] = t[2] - kClampStep;
}

// Reads all inputs first and then rebuilds every fan that has a setting block. The status returned
// at the end is that of publishing the records, which are already built by then.
EFI_STATUS LoadFanSettings() {
  if (&gBoardInfoProvider != nullptr) gBoardInfoProvider.FanCount = kFanPageFanCount;
  FanInputs in{};
  SETUP_BRIDGE_PROTOCOL *bridge = Bridge();
  in.DFan = FindCached(bridge, kDFanName, kDFanSize);
  in.Config = FindCached(bridge, kDFanConfigName, kDFanConfigSize);
  // Leaving here keeps the records of an earlier load intact. A null gBS also ends here, because
  // Bridge() then returns nothing; the calls below use gBS without a check.
  if (in.DFan == nullptr || in.Config == nullptr) return EFI_NOT_FOUND;
  ReadCalibration(&in);
  in.CpuOffset = ReadCpuFanOffset();
  in.HwmFeaturesRead = ReadVariable(kHwmFeaturesName, gSetupVariableGuid, in.HwmFeatures, kHwmFeaturesSize);

  std::memset(FanRecord(kFanIdCpu), 0, sizeof(FAN_RECORD));
  for (UINTN slot = 0; slot < kFanSettingCount; ++slot) BuildFan(in, slot);

  // Every load goes out on a fresh handle: the calibration driver listens for each install.
  EFI_HANDLE handle = nullptr;
  // The interface is the live gFanRecords array, not a copy, so later changes by ApplyFanSetting
  // and SetFanMode are visible to whoever holds it.
  return gBS->InstallProtocolInterface(&handle, const_cast<EFI_GUID *>(&gFanCalibrationDataProtocolGuid),
                                       EFI_NATIVE_INTERFACE, gFanRecords);
}

// Validates everything before touching any state. The choice goes into the working cache; nothing
// here writes the variable back to storage. Without a controller protocol the register writes are
// skipped, but the choice is still stored and success is returned.
EFI_STATUS ApplyFanSetting(UINT32 fanId, UINT32 profile, const FAN_CURVE &manual, UINT32 mode, UINT8 fanOff) {
  const UINTN slot = SettingSlot(fanId);
  if (slot == kFanSettingCount || profile > kFanProfileFullSpeed || mode >= kFanModeCount) {
    return EFI_INVALID_PARAMETER;
  }
  Controller controller(LocateFanControl());
  UINT8 *dfan = FindCached(Bridge(), kDFanName, kDFanSize);
  if (dfan == nullptr) return EFI_NOT_FOUND;
  UINT8 *block = dfan + kDFanBlockSize * slot;
  FAN_RECORD *record = FanRecord(fanId);
  FAN_RECORD *tmpl = FanTemplate(fanId, mode);
  const UINT8 modeControl = mode == 0 ? kDFanControlMode0 : kDFanControlMode1;

  if (fanId == kFanIdPump) {
    // The pump has no controller header here; only a manual curve is kept for it.
    if (profile != kFanProfileManual) return EFI_SUCCESS;
    block[kDFanControl] = modeControl;
    record->Profile = kFanProfileManual;
    StoreManualChoice(block, record, tmpl, manual, mode, fanOff);
    return EFI_SUCCESS;
  }

  block[kDFanControl] = profile == kFanProfileFullSpeed ? kDFanControlFullSpeed : modeControl;
  record->Profile = profile;
  // Full speed leaves the profile byte alone and is recorded in the control byte only, so the
  // profile chosen before it stays stored.
  if (profile < kFanProfileManual) block[kDFanProfile] = static_cast<UINT8>(profile);
  // This must run before the header is programmed, because ProgramFanHeader takes the manual curve
  // from the template that is updated here.
  if (profile == kFanProfileManual) StoreManualChoice(block, record, tmpl, manual, mode, fanOff);
  ProgramFanHeader(controller, fanId - (kFanIdCpu - 1), *tmpl, profile, mode == 1 ? fanOff : 0);
  return EFI_SUCCESS;
}

// Changes the electrical output type and the active record, but programs no curve; that is left to
// ApplyFanSetting.
EFI_STATUS SetFanMode(UINT32 fanId, UINT32 mode) {
  if (SettingSlot(fanId) == kFanSettingCount || mode >= kFanModeCount) return EFI_INVALID_PARAMETER;
  const UINT32 index = fanId == kFanIdPump ? kPumpOutputIndex : fanId - kFanIdCpu;
  // The CPU fan uses bit 2 and the pump bit 7.
  const UINT32 bit = 1u << (kOutputTypeFirstBit + index);
  const UINT32 code = mode == 1 ? kOutputCodeMode1 : kOutputCodeMode0;
  hw::MmioWrite32(kOutputTypeA, hw::MmioRead32(kOutputTypeA) | bit);
  const UINT32 b = hw::MmioRead32(kOutputTypeB);
  // The first register gets the bit in either mode, so this one makes the difference: set for mode
  // 0, cleared for mode 1. Other fans' bits are kept.
  hw::MmioWrite32(kOutputTypeB, code == kOutputCodeMode0 ? (b | bit) : (b & ~bit));
  *FanRecord(fanId) = *FanTemplate(fanId, mode);
  return EFI_SUCCESS;
}
