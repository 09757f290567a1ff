// The firmware's debug console: one byte per port write.
#include "board/base/debug_console.h"
#include "board/base/tpl.h"

namespace board {
namespace {

constexpr UINT16 kDebugConsolePort = 0x402;

void PutChar(char c) {
  __asm__ volatile("outb %0, %1" : : "a"(c), "Nd"(kDebugConsolePort));
}

}  // namespace

void DebugConsoleLine(std::string_view text) {
  TplScope scope(TPL_HIGH_LEVEL);
  for (char c : text) PutChar(c);
  PutChar('\n');
}

}  // namespace board
