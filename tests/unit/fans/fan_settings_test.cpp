// The fan settings over the fake UEFI: the bridge's working cache, the controller's registers and
// the board register are the test's own, so every stored byte and register write is seen exactly.
#include "gui/frontend/fans/fan_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "board/base/fans/fan_calibration.h"
#include "board/base/fans/fan_controller.h"
#include "board/base/hwsim/registers.h"
#include "board/base/sensors/board_monitor.h"
#include "protocols/setup_bridge.h"
#include "runtime/hw/hw.h"
#include "setup_data.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "tests/unit/fans/bridge_cache.h"

namespace {

using fans_test::Cached;
using fans_test::gBridge;
using fans_test::gCache;

// The controller: banked byte registers and the trace of every write, as "bank,reg=value".
std::map<UINT16, UINT8> gRegisters;
std::vector<std::string> gWrites;
EFI_STATUS EFIAPI ReadRegister(UINT8 bank, UINT8 reg, UINT8 *value) {
  *value = gRegisters[static_cast<UINT16>(bank << 8 | reg)];
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI WriteRegister(UINT8 bank, UINT8 reg, UINT8 value) {
  gRegisters[static_cast<UINT16>(bank << 8 | reg)] = value;
  char line[16];
  std::snprintf(line, sizeof(line), "%X,%02X=%02X", bank, reg, value);
  gWrites.emplace_back(line);
  return EFI_SUCCESS;
}
FAN_CONTROL_PROTOCOL gFanControl = {{}, ReadRegister, WriteRegister};

UINT8 gCpuOffset = 0;
EFI_STATUS EFIAPI BoardOpen(BOARD_REGISTER_PROTOCOL *, BOARD_REGISTER_ACCESS *) {
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI BoardRead(BOARD_REGISTER_PROTOCOL *, UINT32 reg, UINT8 *value) {
  if (reg != kBoardRegisterCpuFanOffset) return EFI_NOT_FOUND;
  *value = gCpuOffset;
  return EFI_SUCCESS;
}
BOARD_REGISTER_PROTOCOL gBoardRegisters = {nullptr, BoardRead, {}, BoardOpen};

std::string Joined(const std::vector<std::string> &lines) {
  std::string all;
  for (const auto &line : lines) all += (all.empty() ? "" : " ") + line;
  return all;
}

FAN_CURVE Curve(std::initializer_list<UINT32> t, std::initializer_list<UINT32> d) {
  FAN_CURVE curve{};
  std::copy(t.begin(), t.end(), curve.Temperature);
  std::copy(d.begin(), d.end(), curve.Duty);
  return curve;
}

class FanSettings : public testing::Test {
 protected:
  void SetUp() override {
    gCache = {{u"DFan", std::vector<UINT8>(kDFanSize)}, {u"DFanConfig", std::vector<UINT8>(kDFanConfigSize)}};
    // Every fan in mode 0 (control 3) on Standard; base curves T 30, 50, 70, 80, 90, D 51, 153, ...
    for (UINTN slot = 0; slot < kFanSettingCount; ++slot) {
      UINT8 *block = &Cached(u"DFan")[kDFanBlockSize * slot];
      block[kDFanControl] = kDFanControlMode0;
      for (UINTN mode = 0; mode < 2; ++mode) {
        const UINT8 base[9] = {30, 50, 70, 80, 90, 51, 153, 204, 230};
        std::memcpy(&Cached(u"DFanConfig")[kDFanBlockSize * slot + 9 * mode], base, sizeof(base));
      }
    }
    for (UINTN i = 0; i < 10; ++i) Cached(u"DFanConfig")[kDFanConfigTurboDecrements + i] = 5;
    for (UINTN i = 0; i < 10; ++i) Cached(u"DFanConfig")[kDFanConfigSilentIncrements + i] = 3;
    gRegisters.clear();
    gWrites.clear();
    gCpuOffset = 0;
    ResetFanSettings();
    uefi_.Install(gSetupBridgeProtocolGuid, &gBridge);
  }
  void TearDown() override { ResetFanSettings(); }

  void InstallController() { uefi_.Install(gFanControlProtocolGuid, &gFanControl); }
  UINT8 *Block(UINTN slot) { return &Cached(u"DFan")[kDFanBlockSize * slot]; }

  fake_uefi::FakeUefi uefi_;
};

TEST(FanArithmetic, SlopesAndConversions) {
  struct Case {
    INT32 Rise, Run, Slope;
  } cases[] = {
      {102, 20, 0x28},  // 5.1 per degC: five whole units, no eighth
      {204, 20, 0x51},  // 10.2: ten units and one eighth
      {35, 20, 0x0E},   // 1.75: one unit, six eighths
      {50, 0, 0x7F},    // equal temperatures: the steepest slope
      {-40, 10, 0},     // a falling segment stays flat
  };
  for (const Case &c : cases) EXPECT_EQ(FanSlope(c.Rise, c.Run), c.Slope) << c.Rise << "/" << c.Run;
  EXPECT_EQ(PercentToDuty(20), 51u);
  EXPECT_EQ(PercentToDuty(60), 153u);
  EXPECT_EQ(PercentToDuty(100), 255u);
  EXPECT_EQ(DutyToPercent(51), 20u);
  EXPECT_EQ(DutyToPercent(255), 100u);
}

TEST(FanArithmetic, ManualCurveClamp) {
  struct Case {
    UINT32 Start;
    FAN_CURVE In;
    std::vector<UINT32> Out;
  } cases[] = {
      {0, Curve({0, 70, 80, 90, 90}, {}), {0, 65, 70, 75, 75}},
      {0, Curve({0, 0, 0, 90, 90}, {}), {0, 0, 5, 75, 75}},
      {20, Curve({0, 10, 10, 10, 90}, {}), {20, 20, 25, 30, 75}},
  };
  for (Case &c : cases) {
    ClampManualCurve(&c.In, c.Start);
    EXPECT_EQ(std::vector<UINT32>(c.In.Temperature, c.In.Temperature + 5), c.Out);
  }
}

TEST_F(FanSettings, StandardProgramsTwoSlopeCurveOfCpuFan) {
  InstallController();
  ASSERT_EQ(LoadFanSettings(), EFI_SUCCESS);
  gWrites.clear();
  ASSERT_EQ(ApplyFanSetting(14, kFanProfileStandard, FAN_CURVE{}, 0, 0), EFI_SUCCESS);
  EXPECT_EQ(Joined(gWrites),
            "2,11=00 0,60=80 0,61=1E 0,62=46 0,63=33 0,64=28 0,65=00 2,10=32 2,13=00 2,11=80 2,15=00 2,19=00 "
            "0,15=80 0,0A=80 0,0A=00");
  EXPECT_EQ(Block(0)[kDFanControl], kDFanControlMode0);
  EXPECT_EQ(Block(0)[kDFanProfile], kFanProfileStandard);
}

TEST_F(FanSettings, FullSpeedKeepsProfileByteAndReloadsAsFullSpeed) {
  InstallController();
  ASSERT_EQ(LoadFanSettings(), EFI_SUCCESS);
  Block(1)[kDFanProfile] = kFanProfileSilent;
  gWrites.clear();
  ASSERT_EQ(ApplyFanSetting(15, kFanProfileFullSpeed, FAN_CURVE{}, 0, 0), EFI_SUCCESS);
  // Header 2: bank 0 at 0x68, bank 2 at 0x21.
  EXPECT_EQ(Joined(gWrites), "0,68=80 0,6B=FF 2,21=00 2,25=00 2,29=00");
  EXPECT_EQ(Block(1)[kDFanControl], kDFanControlFullSpeed);
  EXPECT_EQ(Block(1)[kDFanProfile], kFanProfileSilent);
  ASSERT_EQ(LoadFanSettings(), EFI_SUCCESS);
  EXPECT_EQ(FanRecord(15)->Profile, kFanProfileFullSpeed);
}

TEST_F(FanSettings, LoadBuildsPresetsFromConfigAndOffset) {
  gCpuOffset = 4;
  uefi_.Install(gBoardRegisterProtocolGuid, &gBoardRegisters);
  Block(0)[kDFanProfile] = kFanProfileTurbo;
  ASSERT_EQ(LoadFanSettings(), EFI_SUCCESS);
  const FAN_RECORD &cpu = *FanRecord(14);
  EXPECT_EQ(cpu.FanId, 14u);
  EXPECT_EQ(cpu.Mode, 0u);
  EXPECT_EQ(cpu.Profile, kFanProfileTurbo);
  EXPECT_EQ(cpu.MinimumDuty, 51u);
  // The board's offset comes off T1 and T2 of the CPU fan's presets in mode 0.
  EXPECT_EQ(std::vector<UINT32>(cpu.Standard.Temperature, cpu.Standard.Temperature + 5),
            (std::vector<UINT32>{30, 46, 66, 80, 90}));
  EXPECT_EQ(std::vector<UINT32>(cpu.Turbo.Temperature, cpu.Turbo.Temperature + 5),
            (std::vector<UINT32>{25, 41, 61, 75, 85}));
  EXPECT_EQ(std::vector<UINT32>(cpu.Silent.Temperature, cpu.Silent.Temperature + 5),
            (std::vector<UINT32>{33, 49, 69, 83, 93}));
  EXPECT_EQ(std::vector<UINT32>(cpu.Standard.Duty, cpu.Standard.Duty + 5),
            (std::vector<UINT32>{51, 153, 204, 230, 255}));
  // Other fans take no offset.
  EXPECT_EQ(FanRecord(15)->Standard.Temperature[1], 50u);
  EXPECT_EQ(FanRecord(15)->FullSpeed.Duty[4], 255u);
  EXPECT_EQ(FanRecord(20)->StartTemperature, 20u);
  // Records 18 and 19 are empty.
  EXPECT_EQ(FanRecord(18)->FanId, 0u);
}

TEST_F(FanSettings, DamagedStoredValuesStayInRange) {
  Block(0)[kDFanProfile] = 9;  // no such profile
  Block(0)[kDFanManualD1] = 250;
  Block(0)[kDFanManualD3] = 180;
  ASSERT_EQ(LoadFanSettings(), EFI_SUCCESS);
  EXPECT_EQ(FanRecord(14)->Profile, kFanProfileStandard);
  EXPECT_EQ(FanRecord(14)->Manual.Duty[1], 255u);
  EXPECT_EQ(FanRecord(14)->Manual.Duty[3], 255u);
}

TEST_F(FanSettings, CalibrationAndModeChoice) {
  // Fan 14 calibrated for mode 0 at 30 %, fan 15 for mode 1 at 250 % (limited to full duty).
  uefi_.SetVariable(u"FanCalibrateData", gFanCalibrateDataGuid, {30, 250, 40, 50});
  uefi_.SetVariable(u"FanCalibrateFlag", gSetupVariableGuid, {2, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0});
  // Fan 15 follows the board's feature byte (control 1); fan 16 is set to mode 1 by its control byte.
  uefi_.SetVariable(u"SetupHWMFeatures", gSetupVariableGuid, {0, 1, 0, 0, 0, 0, 1});
  Block(1)[kDFanControl] = 1;
  Block(1)[kDFanFanOff] = 1;
  Block(2)[kDFanControl] = kDFanControlMode1;
  ASSERT_EQ(LoadFanSettings(), EFI_SUCCESS);
  EXPECT_EQ(FanRecord(14)->MinimumDuty, PercentToDuty(30));
  EXPECT_EQ(FanRecord(15)->Mode, 1u);
  EXPECT_EQ(FanRecord(15)->MinimumDuty, 255u);
  EXPECT_EQ(FanRecord(15)->FanOffAvailable, 1);
  EXPECT_EQ(FanRecord(15)->FanOff, 1);
  EXPECT_EQ(FanRecord(16)->Mode, 1u);
  EXPECT_EQ(FanRecord(16)->MinimumDuty, 153u);  // its flag names no mode
  EXPECT_EQ(FanRecord(17)->Mode, 0u);
  // The pump's control byte 3 wins over its feature byte.
  EXPECT_EQ(FanRecord(20)->Mode, 0u);
  // The mode-0 template of fan 15 keeps the build-time default.
  EXPECT_EQ(FanTemplate(15, 0)->MinimumDuty, 51u);
  EXPECT_EQ(FanTemplate(15, 0)->FanOff, 0);
}

TEST_F(FanSettings, EachLoadInstallsOnFreshHandle) {
  ASSERT_EQ(LoadFanSettings(), EFI_SUCCESS);
  ASSERT_EQ(LoadFanSettings(), EFI_SUCCESS);
  const auto handles = uefi_.HandlesWith(gFanCalibrationDataProtocolGuid);
  ASSERT_EQ(handles.size(), 2u);
  EXPECT_EQ(uefi_.InterfaceOn(handles[0], gFanCalibrationDataProtocolGuid), gFanRecords);
}

TEST_F(FanSettings, MissingVariablesKeepRecords) {
  ASSERT_EQ(LoadFanSettings(), EFI_SUCCESS);
  const FAN_RECORD before = *FanRecord(14);
  Cached(u"DFanConfig").resize(90);  // short: the offsets are missing
  EXPECT_EQ(LoadFanSettings(), EFI_NOT_FOUND);
  EXPECT_EQ(std::memcmp(&before, FanRecord(14), sizeof(FAN_RECORD)), 0);
  gCache.clear();
  EXPECT_EQ(ApplyFanSetting(14, kFanProfileStandard, FAN_CURVE{}, 0, 0), EFI_NOT_FOUND);
}

TEST_F(FanSettings, ManualCurveStoredInPercentAndProgrammed) {
  InstallController();
  ASSERT_EQ(LoadFanSettings(), EFI_SUCCESS);
  ASSERT_EQ(SetFanMode(15, 1), EFI_SUCCESS);
  gWrites.clear();
  // Mode 1 on CHA1 FAN with the fan off below T1; D1 below the minimum duty, D3 too.
  const FAN_CURVE manual = Curve({0, 35, 50, 80, 75}, {153, 100, 204, 120, 255});
  ASSERT_EQ(ApplyFanSetting(15, kFanProfileManual, manual, 1, 1), EFI_SUCCESS);
  const UINT8 *b = Block(1);
  EXPECT_EQ(b[kDFanControl], kDFanControlMode1);
  EXPECT_EQ(b[kDFanProfile], kFanProfileManual);
  EXPECT_EQ(b[kDFanManualT1 + 1], 35);
  EXPECT_EQ(b[kDFanManualT2 + 1], 50);
  EXPECT_EQ(b[kDFanManualT3], 75);      // limited
  EXPECT_EQ(b[kDFanManualD1 + 1], 60);  // the minimum duty, 153
  EXPECT_EQ(b[kDFanManualD2 + 1], 80);  // 204
  EXPECT_EQ(b[kDFanManualD3], 100);     // below the minimum duty
  EXPECT_EQ(b[kDFanFanOff], 1);
  EXPECT_EQ(FanRecord(15)->FanOff, 1);
  EXPECT_EQ(FanRecord(15)->Profile, kFanProfileManual);
  // s1 = slope(104, 15) = 6.93 -> 0x37; s2 falls, so one line from point 1 to 3: slope(20, 45) -> 0x03.
  EXPECT_EQ(Joined(gWrites),
            "2,21=00 0,69=23 0,6A=50 0,6B=64 0,6C=03 2,20=32 2,23=00 2,21=80 2,25=00 2,29=00 "
            "0,16=80 0,0A=80 0,0A=00 0,68=23");
}

TEST_F(FanSettings, PumpTakesOnlyManualAndNoRegisters) {
  InstallController();
  ASSERT_EQ(LoadFanSettings(), EFI_SUCCESS);
  const std::vector<UINT8> before = Cached(u"DFan");
  const FAN_RECORD record = *FanRecord(20);
  for (UINT32 profile : {0u, 1u, 2u, 4u}) {
    ASSERT_EQ(ApplyFanSetting(20, profile, FAN_CURVE{}, 0, 0), EFI_SUCCESS);
  }
  EXPECT_EQ(Cached(u"DFan"), before);
  EXPECT_EQ(std::memcmp(&record, FanRecord(20), sizeof(FAN_RECORD)), 0);
  ASSERT_EQ(ApplyFanSetting(20, kFanProfileManual, Curve({20, 30, 40, 60, 75}, {51, 102, 153, 204, 255}), 0, 0),
            EFI_SUCCESS);
  EXPECT_EQ(Block(4)[kDFanControl], kDFanControlMode0);
  EXPECT_EQ(Block(4)[kDFanManualT1], 30);
  EXPECT_EQ(FanRecord(20)->Profile, kFanProfileManual);
  EXPECT_TRUE(gWrites.empty());
}

TEST_F(FanSettings, WithoutControllerOnlyRegistersAreSkipped) {
  ASSERT_EQ(LoadFanSettings(), EFI_SUCCESS);
  ASSERT_EQ(ApplyFanSetting(16, kFanProfileSilent, FAN_CURVE{}, 1, 0), EFI_SUCCESS);
  EXPECT_EQ(Block(2)[kDFanControl], kDFanControlMode1);
  EXPECT_EQ(Block(2)[kDFanProfile], kFanProfileSilent);
  EXPECT_TRUE(gWrites.empty());
  EXPECT_EQ(ApplyFanSetting(18, kFanProfileSilent, FAN_CURVE{}, 0, 0), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ApplyFanSetting(14, 5, FAN_CURVE{}, 0, 0), EFI_INVALID_PARAMETER);
}

TEST_F(FanSettings, ModeSwitchSetsOutputTypeAndCopiesTemplate) {
  ASSERT_EQ(board::hwsim::StartHardwareSimulation(), EFI_SUCCESS);
  board::hwsim::SetRegister(board::hwsim::Space::Mmio, 0xFEC30000, VornHwWidth32, 0);
  board::hwsim::SetRegister(board::hwsim::Space::Mmio, 0xFEC30008, VornHwWidth32, 0xFF);
  ASSERT_EQ(LoadFanSettings(), EFI_SUCCESS);
  ASSERT_EQ(SetFanMode(15, 1), EFI_SUCCESS);  // bit 3
  EXPECT_EQ(hw::MmioRead32(0xFEC30000), 0x08u);
  EXPECT_EQ(hw::MmioRead32(0xFEC30008), 0xF7u);
  EXPECT_EQ(FanRecord(15)->Mode, 1u);
  EXPECT_EQ(FanRecord(15)->MinimumDuty, 153u);
  ASSERT_EQ(SetFanMode(20, 0), EFI_SUCCESS);  // bit 7
  EXPECT_EQ(hw::MmioRead32(0xFEC30000), 0x88u);
  EXPECT_EQ(hw::MmioRead32(0xFEC30008), 0xF7u);
  EXPECT_EQ(SetFanMode(18, 0), EFI_INVALID_PARAMETER);
}

TEST_F(FanSettings, BoardControllerFollowsProgrammedCurve) {
  ASSERT_EQ(board::fans::StartFanController(), EFI_SUCCESS);
  ASSERT_EQ(LoadFanSettings(), EFI_SUCCESS);
  ASSERT_EQ(ApplyFanSetting(14, kFanProfileStandard, FAN_CURVE{}, 0, 0), EFI_SUCCESS);
  // Below T0 the start duty; 5 units per degC from 30 to 70 degC; full speed from there.
  struct Case {
    INT32 Temperature;
    UINT32 Duty;
  } cases[] = {{20, 51}, {40, 101}, {60, 201}, {70, 255}};
  for (const Case &c : cases) EXPECT_EQ(board::fans::HeaderDuty(1, c.Temperature), c.Duty) << c.Temperature;
  // The latched curve sets the monitor's CPU fan speed for the CPU temperature, 60 degC.
  board::sensors::ResetValues();
  board::sensors::Values().CpuTemperatureTenths = 600;
  ASSERT_EQ(ApplyFanSetting(14, kFanProfileStandard, FAN_CURVE{}, 0, 0), EFI_SUCCESS);
  EXPECT_EQ(board::sensors::Values().FanRpm[0], 2200 * 201 / 255);
  ASSERT_EQ(ApplyFanSetting(14, kFanProfileFullSpeed, FAN_CURVE{}, 0, 0), EFI_SUCCESS);
  EXPECT_EQ(board::fans::HeaderDuty(1, 20), 255u);
  EXPECT_EQ(board::sensors::Values().FanRpm[0], 2200);
  board::fans::RegisterWrite trace[board::fans::kWriteTraceLength];
  const size_t n = board::fans::WriteTrace(trace, board::fans::kWriteTraceLength);
  ASSERT_GE(n, 5u);
  EXPECT_EQ(trace[n - 1].Register, 0x19);  // the full-speed run ends with the third segment
}

TEST_F(FanSettings, CalibrationAnswersPageReadyBeforeInstallReturns) {
  ASSERT_EQ(board::fans::StartFanCalibration(), EFI_SUCCESS);
  uefi_.Install(gFanPageReadyProtocolGuid, nullptr);
  EXPECT_EQ(board::fans::CalibrationCount(), 1u);
  ASSERT_EQ(LoadFanSettings(), EFI_SUCCESS);
  EXPECT_EQ(FanRecord(14)->MinimumDuty, PercentToDuty(20));
  EXPECT_EQ(FanRecord(15)->MinimumDuty, PercentToDuty(25));
  EXPECT_EQ(FanRecord(16)->MinimumDuty, 51u);  // an empty header keeps the default
  EXPECT_EQ(FanRecord(20)->Mode, 0u);          // its control byte picks mode 0 over the pump's type
}

}  // namespace
