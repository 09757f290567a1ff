// The user-defaults image is a stored variable: its count, sizes and names are read only as far as they fit.
#include <cstdint>
#include <vector>

#include "engine/forms/save/user_defaults_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<UINT8> image(data, data + size);
  UserDefaultsReader reader(image.data(), image.size());
  USER_DEFAULTS_ENTRY entry;
  UINTN sum = 0;
  while (reader.Next(&entry)) {
    for (UINTN i = 0; i < entry.Size; ++i) sum += entry.Data[i];  // every byte handed out lies in the image
    for (UINTN i = 0; entry.Name[i] != 0; ++i) sum += entry.Name[i];
  }
  return sum == ~static_cast<UINTN>(0) ? 1 : 0;
}
