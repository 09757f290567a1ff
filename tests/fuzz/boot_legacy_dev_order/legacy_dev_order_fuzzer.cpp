// Fuzz target for "LegacyDevOrder" as stored: a group that is read fits the bytes left, every one
// of its entries can be read and rewritten in place, and the walk over the groups ends.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/boot/boot_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<uint8_t> order(data, data + size);
  size_t groups = 0;
  for (UINTN at = 0; at < size;) {
    LEGACY_GROUP_VIEW group = {};
    if (!ReadLegacyGroup(order.data(), size, at, &group)) break;
    if (group.Offset != at || group.Length + kLegacyGroupTypeBytes > size - at) __builtin_trap();
    // The rebuild's re-enable and sort touch every entry.
    for (UINTN e = 0; e < group.EntryCount; ++e) {
      const UINT16 value = LegacyGroupEntry(order.data(), group, e);
      SetLegacyGroupEntry(order.data(), group, e, value < kLegacyEntryDisabled ? value : (value & 0xFF));
    }
    at += group.Length + kLegacyGroupTypeBytes;
    ++groups;
  }
  if (groups > size / kLegacyGroupHeader) __builtin_trap();
  // An offset from a record may point anywhere.
  LEGACY_GROUP_VIEW any = {};
  const UINTN offset = size >= 2 ? (static_cast<UINTN>(data[0]) | (static_cast<UINTN>(data[1]) << 8)) : 0;
  if (ReadLegacyGroup(order.data(), size, offset, &any) && any.EntryCount > 0) {
    LegacyGroupEntry(order.data(), any, any.EntryCount - 1);
  }
  return 0;
}
