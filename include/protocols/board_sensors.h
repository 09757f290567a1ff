// The board's hardware-monitor protocols, as the setup's readouts call them: clocks and sizes as
// one data record, sensor readings by id, the memory voltage, the board record with the CPU name,
// and one record per memory module. The board's monitor driver installs them; the setup only reads.
#pragma once

#include "uefi/base.h"

// A data record of 32-bit fields, located fresh for each reading.
inline constexpr EFI_GUID gHwMonitorProtocolGuid = EfiGuid("C95F8BD2-6C07-488D-95D3-603597ACFABF");

struct HW_MONITOR_PROTOCOL {
  UINT32 CpuClockMhz;
  UINT32 ApuClockTenthMhz;  // 0.1 MHz
  UINT32 CpuRatioMilli;     // ratio x 1000
  UINT32 MemoryClockMhz;
  UINT32 MemorySizeMb;
};
static_assert(sizeof(HW_MONITOR_PROTOCOL) == 20 && offsetof(HW_MONITOR_PROTOCOL, MemorySizeMb) == 16);

// Readings by the monitor chip's sensor id; the operations take no interface pointer.
inline constexpr EFI_GUID gSensorValueProtocolGuid = EfiGuid("4F52A445-7682-45AB-CEB2-152E0C2DB4E6");

typedef INT32(EFIAPI *SENSOR_READ)(UINT16 SensorId);

struct SENSOR_VALUE_PROTOCOL {
  SENSOR_READ GetTemperature;  // 0.1 degC
  SENSOR_READ GetVoltage;      // mV
  SENSOR_READ GetFanSpeed;     // rpm
};
static_assert(sizeof(SENSOR_VALUE_PROTOCOL) == 24);

// Sensor ids of this board's monitor chip.
inline constexpr UINT16 kSensorCpuTemperature = 0x948;
inline constexpr UINT16 kSensorBoardTemperature = 0x94A;
inline constexpr UINT16 kSensorCpuFan = 0x94C;
inline constexpr UINT16 kSensorCha1Fan = 0x94E;
inline constexpr UINT16 kSensorCha2Fan = 0x950;
inline constexpr UINT16 kSensorCha3Fan = 0x952;
inline constexpr UINT16 kSensorPump = 0x954;
inline constexpr UINT16 kSensorCoreVoltage = 0x956;
inline constexpr UINT16 kSensor3V3 = 0x958;
inline constexpr UINT16 kSensor5V = 0x95A;
inline constexpr UINT16 kSensor12V = 0x95C;
inline constexpr UINT16 kSensorNone = 0;

// The memory rail, read by a second driver.
inline constexpr EFI_GUID gHwMonitorExtraProtocolGuid = EfiGuid("6895BF48-92A7-4AAE-BDC8-7E8B1231C4FF");

struct HW_MONITOR_EXTRA_PROTOCOL {
  EFI_STATUS(EFIAPI *GetMemoryVoltage)(UINT64 *Millivolts);
};

// The board record; the setup reads only the CPU name.
inline constexpr EFI_GUID gBoardInfoProtocolGuid = EfiGuid("F109F361-370C-4D9C-B1AB-7CA2D4C8B3FF");

struct BOARD_INFO_RECORD {
  UINT8 Reserved[16];
  const CHAR8 *CpuName;  // ASCII, NUL-terminated, owned by the board driver
};
static_assert(offsetof(BOARD_INFO_RECORD, CpuName) == 16);

struct BOARD_INFO_PROTOCOL;
typedef EFI_STATUS(EFIAPI *BOARD_INFO_GET)(BOARD_INFO_PROTOCOL *This, UINTN Index, BOARD_INFO_RECORD **Record);

struct BOARD_INFO_PROTOCOL {
  BOARD_INFO_GET GetRecord;  // index 0: the processor record
};

// One record per memory slot; the operation takes no interface pointer.
inline constexpr EFI_GUID gDimmInfoProtocolGuid = EfiGuid("2B1A35EE-E799-40B4-A7BB-B3EA3535D1C7");

inline constexpr UINTN kDimmDescriptionChars = 52;

struct DIMM_INFO_RECORD {
  CHAR16 Description[kDimmDescriptionChars];  // not terminated when it fills the field
  UINT64 SizeMb;
  UINT64 SpeedMhz;
};
static_assert(sizeof(DIMM_INFO_RECORD) == 120 && offsetof(DIMM_INFO_RECORD, SizeMb) == 104);

struct DIMM_INFO_PROTOCOL {
  // EFI_NOT_FOUND for an empty slot.
  EFI_STATUS(EFIAPI *GetDimm)(UINT8 Slot, DIMM_INFO_RECORD *Record);
};

// Memory details for the tuning overview; the setup keeps the interface and hands it on.
inline constexpr EFI_GUID gMemoryInfoProtocolGuid = EfiGuid("20E28787-DF32-4BDA-B7E7-CBBDA3371EF8");
