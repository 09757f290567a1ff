// Two containers of a row or a stack of items. CHorizontalListContainer is the horizontally
// scrolling strip of the pages' top bars: Left and Right move the focus from item to item (round
// from one end to the other unless told not to), the strip scrolls the focused item into view, and
// focusing an item may also activate it. CSlidingPanelContainer is a panel that slides in from the
// right when the pointer touches its top-right corner and out again when the pointer leaves it to
// the left.
#pragma once

#include "gui/toolkit/animation.h"
#include "gui/toolkit/control.h"
#include "gui/toolkit/widgets/linear_box_layout.h"
#include "gui/toolkit/widgets/scroll_view.h"
#include "uefi/base.h"

class CHorizontalListContainer : public CControl {
 public:
  explicit CHorizontalListContainer(CElement *parent);

  bool OnKey(UINT32 action) override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void Notify(UINT32 code, UINTN argument) override;
  void ApplyAttributes(const ATTRIBUTE_NODE *list) override;
  CElement *GetInnerElement() override { return items_; }

  CElement *Items() const { return items_; }
  CScrollView *ScrollView() const { return scroll_; }

  bool selectOnFocus = false;
  bool noWrap = false;

 private:
  // The item on the focus path; none until an item had the focus.
  CElement *FocusedItem();
  bool Step(bool backward);
  void Focus(CElement *target);
  INT32 Margin() const;

  CScrollView *scroll_ = nullptr;       // owned by its viewport element
  CElement *items_ = nullptr;           // the viewport's child, which holds it
  CLinearBoxLayout *layout_ = nullptr;  // held by the items element
};

class CSlidingPanelContainer : public CControl {
 public:
  static constexpr UINT32 kSlideMs = 700;
  static constexpr INT32 kCornerSize = 20;  // the top-right square that opens the panel

  explicit CSlidingPanelContainer(CElement *parent);

  void OnPointerHover(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  void OnPointerLeave(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  bool OnKey(UINT32 action) override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void Notify(UINT32 code, UINTN argument) override;
  void ApplyAttributes(const ATTRIBUTE_NODE *list) override;
  CElement *GetInnerElement() override { return panel_; }

  CElement *Panel() const { return panel_; }
  bool IsOpen() const { return open_; }
  bool IsAnimating() const { return animating_; }

 private:
  class SlideListener final : public CAnimationListener {
   public:
    explicit SlideListener(CSlidingPanelContainer *owner) : owner_(owner) {}
    void Started(UINT32) override {}
    void Finished(UINT32) override { owner_->SlideFinished(); }
    void Step(UINT32, double value) override { owner_->SlideStep(value); }

   private:
    CSlidingPanelContainer *owner_;
  };

  void SlideStep(double t);
  void SlideFinished();
  void EnableItems(bool enabled);
  // A pointer position relative to the main element, from one relative to the element it hit.
  void ToMain(int32_t *x, int32_t *y, const CElement *hit);

  CElement *panel_ = nullptr;           // a child of the content element, which holds it
  CLinearBoxLayout *layout_ = nullptr;  // held by the panel element
  SlideListener slideListener_{this};
  CAnimation panelSlide_{kSlideMs, EaseInCubic, &slideListener_, 0};
  bool opening_ = false;
  bool animating_ = false;
  INT32 startX_ = 0, startY_ = 0, endX_ = 0, endY_ = 0, homeX_ = 0, homeY_ = 0;
  bool open_ = false;
  bool firstTime_ = true;
};
