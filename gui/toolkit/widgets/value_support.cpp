// Attribute reading, item event reports and screen scaling shared by the value widgets.
#include "gui/toolkit/widgets/value_support.h"

#include <cstring>

#include "frontend.h"

namespace widgets {

UINT32 AttributeNumber(const ATTRIBUTE_NODE &node) {
  UINTN length = node.Length;
  if (length > sizeof(UINT32)) length = sizeof(UINT32);
  UINT32 value = 0;
  for (UINTN i = length; i-- > 0;) value = (value << 8) | node.Value[i];
  return value;
}

bool AttributeFlag(const ATTRIBUTE_NODE &node) {
  return node.Length >= 1 && node.Value[0] != 0;
}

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
  // Room for the result byte that handlers of key events may write after the code.
  UINT32 record[2] = {code, 0};
  control.eventHandler(control.userData, record, value);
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
