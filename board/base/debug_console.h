// The emulated PC's debug console (I/O port 0x402): the board's one place for text output. Each call writes one
// whole line at the highest task priority, so nothing written from an interrupt lands inside it; tests on the
// emulated PC wait for such lines.
#pragma once

#include <string_view>

#ifdef VORN_HOST
#include <string>
#endif

namespace board {

// Writes `text` and a line end.
void DebugConsoleLine(std::string_view text);

#ifdef VORN_HOST
// Host builds keep the lines here instead of writing a port; tests read and clear it.
std::string &DebugConsoleCapture();
#endif

}  // namespace board
