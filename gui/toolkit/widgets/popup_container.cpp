// The pop-up container's focus cycling.
#include "gui/toolkit/widgets/popup_container.h"

#include "gui/toolkit/notify.h"

void CPopupContainer::Notify(UINT32 code, UINTN argument) {
  Ref<CElement> hold = Ref<CElement>::Share(GetElement());
  switch (code) {
    case NOTIFY_NAV_LEFT:
    case NOTIFY_NAV_UP:
      ScanAndFocus(false, true);
      return;
    case NOTIFY_NAV_RIGHT:
    case NOTIFY_NAV_DOWN:
    case NOTIFY_NAV_TAB:
      ScanAndFocus(true, true);
      return;
    case NOTIFY_FOCUS_IN:
      TakeFocusIn(true, argument);
      return;
    default:
      return;  // nothing reaches the page beneath
  }
}
