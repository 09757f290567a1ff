// Leaving an Advanced page at a driver's request (FORM_SUBMIT_EXIT, FORM_DISCARD_EXIT): a sub-page
// gives way to its parent; a top-level page asks whether to quit without saving, and that answer
// leads to the Start page.
#include "engine/core/popups/message_boxes.h"
#include "frontend.h"
#include "gui/frontend/item_tree.h"
#include "gui/frontend/popups_actions.h"
#include "setup_data.h"

namespace {
// Page ids 0 and 1 are no page and the formset's root: a page under them is a top-level page.
constexpr UINT16 kTopLevelParent = 1;
}  // namespace

EFI_STATUS CloseCurrentForm() {
  ITEM_NODE *node = FindAdvancedPageNode(static_cast<UINT16>(gCurrentPageIndex));
  const ITEM_DESCRIPTOR *descriptor = node != nullptr ? NodeDescriptor(node) : nullptr;
  if (descriptor == nullptr || descriptor->Origin != ITEM_ORIGIN_ENGINE || descriptor->Data == nullptr) {
    return EFI_UNSUPPORTED;
  }
  const UINT16 parent = static_cast<const PAGE_INFO *>(descriptor->Data)->ParentPage;
  if (parent > kTopLevelParent) {
    GoToAdvancedPage(parent);
    return EFI_UNSUPPORTED;
  }
  ShowConfirmation(EngineTemplate(kMsgBoxExitWithoutSaving), kActionExitToStartPage);
  return EFI_SUCCESS;
}
