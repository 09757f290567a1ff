// What the search tests need of modules this build links without: the item event handler the
// binding hands to widgets, password encoding, and the forms fixture's neighbour reset.
#include "engine/core/boot/boot_options.h"
#include "gui/frontend/item_events_decl.h"
#include "uefi/base.h"

// Weak: the front-end's own handler takes over once it is linked.
__attribute__((weak)) void HandleItemEvent(void *, void *, void *) {}
__attribute__((weak)) CHAR16 *EncodePassword(CHAR16 *, UINTN) {
  return nullptr;
}

namespace values_test {
void ResetNeighbours() {
  gBootOptions = nullptr;
  gBootOptionCount = 0;
}
}  // namespace values_test
