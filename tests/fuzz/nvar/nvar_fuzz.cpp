// Default-store images are read from variables that anything with variable access may have written: every image
// must be read without a crash, a hang or a read outside it.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/nvar/nvar.h"

namespace {

const CHAR16 *const kNames[] = {u"Setup", u"S", u"ZYMQRXSetup", u""};

void ReadAll(NVAR_STORE *store, const EFI_GUID &guid) {
  for (const CHAR16 *name : kNames) {
    UINTN size = 0;
    if (NvarGetVariable(name, &guid, nullptr, &size, nullptr, store) != EFI_BUFFER_TOO_SMALL) continue;
    std::vector<UINT8> data(size);
    NvarGetVariable(name, &guid, nullptr, &size, data.data(), store);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // A copy of exactly the input, so that ASan sees every byte read past it.
  std::vector<UINT8> image(data, data + size);
  // GUID number 0 is the image's last 16 bytes: records that index it can then match.
  EFI_GUID tableGuid = EfiGuid("EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9");
  if (size >= sizeof(EFI_GUID)) std::memcpy(&tableGuid, data + size - sizeof(EFI_GUID), sizeof(EFI_GUID));
  for (UINT32 start : {0u, 16u}) {
    NVAR_STORE store{};
    store.Base = image.data();
    store.Size = image.size();
    NvarInitStore(&store, start, 1, 0);
    ReadAll(&store, tableGuid);
  }
  return 0;
}
