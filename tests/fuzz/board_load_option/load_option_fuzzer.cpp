// Fuzz target for boot options as the OS may have written them: the device path read out of a Boot#### value and
// compared with a file system's path (the second half of the input).
#include <cstddef>
#include <cstdint>
#include <span>

#include "board/base/boot/load_option.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::span<const uint8_t> input(data, size);
  const std::span<const uint8_t> option = input.first(size / 2);
  const std::span<const uint8_t> fileSystem = input.subspan(size / 2);
  if (const std::optional<std::span<const uint8_t>> path = board::LoadOptionPath(option)) {
    board::BootsFileSystem(*path, fileSystem);
    board::BootsFileSystem(*path, *path);
  }
  board::DevicePathSize(fileSystem);
  return 0;
}
