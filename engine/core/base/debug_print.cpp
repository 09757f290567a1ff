#include "engine/core/base/debug_print.h"

#include <cstdarg>
#include <cstring>

#include "engine/core/base/format.h"
#include "runtime/abort.h"
#include "runtime/services.h"

namespace {

constexpr UINTN kTextOffset = offsetof(DEBUG_STATUS_CODE_RECORD, Text) - sizeof(EFI_STATUS_CODE_DATA);
constexpr UINTN kMarkerLength = sizeof(kDebugOverflowMarker) - 1;
static_assert(kMarkerLength < kDebugBufferSize);
// The level is not a filter here, so the record claims every level and no sink drops the line either.
constexpr UINT32 kEveryErrorLevel = 0xFFFFFFFF;

// A line cut off at the end of the buffer ends with the marker instead of its last characters.
void EndWithOverflowMarker(CHAR8 *text) {
  std::memcpy(text + kDebugBufferSize - 1 - kMarkerLength, kDebugOverflowMarker, kMarkerLength + 1);
}

void Report(DEBUG_STATUS_CODE_RECORD &record) {
  if (gBS == nullptr) return;
  VOID *interface = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gEfiStatusCodeRuntimeProtocolGuid, nullptr, &interface))) return;
  auto *statusCode = static_cast<EFI_STATUS_CODE_PROTOCOL *>(interface);
  statusCode->ReportStatusCode(EFI_DEBUG_CODE, kDebugStatusCodeValue, 0, nullptr, &record.Header);
}

}  // namespace

// The record stays on the stack: a pool allocation is not allowed at every task priority that traces run at.
void DebugPrint(UINTN, const CHAR8 *Format, ...) {
  if (Format == nullptr) return;
  DEBUG_STATUS_CODE_RECORD record = {};

  va_list arguments;
  va_start(arguments, Format);
  const base::FormatResult result = base::FormatText(record.Text, kDebugBufferSize, Format, arguments);
  va_end(arguments);
  UINTN length = result.Written;
  if (result.Truncated) {
    EndWithOverflowMarker(record.Text);
    length = kDebugBufferSize - 1;
  }

  record.Header.HeaderSize = sizeof(EFI_STATUS_CODE_DATA);
  record.Header.Size = static_cast<UINT16>(kTextOffset + length + 1);
  record.Header.Type = gEfiStatusCodeDataTypeDebugGuid;
  record.Info.ErrorLevel = kEveryErrorLevel;
  Report(record);
}

void RouteFatalStopsToDebugOutput() {
  SetAbortReporter([](const char *why) { DebugPrint(0, "Fatal: %a\n", why != nullptr ? why : "(no reason)"); });
}

const CHAR8 *DebugStatusCodeText(const EFI_STATUS_CODE_DATA *Data) {
  if (Data == nullptr || Data->HeaderSize < sizeof(EFI_STATUS_CODE_DATA)) return nullptr;
  if (Data->Type != gEfiStatusCodeDataTypeDebugGuid) return nullptr;
  if (Data->Size <= kTextOffset) return nullptr;
  const auto *text = reinterpret_cast<const CHAR8 *>(Data) + Data->HeaderSize + kTextOffset;
  const UINTN room = Data->Size - kTextOffset;
  for (UINTN i = 0; i < room; ++i) {
    if (text[i] == 0) return text;
  }
  return nullptr;
}
