// Fuzz target for the USB pointer's report parsing: the first byte splits the input into a report descriptor and
// the reports that follow it (each prefixed by its length), as a device may send any of them.
#include <cstddef>
#include <cstdint>
#include <span>

#include "board/base/pointer/hid_report.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const size_t descriptorSize = size - 1 < data[0] * 4u ? size - 1 : data[0] * 4u;
  const std::span<const uint8_t> descriptor(data + 1, descriptorSize);
  const std::optional<board::pointer::PointerReportLayout> parsed =
      board::pointer::ParsePointerReportDescriptor(descriptor);
  const board::pointer::PointerReportLayout layout = parsed ? *parsed : board::pointer::BootMouseLayout();
  size_t at = 1 + descriptorSize;
  while (at < size) {
    const size_t length = data[at] < size - at - 1 ? data[at] : size - at - 1;
    board::pointer::DecodePointerReport(layout, std::span<const uint8_t>(data + at + 1, length));
    at += 1 + length;
  }
  return 0;
}
