// The eight storage-port lines of the QV Mode page: for each SATA and M.2 port of the board the
// model and size of the drive on it, found through the disk information of the drives behind the
// processor family's chipset and M.2 bridges. Ports without a drive read "N/A".
#pragma once

#include "uefi/base.h"

inline constexpr UINT8 kStoragePortCount = 8;
// Characters of a port line, the terminator included.
inline constexpr UINTN kStoragePortChars = 128;

// Rebuilds the port table from the drives present now.
VOID ScanStoragePorts();
// *text = the port's line inside the table (not a copy: the caller must not free it); 0 on success.
EFI_STATUS GetStoragePortText(UINT8 port, CHAR16 **text);
