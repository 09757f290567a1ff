#include "board/base/sensors/board_monitor.h"

#include "runtime/services.h"

namespace board::sensors {
namespace {

constexpr MonitorValues kBoardValues = {
    /*Clocks=*/{3600, 1000, 36000, 3200, 16384},
    /*CpuTemperatureTenths=*/452,
    /*BoardTemperatureTenths=*/338,
    /*CoreMv=*/1356,
    /*Rail3V3Mv=*/3312,
    /*Rail5VMv=*/5040,
    /*Rail12VMv=*/12096,
    /*FanRpm=*/{1284, 962, 0, 0},
    /*PumpRpm=*/0,
    /*MemoryMv=*/1350,
};

// How far a reading strays from its value: temperatures in 0.1 degC, voltages in mV, fans in rpm.
constexpr INT32 kTemperatureSpread = 15;
constexpr INT32 kVoltageSpread = 8;
constexpr INT32 kFanSpread = 25;
constexpr UINT32 kClockSpreadMhz = 12;

MonitorValues gValues = kBoardValues;
bool gWander = true;
UINT32 gNoise = 0x2545F491;
// The clocks record is the interface itself: refreshed from the values at every reading.
HW_MONITOR_PROTOCOL gClocks = kBoardValues.Clocks;

// A small step of a linear congruential sequence, -spread..spread.
INT32 Jitter(INT32 spread) {
  if (!gWander || spread == 0) return 0;
  gNoise = gNoise * 1664525u + 1013904223u;
  return static_cast<INT32>((gNoise >> 16) % static_cast<UINT32>(2 * spread + 1)) - spread;
}

INT32 Around(INT32 value, INT32 spread) {
  return value == 0 ? 0 : value + Jitter(spread);
}

INT32 EFIAPI GetTemperature(UINT16 id) {
  switch (id) {
    case kSensorCpuTemperature:
      return Around(gValues.CpuTemperatureTenths, kTemperatureSpread);
    case kSensorBoardTemperature:
      return Around(gValues.BoardTemperatureTenths, kTemperatureSpread);
    default:
      return 0;
  }
}

INT32 EFIAPI GetVoltage(UINT16 id) {
  SampleClocks();
  switch (id) {
    case kSensorCoreVoltage:
      return Around(gValues.CoreMv, kVoltageSpread);
    case kSensor3V3:
      return Around(gValues.Rail3V3Mv, kVoltageSpread);
    case kSensor5V:
      return Around(gValues.Rail5VMv, kVoltageSpread);
    case kSensor12V:
      return Around(gValues.Rail12VMv, 2 * kVoltageSpread);
    default:
      return 0;
  }
}

INT32 EFIAPI GetFanSpeed(UINT16 id) {
  static constexpr UINT16 kFans[] = {kSensorCpuFan, kSensorCha1Fan, kSensorCha2Fan, kSensorCha3Fan};
  for (UINTN i = 0; i < 4; ++i) {
    if (kFans[i] == id) return Around(gValues.FanRpm[i], kFanSpread);
  }
  return id == kSensorPump ? Around(gValues.PumpRpm, kFanSpread) : 0;
}

EFI_STATUS EFIAPI GetMemoryVoltage(UINT64 *millivolts) {
  if (millivolts == nullptr) return EFI_INVALID_PARAMETER;
  *millivolts = gValues.MemoryMv == 0 ? 0 : gValues.MemoryMv + Jitter(kVoltageSpread / 2);
  return EFI_SUCCESS;
}

constexpr CHAR8 kCpuName[] = "VX-8 Eight-Core Processor with Radiant Graphics @ 3.60GHz";
BOARD_INFO_RECORD gProcessor = {{}, kCpuName};

EFI_STATUS EFIAPI GetBoardRecord(BOARD_INFO_PROTOCOL *self, UINTN index, BOARD_INFO_RECORD **record) {
  if (self == nullptr || record == nullptr) return EFI_INVALID_PARAMETER;
  if (index != 0) return EFI_NOT_FOUND;
  *record = &gProcessor;
  return EFI_SUCCESS;
}

// Two modules, in the second slot of each channel.
struct Module {
  const char16_t *Description;
  UINT64 SizeMb, SpeedMhz;
};
constexpr Module kModules[4] = {{nullptr, 0, 0},
                                {u"Vorn Memory VM4-3200 C16", 8192, 3200},
                                {nullptr, 0, 0},
                                {u"Vorn Memory VM4-3200 C16", 8192, 3200}};

EFI_STATUS EFIAPI GetDimm(UINT8 slot, DIMM_INFO_RECORD *record) {
  if (record == nullptr) return EFI_INVALID_PARAMETER;
  if (slot >= 4 || kModules[slot].Description == nullptr) return EFI_NOT_FOUND;
  *record = {};
  for (UINTN i = 0; i < kDimmDescriptionChars && kModules[slot].Description[i] != 0; ++i) {
    record->Description[i] = kModules[slot].Description[i];
  }
  record->SizeMb = kModules[slot].SizeMb;
  record->SpeedMhz = kModules[slot].SpeedMhz;
  return EFI_SUCCESS;
}

SENSOR_VALUE_PROTOCOL gSensorValues = {GetTemperature, GetVoltage, GetFanSpeed};
HW_MONITOR_EXTRA_PROTOCOL gExtra = {GetMemoryVoltage};
BOARD_INFO_PROTOCOL gBoardInfo = {GetBoardRecord};
DIMM_INFO_PROTOCOL gDimmInfo = {GetDimm};

}  // namespace

void SampleClocks() {
  gClocks = gValues.Clocks;
  if (gClocks.CpuClockMhz != 0) gClocks.CpuClockMhz += Jitter(static_cast<INT32>(kClockSpreadMhz));
}

MonitorValues &Values() {
  return gValues;
}

void ResetValues() {
  gValues = kBoardValues;
  gClocks = kBoardValues.Clocks;
}

void Wander(bool on) {
  gWander = on;
}

EFI_STATUS StartBoardMonitor() {
  EFI_HANDLE handle = nullptr;
  return gBS->InstallMultipleProtocolInterfaces(&handle, &gHwMonitorProtocolGuid, &gClocks, &gSensorValueProtocolGuid,
                                                &gSensorValues, &gHwMonitorExtraProtocolGuid, &gExtra,
                                                &gBoardInfoProtocolGuid, &gBoardInfo, &gDimmInfoProtocolGuid,
                                                &gDimmInfo, nullptr);
}

}  // namespace board::sensors
