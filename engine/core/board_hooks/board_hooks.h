// The board's overrides in the hook table: the boot services of the board's drivers, the CSM choice at save, the
// TPM defaults, the save counter, the secure-boot status shown in setup, the SATA and CMOS clean-up before a
// setup reset, the legacy-group retry, the 4K logo handling, a pending reset, and two board tests for the
// front-end. Each override calls only the protocols of board/ drivers named in protocols/board_services.h, and
// touches hardware only through hw::, which the reference board simulates.
#pragma once

#include "board_item_control.h"
#include "uefi/base.h"
#include "uefi/device_path.h"

// --- Variables ------------------------------------------------------------------------------------------------
inline constexpr EFI_GUID gBoardSetupGuid = EfiGuid("EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9");
inline constexpr UINTN kBoardSetupSize = 451;
inline constexpr UINTN kSetupTpmPresenceOffset = 0x28;
inline constexpr UINTN kSetupCsmChoiceOffset = 0x1B1;  // 0 automatic, else the CSM state itself
inline constexpr UINTN kSetupCsmStateOffset = 0x1B2;   // 1 off, 2 on
inline constexpr UINTN kSetupCsmPolicyOffset = 0x1B7;  // five bytes of boot policy under automatic CSM
inline constexpr EFI_GUID gSecureBootSetupGuid = EfiGuid("7B59104A-C00D-4158-87FF-F04D6396A915");
inline constexpr EFI_GUID gSecureVarPresentGuid = gSecureBootSetupGuid;
inline constexpr UINTN kSecureVarPresentSize = 6;
inline constexpr EFI_GUID gNetworkStackVarGuid = EfiGuid("D1405D16-7AFC-4695-BB12-41459D3695A2");
inline constexpr EFI_GUID gSetUpdateCountGuid = EfiGuid("81C76078-BFDE-4368-9790-570914C01A65");
inline constexpr EFI_GUID gPcrBitmapGuid = EfiGuid("70FFF0FF-A543-45B9-8BE3-1BDB90412080");
inline constexpr EFI_GUID gSaveSettingsSignalGuid = EfiGuid("F7AE935C-E0CF-42C6-A634-E92D73AEB107");
inline constexpr EFI_GUID gConsoleInReadyGroupGuid = EfiGuid("1BB13967-8B24-411B-9828-18D285A9CC4D");

// --- Overrides (their hooks in the hook table) ------------------------------------------------------------------
EFI_STATUS BoardPostKeyHook(UINTN Arg1, UINTN Arg2);  // HOOK_PROCESS_POST_KEYS
void CsmSetupStartHook();                             // HOOK_SETUP_START
void ClearLegacyCopyRegion();                         // HOOK_BEFORE_LEGACY_BOOT
void BeforeEfiBootTables();                           // HOOK_BEFORE_EFI_BOOT
void SignalConsoleInReady();                          // HOOK_DRAW_POST_LOGO, HOOK_POST_SCREEN_REFRESH
void CountSettingsUpdate();                           // HOOK_SAVE_CHANGES
void BoardBeforeBootService();                        // HOOK_BEFORE_EFI_BOOT
void BoardAfterBootService();                         // HOOK_AFTER_EFI_BOOT
void LaunchOsLoaderFromFolder();                      // HOOK_BEFORE_EFI_BOOT
void OsLoaderFolderSetupHook();                       // HOOK_CHECK_SETUP_PASSWORD
void UpdateSecureBootStatus();                        // HOOK_LOAD_DEFAULTS, HOOK_DISCARD_CHANGES
void LoadTpmDefaults();                               // HOOK_LOAD_DEFAULTS
void DisableSataSoftwareSettingsPreservation();       // HOOK_BEFORE_SETUP_RESET
void ClearBoardCmosBit();                             // HOOK_BEFORE_SETUP_RESET
void RetryLegacyGroup();                              // HOOK_AFTER_LEGACY_BOOT
void BlankLogoHintLine();                             // HOOK_DRAW_POST_LOGO
void DrawBlack4kLogo();                               // HOOK_DRAW_POST_LOGO
void ServicePendingReset();                           // HOOK_DRAW_POST_LOGO
void KeepFamily17Model0Settings();                    // HOOK_SETUP_DATA_READY
void KeepFamily17Model1Settings();                    // HOOK_SETUP_DATA_READY

// --- Operations ----------------------------------------------------------------------------------------------
// The board id (low 4 bits of register 0x83B0) and its flag (bit 7); either pointer may be NULL.
EFI_STATUS GetPlatformId(UINT8 *Id, UINT8 *Flag);
BOOLEAN IsCpuFamily17Model8();
// TRUE for an AHCI or NVMe controller in a slot, FALSE for the chipset's own SATA controllers and anything else.
BOOLEAN IsAddInStorageController(const EFI_DEVICE_PATH_PROTOCOL *DevicePath);
void SetFixedDramMtrrs(BOOLEAN Enable);
// The six status bytes, dbx first; EFI_SECURITY_VIOLATION when a present database is not a valid list chain.
EFI_STATUS ComputeSecureBootStatus(UINT8 Status[kSecureVarPresentSize]);
void UpdateSecureBootBrowserData();
// The CSM notify's work on the working cache's "Setup" and "SecureBootSetup" (NULL: absent). Stored is the CSM state
// byte as setup found it, Forced whether "ForceCsmEnable" existed. TRUE when the default boot orders must go.
BOOLEAN ApplyCsmChoice(UINT8 *Setup, UINTN SetupSize, const UINT8 *SecureBootSetup, UINTN SecureBootSize, UINT8 Stored,
                       BOOLEAN Forced);

// Forget the module state (tests, driver unload).
void ResetBoardHookState();
void ResetCsmState();
