// The control factory's construction step, shared by its two halves: the drop-down and the
// reordering containers are made in a file of their own, since their headers and those of the
// list containers do not yet share one translation unit.
#pragma once

#include <new>

#include "gui/toolkit/control.h"
#include "runtime/abort.h"

template <typename T>
CControl *Make(CElement *parent) {
  T *widget = new (std::nothrow) T(parent);
  if (widget == nullptr) VornAbort("control factory: out of memory");
  // The parent's element holds the widget; the creator's reference goes.
  widget->Release();
  return widget;
}

// The drop-down, flow and ordered containers; null for any other type.
CControl *MakeReorderingWidget(UINT32 controlType, CElement *parentElement);
