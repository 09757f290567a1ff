// The board's hardware monitor: clocks and memory size, the monitor chip's temperatures, rails and
// fan speeds, the memory rail, the processor record and the memory modules, as the monitor
// drivers of a real board publish them. Every reading wanders a little around its set value, so
// that the setup's panels are seen to refresh.
#pragma once

#include "protocols/board_sensors.h"
#include "uefi/base.h"

namespace board::sensors {

// The values the readings wander around; tests and board settings change them.
struct MonitorValues {
  HW_MONITOR_PROTOCOL Clocks;  // the ratio and sizes stay exact
  INT32 CpuTemperatureTenths;
  INT32 BoardTemperatureTenths;
  INT32 CoreMv, Rail3V3Mv, Rail5VMv, Rail12VMv;
  INT32 FanRpm[4];  // CPU FAN, CHA1 FAN, CHA2 FAN, CHA3 FAN; 0 = not connected
  INT32 PumpRpm;
  UINT64 MemoryMv;
};

MonitorValues &Values();
// Back to the board's own figures; Wander(false) keeps readings exactly at their values.
void ResetValues();
void Wander(bool on);
// Samples the clock record now; the driver also samples it at every rail reading, which the
// setup takes once a second.
void SampleClocks();

EFI_STATUS StartBoardMonitor();

}  // namespace board::sensors
