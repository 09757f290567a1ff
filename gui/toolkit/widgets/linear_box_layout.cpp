// The linear box layout.
#include "gui/toolkit/widgets/linear_box_layout.h"

#include <cstring>

// --- Linear box layout -------------------------------------------------------------------------

void CLinearBoxLayout::Release() {
  if (--refs_ == 0) delete this;
}

// Hidden and exempt children keep their place; the other coordinate is left alone. The listed
// children follow the order wherever the chain has a listed child: a child raised to be drawn over
// its neighbours (a row whose drop-down list lies over the rows below) is linked last until it is
// lowered again, and a layout meanwhile must not move it to the end. Unlisted children keep their
// places in the chain.
void CLinearBoxLayout::Layout(CElement *element) {
  if (element == nullptr) return;
  Ref<CElement> hold = Ref<CElement>::Share(element);
  INT32 position = startOffset;
  UINT32 cursor = 0;
  for (CElement *child = element->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    CElement *placed = child;
    if (order.At(cursor) == child) {
      ++cursor;  // the chain as the order has it: the common case, with no search
    } else if (order.IndexOf(child) >= 0) {
      if (CElement *listed = order.NextOwn(element, &cursor)) placed = listed;
    }
    if (!placed->GetVisible() || placed->GetLayoutExempt()) continue;
    if (vertical) {
      placed->SetY(position);
      position += placed->GetHeight() + spacing;
    } else {
      placed->SetX(position);
      position += placed->GetWidth() + spacing;
    }
  }
}

void CLinearBoxLayout::ChildAdded(CElement *element, CElement *child) {
  order.Append(child);
  Layout(element);
}

void CLinearBoxLayout::ChildRemoved(CElement *element, CElement *child) {
  order.Remove(child);
  Layout(element);
}

void CLinearBoxLayout::ApplyOrder(CElement *element) {
  if (element == nullptr || order.Count() == 0) return;
  order.Apply(element);
  Layout(element);
}
