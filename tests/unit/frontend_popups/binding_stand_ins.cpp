// Weak stand-ins of the binding operations the pop-ups call.
#include "tests/unit/frontend_popups/binding_stand_ins.h"

#include "gui/frontend/item_binding.h"
#include "gui/frontend/item_questions.h"

namespace popups_test {

BindingLog gBinding;

void ResetBinding() {
  gBinding = BindingLog{};
  gActiveItemTree = nullptr;
  gPageRootNode = nullptr;
  gCurrentPageNode = nullptr;
  gFocusItem = nullptr;
  gDeleteOptionPage = FALSE;
}

}  // namespace popups_test

using popups_test::gBinding;

#define STAND_IN __attribute__((weak))

STAND_IN ITEM_NODE *gActiveItemTree = nullptr;
STAND_IN ITEM_NODE *gPageRootNode = nullptr;
STAND_IN ITEM_NODE *gCurrentPageNode = nullptr;
STAND_IN ITEM_DESCRIPTOR *gFocusItem = nullptr;
STAND_IN BOOLEAN gDeleteOptionPage = FALSE;
STAND_IN const UINT16 *gListPopupStringIds = nullptr;
STAND_IN UINT16 gListPopupCount = 0;
STAND_IN EFI_HII_HANDLE gListPopupHiiHandle = nullptr;
STAND_IN EFI_TIME *gDateTimePopupTime = nullptr;
// The Advanced Mode frame, so that the hot keys that work only on it can be seen to.
STAND_IN ITEM_NODE *gAdvancedFrameRoot = nullptr;

namespace {
ITEM_TEXT_BUFFER gEditText = {};
}

STAND_IN void ShowItemTree(ITEM_NODE *root, ITEM_DESCRIPTOR *focusItem) {
  if (root == nullptr) return;
  gBinding.Shown.push_back(root);
  gBinding.Focus.push_back(focusItem);
  gActiveItemTree = root;
}
STAND_IN void CreateNodeWidgets(ITEM_NODE *) {}
STAND_IN void RunNodePass(ITEM_NODE *, UINT32) {}
STAND_IN void ProcessNodeStates(ITEM_NODE *) {}
STAND_IN void DetachItemWidgets(ITEM_NODE *node) {
  if (node != nullptr) ClearNodeWidgetPointers(node);
}
STAND_IN void RefreshNodeStrings(ITEM_NODE *) {
  ++gBinding.TextRefreshes;
}
STAND_IN void RefreshPageRows(ITEM_NODE *) {
  ++gBinding.PageRefreshes;
}
STAND_IN void RefreshPrebuiltPages() {
  ++gBinding.TextRefreshes;
}
STAND_IN void RestoreEntryLanguage() {}
STAND_IN void SetItemTextBuffer(UINT32, CHAR16 *text, UINT16 charLimit) {
  gEditText = {text, charLimit};
}
STAND_IN ITEM_TEXT_BUFFER ItemTextBuffer(UINT32) {
  return gEditText;
}
// The item event handler the binding hands to widgets; these tests call the handlers themselves.
STAND_IN void HandleItemEvent(void *, void *, void *) {}
