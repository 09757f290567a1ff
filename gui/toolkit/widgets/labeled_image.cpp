// The labeled image.
#include "gui/toolkit/widgets/labeled_image.h"

#include <cstring>

#include "frontend.h"
#include "gui/toolkit/widgets/control_events.h"

namespace {

constexpr UINT32 kAttrLabelX = 403;
constexpr UINT32 kAttrLabelY = 404;

}  // namespace

CLabeledImage::CLabeledImage(CElement *parent) : CImage(parent) {
  label_ = new CTextLabel(picture_);
  label_->Release();  // the creator's reference; the label's element holds the other
}

void CLabeledImage::ApplyAttributes(const ATTRIBUTE_NODE *list) {
  CImage::ApplyAttributes(list);
  for (const ATTRIBUTE_NODE *node = list; node != nullptr; node = node->Next) {
    if (node->Id == kAttrLabelX) labelX = AttributeInt(*node);
    if (node->Id == kAttrLabelY) labelY = AttributeInt(*node);
  }
  CElement *labelElement = label_->GetElement();
  if (mainFill != 0) labelElement->SetFillColour(mainFill);
  label_->fontSize = Scaled(fontSize != 0 ? fontSize : kDesignFontSize, gScaleY);
  labelElement->SetAutoSize(true);
  labelElement->SetWidth(kLabelWidth);
  labelElement->SetForeColour(kLabelColour);
}

// The value is the text itself (a readout such as "3200"); no value keeps the text shown.
void CLabeledImage::SetValue(void *value, UINTN size) {
  CControl::SetValue(value, size);
  const auto *text = static_cast<const CHAR16 *>(Value());
  if (text == nullptr || ValueSize() == 0) return;
  const UINTN room = ValueSize() / sizeof(CHAR16);
  UINTN length = 0;
  while (length < room && text[length] != 0) ++length;
  PoolPtr<CHAR16> copy = AllocateZeroed<CHAR16>((length + 1) * sizeof(CHAR16));
  if (!copy) return;  // the label keeps its text
  if (length != 0) std::memcpy(copy.get(), text, length * sizeof(CHAR16));
  label_->SetText(copy.get(), static_cast<INT32>(length));
  text_ = static_cast<PoolPtr<CHAR16> &&>(copy);
  label_->GetElement()->MarkDirty();
  PlaceLabel();
}

void CLabeledImage::PlaceLabel() {
  CElement *labelElement = label_->GetElement();
  if (labelX != kUnplaced || labelY != kUnplaced) {
    labelElement->SetX(labelX);
    labelElement->SetY(labelY);
    return;
  }
  const CElement *main = GetElement();
  labelElement->SetX((main->GetWidth() - kCentreBias) / 2 - labelElement->GetWidth() / 2);
  labelElement->SetY(main->GetHeight() / 2 - labelElement->GetHeight() / 2);
}

void CLabeledImage::SetState(UINT32 state) {
  CImage::SetState(state);
  label_->GetElement()->SetVisible(state != kControlHidden);
}
