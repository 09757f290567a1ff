#include "runtime/library.h"

extern "C" {
// Provided by the linker for the "vorn_libs" section; weak so that an image without libraries links.
extern const LIBRARY_RECORD __start_vorn_libs[] __attribute__((weak));
extern const LIBRARY_RECORD __stop_vorn_libs[] __attribute__((weak));
}

namespace {

size_t LibraryCount() {
  if (__start_vorn_libs == nullptr || __stop_vorn_libs == nullptr) return 0;
  return static_cast<size_t>(__stop_vorn_libs - __start_vorn_libs);
}

// How many constructors have completed, so that destructors run only for those.
size_t gConstructed = 0;

void DestroyFirst(size_t count) {
  for (size_t i = count; i > 0; --i) {
    const LIBRARY_RECORD &record = __start_vorn_libs[i - 1];
    if (record.Destructor != nullptr) record.Destructor();
  }
}

}  // namespace

EFI_STATUS RunLibraryConstructors() {
  const size_t count = LibraryCount();
  for (gConstructed = 0; gConstructed < count; ++gConstructed) {
    const LIBRARY_RECORD &record = __start_vorn_libs[gConstructed];
    if (record.Constructor == nullptr) continue;
    const EFI_STATUS status = record.Constructor();
    if (EFI_ERROR(status)) {
      DestroyFirst(gConstructed);
      gConstructed = 0;
      return status;
    }
  }
  return EFI_SUCCESS;
}

void RunLibraryDestructors() {
  DestroyFirst(gConstructed);
  gConstructed = 0;
}
