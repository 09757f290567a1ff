// Configuration answers come from other drivers: whatever they hold, the engine's reading of them stays inside
// the answer and inside the width it asked for.
#include <cstdint>
#include <vector>

#include "engine/forms/storage/config_strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The input's bytes as UCS-2 characters, terminated.
  std::vector<CHAR16> text(size / 2 + 1, 0);
  for (size_t i = 0; i + 1 < size; i += 2) text[i / 2] = static_cast<CHAR16>(data[i] | (data[i + 1] << 8));
  const UINTN width = size != 0 ? data[0] % 24 : 0;
  std::vector<UINT8> out(width + 1);
  DecodeConfigResponse(text.data(), FALSE, nullptr, out.data(), width);
  DecodeConfigResponse(text.data(), TRUE, u"Drv", out.data(), width);
  DecodeConfigResponse(text.data(), TRUE, u"0", out.data(), width);
  return 0;
}
