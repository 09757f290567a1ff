// The growable order array that the layouts keep for ApplyOrder: the children of an element in the
// order its container wants them, and the relinking that puts them in that order.
#pragma once

#include "gui/toolkit/element.h"
#include "runtime/memory.h"
#include "uefi/base.h"

// Children in the order a container wants them, for relinking. Grows in steps of 200 entries; a
// child that leaves its element leaves the array, so no freed element is ever relinked.
class CChildOrder {
 public:
  static constexpr UINT32 kStep = 200;

  CChildOrder() = default;
  CChildOrder(const CChildOrder &) = delete;
  CChildOrder &operator=(const CChildOrder &) = delete;

  // False when the array could not grow; the child then stays unlisted.
  bool Append(CElement *child);
  void Remove(const CElement *child);
  // Relinks the element's listed children in the listed order; unlisted children follow in the
  // order they had. Nothing happens while the array is empty or memory is short.
  void Apply(CElement *element) const;

  UINT32 Count() const { return count_; }
  UINT32 Capacity() const { return capacity_; }
  CElement *At(UINT32 i) const { return i < count_ ? entries_.get()[i] : nullptr; }
  // Index of the child, or -1.
  INT32 IndexOf(const CElement *child) const;
  // From *cursor on, the first entry that is the element's child and not listed earlier; the cursor
  // then stands after it. Null when none is left.
  CElement *NextOwn(const CElement *element, UINT32 *cursor) const;

 private:
  bool Grow();
  bool IsListed(const CElement *child) const { return IndexOf(child) >= 0; }

  PoolPtr<CElement *> entries_;
  UINT32 count_ = 0;
  UINT32 capacity_ = 0;
};
