// Attribute reading, item event reports and screen scaling shared by the value widgets.
#include "gui/toolkit/widgets/value_support.h"

#include <cstring>

#include "frontend.h"

namespace widgets {

std::optional<EFI_GUID> AttributeGuid(const ATTRIBUTE_NODE &node) {
  if (node.Length < sizeof(EFI_GUID)) return std::nullopt;
  EFI_GUID guid;
  std::memcpy(&guid, node.Value, sizeof(guid));
  return guid;
}

bool MayReport(CControl &control, UINT32 checks) {
  if (control.eventHandler == nullptr) return false;
  if ((checks & kNeedItem) != 0 && !control.HasItem()) return false;
  if ((checks & kNeedFocusable) != 0) {
    CElement *main = control.GetElement();
    if (main == nullptr || !main->GetFocusable()) return false;
  }
  return true;
}

bool ReportItemEvent(CControl &control, UINT32 checks, UINT32 code, void *value) {
  if (!MayReport(control, checks)) return false;
  SendItemEvent(control, code, value);
  return true;
}

bool ReportItemEventWord(CControl &control, UINT32 checks, UINT32 code, UINT32 word) {
  UINT32 value[1] = {word};
  return ReportItemEvent(control, checks, code, value);
}

namespace {
// A factor that is not a positive number is taken as the design size.
float Sane(float factor) {
  return factor > 0.0f ? factor : 1.0f;
}
}  // namespace

float ScaleX() {
  return Sane(gScaleX);
}
float ScaleY() {
  return Sane(gScaleY);
}
INT32 ScaledX(float design) {
  return static_cast<INT32>(design * ScaleX());
}
INT32 ScaledY(float design) {
  return static_cast<INT32>(design * ScaleY());
}

}  // namespace widgets
