// CPopupContainer (control type 2010): the root of every pop-up layout. A page container whose
// arrow and Tab notifications move the focus among the pop-up's own children, wrapping at either
// end, and go no further: the page behind a modal pop-up never takes the focus.
#pragma once

#include "gui/toolkit/widgets/page_container.h"
#include "uefi/base.h"

class CPopupContainer : public CPageContainer {
 public:
  // Keeps the page container's class word, so kind tests for page containers accept a pop-up.
  explicit CPopupContainer(CElement *parent) : CPageContainer(parent) {}

  void Notify(UINT32 code, UINTN argument) override;
};
