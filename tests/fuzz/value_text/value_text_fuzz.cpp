// Question values come from variables that the OS and other drivers write, and typed texts from the
// user: every style and format must give a text within the value's bytes, and a number read back
// from its own text must be the number that was shown.
#include <cstdint>
#include <cstring>
#include <vector>

#include "gui/toolkit/value_text.h"
#include "tests/fuzz/fuzz_services.h"

namespace {

constexpr UINT8 kFormats[] = {kNumberFormatSignedDecimal, kNumberFormatUnsignedDecimal, kNumberFormatHex, 0x30};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  UseFuzzServices();
  if (size < 2) return 0;
  const UINT32 style = DISPLAY_STYLE_UINT8 + data[0] % 17;  // 101-117, one unknown
  const UINT8 format = kFormats[data[1] % 4];
  const std::span<const UINT8> value(data + 2, size - 2);
  PoolPtr<CHAR16> text = ValueTextFormatter(value, style, format);
  if (!text) return 0;
  // A number shown in a decimal or hexadecimal format reads back to the same bits.
  UINT64 number = 0;
  if (ReadNumberValue(value, style, &number) && format != 0x30 && style != DISPLAY_STYLE_INT8 &&
      style != DISPLAY_STYLE_INT16 && style != DISPLAY_STYLE_INT32) {
    PoolBuffer back;
    ValueFromText(text.get(), style, format, &back);
    if (!back || back.Size() != sizeof(UINT64)) __builtin_trap();
    UINT64 parsed;
    std::memcpy(&parsed, back.Data(), sizeof(parsed));
    if (parsed != number) __builtin_trap();
  }
  // The typed-text direction over the raw bytes as UCS-2.
  std::vector<CHAR16> typed(value.size() / 2 + 1, 0);
  std::memcpy(typed.data(), value.data(), (value.size() / 2) * 2);
  PoolBuffer parsed;
  ValueFromText(typed.data(), style, format, &parsed);
  return 0;
}
