// Helpers the pop-ups share around their item trees: finding a node by its row id, reaching its
// data record, giving a node a record larger than its kind's, and taking a pop-up's tree down
// whole (widgets detached first, so no widget outlives the descriptor it reports with).
#pragma once

#include "gui/frontend/item_tree.h"
#include "uefi/base.h"

// The node of a row id at or below root; null when none.
ITEM_NODE *FindNodeByRowId(ITEM_NODE *root, UINT32 rowId);

// The data record of a node's descriptor as T, null without one.
template <typename T>
T *NodeData(ITEM_NODE *node) {
  if (node == nullptr) return nullptr;
  ITEM_DESCRIPTOR *descriptor = NodeDescriptor(node);
  return descriptor != nullptr ? static_cast<T *>(descriptor->Data) : nullptr;
}

// Gives a node's descriptor a zeroed record of `size` bytes that starts with a copy of its
// present record of `oldSize` bytes; false (the node unchanged) when the pool is exhausted.
bool GrowNodeRecord(ITEM_NODE *node, UINTN oldSize, UINTN size);

// Detaches the tree's widgets, releases its records and nodes, and clears *root.
void ReleasePopupTree(ITEM_NODE **root);
// Unlinks a node without children from its parent and frees it with its records.
void DropLeafNode(ITEM_NODE *node);
