// The control factory: one widget class per control type, made with its parent element, which
// then holds the widget. A type without a class (the bare window 1007 among them) gives no widget.
#include "gui/frontend/item_binding.h"

#include <new>

#include "gui/frontend/item_tree.h"
#include "gui/toolkit/widgets/button.h"
#include "gui/toolkit/widgets/check_box.h"
#include "gui/toolkit/widgets/clock_widget.h"
#include "gui/toolkit/widgets/date_time_editor.h"
#include "gui/toolkit/widgets/drag_list_container.h"
#include "gui/toolkit/widgets/drop_down.h"
#include "gui/toolkit/widgets/edit_box.h"
#include "gui/toolkit/widgets/fan_curve_chart.h"
#include "gui/toolkit/widgets/flow_container.h"
#include "gui/toolkit/widgets/horizontal_list_container.h"
#include "gui/toolkit/widgets/icon_text_item.h"
#include "gui/toolkit/widgets/labeled_image.h"
#include "gui/toolkit/widgets/line_chart.h"
#include "gui/toolkit/widgets/list_box.h"
#include "gui/toolkit/widgets/multi_line_edit_box.h"
#include "gui/toolkit/widgets/ordered_container.h"
#include "gui/toolkit/widgets/page_container.h"
#include "gui/toolkit/widgets/popup_container.h"
#include "gui/toolkit/widgets/progress_bar.h"
#include "gui/toolkit/widgets/separator.h"
#include "gui/toolkit/widgets/static_text.h"
#include "gui/toolkit/widgets/tree_node_container.h"
#include "gui/toolkit/widgets/vertical_list_container.h"
#include "runtime/abort.h"

namespace {

// Turns a node's control type number into a live widget and hands back a plain pointer to it.
// ControlFactory picks the class in one switch, and Make does the allocation and the reference
// handling in the same way for each class, so a further control type needs one more case here and
// nothing else. The widget's lifetime belongs to the parent element from the moment Make drops the
// creating reference. No state is kept between calls.
template <typename T>
CControl *Make(CElement *parent) {
  // The nothrow form yields null when memory runs out, which is what lets the test below see the
  // failure; the plain form would not return null.
  T *widget = new (std::nothrow) T(parent);
  // The next step uses the widget without another test, so this call must not return.
  if (widget == nullptr) VornAbort("control factory: out of memory");
  // The parent's element holds the widget; the creator's reference goes.
  widget->Release();
  // The pointer is borrowed: it stays good while the parent's element keeps its reference, and a
  // caller must not release it again.
  return widget;
}

}  // namespace

// Reads nothing from the node but its ControlType and does not store the widget in it; linking the
// two is left to the caller. Null is a normal answer, so the caller has to test for it.
CControl *ControlFactory(ITEM_NODE *node, CElement *parentElement) {
  switch (node->ControlType) {
    case kWidgetStaticText:
      return Make<CStaticText>(parentElement);
    case kWidgetButton:
      return Make<CButton>(parentElement);
    case kWidgetCheckBox:
      return Make<CCheckBox>(parentElement);
    case kWidgetListBox:
      return Make<CListBox>(parentElement);
    case kWidgetImage:
      return Make<CImage>(parentElement);
    case kWidgetEditBox:
      return Make<CEditBox>(parentElement);
    case kWidgetDropDown:
      return Make<CDropDown>(parentElement);
    case kWidgetGauge:
      return Make<CGauge>(parentElement);
    case kWidgetDateEditor:
      return Make<CDateEditor>(parentElement);
    case kWidgetTimeEditor:
      return Make<CTimeEditor>(parentElement);
    case kWidgetProgressBar:
      return Make<CProgressBar>(parentElement);
    case kWidgetListItem:
      return Make<CListItem>(parentElement);
    case kWidgetMultiLineEditBox:
      return Make<CMultiLineEditBox>(parentElement);
    case kWidgetClock:
      return Make<CClock>(parentElement);
    case kWidgetLineChart: {
      // The chart's ticks (event 23) advance the histories of the QV page; a chart that finds no
      // free timer still draws what it is given.
      auto *chart = static_cast<CLineChart *>(Make<CLineChart>(parentElement));
      // StartTimer is called on CLineChart and not on the CControl that Make returns, which is why
      // this case keeps the derived pointer. The cast is valid because the object was just created
      // as that class.
      chart->StartTimer();
      return chart;
    }
    case kWidgetLabeledImage:
      return Make<CLabeledImage>(parentElement);
    case kWidgetSeparator:
      return Make<CSeparator>(parentElement);
    case kWidgetAnimatedImage:
      return Make<CAnimatedImage>(parentElement);
    case kWidgetIconButton:
      return Make<CIconButton>(parentElement);
    case kWidgetToggleSwitch:
      return Make<CToggleSwitch>(parentElement);
    case kWidgetIconTextItem:
      return Make<CIconTextItem>(parentElement);
    case kWidgetPageContainer:
      return Make<CPageContainer>(parentElement);
    case kWidgetVerticalList:
      return Make<CVerticalListContainer>(parentElement);
    case kWidgetHorizontalList:
      return Make<CHorizontalListContainer>(parentElement);
    case kWidgetFlowContainer:
      return Make<CFlowContainer>(parentElement);
    case kWidgetSlidingPanel:
      return Make<CSlidingPanelContainer>(parentElement);
    case kWidgetOrderedContainer:
      return Make<COrderedContainer>(parentElement);
    case kWidgetDragList:
      return Make<CDragListContainer>(parentElement);
    case kWidgetTreeNode:
      return Make<CTreeNodeContainer>(parentElement);
    case kWidgetFanCurveChart:
      return Make<CFanCurveChart>(parentElement);
    case kWidgetPopupContainer:
      return Make<CPopupContainer>(parentElement);
    case kWidgetSetupPageContainer:
      return Make<CVornSetupPageContainer>(parentElement);
    // Numbers that match no case land here too, so a node with an unknown type yields no widget
    // instead of a wrong one.
    default:
      return nullptr;
  }
}
