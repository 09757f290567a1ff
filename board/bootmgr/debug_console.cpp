// The emulated PC's debug console: an I/O port whose bytes the emulator writes to a file.
#include "board/bootmgr/boot_manager.h"
#include "runtime/hw/hw.h"

namespace bootmgr {
namespace {

constexpr UINT16 kDebugConsolePort = 0x402;
constexpr char kPrefix[] = "VornBootManager: ";
constexpr int kStatusDigits = 16;

void PutChar(char c) {
  __asm__ volatile("outb %0, %1" : : "a"(c), "Nd"(kDebugConsolePort));
}

void PutText(const char *text) {
  for (; *text != '\0'; ++text) PutChar(*text);
}

void PutHex(UINT64 value) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  PutText("0x");
  for (int shift = (kStatusDigits - 1) * 4; shift >= 0; shift -= 4) PutChar(kDigits[(value >> shift) & 0xF]);
}

}  // namespace

void DebugLine(const char *text) {
  PutText(kPrefix);
  PutText(text);
  PutChar('\n');
}

void DebugStatus(const char *text, EFI_STATUS status) {
  PutText(kPrefix);
  PutText(text);
  PutText(" (status ");
  PutHex(status);
  PutText(")\n");
}

}  // namespace bootmgr
