// The service-table globals of the running image, set once by the image entry (or by the fake UEFI in host tests).
#pragma once

#include "uefi/system_table.h"

extern EFI_HANDLE gImageHandle;
extern EFI_SYSTEM_TABLE *gST;
extern EFI_BOOT_SERVICES *gBS;
extern EFI_RUNTIME_SERVICES *gRT;

// Points the globals at a system table; the image entry calls it first, tests call it through the fake UEFI.
void SetServiceTables(EFI_HANDLE imageHandle, EFI_SYSTEM_TABLE *systemTable);
