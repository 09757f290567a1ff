// CVerticalListContainer (control type 2002): a vertical list of child controls in a scroll view.
// It keeps the focused child in view and serves the navigation keys: Up and Down step through the
// focusable children, Page Up and Page Down move by a viewport, Home and End go to either end. The
// setup pages, the boot menu page and the list pop-ups are made of it.
#pragma once

#include "gui/toolkit/control.h"
#include "gui/toolkit/widgets/linear_box_layout.h"
#include "gui/toolkit/widgets/scroll_view.h"
#include "uefi/base.h"

// Brings the last row into view and refreshes its look without moving the focus.
inline constexpr UINT32 kActionShowLast = 25;

class CVerticalListContainer : public CControl {
 public:
  // Rows leave this lane at the viewport's right edge free: the scroll bar's thumb lies beneath.
  static constexpr INT32 kScrollBarLane = CScrollView::kThumbInset;

  explicit CVerticalListContainer(CElement *parent);

  bool OnKey(UINT32 action) override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void Notify(UINT32 code, UINTN argument) override;
  void ApplyAttributes(const ATTRIBUTE_NODE *list) override;
  CElement *GetInnerElement() override { return list_; }

  CScrollView *ScrollView() const { return scroll_; }
  // The element that clips the list, and the list itself, whose y is the scroll position.
  CElement *Viewport() const { return scroll_->GetElement(); }
  CElement *ListElement() const { return list_; }
  CLinearBoxLayout *Layout() const { return layout_; }
  // The child that last reported the focus, when it still lies in the list.
  CElement *FocusedChild() const;

 private:
  bool StepFocus(bool forward);
  void PageUp();
  void PageDown();
  void GoToEnd(bool last, bool moveFocus);
  // The first focusable element, searched from each child in turn, whose top lies strictly inside
  // the main element, gets the focus.
  void FocusFirstInside();
  bool LiesInside(const CElement *element) const { return element != nullptr && element->IsWithin(list_); }
  INT32 MarginY() const;
  INT32 MarginX() const;

  CScrollView *scroll_ = nullptr;       // owned by its viewport element
  CElement *list_ = nullptr;            // a child of the viewport
  CLinearBoxLayout *layout_ = nullptr;  // held by the list element
};
