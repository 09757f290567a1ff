// The labeled image: an image control with a text label on its picture, which shows the control's
// value text in white, centred on the picture or at a place given by attributes. The DRAM readout
// cells of the Advanced Mode pages and of the favourites page are such controls.
#pragma once

#include "gui/toolkit/text_label.h"
#include "gui/toolkit/widgets/static_text.h"
#include "runtime/memory.h"
#include "uefi/base.h"

class CLabeledImage : public CImage {
 public:
  static constexpr INT32 kUnplaced = -1;
  static constexpr INT32 kDesignFontSize = 9;
  static constexpr INT32 kLabelWidth = 50;
  static constexpr UINT32 kLabelColour = 0xFFFFFFFF;
  static constexpr INT32 kCentreBias = 3;  // the picture's centre lies this much left of the box's

  explicit CLabeledImage(CElement *parent);

  void ApplyAttributes(const ATTRIBUTE_NODE *list) override;
  void SetValue(void *value, UINTN size) override;
  void SetState(UINT32 state) override;

  CTextLabel *Label() const { return label_; }

  INT32 labelX = kUnplaced;
  INT32 labelY = kUnplaced;

 private:
  void PlaceLabel();

  CTextLabel *label_ = nullptr;  // its element is the picture's child, which holds it
  PoolPtr<CHAR16> text_;         // what the label shows, the label's own copy
};
