// The control factory's second half: the drop-down and the containers that reorder their rows.
#include "gui/frontend/control_factory_make.h"
#include "gui/frontend/item_tree.h"
#include "gui/toolkit/widgets/drop_down.h"
#include "gui/toolkit/widgets/flow_container.h"
#include "gui/toolkit/widgets/ordered_container.h"

CControl *MakeReorderingWidget(UINT32 controlType, CElement *parentElement) {
  switch (controlType) {
    case kWidgetDropDown:
      return Make<CDropDown>(parentElement);
    case kWidgetFlowContainer:
      return Make<CFlowContainer>(parentElement);
    case kWidgetOrderedContainer:
      return Make<COrderedContainer>(parentElement);
    default:
      return nullptr;
  }
}
