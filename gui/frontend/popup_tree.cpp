// Item-tree helpers of the pop-ups.
#include "gui/frontend/popup_tree.h"

#include <cstring>

#include "gui/frontend/item_binding.h"
#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/page_switch.h"

ITEM_NODE *FindNodeByRowId(ITEM_NODE *root, UINT32 rowId) {
  for (ITEM_NODE *node = root; node != nullptr; node = NextInSubtree(node, root)) {
    if (node->RowId == rowId) return node;
  }
  return nullptr;
}

bool GrowNodeRecord(ITEM_NODE *node, UINTN oldSize, UINTN size) {
  ITEM_DESCRIPTOR *descriptor = node != nullptr ? NodeDescriptor(node) : nullptr;
  if (descriptor == nullptr || size < oldSize) return false;
  void *record = AllocateItemRecord(size);
  if (record == nullptr) return false;
  if (descriptor->Data != nullptr) std::memcpy(record, descriptor->Data, oldSize);
  FreeItemRecord(descriptor->Data);
  descriptor->Data = record;
  return true;
}

void ReleasePopupTree(ITEM_NODE **root) {
  if (root == nullptr || *root == nullptr) return;
  if (gActiveItemTree == *root) {
    // A pop-up may be rebuilt while it is shown (a message box over the Confirmation pop-up): its
    // focused widget reports the blur with its item, so the focus goes while the items still exist.
    CGuiManager &manager = CGuiManager::Instance();
    manager.CancelPointerPress();
    manager.ClearFocusChains();
    gActiveItemTree = nullptr;
  }
  // A switch back to this tree that the loop has not served yet goes with it.
  if (gPageSwitchPending && gPageSwitchRoot == *root) gPageSwitchPending = FALSE;
  DetachItemWidgets(*root);
  FreeBuiltLayoutTree(*root);
  *root = nullptr;
}

void DropLeafNode(ITEM_NODE *node) {
  if (node == nullptr || node->FirstChild != nullptr) return;
  if (node->Parent != nullptr) RemoveChildNode(node->Parent, node);
  node->Parent = nullptr;
  FreeItemTree(node);
  FreeItemRecord(node);
}
