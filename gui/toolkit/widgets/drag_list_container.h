// The drag list: a scrolling list whose rows the user reorders by dragging them with the pointer
// (the boot priority of the QV Mode, Start and Boot pages). A dragged row swaps places with each
// neighbour it passes; on release the rows are relinked in their new order, the focus chains
// follow it, and the item hears the rows' option numbers in that order. The arrow keys move the
// focus along the list, scrolling the row they reach into view.
#pragma once

#include "gui/toolkit/control.h"
#include "gui/toolkit/edit_data.h"
#include "gui/toolkit/widgets/linear_box_layout.h"
#include "gui/toolkit/widgets/ordered_container.h"
#include "gui/toolkit/widgets/scroll_view.h"
#include "gui/toolkit/widgets/widget_support.h"
#include "runtime/memory.h"
#include "uefi/base.h"

// Layout orientations (the container's attribute 340 says it the other way round).
inline constexpr INT32 kDragListHorizontal = 0;
inline constexpr INT32 kDragListVertical = 1;

class CDragListLayout final : public CReorderLayout {
 public:
  static CDragListLayout *Create() { return new CDragListLayout(); }

  void Layout(CElement *element) override;
  void ChildAdded(CElement *element, CElement *child) override;
  void ChildRemoved(CElement *element, CElement *child) override;
  void SetParameter7(INT32 value) override { orientation = value; }
  void SetParameter8(INT32 value) override { startOffset = value; }
  void SetParameter9(INT32 value) override { spacing = value; }

  bool IsVertical() const { return orientation == kDragListVertical; }

  INT32 orientation = kDragListHorizontal;
  INT32 startOffset = 0;
  INT32 spacing = 0;
  INT32 verticalExtent = -1;
  INT32 horizontalExtent = -1;
  // Rows whose option number was given to them; the others take theirs from the value by place.
  CChildOrder assigned;

 private:
  CDragListLayout() = default;
  void KeepInLine(bool horizontal) override;
  void Rest() override;
};

class CDragListContainer : public CControl {
 public:
  static constexpr UINT32 kOrderedListKind = 202;
  static constexpr UINT32 kAxisVertical = 0;  // attribute 340
  static constexpr UINT32 kAxisHorizontal = 1;

  explicit CDragListContainer(CElement *parent);
  ~CDragListContainer() override;

  void OnPointerUp(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  bool OnKey(UINT32 action) override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void Notify(UINT32 code, UINTN argument) override;
  void ApplyAttributes(const ATTRIBUTE_NODE *list) override;
  void SetValue(void *value, UINTN size) override;
  CElement *GetInnerElement() override { return list_; }

  // Lays the rows out again and scrolls back to the start (after the rows were rebuilt).
  void ResetScroll();
  // The option number a row stands for; a row given one keeps it whatever the value's order.
  void SetRowOption(CElement *row, UINT16 option);

  CElement *List() const { return list_; }
  CScrollView *ScrollView() const { return scroll_; }
  CDragListLayout *Layout() const { return layout_; }
  // The option numbers in their current order: the whole value, or the rows' when none was given.
  const UINT16 *Order() const { return order_.get(); }
  UINT32 OrderCount() const { return orderCount_; }

  bool passNavigation = true;

 private:
  UINT32 Axis() const { return static_cast<UINT32>(layoutValues[0]); }
  INT32 KeyOffset(bool alongAxis) const;
  bool InList(const CElement *element) const { return element != nullptr && element->IsWithin(list_); }
  CElement *FocusedRow() const;
  bool Visible(const CElement *candidate, bool leading) const;
  bool MoveAlong(UINT32 action);
  void Relink();
  void ReportOrder();
  void ExtentChanged();

  CScrollView *scroll_ = nullptr;      // owned by its viewport element
  CElement *list_ = nullptr;           // the viewport's child, which holds it
  CDragListLayout *layout_ = nullptr;  // held by the list element
  CDeferredCall<CDragListContainer> *extentNode_ = nullptr;
  INT32 lastVerticalExtent_ = -1;
  INT32 lastHorizontalExtent_ = -1;
  PoolPtr<UINT16> order_;
  UINT32 orderCount_ = 0;
};
