// CSeparator (control type 1018): a thin horizontal line across its content, in the control's
// normal text colour (white when it has none), drawn by a line shape view.
#pragma once

#include "gui/toolkit/control.h"
#include "gui/toolkit/line_shape_view.h"
#include "uefi/base.h"

class CSeparator : public CControl {
 public:
  static constexpr INT32 kLineHeight = 2;
  static constexpr UINT32 kDefaultLineColour = 0xFFFFFFFF;

  explicit CSeparator(CElement *parent);
  ~CSeparator() override;

  void OnXChanged() override;
  void OnYChanged() override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void ApplyAttributes(const ATTRIBUTE_NODE *list) override;
  CElement *GetInnerElement() override { return line_->GetElement(); }

  CLineShapeView *Line() const { return line_; }

 private:
  void PlaceLine();

  CLineShapeView *line_ = nullptr;  // one reference of ours, one of its element
};
