// The image entry of every driver we build: service-table globals, C++ constructors, library constructors, then the
// image's own entry. A failing image entry undoes the library constructors, since the firmware then unloads the image.
#include "runtime/library.h"
#include "runtime/services.h"

// Each image defines its own entry (the setup engine, the board driver, test drivers).
EFI_STATUS VornImageEntry(EFI_HANDLE imageHandle, EFI_SYSTEM_TABLE *systemTable);

extern "C" {
using InitFunction = void (*)();
extern InitFunction __init_array_start[] __attribute__((weak));
extern InitFunction __init_array_end[] __attribute__((weak));

EFI_STATUS EFIAPI VornEfiEntry(EFI_HANDLE imageHandle, EFI_SYSTEM_TABLE *systemTable) {
  SetServiceTables(imageHandle, systemTable);
  // The loader has applied our base relocations, so the table holds real addresses.
  for (InitFunction *init = __init_array_start; init != nullptr && init < __init_array_end; ++init) (*init)();

  EFI_STATUS status = RunLibraryConstructors();
  if (EFI_ERROR(status)) return status;
  status = VornImageEntry(imageHandle, systemTable);
  if (EFI_ERROR(status)) RunLibraryDestructors();
  return status;
}
}
