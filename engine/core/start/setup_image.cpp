// The image entry of setup.efi: the runtime calls it once the service tables and the
// constructors are set up.
#include "engine/core/start/engine_start.h"

EFI_STATUS VornImageEntry(EFI_HANDLE imageHandle, EFI_SYSTEM_TABLE *systemTable) {
  return EngineDriverEntry(imageHandle, systemTable);
}
