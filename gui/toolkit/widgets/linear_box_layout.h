// CLinearBoxLayout: places the visible children of an element one after another along one axis,
// from a start offset with a spacing between them; the lists, the list box and the sliding panel
// use it. Also here: the growable order array that layouts keep for ApplyOrder.
#pragma once

#include "gui/toolkit/element.h"
#include "gui/toolkit/layout_manager.h"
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

class CLinearBoxLayout final : public CLayoutManager {
 public:
  // Starts with one reference, which the creator passes to the element or releases.
  static CLinearBoxLayout *Create(bool vertical, INT32 start = 0, INT32 gap = 0) {
    return new CLinearBoxLayout(vertical, start, gap);
  }

  void Layout(CElement *element) override;
  void ChildAdded(CElement *element, CElement *child) override;
  void ChildRemoved(CElement *element, CElement *child) override;
  void SetParameter7(INT32 value) override { vertical = value != 0; }
  void SetParameter8(INT32 value) override { startOffset = value; }
  void SetParameter9(INT32 value) override { spacing = value; }
  void Retain() override { ++refs_; }
  void Release() override;
  void AppendToOrder(CElement *child) override { order.Append(child); }
  void ApplyOrder(CElement *element) override;

  bool vertical;
  INT32 startOffset;
  INT32 spacing;
  CChildOrder order;

 private:
  CLinearBoxLayout(bool isVertical, INT32 start, INT32 gap) : vertical(isVertical), startOffset(start), spacing(gap) {}
  ~CLinearBoxLayout() override = default;

  INT32 refs_ = 1;
};
