// What the value widgets share: reading their own attribute values by the node's length, telling
// the item event handler what happened under the checks each widget states, and keeping a widget
// alive while a handler that may destroy it runs.
#pragma once

#include <optional>

#include "gui/toolkit/attributes.h"
#include "gui/toolkit/control.h"
#include "gui/toolkit/element.h"
#include "gui/toolkit/ref.h"
#include "uefi/base.h"

namespace widgets {

// A number read little-endian from at most four bytes of the node's value, never past its length.
UINT32 AttributeNumber(const ATTRIBUTE_NODE &node);
bool AttributeFlag(const ATTRIBUTE_NODE &node);
// The 16-byte GUID of the node; none when its value is shorter.
std::optional<EFI_GUID> AttributeGuid(const ATTRIBUTE_NODE &node);

// Which checks stand before a report: a handler is always needed; some widgets also want a bound
// item (user data neither null nor all ones) and a focusable main element.
inline constexpr UINT32 kNeedItem = 1;
inline constexpr UINT32 kNeedFocusable = 2;

bool MayReport(CControl &control, UINT32 checks);
// Calls the handler with the event record {code} and the value, when the checks pass. The caller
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
