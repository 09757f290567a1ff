// The base view: binding to its element, and the pointer events it passes up to the element's parent.
#include "gui/toolkit/view.h"

#include "gui/toolkit/element.h"

void CView::BindElement(CElement *element) {
  if (element != nullptr || element_ == nullptr) {
    element_ = element;
    return;
  }
  // The element lets go of its view: that was the element's reference.
  element_ = nullptr;
  Release();
}

namespace {

CElement *ParentOf(CElement *element) {
  return element != nullptr ? element->GetParent() : nullptr;
}

}  // namespace

void CView::OnPointerDown(int32_t x, int32_t y, UINT32 flags, CElement *hit) {
  if (CElement *parent = ParentOf(element_)) parent->PointerDown(x, y, flags, hit);
}

void CView::OnPointerUp(int32_t x, int32_t y, UINT32 flags, CElement *hit) {
  if (CElement *parent = ParentOf(element_)) parent->PointerUp(x, y, flags, hit);
}

void CView::OnPointerUpOutside(int32_t x, int32_t y, UINT32 flags, CElement *hit) {
  if (CElement *parent = ParentOf(element_)) parent->PointerUpElsewhere(x, y, flags, hit);
}

void CView::OnClick(int32_t x, int32_t y, UINT32 flags, CElement *hit) {
  if (CElement *parent = ParentOf(element_)) parent->Click(x, y, flags, hit);
}

void CView::OnThirdButton(int32_t x, int32_t y, UINT32 flags, CElement *hit) {
  if (CElement *parent = ParentOf(element_)) parent->ThirdButton(x, y, flags, hit);
}

void CView::OnPointerHover(int32_t x, int32_t y, UINT32 flags, CElement *hit) {
  if (CElement *parent = ParentOf(element_)) parent->PointerHover(x, y, flags, hit);
}

void CView::OnPointerLeave(int32_t x, int32_t y, UINT32 flags, CElement *hit) {
  if (CElement *parent = ParentOf(element_)) parent->PointerLeave(x, y, flags, hit);
}
