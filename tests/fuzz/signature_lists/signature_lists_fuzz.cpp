// Signature databases (db, dbx, KEK, PK) are written by the OS: every byte string must be checked, compared with a
// default and walked for certificates without a read outside it. The input's first byte splits it into a
// database and its default copy.
#include <cstdint>
#include <vector>

#include "engine/core/security/signature_lists.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const size_t split = data[0] < size ? data[0] : size - 1;
  // Copies of exactly the inputs, so that ASan sees every byte read past them.
  std::vector<UINT8> defaults(data + 1, data + 1 + split);
  std::vector<UINT8> database(data + 1 + split, data + size);
  UINTN count = 0;
  const EFI_STATUS status =
      ValidateSignatureDatabase(database.empty() ? nullptr : database.data(), database.size(), &count);
  if (!EFI_ERROR(status) && count * kSignatureOwnerSize > database.size()) __builtin_trap();
  CompareWithDefault(database, defaults);
  UINTN certificates = 0;
  WalkFirstCertificates(
      database,
      [](const UINT8 *bytes, UINTN length, VOID *context) {
        volatile UINT8 sink = 0;
        for (UINTN i = 0; i < length; ++i) sink = static_cast<UINT8>(sink ^ bytes[i]);
        ++*static_cast<UINTN *>(context);
        return false;
      },
      &certificates);
  return 0;
}
