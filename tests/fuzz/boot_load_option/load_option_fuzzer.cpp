// Fuzz target for Boot####/Driver#### as the OS writes them: a load option either is refused or
// gives views that lie inside the variable, a first path that ends inside its list, and a node
// walk that stays inside that path.
#include <cstddef>
#include <cstdint>

#include "engine/core/boot/boot_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  LOAD_OPTION_VIEW view = {};
  if (!ParseLoadOption(data, size, &view)) return 0;
  const uint8_t *end = data + size;
  if (view.Description < data || view.Description + 2 * view.DescriptionChars + 2 > end) __builtin_trap();
  if (view.FilePath + view.FilePathSize > end) __builtin_trap();
  if (view.OptionalData != nullptr && view.OptionalData + view.OptionalDataSize != end) __builtin_trap();
  const UINTN first = BoundedDevicePathSize(view.FilePath, view.FilePathSize);
  if (first == 0 || first > view.FilePathSize) __builtin_trap();
  UINTN walked = 0;
  ForEachDevicePathNode(view.FilePath, view.FilePathSize, [&](const UINT8 *node, UINTN length) {
    walked += length;
    return node + length <= view.FilePath + first;
  });
  if (walked > first) __builtin_trap();
  // A second path after the first is read the same bounded way.
  BoundedDevicePathSize(view.FilePath + first, view.FilePathSize - first);
  UINT16 type = 0;
  ReadBbsDeviceType(view.FilePath, view.FilePathSize, &type);
  return 0;
}
