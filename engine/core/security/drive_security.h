// Drive security: the table of drives that carry the drive-security protocol, the POST prompt that unlocks each
// locked drive once, the drive-security setup page's record (engine variable 6, "IDESecDev"), setting and clearing
// a drive's passwords from that page, and the freeze the platform asks for before it boots.
#pragma once

#include <cstddef>

#include "protocols/drive_security.h"
#include "setup_data.h"
#include "uefi/base.h"
#include "uefi/hii.h"

// One drive. The drive-security driver is handed the table's address, so the layout is shared with it.
struct DRIVE_SECURITY_RECORD {
  DRIVE_SECURITY_PROTOCOL *Security;  // NULL: a drive whose protocols or status could not be read
  EFI_HII_HANDLE HiiHandle;
  UINT16 ModelToken;
  UINT16 NameToken;
  UINT8 Locked;
  UINT8 UnlockedWithMaster;
  UINT8 Prompted;
  UINT8 UnlockPassword[kDrivePasswordBytes];  // what last unlocked or set the user password; clearing sends it
  EFI_HANDLE DeviceHandle;
};
static_assert(offsetof(DRIVE_SECURITY_RECORD, Locked) == 20 && offsetof(DRIVE_SECURITY_RECORD, UnlockPassword) == 23);
static_assert(offsetof(DRIVE_SECURITY_RECORD, DeviceHandle) == 56 && sizeof(DRIVE_SECURITY_RECORD) == 64);

// "IDESecDev", and the layout of engine variable 6.
inline constexpr EFI_GUID gIdeSecDevGuid = EfiGuid("3DD0DE67-02D7-4129-914A-9F377CC34B0D");
inline constexpr UINTN kIdeSecDevSize = 146;
inline constexpr UINTN kIdeSecDevCount = 0;
inline constexpr UINTN kIdeSecDevSupported = 2;
inline constexpr UINTN kIdeSecDevEnabled = 4;
inline constexpr UINTN kIdeSecDevLocked = 6;
inline constexpr UINTN kIdeSecDevFrozen = 8;
inline constexpr UINTN kIdeSecDevUserSet = 10;       // password flag bit 17
inline constexpr UINTN kIdeSecDevMasterUsable = 12;  // password flag bit 16
inline constexpr UINTN kIdeSecDevShowUser = 14;
inline constexpr UINTN kIdeSecDevBoardMaster = 16;
inline constexpr UINTN kIdeSecDevUserQuestion = 18;  // storage offset of the user-password question
inline constexpr UINTN kIdeSecDevFieldsEnd = 18;

// Named events of the unlock prompt.
inline constexpr EFI_GUID gDriveUnlockStartEvent = EfiGuid("8E8D584A-6E32-44BF-B96E-1D2707C4EB5C");
inline constexpr EFI_GUID gDriveUnlockEndEvent = EfiGuid("E22AF903-FD6F-4D22-94CE-F849C614C345");
inline constexpr UINT32 kDriveLockedErrorCode = 0x03051004;

// Engine strings.
inline constexpr UINT16 kStrHddPasswordUnsupported = 155;
inline constexpr UINT16 kStrHddLocked = 157;
inline constexpr UINT16 kStrHdd = 158;
inline constexpr UINT16 kStrHddEnterUser = 159;
inline constexpr UINT16 kStrHddEnterMaster = 160;
inline constexpr UINT16 kStrHddPowerCycle = 161;
inline constexpr UINT16 kStrHddEscForMaster = 162;

// --- POST -------------------------------------------------------------------------------------------------------
// The HOOK_CHECK_POST_PASSWORD override (drive_security_hook.cpp): StartDriveSecurityWatch.
BOOLEAN RegisterDriveSecurityNotify();
// Watches for ready drives and handles those present now. FALSE: it never keeps the screen.
BOOLEAN StartDriveSecurityWatch();
void EFIAPI DriveSecurityNotify(EFI_EVENT Event, VOID *Context);
void PromptLockedDrives();
void UnlockDrivePrompt(UINT16 NameToken, DRIVE_SECURITY_RECORD *Record);
// The platform's freeze (third slot of the POST hot-key protocol); no unlock prompt is shown afterwards.
EFI_STATUS FreezeDriveSecurity();

// --- The table ----------------------------------------------------------------------------------------------
UINT16 EnumerateSecurityDevices();
// The record at Index; NULL past the table and for a drive whose record stayed empty.
DRIVE_SECURITY_RECORD *GetSecurityDevice(UINTN Index);
UINT16 AddEngineString(EFI_HII_HANDLE Package, const CHAR16 *Text);

// --- Passwords ---------------------------------------------------------------------------------------------
// EFI_SUCCESS when the drive accepted the password (User: the user password, else the master password);
// EFI_ACCESS_DENIED otherwise. Password is upper-cased in place.
EFI_STATUS UnlockDrive(CHAR16 *Password, DRIVE_SECURITY_RECORD *Record, BOOLEAN User);
// Sets a password, or with an empty one disables the user or master password; TRUE when the drive accepted it.
BOOLEAN SetDrivePassword(UINT32 DeviceIndex, CHAR16 *Password, BOOLEAN User);

// --- The setup page ----------------------------------------------------------------------------------------
void RefreshHddSecurityRecord(UINT8 *Record, UINT32 DeviceIndex);
UINT16 UpdateIdeSecDevVariable(UINT32 DeviceIndex);
EFI_STATUS CheckHddPassword(UINT8 *QuestionOpcode, CHAR16 *Password, BOOLEAN Commit);
// EFI_SUCCESS when the drive took the change, EFI_DEVICE_ERROR when it refused, EFI_UNSUPPORTED for a control of
// another variable.
EFI_STATUS SetHddPassword(CONTROL_INFO *Control, CHAR16 *Password);
void RefreshHddSecurityVariable();

// Wipes and frees the table and forgets every state (tests, driver unload).
void ResetDriveSecurity();
