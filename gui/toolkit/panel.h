// The panel view, on which every widget stands: a view that creates and owns a main element under a
// parent, paints it as a box (shadow, border, fill with rounded corners) and places a content element
// inside it at a margin. It carries three gestures for its main element, each off until a subclass
// turns it on: drag, resize and fling. Also here: the tree layout of the tree node container.
#pragma once

#include <cstdint>

#include "gui/toolkit/child_order.h"
#include "gui/toolkit/element.h"
#include "gui/toolkit/layout_manager.h"
#include "gui/toolkit/trackers.h"
#include "gui/toolkit/view.h"
#include "uefi/base.h"

// The toolkit's own colours: what an element shows until its attribute table dresses it.
inline constexpr UINT32 kUndressedText = 0xFF404040;
inline constexpr UINT32 kUndressedLight = 0xFFFFFFFF;

class CPanelView : public CView {
 public:
  static constexpr INT32 kDefaultMargin = 30;
  static constexpr UINT32 kDefaultFill = 0x80FFFFFF;
  static constexpr UINT32 kDefaultBorder = kUndressedText;
  static constexpr UINT32 kDefaultShadow = 0xFF000000;
  static constexpr INT32 kDefaultRadius = 5;
  static constexpr INT32 kDefaultShadowInset = 10;
  // The shadow's blur radius is the inset less this.
  static constexpr INT32 kShadowBlurReduction = 2;

  // The main element under the parent (or alone), the content element inside it.
  explicit CPanelView(CElement *parent);
  ~CPanelView() override = default;

  // The box: inset by the shadow inset on every side; shadow, then border, then fill.
  void Paint(gfx::Canvas &canvas) override;
  void OnPointerDown(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  void OnPointerUp(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  // A copy of the drag tracker's settings and state.
  virtual CDragTracker GetDragTracker() const;

  CElement *Content() const { return content_; }

  INT32 marginX = kDefaultMargin;
  INT32 marginY = kDefaultMargin;
  UINT32 fillColour = kDefaultFill;
  UINT32 borderColour = kDefaultBorder;
  UINT32 shadowColour = kDefaultShadow;
  INT32 cornerRadius = kDefaultRadius;
  INT32 shadowInset = kDefaultShadowInset;
  bool dragEnabled = false;
  bool resizeEnabled = false;
  bool flingEnabled = false;
  CDragTracker dragTracker{kTrackBoth};
  CResizeTracker resizeTracker{kTrackBoth};
  CFlingScroller flingScroller{kTrackBoth};

 protected:
  CElement *content_ = nullptr;  // a child of the main element, which holds it
};

// Places the visible children one below the other, indented, and records the extent they cover.
// The order array lists the children for ApplyOrder; a removed child leaves it.
class CTreeLayout final : public CLayoutManager {
 public:
  static constexpr INT32 kChildIndent = 20;

  static CTreeLayout *Create() { return new CTreeLayout(); }

  void Layout(CElement *element) override;
  void ChildAdded(CElement *element, CElement *child) override;
  void ChildRemoved(CElement *element, CElement *child) override;
  void SetParameter3(INT32 value) override { indentX = value; }
  void SetParameter4(INT32 value) override { topOffset = value; }
  void SetParameter5(INT32 value) override { unused = value; }
  void SetParameter6(INT32 value) override { spacing = value; }
  void Retain() override { ++refs_; }
  void Release() override;
  void AppendToOrder(CElement *child) override;
  // Relinks the listed children in order; children the array does not list stay linked after them.
  void ApplyOrder(CElement *element) override;

  // The result of the latest Layout: the top offset when something is visible, else 0.
  INT32 LastResult() const { return result_; }

  INT32 indentX = 0;
  INT32 topOffset = 0;
  INT32 unused = 0;
  INT32 spacing = 0;
  INT32 extent = 0;
  UINT32 OrderCount() const { return order_.Count(); }
  UINT32 OrderCapacity() const { return order_.Capacity(); }
  CElement *OrderAt(UINT32 i) const { return order_.At(i); }
  INT32 children = 0;

 private:
  CTreeLayout() = default;
  ~CTreeLayout() override = default;

  CChildOrder order_;
  INT32 refs_ = 1;
  INT32 result_ = 0;
};
