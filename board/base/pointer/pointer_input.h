// The pointer input protocol over the board's one pointer, and the registry of the pointing devices that move it.
#pragma once

#include "board/base/pointer/hid_report.h"
#include "protocols/pointer_input.h"

namespace board::pointer {

// Back to the state of a fresh boot, then the protocol on a handle of its own.
EFI_STATUS StartPointerInput();

// The protocol's table, for tests and for the stand-in that installs it.
POINTER_INPUT_PROTOCOL *PointerInputProtocol();

// Device slots: a device takes one when it starts and gives it back when it stops; none left gives kNoDevice.
inline constexpr size_t kNoDevice = static_cast<size_t>(-1);
size_t AttachPointerDevice();
void DetachPointerDevice(size_t device);
// Called from a device's report callback, at kInputTpl or below.
void ReportPointer(size_t device, const PointerReport &report, const PointerReportLayout &layout);

}  // namespace board::pointer
