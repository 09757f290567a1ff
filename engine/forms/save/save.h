// Save, discard and defaults: the working cache written back to storage (the boot, driver and legacy orders
// rebuilt from their cached forms), reloaded from storage, or loaded from a defaults cache; the user-defaults
// image; and the flags that decide whether the machine is reset when setup ends.
#pragma once

#include "engine/core/boot/boot_options.h"

#include "protocols/post_manager.h"
#include "setup_data.h"
#include "uefi/base.h"

// Signalled named events.
inline constexpr EFI_GUID gSaveSettingsSignalGuid = EfiGuid("F7AE935C-E0CF-42C6-A634-E92D73AEB107");
inline constexpr EFI_GUID gBootOrderChangedSignalGuid = EfiGuid("1B6BC809-C986-4937-934F-1EA58622FE50");
inline constexpr EFI_GUID gSaveCompletedSignalGuid = EfiGuid("D84BEFF0-159A-4B60-9AB9-AC5C474BD3B1");
inline constexpr EFI_GUID gDiscardSettingsSignalGuid = EfiGuid("AD138458-C1BF-4D2A-A806-6DFDA004024F");
inline constexpr EFI_GUID gLoadDefaultsSignalGuid = EfiGuid("855FBEB3-0535-4A69-9B6C-2A90E5739707");

// The device paths of the legacy devices the saved "LegacyDevOrder" disables.
inline constexpr const CHAR16 kDisabledDevsName[] = u"DisabledDevs";

// TRUE when every changed variable was stored; FALSE when the user declined, a check refused the save or a changed
// variable could not be stored (the other variables are still written). Confirm NULL saves without asking.
BOOLEAN SaveChanges(const MSGBOX_TEMPLATE *Confirm);
// The front-end's save: no confirmation and no page inconsistency check; the same result.
BOOLEAN SaveChangesNoConfirm();
// TRUE when the last save was refused by a no-submit or inconsistency check, which has shown its own message;
// FALSE when it ran (all variables stored, or one that could not be, which nobody has told the user yet).
BOOLEAN LastSaveRefused();
BOOLEAN SaveChangesAndReset();
// The status of the discard signal, or the box's non-zero answer when the user declined.
EFI_STATUS LoadPreviousValues(BOOLEAN Confirm);
BOOLEAN ExitWithoutSaving();
// Defaults is gStdDefaultsCache or gMfgDefaultsCache.
void LoadDefaults(VARIABLE_CACHE_ENTRY *Defaults, const MSGBOX_TEMPLATE *Confirm);
// The same in the untyped form the load-defaults hook calls; EFI_SUCCESS.
EFI_STATUS LoadDefaults(VOID *Defaults, VOID *Confirm);
// Writes the user-defaults image; the write's status (the image stays unsaved, and is not kept, when it fails).
EFI_STATUS SaveUserDefaults();
void RestoreUserDefaults();
// The first variable whose VarStoreId is 0xF017 (the search is always for it), with its index.
VARIABLE_INFO *FindChangeFlagVariable(UINT32 VarStoreId, UINT32 *Index);
// The save of engine variable 8 from its cached form; FALSE when a changed order could not be stored.
BOOLEAN WriteLegacyDevOrder(VARIABLE_CACHE_ENTRY *Entry);
// Notes the Boot#### and Driver#### options there are when setup starts, so that a save deletes the variables of
// the options deleted in setup (the next enumeration would otherwise find them again).
void RememberOptionsAtSetupStart();

// Frees what the save keeps between calls (driver unload, tests).
void ReleaseSaveState();
