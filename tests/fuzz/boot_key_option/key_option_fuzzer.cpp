// Fuzz target for Key#### as the OS writes it: an accepted variable holds every key it counts.
#include <cstddef>
#include <cstdint>

#include "engine/core/boot/boot_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  KEY_OPTION_VIEW view = {};
  if (!ParseKeyOption(data, size, &view)) return 0;
  if (view.KeyCount > 3) __builtin_trap();  // two bits count the keys
  if (kKeyOptionHeader + kKeyOptionKeyBytes * view.KeyCount > size) __builtin_trap();
  return 0;
}
