// The pages of engine questions while the build has no front-end: no page node exists.
#include "frontend.h"

ITEM_NODE **gHiddenPageNodes = nullptr;
UINTN gHiddenPageNodeCount = 0;

EFI_STATUS CloseCurrentForm() {
  return EFI_UNSUPPORTED;
}
void RebindPageItems(OFFSET_LIST *) {}
