// The engine's test for add-in storage controllers, declared for the storage readouts until the
// engine carries it; a build without it treats every controller as the board's own.
#pragma once

#include "uefi/device_path.h"

// TRUE when the PCI device that the path names is an add-in storage controller.
__attribute__((weak)) BOOLEAN IsAddInStorageController(const EFI_DEVICE_PATH_PROTOCOL *Path);
