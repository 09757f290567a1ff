// Boot options for the attached disks: each file system that holds the removable-media loader gets a Boot####
// option with a readable description, appended to "BootOrder". An option that already boots that file system (ours
// from an earlier boot, or one an OS wrote) is left as it is, so options are never duplicated across boots. File
// systems that appear later (a USB drive enumerated after the board's start) are handled when they arrive.
#pragma once

#include <string>

#include "uefi/base.h"

namespace board {

EFI_STATUS StartBootOptions();

// One pass over the file systems present now; public for tests.
void AddMissingBootOptions();

// "UEFI: <device>, Partition <n>" for one file system's handle.
std::u16string DescribeFileSystem(EFI_HANDLE fileSystem);

}  // namespace board
