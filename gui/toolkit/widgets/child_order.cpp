// Child orders of the reordering containers.
#include "gui/toolkit/widgets/child_order.h"

#include <cstring>

// Keeps a list of element pointers and rewrites an element's sibling links to follow it. Append
// calls Grow when the array is full; Grow fills a larger zeroed array before replacing the old
// one, so a failed allocation leaves the list as it was. Relink gathers the final sequence first
// and only then touches any link.
bool CChildOrder::Grow() {
  const UINT32 capacity = capacity_ + kStep;
  PoolPtr<CElement *> grown = AllocateZeroed<CElement *>(capacity * sizeof(CElement *));
  if (!grown) return false;
  if (count_ != 0) std::memcpy(grown.get(), entries_.get(), count_ * sizeof(CElement *));
  entries_ = static_cast<PoolPtr<CElement *> &&>(grown);
  capacity_ = capacity;
  return true;
}

bool CChildOrder::Append(CElement *child) {
  if (child == nullptr) return false;
  if (count_ >= capacity_ && !Grow()) return false;
  entries_.get()[count_++] = child;
  return true;
}

// Closes the gaps in one pass, so the other entries keep their order and every duplicate of the
// child goes too.
void CChildOrder::Remove(const CElement *child) {
  CElement **entries = entries_.get();
  UINT32 kept = 0;
  for (UINT32 i = 0; i < count_; ++i) {
    if (entries[i] != child) entries[kept++] = entries[i];
  }
  count_ = kept;
}

bool CChildOrder::Contains(const CElement *child) const {
  for (UINT32 i = 0; i < count_; ++i) {
    if (entries_.get()[i] == child) return true;
  }
  return false;
}

// With children A, B, C and the list C, A, C, the result is C, A, B.
void CChildOrder::Relink(CElement *parent) const {
  if (parent == nullptr) return;
  UINT32 children = 0;
  for (CElement *child = parent->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) ++children;
  if (children == 0) return;
  // Every child once, listed ones first: gathered before the links are rewritten.
  PoolPtr<CElement *> sequence = AllocateZeroed<CElement *>(children * sizeof(CElement *));
  if (!sequence) return;  // the children keep the order they have
  UINT32 n = 0;
  for (UINT32 i = 0; i < count_; ++i) {
    CElement *listed = entries_.get()[i];
    bool seen = false;
    // Append accepts duplicates, and linking a child twice would make the sibling chain loop.
    for (UINT32 j = 0; j < n && !seen; ++j) seen = sequence.get()[j] == listed;
    if (listed != nullptr && listed->GetParent() == parent && !seen && n < children) sequence.get()[n++] = listed;
  }
  for (CElement *child = parent->GetFirstChild(); child != nullptr && n < children; child = child->GetNextSibling()) {
    if (!Contains(child)) sequence.get()[n++] = child;
  }
  CElement *previous = nullptr;
  for (UINT32 i = 0; i < n; ++i) {
    CElement *child = sequence.get()[i];
    child->SetPreviousSibling(previous);
    // Cleared so that the last child ends the chain; the next round sets it for the others.
    child->SetNextSibling(nullptr);
    if (previous != nullptr) {
      previous->SetNextSibling(child);
    } else {
      parent->SetFirstChild(child);
    }
    previous = child;
  }
  parent->SetLastChild(previous);
  parent->AddDirtySubtree();
}
