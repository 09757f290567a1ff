// The board's fan hardware as the setup reaches it: the hardware-monitor controller's banked byte
// registers, the board register that holds the CPU fan's temperature offset and the platform type,
// the fan records shared with the fan-calibration driver, and the event that starts a calibration.
#pragma once

#include "uefi/base.h"

// The hardware-monitor controller. Only the register operations are used; they take no interface
// pointer. The first four operations are the controller driver's own business.
inline constexpr EFI_GUID gFanControlProtocolGuid = EfiGuid("6903637D-EDB3-4B98-A0C3-D4AC7E878BC3");

typedef EFI_STATUS(EFIAPI *FAN_CONTROL_OTHER)();
typedef EFI_STATUS(EFIAPI *FAN_CONTROL_READ_REGISTER)(UINT8 Bank, UINT8 Register, UINT8 *Value);
typedef EFI_STATUS(EFIAPI *FAN_CONTROL_WRITE_REGISTER)(UINT8 Bank, UINT8 Register, UINT8 Value);

struct FAN_CONTROL_PROTOCOL {
  FAN_CONTROL_OTHER Other[4];
  FAN_CONTROL_READ_REGISTER ReadRegister;    // fifth
  FAN_CONTROL_WRITE_REGISTER WriteRegister;  // sixth
};
static_assert(sizeof(FAN_CONTROL_PROTOCOL) == 6 * 8);
static_assert(offsetof(FAN_CONTROL_PROTOCOL, ReadRegister) == 4 * 8 &&
              offsetof(FAN_CONTROL_PROTOCOL, WriteRegister) == 5 * 8);

// The board's register file: a register is read only after the fifth operation opened access.
inline constexpr EFI_GUID gBoardRegisterProtocolGuid = EfiGuid("9851740C-22E0-440D-9090-EF2D71C251C9");

struct BOARD_REGISTER_PROTOCOL;
// What the opening operation fills in: the number of registers the board answers for.
struct BOARD_REGISTER_ACCESS {
  UINT64 RegisterCount;
};
typedef EFI_STATUS(EFIAPI *BOARD_REGISTER_WRITE)(BOARD_REGISTER_PROTOCOL *This, UINT32 Register, UINT8 Value);
typedef EFI_STATUS(EFIAPI *BOARD_REGISTER_READ)(BOARD_REGISTER_PROTOCOL *This, UINT32 Register, UINT8 *Value);
typedef EFI_STATUS(EFIAPI *BOARD_REGISTER_OTHER)(BOARD_REGISTER_PROTOCOL *This);
typedef EFI_STATUS(EFIAPI *BOARD_REGISTER_OPEN)(BOARD_REGISTER_PROTOCOL *This, BOARD_REGISTER_ACCESS *Access);

struct BOARD_REGISTER_PROTOCOL {
  BOARD_REGISTER_WRITE WriteRegister;  // first
  BOARD_REGISTER_READ ReadRegister;    // second
  BOARD_REGISTER_OTHER Other[2];
  BOARD_REGISTER_OPEN Open;  // fifth
};
static_assert(sizeof(BOARD_REGISTER_PROTOCOL) == 5 * 8);
static_assert(offsetof(BOARD_REGISTER_PROTOCOL, ReadRegister) == 8 && offsetof(BOARD_REGISTER_PROTOCOL, Open) == 32);

// Board registers the setup reads.
inline constexpr UINT32 kBoardRegisterCpuFanOffset = 0x8290;  // degC taken off the CPU fan's preset curves
inline constexpr UINT32 kBoardRegisterPlatformType = 0x83B0;  // low nibble: the platform id

// The live fan records, installed on a new handle at every load of the fan settings; the interface
// is the array of records for fan ids 14..20.
inline constexpr EFI_GUID gFanCalibrationDataProtocolGuid = EfiGuid("668A01C6-3A88-4C0A-9152-A1B83FB84196");
// Installed with a NULL interface to start the calibration of every fan.
inline constexpr EFI_GUID gFanPageReadyProtocolGuid = EfiGuid("11E1E16E-6536-45B2-B4BD-1BD92C0516DC");
// "FanCalibrateData": one byte per fan, its calibrated minimum duty in percent.
inline constexpr EFI_GUID gFanCalibrateDataGuid = EfiGuid("948343AC-A700-4FAB-91C1-AC27C16A0CC3");

// Five points (T0..T4 in degC, then D0..D4 in controller units, 255 = full speed).
inline constexpr UINTN kFanCurvePoints = 5;
struct FAN_CURVE {
  UINT32 Temperature[kFanCurvePoints];
  UINT32 Duty[kFanCurvePoints];
};
static_assert(sizeof(FAN_CURVE) == 40);

struct FAN_RECORD {
  UINT32 FanId;
  UINT32 Profile;
  UINT32 Mode;
  UINT8 FanOffAvailable;
  UINT8 FanOff;
  UINT8 Reserved[2];
  FAN_CURVE Standard;
  FAN_CURVE Turbo;
  FAN_CURVE Silent;
  FAN_CURVE FullSpeed;
  FAN_CURVE Manual;
  UINT32 StartTemperature;
  UINT32 MinimumDuty;
};
static_assert(sizeof(FAN_RECORD) == 224);
static_assert(offsetof(FAN_RECORD, FanOffAvailable) == 0x0C && offsetof(FAN_RECORD, Standard) == 0x10 &&
              offsetof(FAN_RECORD, Turbo) == 0x38 && offsetof(FAN_RECORD, Silent) == 0x60 &&
              offsetof(FAN_RECORD, FullSpeed) == 0x88 && offsetof(FAN_RECORD, Manual) == 0xB0 &&
              offsetof(FAN_RECORD, StartTemperature) == 0xD8 && offsetof(FAN_RECORD, MinimumDuty) == 0xDC);

// Fan ids are the sensor numbers of the fans' speeds.
inline constexpr UINT32 kFanIdCpu = 14;
inline constexpr UINT32 kFanIdLast = 20;
inline constexpr UINT32 kFanIdPump = 20;
inline constexpr UINTN kFanRecordCount = kFanIdLast - kFanIdCpu + 1;

// Profile numbers, as stored everywhere.
enum FanProfile : UINT32 {
  kFanProfileStandard = 0,
  kFanProfileSilent = 1,
  kFanProfileTurbo = 2,
  kFanProfileManual = 3,
  kFanProfileFullSpeed = 4,
};
