// Records reach the sink from any driver at any task priority. The router calls a sink registered at
// TPL_HIGH_LEVEL at once, so lines keep the order in which they were reported.
#include "board/base/status_code_sink.h"

#include <cstring>

#include "board/base/debug_console.h"
#include "board/base/tpl.h"
#include "board/base/trace.h"
#include "runtime/services.h"

namespace board {
namespace {

// Debug-information data: the error level and twelve argument slots come before the NUL-terminated text.
constexpr size_t kDebugInfoTextOffset = sizeof(EFI_DEBUG_INFO) + 12 * sizeof(UINT64);
// The value the sink's own line is reported with: a boot-service driver's.
constexpr EFI_STATUS_CODE_VALUE kSinkStatusCodeValue = EFI_SOFTWARE_DXE_BS_DRIVER;
// A string record's own text may be UCS-2; it is written as ASCII, other characters as '?'.
constexpr char kUnprintable = '?';

// The part of a line that has come so far.
class LineAssembler {
 public:
  void Add(std::string_view text) {
    for (char c : text) {
      if (c == '\n') {
        Emit();
      } else if (c != '\r') {
        if (length_ == kSinkLineCapacity) Emit();
        line_[length_++] = c;
      }
    }
  }
  void Reset() { length_ = 0; }

 private:
  void Emit() {
    DebugConsoleLine(std::string_view(line_, length_));
    length_ = 0;
  }

  char line_[kSinkLineCapacity];
  size_t length_ = 0;
};

LineAssembler gLine;
// Converted UCS-2 text of one string record.
char gUnicodeText[kSinkLineCapacity];
EFI_RSC_HANDLER_PROTOCOL *gRouter = nullptr;
// Events of the driver's whole life: never closed.
EFI_EVENT gRouterArrival = nullptr;
VOID *gRouterRegistration = nullptr;
EFI_EVENT gExitBootServices = nullptr;

std::string_view TextOfString(const EFI_STATUS_CODE_STRING_DATA &record) {
  if (record.StringType == EfiStringAscii && record.String.Ascii != nullptr) {
    return std::string_view(record.String.Ascii, strnlen(record.String.Ascii, kSinkLineCapacity));
  }
  if (record.StringType == EfiStringUnicode && record.String.Unicode != nullptr) {
    size_t length = 0;
    for (const CHAR16 *c = record.String.Unicode; *c != 0 && length < kSinkLineCapacity; ++c) {
      gUnicodeText[length++] = *c < 0x80 ? static_cast<char>(*c) : kUnprintable;
    }
    return std::string_view(gUnicodeText, length);
  }
  return {};  // HII tokens need a string database the sink does not use
}

// The sink's first line goes the way every debug status code goes, through the platform's status-code protocol and
// its router, so that a look at the debug console shows the whole road works.
void ReportFirstLine() {
  VOID *interface = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gEfiStatusCodeRuntimeProtocolGuid, nullptr, &interface))) return;
  auto *statusCode = static_cast<EFI_STATUS_CODE_PROTOCOL *>(interface);
  static char text[] = "VornBoard: status codes reach the debug console\n";
  EFI_STATUS_CODE_STRING_DATA record{};
  record.DataHeader = {sizeof(EFI_STATUS_CODE_DATA), sizeof(record) - sizeof(EFI_STATUS_CODE_DATA),
                       gEfiStatusCodeDataTypeStringGuid};
  record.StringType = EfiStringAscii;
  record.String.Ascii = text;
  statusCode->ReportStatusCode(EFI_DEBUG_CODE, kSinkStatusCodeValue, 0, nullptr, &record.DataHeader);
}

EFI_STATUS Register() {
  EFI_STATUS status = gRouter->Register(StatusCodeSinkCallback, TPL_HIGH_LEVEL);
  if (EFI_ERROR(status)) {
    TraceStatus("the status-code sink could not register", status);
    return status;
  }
  ReportFirstLine();
  return EFI_SUCCESS;
}

void EFIAPI OnRouterArrival(EFI_EVENT /*event*/, VOID * /*context*/) {
  if (gRouter != nullptr) return;
  VOID *interface = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gEfiRscHandlerProtocolGuid, gRouterRegistration, &interface))) return;
  gRouter = static_cast<EFI_RSC_HANDLER_PROTOCOL *>(interface);
  Register();
}

// The callback lives in boot-services memory, which the OS takes back.
void EFIAPI OnExitBootServices(EFI_EVENT /*event*/, VOID * /*context*/) {
  if (gRouter != nullptr) gRouter->Unregister(StatusCodeSinkCallback);
  gRouter = nullptr;
}

}  // namespace

std::optional<std::string_view> DebugRecordText(const EFI_STATUS_CODE_DATA *data) {
  if (data == nullptr || data->HeaderSize < sizeof(EFI_STATUS_CODE_DATA)) return std::nullopt;
  const UINT8 *body = reinterpret_cast<const UINT8 *>(data) + data->HeaderSize;
  if (data->Type == gEfiStatusCodeDataTypeDebugGuid) {
    if (data->Size <= kDebugInfoTextOffset) return std::nullopt;
    const auto *text = reinterpret_cast<const char *>(body + kDebugInfoTextOffset);
    const size_t room = data->Size - kDebugInfoTextOffset;
    const void *end = std::memchr(text, 0, room);
    if (end == nullptr) return std::nullopt;
    return std::string_view(text, static_cast<size_t>(static_cast<const char *>(end) - text));
  }
  if (data->Type == gEfiStatusCodeDataTypeStringGuid) {
    // The record's string part is a type and a pointer, behind the header as the header says.
    if (data->HeaderSize != sizeof(EFI_STATUS_CODE_DATA) ||
        data->Size < sizeof(EFI_STATUS_CODE_STRING_DATA) - sizeof(EFI_STATUS_CODE_DATA)) {
      return std::nullopt;
    }
    EFI_STATUS_CODE_STRING_DATA record;
    std::memcpy(&record, data, sizeof(record));
    return TextOfString(record);
  }
  return std::nullopt;
}

EFI_STATUS EFIAPI StatusCodeSinkCallback(EFI_STATUS_CODE_TYPE type, EFI_STATUS_CODE_VALUE /*value*/,
                                         UINT32 /*instance*/, const EFI_GUID * /*callerId*/,
                                         const EFI_STATUS_CODE_DATA *data) {
  if ((type & EFI_STATUS_CODE_TYPE_MASK) != EFI_DEBUG_CODE) return EFI_SUCCESS;
  TplScope scope(TPL_HIGH_LEVEL);  // one line buffer for every reporter
  const std::optional<std::string_view> text = DebugRecordText(data);
  if (text) gLine.Add(*text);
  return EFI_SUCCESS;
}

EFI_STATUS StartStatusCodeSink() {
  gLine.Reset();
  gRouter = nullptr;
  EFI_STATUS status =
      gBS->CreateEvent(EVT_SIGNAL_EXIT_BOOT_SERVICES, TPL_NOTIFY, OnExitBootServices, nullptr, &gExitBootServices);
  if (EFI_ERROR(status)) return status;
  VOID *interface = nullptr;
  if (!EFI_ERROR(gBS->LocateProtocol(&gEfiRscHandlerProtocolGuid, nullptr, &interface))) {
    gRouter = static_cast<EFI_RSC_HANDLER_PROTOCOL *>(interface);
    return Register();
  }
  // The router comes later: the sink registers when it arrives.
  status = gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnRouterArrival, nullptr, &gRouterArrival);
  if (EFI_ERROR(status)) return status;
  return gBS->RegisterProtocolNotify(&gEfiRscHandlerProtocolGuid, gRouterArrival, &gRouterRegistration);
}

}  // namespace board
