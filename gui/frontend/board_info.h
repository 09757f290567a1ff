// The board-information provider: the one record of counts and functions through which the
// hardware monitor, the setup pages and the tuning overview reach the board's sensors, memory
// modules and tuning profile, so that the pages stay the same from board to board. Readout texts
// carry the text label's colour escapes; the caller owns every text handed out.
#pragma once

#include "uefi/base.h"
#include "uefi/hii.h"

// Every text handed out is a pool string of this many characters, the terminator included.
inline constexpr UINTN kReadoutTextChars = 81;

// Colour escapes of the text label: normal text, a value, a warning.
inline constexpr const CHAR16 kColourNormal[] = u"\x1b[;37;m";
inline constexpr const CHAR16 kColourValue[] = u"\x1b[;45;m";
inline constexpr const CHAR16 kColourWarning[] = u"\x1b[;42;m";

// Sensor numbers of ReadSensor.
enum BoardSensor : UINT32 {
  kBoardSensorCpuClock = 0,         // MHz
  kBoardSensorApuClock = 1,         // 0.1 MHz
  kBoardSensorCpuRatio = 2,         // ratio x 1000
  kBoardSensorCoreVoltageMv = 3,    // mV
  kBoardSensorCpuTemp = 4,          // degC
  kBoardSensorBoardTemp = 5,        // degC
  kBoardSensorMemoryClock = 7,      // MHz
  kBoardSensorMemoryVoltageMv = 8,  // mV
  kBoardSensorMemorySize = 10,      // MB
  kBoardSensor12VMv = 11,
  kBoardSensor5VMv = 12,
  kBoardSensor3V3Mv = 13,
  kBoardSensorCpuFanRpm = 14,  // 14..17: CPU FAN, CHA1 FAN, CHA2 FAN, CHA3 FAN
  kBoardSensorNoFan1 = 18,
  kBoardSensorNoFan2 = 19,
  kBoardSensorPumpRpm = 20,
};

// Readout items of GetReadoutText.
enum ReadoutItem : UINT32 {
  kReadoutBoardLine = 0,
  kReadoutCpuName = 1,
  kReadoutCpuClock = 2,
  kReadoutApuClock = 3,
  kReadoutCpuRatio = 4,
  kReadoutCoreVoltage = 5,
  kReadoutCpuTemp = 6,
  kReadoutBoardTemp = 7,
  kReadoutMemorySummary = 8,
  kReadoutMemoryClock = 9,
  kReadoutMemoryVoltage = 10,
  kReadoutZeroVoltage = 11,
  kReadoutMemorySize = 12,
  kReadout3V3 = 13,
  kReadout5V = 14,
  kReadout12V = 15,
  kReadoutCpuFan = 16,  // 16..19: the four fans of the DFan page
  kReadoutNoFan = 21,
  kReadoutPump = 22,
};

typedef EFI_STATUS (*BOARD_READ_SENSOR)(UINT32 Sensor, UINT64 *Value);
typedef VOID (*BOARD_GET_DIMM_TEXT)(UINT8 Slot, CHAR16 **Text);
typedef EFI_STATUS (*BOARD_GET_READOUT_TEXT)(UINT32 Item, CHAR16 **Text, UINT64 *Raw);
typedef VOID (*BOARD_GET_TUNING_PROFILE)(UINT8 *Current, UINT8 *Count);
typedef VOID (*BOARD_SET_TUNING_PROFILE)(UINT8 Profile);
typedef EFI_STATUS (*BOARD_GET_STORAGE_PORT_TEXT)(UINT8 Port, CHAR16 **Text);
typedef BOOLEAN (*BOARD_GET_MEMORY_PROFILE)(UINT8 *Selection);
typedef UINT8 (*BOARD_SET_MEMORY_PROFILE)(UINT8 Selection);
typedef BOOLEAN (*BOARD_IS_DRAM_READOUT_ITEM)(UINT16 PromptId, UINT8 *Count);
typedef EFI_STATUS (*BOARD_GET_DRAM_READOUT_TEXT)(UINT16 PromptId, UINT8 Cell, CHAR16 **Text);

// Eighteen 64-bit fields in this order. Function fields of readouts that this build does not
// carry (storage ports, DRAM timings) are NULL, and callers test them.
struct BOARD_INFO_PROVIDER {
  UINT64 CpuRows;
  UINT64 MemoryRows;
  UINT64 VoltageRows;
  BOARD_READ_SENSOR ReadSensor;
  UINT64 FanCount;  // written by the fan settings' load
  UINT64 DimmSlotCount;
  BOARD_GET_DIMM_TEXT GetDimmText;
  BOARD_GET_READOUT_TEXT GetReadoutText;
  UINT64 QvFanRows;
  BOARD_GET_TUNING_PROFILE GetTuningProfile;
  BOARD_SET_TUNING_PROFILE SetTuningProfile;
  UINT64 StoragePortCount;
  BOARD_GET_STORAGE_PORT_TEXT GetStoragePortText;
  UINT64 MemoryProfilePresent;
  BOARD_GET_MEMORY_PROFILE GetMemoryProfile;
  BOARD_SET_MEMORY_PROFILE SetMemoryProfile;
  BOARD_IS_DRAM_READOUT_ITEM IsDramReadoutItem;
  BOARD_GET_DRAM_READOUT_TEXT GetDramReadoutText;
};
static_assert(sizeof(BOARD_INFO_PROVIDER) == 18 * 8);
static_assert(offsetof(BOARD_INFO_PROVIDER, GetReadoutText) == 7 * 8 &&
              offsetof(BOARD_INFO_PROVIDER, GetDramReadoutText) == 17 * 8);

extern BOARD_INFO_PROVIDER gBoardInfoProvider;

// Always EFI_SUCCESS; *Value is 0 when the source is missing or the number unknown.
EFI_STATUS ReadSensor(UINT32 Sensor, UINT64 *Value);
// Frees the caller's previous *Text and makes the new one (NULL for items without a text). Without
// the "Setup" or "DFan" variable *Text is left as it was. For fans *Raw gets the speed in rpm.
EFI_STATUS GetReadoutText(UINT32 Item, CHAR16 **Text, UINT64 *Raw);
// Makes the slot's line only while *Text is NULL: a text once made is kept.
VOID GetDimmText(UINT8 Slot, CHAR16 **Text);
// Outputs untouched when "Setup" cannot be found.
VOID GetTuningProfile(UINT8 *Current, UINT8 *Count);
VOID SetTuningProfile(UINT8 Profile);

// The overclocking-profile bookkeeping: a profile set by hand shows as profile 3.
VOID CheckOcProfile();
VOID RememberOcProfile();

// Once per front-end start: the bridge, the memory-information protocol, the first readings.
VOID InitBoardInformation();
// Forgets the located protocols and the remembered profile bytes (driver teardown, tests).
VOID ForgetBoardInformation();
// TRUE when "Setup" byte 449 is 0; FALSE when "Setup" cannot be found.
BOOLEAN IsPageAnimationEnabled();
// The memory-information interface kept for the tuning overview; NULL when absent.
VOID *GetMemoryInfoProtocol();

// The image of the signed firmware capsule that an earlier boot phase left in memory; both outputs
// unchanged when there is none.
VOID FindUpdateCapsule(VOID **Image, UINT64 *Size);
