// A variable is written only when reading it says it is absent: a store that cannot be read now is not one to
// overwrite.
#include "board/base/setup_defaults.h"

#include "board/base/trace.h"
#include "runtime/services.h"
#include "uefi/global_variable.h"
#include "uefi/runtime_services.h"

namespace board {
namespace {

bool Absent(const CHAR16 *name, const EFI_GUID &guid) {
  UINTN size = 0;
  return gRT->GetVariable(const_cast<CHAR16 *>(name), const_cast<EFI_GUID *>(&guid), nullptr, &size, nullptr) ==
         EFI_NOT_FOUND;
}

EFI_STATUS Seed(const CHAR16 *name, const EFI_GUID &guid, UINTN size, const void *data, UINT32 attributes) {
  if (!Absent(name, guid)) return EFI_SUCCESS;
  return gRT->SetVariable(const_cast<CHAR16 *>(name), const_cast<EFI_GUID *>(&guid), attributes, size,
                          const_cast<void *>(data));
}

}  // namespace

EFI_STATUS StartSetupDefaults() {
  UINT8 setup[kEngineSetupSize] = {};
  setup[kQuietBootByte] = kQuietBootScaledLogo;
  // The engine's setup variable holds the setup passwords: the OS must neither read nor delete it.
  EFI_STATUS status = Seed(kEngineSetupVariable, kEngineSetupGuid, sizeof(setup), setup, kEngineSetupAttributes);
  if (EFI_ERROR(status)) TraceStatus("the engine's setup variable could not be seeded", status);
  const UINT16 timeout = kBoardTimeoutSeconds;
  const EFI_STATUS timeoutStatus =
      Seed(u"Timeout", gEfiGlobalVariableGuid, sizeof(timeout), &timeout, kEfiVariableNvBsRt);
  if (EFI_ERROR(timeoutStatus)) TraceStatus("the boot time-out could not be seeded", timeoutStatus);
  return EFI_ERROR(status) ? status : timeoutStatus;
}

}  // namespace board
