// A driver that only says on the debug console that it was dispatched, so that a run of the flash image shows
// our volume reached the dispatcher. It stands in our volume until the setup driver takes its place.
#include <cstdint>

namespace {

constexpr std::uint16_t kDebugConsolePort = 0x402;
constexpr std::uint64_t kSuccess = 0;

void DebugWrite(const char *text) {
  for (; *text != '\0'; ++text) __asm__ volatile("outb %0, %1" : : "a"(*text), "Nd"(kDebugConsolePort));
}

}  // namespace

extern "C" __attribute__((ms_abi)) std::uint64_t TestDriverEntry(void * /*imageHandle*/, void * /*systemTable*/) {
  DebugWrite("VornTestDriver: dispatched from our volume\n");
  return kSuccess;
}
