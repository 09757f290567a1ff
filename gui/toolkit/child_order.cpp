// The order array.
#include "gui/toolkit/child_order.h"

#include <cstring>

namespace {

// Entries are element pointers; sizes below are of pointers on purpose.
constexpr size_t kEntry = sizeof(CElement *);  // NOLINT(bugprone-sizeof-expression): an array of pointers

}  // namespace

INT32 CChildOrder::IndexOf(const CElement *child) const {
  for (UINT32 i = 0; i < count_; ++i) {
    if (entries_.get()[i] == child) return static_cast<INT32>(i);
  }
  return -1;
}

// A new array of capacity + 200 entries and a spare one; the old entries are kept.
bool CChildOrder::Grow() {
  const UINT32 capacity = capacity_ + kStep;
  PoolPtr<CElement *> grown = AllocateZeroed<CElement *>((capacity + 1) * kEntry);
  if (!grown) return false;
  if (count_ != 0) std::memcpy(grown.get(), entries_.get(), count_ * kEntry);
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

void CChildOrder::Remove(const CElement *child) {
  const INT32 index = IndexOf(child);
  if (index < 0) return;
  CElement **entries = entries_.get();
  std::memmove(entries + index, entries + index + 1, (count_ - static_cast<UINT32>(index) - 1) * kEntry);
  entries[--count_] = nullptr;
}

CElement *CChildOrder::NextOwn(const CElement *element, UINT32 *cursor) const {
  while (*cursor < count_) {
    const UINT32 i = (*cursor)++;
    CElement *entry = entries_.get()[i];
    if (entry->GetParent() == element && IndexOf(entry) == static_cast<INT32>(i)) return entry;
  }
  return nullptr;
}

void CChildOrder::Apply(CElement *element) const {
  if (element == nullptr || count_ == 0) return;
  // The unlisted children are collected before relinking overwrites the sibling links.
  UINT32 childCount = 0;
  for (CElement *child = element->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) ++childCount;
  PoolPtr<CElement *> unlisted = AllocateZeroed<CElement *>((childCount + 1) * kEntry);
  if (!unlisted) return;  // the children keep their order
  UINT32 kept = 0;
  for (CElement *child = element->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    if (!IsListed(child)) unlisted.get()[kept++] = child;
  }
  CElement *previous = nullptr;
  auto link = [&](CElement *child) {
    child->SetPreviousSibling(previous);
    child->SetNextSibling(nullptr);
    if (previous != nullptr) {
      previous->SetNextSibling(child);
    } else {
      element->SetFirstChild(child);
    }
    previous = child;
  };
  // Only the element's own children are linked, each once, so the chain never closes on itself.
  for (UINT32 i = 0; i < count_; ++i) {
    CElement *entry = entries_.get()[i];
    if (entry->GetParent() != element || IndexOf(entry) != static_cast<INT32>(i)) continue;
    link(entry);
  }
  for (UINT32 i = 0; i < kept; ++i) link(unlisted.get()[i]);
  if (previous == nullptr) element->SetFirstChild(nullptr);
  element->SetLastChild(previous);
}
