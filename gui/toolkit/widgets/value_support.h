// What the value widgets add to the shared widget support (widget_support.h): the checks each of
// them states before it tells its item event handler something, a keep-alive for a widget whose
// handler may destroy it, and the screen's scale factors.
#pragma once

#include <optional>

#include "gui/toolkit/attributes.h"
#include "gui/toolkit/control.h"
#include "gui/toolkit/element.h"
#include "gui/toolkit/ref.h"
#include "gui/toolkit/widgets/widget_support.h"
#include "uefi/base.h"

namespace widgets {

// The shared readers: a number of at most four bytes, never past the node's length, and a flag.
inline UINT32 AttributeNumber(const ATTRIBUTE_NODE &node) {
  return ::AttributeNumber(node);
}
inline bool AttributeFlag(const ATTRIBUTE_NODE &node) {
  return ::AttributeFlag(node);
}
// The 16-byte GUID of the node; none when its value is shorter.
std::optional<EFI_GUID> AttributeGuid(const ATTRIBUTE_NODE &node);

// Which checks stand before a report: a handler is always needed; some widgets also want a bound
// item (user data neither null nor all ones) and a focusable main element.
inline constexpr UINT32 kNeedItem = 1;
inline constexpr UINT32 kNeedFocusable = 2;

bool MayReport(CControl &control, UINT32 checks);
// Calls the handler with the shared event record {code} and the value, when the checks pass. The caller
// holds a KeepAlive first when it touches the control afterwards.
bool ReportItemEvent(CControl &control, UINT32 checks, UINT32 code, void *value = nullptr);
// As ReportItemEvent, with a one-word value record.
bool ReportItemEventWord(CControl &control, UINT32 checks, UINT32 code, UINT32 word);

// Holds the control's main element, and with it the control, until the end of the scope: a handler
// that removes the widget from the tree then frees it only when the widget is done.
class KeepAlive {
 public:
  explicit KeepAlive(CView &view) : element_(Ref<CElement>::Share(view.GetElement())) {}

 private:
  Ref<CElement> element_;
};

// The scale factors of the screen against the 1024 x 768 design size, with a guard for a front-end
// that has not set them yet.
float ScaleX();
float ScaleY();
INT32 ScaledX(float design);
INT32 ScaledY(float design);

}  // namespace widgets
