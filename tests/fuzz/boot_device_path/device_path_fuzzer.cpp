// Fuzz target for device paths from variables ("DisabledDevs", the paths inside load options): the
// bounded walk never leaves the buffer, and a path it accepts ends with an end node inside it.
#include <cstddef>
#include <cstdint>

#include "engine/core/boot/boot_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The walk over a list of paths, one after the other, as "DisabledDevs" holds them.
  for (size_t at = 0; at < size;) {
    const UINTN one = BoundedDevicePathSize(data + at, size - at);
    if (one == 0) break;
    if (one > size - at || one < kDevicePathNodeHeader) __builtin_trap();
    const uint8_t *endNode = data + at + one - kDevicePathNodeHeader;
    if ((endNode[0] & 0x7F) != END_DEVICE_PATH_TYPE) __builtin_trap();
    at += one;
  }
  UINTN nodes = 0;
  ForEachDevicePathNode(data, size, [&](const UINT8 *node, UINTN length) {
    if (node < data || node + length > data + size || length < kDevicePathNodeHeader) __builtin_trap();
    ++nodes;
    return true;
  });
  if (nodes > size / kDevicePathNodeHeader) __builtin_trap();
  return 0;
}
