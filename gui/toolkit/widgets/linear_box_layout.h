// CLinearBoxLayout: places the visible children of an element one after another along one axis,
// from a start offset with a spacing between them; the lists, the list box and the sliding panel
// use it.
#pragma once

#include "gui/toolkit/child_order.h"
#include "gui/toolkit/element.h"
#include "gui/toolkit/layout_manager.h"
#include "runtime/memory.h"
#include "uefi/base.h"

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
