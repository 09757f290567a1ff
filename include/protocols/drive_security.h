// The drive-security protocol: one instance per ATA drive with the security feature set, installed by the
// platform's drive-security driver (the reference board's stand-in here). The engine reads the status, unlocks,
// sets and clears passwords and freezes the drive through it, and reads the bus type and model from the instance.
#pragma once

#include <cstddef>

#include "uefi/base.h"

inline constexpr EFI_GUID gDriveSecurityProtocolGuid = EfiGuid("F4F63529-281E-4040-A313-C1D6766384BE");
// Installed on a drive's handle once the drive is ready for its security to be handled.
inline constexpr EFI_GUID gDriveSecurityReadyProtocolGuid = EfiGuid("AD77AE29-4C20-4FDD-8504-8176619B676A");
// Installed by the engine (no interface) on each ready handle it has processed.
inline constexpr EFI_GUID gDriveSecurityProcessedProtocolGuid = EfiGuid("1FD29BE6-70D0-42A4-A6E7-E5D10E6AC376");
// Installed, then re-installed after every later processing, so that its listeners see the drives' state change.
inline constexpr EFI_GUID gDrivePasswordStateProtocolGuid = EfiGuid("6DE538E4-E391-4881-806C-C8F966FBEE35");

// Status bits (slot 0).
inline constexpr UINT16 kDriveSecuritySupported = 0x01;
inline constexpr UINT16 kDriveSecurityEnabled = 0x02;
inline constexpr UINT16 kDriveSecurityLocked = 0x04;
inline constexpr UINT16 kDriveSecurityFrozen = 0x08;
inline constexpr UINT16 kDriveSecurityCountExpired = 0x10;  // no further unlock attempt before a power cycle
// Password flags (slot 6).
inline constexpr UINT32 kDriveMasterPasswordUsable = 1u << 16;
inline constexpr UINT32 kDriveUserPasswordSet = 1u << 17;

// Control of the password calls.
inline constexpr UINT16 kDrivePasswordUser = 0;
inline constexpr UINT16 kDrivePasswordMaster = 1;
// Passwords are ASCII, upper-cased, zero-padded to this many bytes.
inline constexpr UINTN kDrivePasswordBytes = 33;

// Bus types of the instance.
inline constexpr UINT32 kDriveBusSata = 1;          // SATA device information on the drive's handle gives its port
inline constexpr UINT32 kDriveBusNamedByModel = 2;  // the model alone names it
inline constexpr UINTN kDriveModelChars = 40;

struct DRIVE_SECURITY_PROTOCOL;
typedef EFI_STATUS(EFIAPI *DRIVE_SECURITY_GET_STATUS)(DRIVE_SECURITY_PROTOCOL *This, UINT16 *Status);
typedef EFI_STATUS(EFIAPI *DRIVE_SECURITY_SET_PASSWORD)(DRIVE_SECURITY_PROTOCOL *This, UINT16 Control, UINT8 *Password,
                                                        UINT32 Revision);
typedef EFI_STATUS(EFIAPI *DRIVE_SECURITY_PASSWORD_CALL)(DRIVE_SECURITY_PROTOCOL *This, UINT16 Control,
                                                         UINT8 *Password);
typedef EFI_STATUS(EFIAPI *DRIVE_SECURITY_FREEZE)(DRIVE_SECURITY_PROTOCOL *This);
typedef EFI_STATUS(EFIAPI *DRIVE_SECURITY_GET_FLAGS)(DRIVE_SECURITY_PROTOCOL *This, UINT32 *Flags);

struct DRIVE_SECURITY_PROTOCOL {
  DRIVE_SECURITY_GET_STATUS GetStatus;           // 0
  DRIVE_SECURITY_SET_PASSWORD SetPassword;       // 1
  DRIVE_SECURITY_PASSWORD_CALL Unlock;           // 2
  DRIVE_SECURITY_PASSWORD_CALL DisablePassword;  // 3
  DRIVE_SECURITY_FREEZE Freeze;                  // 4
  VOID *Slot5;                                   // 5, not called
  DRIVE_SECURITY_GET_FLAGS GetPasswordFlags;     // 6
  UINT32 BusType;                                // kDriveBus*
  UINT32 Reserved;
  CHAR8 Model[kDriveModelChars];  // the identify model string, blank padded, not terminated
  // Written by the engine: where its drive count and its device-table pointer live.
  UINT16 *EngineDeviceCount;
  VOID **EngineDeviceTable;
};
static_assert(offsetof(DRIVE_SECURITY_PROTOCOL, GetPasswordFlags) == 48);
static_assert(offsetof(DRIVE_SECURITY_PROTOCOL, Model) == 64);
static_assert(offsetof(DRIVE_SECURITY_PROTOCOL, EngineDeviceCount) == 104 && sizeof(DRIVE_SECURITY_PROTOCOL) == 120);
