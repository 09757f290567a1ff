// The USB pointer driver: binds to HID interfaces of mice and tablets (boot-protocol mice and devices whose report
// descriptor has X and Y), reads their reports by interrupt transfers, and produces the simple pointer or absolute
// pointer protocol on the device's handle while moving the board's one pointer.
#pragma once

#include "uefi/base.h"

namespace board::pointer {

// Installs the driver binding on the board's image handle; the next connect of the USB devices starts it.
EFI_STATUS StartUsbPointerDriver();

// Whether a simple or absolute pointer interface is one of this driver's (whose reports reach the board's pointer
// directly, so it is not polled as well).
bool IsUsbPointerInterface(const void *simpleOrAbsolutePointer, bool absolute);

}  // namespace board::pointer
