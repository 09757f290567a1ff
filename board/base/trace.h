// The board's own trace lines on the debug console, each beginning "VornBoard: ", which tests wait for.
#pragma once

#include "uefi/base.h"

namespace board {

void Trace(const char *text);
// The text, then the status in hexadecimal: "VornBoard: text (status 0x800000000000000E)".
void TraceStatus(const char *text, EFI_STATUS status);

}  // namespace board
