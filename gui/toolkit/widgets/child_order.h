// The child orders the reordering containers keep: a growable list of an element's children in
// the order a layout or a release chose, and relinking an element's children in that order.
#pragma once

#include "gui/toolkit/element.h"
#include "runtime/memory.h"
#include "uefi/base.h"

class CChildOrder {
 public:
  static constexpr UINT32 kStep = 200;

  CChildOrder() = default;
  CChildOrder(const CChildOrder &) = delete;
  CChildOrder &operator=(const CChildOrder &) = delete;

  // False when there is no room and none can be had: the child then stays unlisted.
  bool Append(CElement *child);
  // A removed child leaves the list, so nothing ever relinks a freed element.
  void Remove(const CElement *child);
  bool Contains(const CElement *child) const;
  void Clear() { count_ = 0; }
  UINT32 Count() const { return count_; }
  CElement *At(UINT32 i) const { return i < count_ ? entries_.get()[i] : nullptr; }
  CElement *const *Entries() const { return entries_.get(); }

  // Relinks the parent's listed children first, in list order, and the unlisted ones after them
  // in the order they had; entries that are no longer the parent's children are passed over.
  void Relink(CElement *parent) const;

 private:
  bool Grow();

  PoolPtr<CElement *> entries_;
  UINT32 count_ = 0;
  UINT32 capacity_ = 0;
};
