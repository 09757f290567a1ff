// Containers whose children the user rearranges by dragging them with the pointer. The shared part
// of their layouts follows one drag: the child being dragged (the one raised to the front at the
// press), the slot it came from, and the swaps with the neighbours it passes; after each swap the
// dragged child's slot is its neighbour's old one. COrderedContainer flows its children into rows
// and, on release, lets keyboard navigation follow their new left-to-right order.
#pragma once

#include "gui/toolkit/control.h"
#include "gui/toolkit/layout_manager.h"
#include "gui/toolkit/update_queue.h"
#include "runtime/memory.h"
#include "uefi/base.h"

// Moves a child only where it changes: every move is heard by the reordering layouts again, and
// one that changes nothing must not keep the update queue going.
void MoveTo(CElement *child, INT32 x, INT32 y);

class CReorderLayout : public CLayoutManager {
 public:
  void Retain() override { ++refs_; }
  void Release() override;
  void AppendToOrder(CElement *child) override { (void)child; }
  void ApplyOrder(CElement *element) override { (void)element; }

  // The release: the dragged child goes to its slot, and the children are ordered by position.
  void SettleDrag();
  // The visible children by position along the axis (equal positions in child order).
  void OrderByPosition(bool horizontal);
  UINT32 OrderedCount() const { return orderedCount_; }
  CElement *OrderedAt(UINT32 i) const { return i < orderedCount_ ? ordered_.get()[i] : nullptr; }
  CElement *const *OrderedEntries() const { return ordered_.get(); }

  CElement *dragged = nullptr;
  CElement *parent = nullptr;
  INT32 homeX = 0, homeY = 0;
  INT32 targetX = 0, targetY = 0;
  bool swapped = false;
  INT32 childCount = 0;

 protected:
  CReorderLayout();
  ~CReorderLayout() override;

  // Children become draggable, move freely, and tell the layout when they move or are raised.
  void AdoptChild(CElement *element, CElement *child);
  void ReleaseChild(CElement *element, CElement *child);
  // A child moved or was raised: a new drag begins, or the dragged child is kept in line.
  void ChildMoved();
  virtual void KeepInLine(bool horizontal) = 0;
  // A child moved or changed size while nothing is dragged.
  virtual void Rest() {}
  // The first visible child that the dragged one's edge has passed, beyond its slot.
  void SwapForward(INT32 edge, bool horizontal);
  void SwapBackward(INT32 edge, bool horizontal);
  bool DragActive() const;

  bool IsOrdered(const CElement *child) const;
  void ForgetOrdered(const CElement *child);

  PoolPtr<CElement *> ordered_;  // the latest order, one entry per visible child
  UINT32 orderedCount_ = 0;

 private:
  class MoveNode final : public CUpdateQueueNode {
   public:
    void Update() override;
  };
  void SwapWith(CElement *neighbour);

  MoveNode *node_ = nullptr;  // one node for every child; each child holds a reference
  INT32 refs_ = 1;
};

class COrderedLayout final : public CReorderLayout {
 public:
  static COrderedLayout *Create() { return new COrderedLayout(); }

  void Layout(CElement *element) override;
  void ChildAdded(CElement *element, CElement *child) override;
  void ChildRemoved(CElement *element, CElement *child) override;
  void SetParameter3(INT32 value) override { leftMargin = value; }
  void SetParameter4(INT32 value) override { topMargin = value; }
  void SetParameter5(INT32 value) override { horizontalGap = value; }
  void SetParameter6(INT32 value) override { verticalGap = value; }

  INT32 leftMargin = 0, topMargin = 0;
  INT32 horizontalGap = 0, verticalGap = 0;

 private:
  COrderedLayout() = default;
  void KeepInLine(bool horizontal) override;
};

class COrderedContainer : public CControl {
 public:
  explicit COrderedContainer(CElement *parent);

  void OnPointerUp(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  bool OnKey(UINT32 action) override;
  // A child's arrow keys arrive as navigation notifications; they move the focus as the keys do.
  void Notify(UINT32 code, UINTN argument) override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void ApplyAttributes(const ATTRIBUTE_NODE *list) override;
  CElement *GetInnerElement() override { return holder_; }

  CElement *Holder() const { return holder_; }
  COrderedLayout *Layout() const { return layout_; }

 private:
  CElement *holder_ = nullptr;        // a child of the content element, which holds it
  COrderedLayout *layout_ = nullptr;  // held by the holder
};
