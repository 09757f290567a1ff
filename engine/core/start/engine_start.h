// The driver entry of the engine and its teardown: strings, setup data, variable cache, the
// engine's protocols on one handle, and the console notifications from which the POST screen
// starts once graphics output, console control and text output exist.
#pragma once

#include "protocols/pointer_input.h"  // the pointer input protocol's GUID, watched with the consoles
#include "uefi/base.h"
#include "uefi/system_table.h"

// One watched console protocol.
struct CONSOLE_NOTIFY_ENTRY {
  EFI_HANDLE Handle;
  EFI_EVENT Event;
  UINTN Bit;
  const EFI_GUID *Protocol;
  UINT8 NeedDevicePath;  // 1: a handle without a device path is skipped
  VOID *Registration;
  VOID *Interface;
  VOID **InterfaceOut;  // receives a copy of Interface when not NULL
};

// NULL-terminated list of the five watched consoles.
extern CONSOLE_NOTIFY_ENTRY *gConsoleNotifyList[];

EFI_STATUS EngineDriverEntry(EFI_HANDLE imageHandle, EFI_SYSTEM_TABLE *systemTable);
EFI_STATUS ReadSetupData(EFI_HANDLE imageHandle);
void SplitSetupData();
EFI_STATUS RegisterConsoleNotifications();
void EFIAPI ConsoleArrivalNotify(EFI_EVENT event, VOID *context);
void EFIAPI GraphicsOutputArrivalNotify(EFI_EVENT event, VOID *context);
// Tears the engine's run-time state down; returns status unchanged. May run more than once.
EFI_STATUS ReleaseEngineResources(EFI_STATUS status);
// Starts the POST screen and the POST graphics when the console notifications have not.
void StartPostScreenIfNeeded();
// Undoes what the entry installed and opened (a failing entry, and host tests).
void UnloadEngine();

// The setup-data blob the entry found (its first byte behind the subtype GUID); NULL before.
extern UINT8 *gSetupDataBase;
