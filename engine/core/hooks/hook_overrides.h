// Every function the hook table lists, declared with the signature the table calls it by. The
// engine's own overrides are defined in this folder and beside the modules they belong to; those
// of the board, the front-end and the engine modules built elsewhere are declared weak, so that a
// build without them links and the table simply passes over what is not there.
#pragma once

#include "engine/core/boot/boot_menu.h"  // the boot menu popups
#include "hooks.h"
#include "uefi/base.h"

#define VORN_OPTIONAL_OVERRIDE __attribute__((weak))

// --- The engine's defaults (this folder) ------------------------------------------------------
void DrawPostLogoDefault();
void Draw4kLogoOverride();
BOOLEAN CheckPostPasswordDefault();
BOOLEAN CheckUserPasswordPolicy();
void CheckSetupPassword();
EFI_STATUS EntryCompleteDefault();
UINT32 MapKeyToActionDefault(const KEY_RECORD *key);
void BeforeEfiBootDefault();
EFI_STATUS GetColorSchemeDefault(UINT8 *c1, UINT8 *c2, UINT8 *c3, UINT8 *c4, UINT8 *c5, UINT8 *c6, UINT8 *c7, UINT8 *c8,
                                 UINT8 *c9, UINT8 *c10, UINT8 *c11, UINT8 *c12, UINT8 *c13, UINT8 *c14, UINT8 *c15);
void MarkBootMenuPopupAndBoot();
UINTN LoadDefaultsRequestDefault(UINTN defaultsCache, UINTN confirmationTemplate);
UINT32 MapMouseToActionDefault(const POINTER_ACTION_EVENT *event);
void ApplyPageVisibilityRules();

// --- POST hot keys and the post manager (engine/core/post) -------------------------------------
EFI_STATUS ProcessPostHotKeys(UINTN arg1, UINTN arg2);

// --- Engine modules built elsewhere -------------------------------------------------------------
// Passwords: the POST-time scramble of a password buffer (characters, size in bytes).
VORN_OPTIONAL_OVERRIDE EFI_STATUS EncodePasswordDefault(CHAR16 *password, UINTN size);
// Drive security: watches for drives whose security settings are to be frozen; never takes the screen.
VORN_OPTIONAL_OVERRIDE BOOLEAN RegisterDriveSecurityNotify();
// Drive labels of boot options.
VORN_OPTIONAL_OVERRIDE void DecorateBootOptionDriveNames();
// Setup bridge.
VORN_OPTIONAL_OVERRIDE void InstallSetupBridge();

// --- Board overrides ----------------------------------------------------------------------------
VORN_OPTIONAL_OVERRIDE void BlankLogoHintLine();
VORN_OPTIONAL_OVERRIDE void ServicePendingReset();
VORN_OPTIONAL_OVERRIDE void SignalConsoleInReady();
VORN_OPTIONAL_OVERRIDE void DrawBlack4kLogo();
VORN_OPTIONAL_OVERRIDE void OsLoaderFolderSetupHook();
VORN_OPTIONAL_OVERRIDE EFI_STATUS BoardPostKeyHook(UINTN arg1, UINTN arg2);
VORN_OPTIONAL_OVERRIDE void ClearLegacyCopyRegion();
VORN_OPTIONAL_OVERRIDE void RetryLegacyGroup();
VORN_OPTIONAL_OVERRIDE void BeforeEfiBootTables();
VORN_OPTIONAL_OVERRIDE void BoardBeforeBootService();
VORN_OPTIONAL_OVERRIDE void LaunchOsLoaderFromFolder();
VORN_OPTIONAL_OVERRIDE void BoardAfterBootService();
VORN_OPTIONAL_OVERRIDE void CountSettingsUpdate();
VORN_OPTIONAL_OVERRIDE void UpdateSecureBootStatus();
VORN_OPTIONAL_OVERRIDE void LoadTpmDefaults();
VORN_OPTIONAL_OVERRIDE void ClearBoardCmosBit();
VORN_OPTIONAL_OVERRIDE void DisableSataSoftwareSettingsPreservation();
VORN_OPTIONAL_OVERRIDE void KeepFamily17Model0Settings();
VORN_OPTIONAL_OVERRIDE void KeepFamily17Model1Settings();
VORN_OPTIONAL_OVERRIDE void CsmSetupStartHook();

// --- Front-end overrides ------------------------------------------------------------------------
// Replaces slots of the text-mode date, time and numeric classes (declared in frontend.h).
VORN_OPTIONAL_OVERRIDE void InstallDateTimeEditing();
