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

// The rank-th record in run order. The table is a handful of entries, so a scan per step costs nothing.
const LIBRARY_RECORD &RecordAt(size_t rank) {
  const size_t count = LibraryCount();
  size_t best = 0;
  for (size_t i = 0; i < count; ++i) {
    size_t before = 0;
    const LIBRARY_RECORD &candidate = __start_vorn_libs[i];
    for (size_t j = 0; j < count; ++j) {
      const LIBRARY_RECORD &other = __start_vorn_libs[j];
      if (other.Order < candidate.Order || (other.Order == candidate.Order && j < i)) ++before;
    }
    if (before == rank) {
      best = i;
      break;
    }
  }
  return __start_vorn_libs[best];
}

void DestroyFirst(size_t count) {
  for (size_t rank = count; rank > 0; --rank) {
    const LIBRARY_RECORD &record = RecordAt(rank - 1);
    if (record.Destructor != nullptr) record.Destructor();
  }
}

}  // namespace

EFI_STATUS RunLibraryConstructors() {
  const size_t count = LibraryCount();
  for (gConstructed = 0; gConstructed < count; ++gConstructed) {
    const LIBRARY_RECORD &record = RecordAt(gConstructed);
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
