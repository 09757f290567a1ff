#include "tests/unit/fans/bridge_cache.h"

#include <gtest/gtest.h>

#include <cstring>

#include "setup_data.h"

namespace fans_test {

std::vector<CachedVariable> gCache;

namespace {

EFI_STATUS EFIAPI FindCachedVariable(const CHAR16 *name, const EFI_GUID *guid, VOID **data, UINTN *size) {
  if (std::memcmp(guid, &gSetupVariableGuid, sizeof(EFI_GUID)) != 0) return EFI_NOT_FOUND;
  for (auto &variable : gCache) {
    if (variable.Name != name) continue;
    *data = variable.Bytes.data();
    *size = variable.Bytes.size();
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

}  // namespace

SETUP_BRIDGE_PROTOCOL gBridge = {nullptr, nullptr, nullptr, nullptr, FindCachedVariable,
                                 nullptr, nullptr, nullptr, nullptr, nullptr};

std::vector<UINT8> &Cached(const std::u16string &name) {
  for (auto &variable : gCache) {
    if (variable.Name == name) return variable.Bytes;
  }
  ADD_FAILURE() << "no cached variable";
  static std::vector<UINT8> none;
  return none;
}

}  // namespace fans_test
