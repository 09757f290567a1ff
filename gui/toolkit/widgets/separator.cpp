// The separator: a line shape view kept at half the content height, two pixels high.
#include "gui/toolkit/widgets/separator.h"

#include "gui/toolkit/element.h"

CSeparator::CSeparator(CElement *parent) : CControl(parent) {
  line_ = new CLineShapeView();
  line_->style = kLineStyleSolid;
  line_->orientation = kLineHorizontal;
  auto *element = new CElement(content_);
  element->SetOwnerView(line_);
  element->SetHasContent(true);
  element->SetForeColour(kDefaultLineColour);
  element->SetHeight(kLineHeight);
}

CSeparator::~CSeparator() {
  if (CLineShapeView *line = std::exchange(line_, nullptr)) line->Release();
}

void CSeparator::PlaceLine() {
  CElement *line = line_->GetElement();
  if (line == nullptr) return;
  line->SetX(0);
  line->SetY(content_->GetHeight() / 2);
}

void CSeparator::OnXChanged() {
  PlaceLine();
}

void CSeparator::OnYChanged() {
  PlaceLine();
}

void CSeparator::OnWidthChanged() {
  CControl::OnWidthChanged();
  if (CElement *line = line_->GetElement()) line->SetWidth(content_->GetWidth());
}

void CSeparator::OnHeightChanged() {
  CControl::OnHeightChanged();
  if (CElement *line = line_->GetElement()) line->SetHeight(kLineHeight);
  PlaceLine();
}

// A list that gives no normal text colour (or gives 0) draws the line white.
void CSeparator::ApplyAttributes(const ATTRIBUTE_NODE *list) {
  CControl::ApplyAttributes(list);
  bool coloured = false;
  for (const ATTRIBUTE_NODE *node = list; node != nullptr; node = node->Next)
    coloured = coloured || node->Id == ATTR_TEXT_COLOR;
  const UINT32 colour = coloured && textColour != 0 ? textColour : kDefaultLineColour;
  if (CElement *line = line_->GetElement()) {
    line->SetForeColour(colour);
    line->MarkDirty();
  }
}
