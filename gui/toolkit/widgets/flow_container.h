// The flow layout, which puts each child at the first free place scanning right and then down
// (or, in mode 3, leftward from the bottom right) around the children already placed and the
// fixed ones, and the flow container: one setup-question row (prompt, value, help marker), a
// label/value group or a button row, which grows with its children, highlights itself while one
// of them has the focus or the pointer, tells its item when the focus enters or leaves the row,
// and in its navigation modes moves the focus among its children with Left, Right and Tab.
#pragma once

#include "gfx/geometry.h"
#include "gui/toolkit/control.h"
#include "gui/toolkit/layout_manager.h"
#include "gui/toolkit/update_queue.h"
#include "gui/toolkit/widgets/linear_box_layout.h"
#include "uefi/base.h"

// Flow directions (attribute 407).
inline constexpr INT32 kFlowRightThenDown = 0;
inline constexpr INT32 kFlowFromBottomRight = 3;

class CFlowLayout final : public CLayoutManager {
 public:
  static constexpr UINT32 kCapacity = 200;    // children one pass keeps track of
  static constexpr INT32 kRightEdgeGap = 10;  // mode 3: the first child's distance from the right
  static constexpr float kLeftwardGap = 15.0f;

  static CFlowLayout *Create() { return new CFlowLayout(); }

  void Layout(CElement *element) override;
  void ChildAdded(CElement *element, CElement *child) override;
  void ChildRemoved(CElement *element, CElement *child) override;
  void SetParameter3(INT32 value) override { leftMargin = value; }
  void SetParameter4(INT32 value) override { topMargin = value; }
  void SetParameter5(INT32 value) override { horizontalGap = value; }
  void SetParameter6(INT32 value) override { verticalGap = value; }
  void Retain() override { ++refs_; }
  void Release() override;
  void AppendToOrder(CElement *child) override { order_.Append(child); }
  void ApplyOrder(CElement *element) override;

  INT32 leftMargin = 0;
  INT32 topMargin = 0;
  INT32 horizontalGap = 0;
  INT32 verticalGap = 0;
  INT32 contentHeight = -1;
  INT32 mode = kFlowRightThenDown;
  const CChildOrder &Order() const { return order_; }

 private:
  CFlowLayout() = default;
  ~CFlowLayout() override = default;
  void Place(CElement *element, CElement *child);
  const gfx::Rect *FirstOverlap(const gfx::Rect &candidate) const;
  void Record(const gfx::Rect &rect);
  void MeasureContent(CElement *element);

  CChildOrder order_;
  gfx::Rect placed_[kCapacity] = {};
  UINT32 placedCount_ = 0;
  bool busy_ = false;  // moving a child asks the element to lay out again
  INT32 refs_ = 1;
};

class CFlowContainer : public CControl {
 public:
  static constexpr INT32 kBackgroundInset = 3;
  static constexpr INT32 kMinimumHighlight = 5;

  explicit CFlowContainer(CElement *parent);
  ~CFlowContainer() override;

  bool OnKey(UINT32 action) override {
    (void)action;
    return false;
  }
  void OnYChanged() override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void Notify(UINT32 code, UINTN argument) override;
  void ApplyAttributes(const ATTRIBUTE_NODE *list) override;
  CElement *GetInnerElement() override { return items_; }

  CElement *Items() const { return items_; }
  CElement *Background() const { return background_; }
  CFlowLayout *Layout() const { return layout_; }
  bool HasFocusWithin() const { return focusWithin_; }

  INT32 mode = kFlowRightThenDown;

 private:
  class HeightNode final : public CUpdateQueueNode {
   public:
    void Update() override;
  };

  void MoveFocus(bool forward);
  bool HasFocusPicture() const;
  void ShowFocusHighlight();
  void HideFocusHighlight();

  CElement *background_ = nullptr;  // children of the content element, which holds them
  CElement *items_ = nullptr;
  CFlowLayout *layout_ = nullptr;     // held by the items element
  HeightNode *heightNode_ = nullptr;  // held by the items element once registered
  INT32 cachedHeight_ = -1;
  bool hover_ = false;
  bool focusWithin_ = false;
};
