// Debug status codes to whole lines on the debug console, through a router that calls the sink as the platform's
// does.
#include "board/base/status_code_sink.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/base/debug_console.h"
#include "runtime/services.h"
#include "tests/fake_uefi/fake_uefi.h"

namespace board {
namespace {

// The platform's router, as far as a sink sees it.
struct Router {
  static EFI_RSC_HANDLER_CALLBACK registered;
  static EFI_TPL tpl;
  static EFI_STATUS EFIAPI Register(EFI_RSC_HANDLER_CALLBACK callback, EFI_TPL at) {
    registered = callback;
    tpl = at;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Unregister(EFI_RSC_HANDLER_CALLBACK callback) {
    if (callback != registered) return EFI_INVALID_PARAMETER;
    registered = nullptr;
    return EFI_SUCCESS;
  }
  EFI_RSC_HANDLER_PROTOCOL Protocol{Register, Unregister};
};
EFI_RSC_HANDLER_CALLBACK Router::registered = nullptr;
EFI_TPL Router::tpl = 0;

// A debug record as the setup driver's DebugPrint makes it: header, error level, twelve argument slots, the text.
std::vector<UINT8> DebugRecord(const std::string &text) {
  constexpr size_t kTextOffset = 4 + 12 * 8;
  std::vector<UINT8> record(sizeof(EFI_STATUS_CODE_DATA) + kTextOffset + text.size() + 1, 0);
  EFI_STATUS_CODE_DATA header{sizeof(EFI_STATUS_CODE_DATA), static_cast<UINT16>(kTextOffset + text.size() + 1),
                              gEfiStatusCodeDataTypeDebugGuid};
  std::memcpy(record.data(), &header, sizeof(header));
  std::memcpy(record.data() + sizeof(header) + kTextOffset, text.data(), text.size());
  return record;
}

VOID EFIAPI IgnoreSignal(EFI_EVENT, VOID *) {}

class StatusCodeSink : public ::testing::Test {
 protected:
  void SetUp() override {
    Router::registered = nullptr;
    DebugConsoleCapture().clear();
  }
  void Start() { ASSERT_EQ(StartStatusCodeSink(), EFI_SUCCESS); }
  void Report(const std::vector<UINT8> &record, EFI_STATUS_CODE_TYPE type = EFI_DEBUG_CODE) {
    ASSERT_NE(Router::registered, nullptr);
    Router::registered(type, 0x03000000, 0, nullptr, reinterpret_cast<const EFI_STATUS_CODE_DATA *>(record.data()));
  }
  const std::string &Console() { return DebugConsoleCapture(); }

  fake_uefi::FakeUefi uefi_;
  Router router_;
};

TEST_F(StatusCodeSink, RegistersToBeCalledAtOnce) {
  uefi_.Install(gEfiRscHandlerProtocolGuid, &router_.Protocol);
  Start();
  EXPECT_EQ(Router::registered, StatusCodeSinkCallback);
  EXPECT_EQ(Router::tpl, TPL_HIGH_LEVEL);
}

TEST_F(StatusCodeSink, RegistersWhenTheRouterComesLater) {
  Start();
  EXPECT_EQ(Router::registered, nullptr);
  uefi_.Install(gEfiRscHandlerProtocolGuid, &router_.Protocol);
  EXPECT_EQ(Router::registered, StatusCodeSinkCallback);
}

// The platform's status-code protocol, which hands every code to the router's sinks.
EFI_STATUS EFIAPI ReportThroughRouter(EFI_STATUS_CODE_TYPE type, EFI_STATUS_CODE_VALUE value, UINT32 instance,
                                      const EFI_GUID *caller, const EFI_STATUS_CODE_DATA *data) {
  if (Router::registered != nullptr) Router::registered(type, value, instance, caller, data);
  return EFI_SUCCESS;
}

TEST_F(StatusCodeSink, ItsFirstLineTakesTheWholeRoad) {
  EFI_STATUS_CODE_PROTOCOL statusCode{ReportThroughRouter};
  uefi_.Install(gEfiStatusCodeRuntimeProtocolGuid, &statusCode);
  uefi_.Install(gEfiRscHandlerProtocolGuid, &router_.Protocol);
  Start();
  EXPECT_EQ(Console(), "VornBoard: status codes reach the debug console\n");
}

TEST_F(StatusCodeSink, PiecesOfALineComeOutAsOneLine) {
  uefi_.Install(gEfiRscHandlerProtocolGuid, &router_.Protocol);
  Start();
  Report(DebugRecord("vorn: "));
  EXPECT_EQ(Console(), "");
  Report(DebugRecord("idle\r\nHTTP Receive Fail: "));
  Report(DebugRecord("Time out\n"));
  EXPECT_EQ(Console(), "vorn: idle\nHTTP Receive Fail: Time out\n");
}

TEST_F(StatusCodeSink, TakesOnlyDebugTextFromRecordsThatHoldTogether) {
  uefi_.Install(gEfiRscHandlerProtocolGuid, &router_.Protocol);
  Start();
  Report(DebugRecord("progress code\n"), EFI_PROGRESS_CODE);
  std::vector<UINT8> unterminated = DebugRecord("no end");
  unterminated.pop_back();
  EFI_STATUS_CODE_DATA header;
  std::memcpy(&header, unterminated.data(), sizeof(header));
  header.Size = static_cast<UINT16>(header.Size - 1);
  std::memcpy(unterminated.data(), &header, sizeof(header));
  Report(unterminated);
  std::vector<UINT8> shortHeader = DebugRecord("short header\n");
  shortHeader[0] = 4;
  Report(shortHeader);
  EXPECT_EQ(DebugRecordText(nullptr), std::nullopt);
  EXPECT_EQ(Console(), "");
}

TEST_F(StatusCodeSink, TakesTextCarriedAsAStringRecord) {
  uefi_.Install(gEfiRscHandlerProtocolGuid, &router_.Protocol);
  Start();
  char ascii[] = "ascii line\n";
  char16_t unicode[] = u"unicode \u00e9 line\n";
  for (int unicodeText = 0; unicodeText < 2; ++unicodeText) {
    EFI_STATUS_CODE_STRING_DATA record{};
    record.DataHeader = {sizeof(EFI_STATUS_CODE_DATA), sizeof(record) - sizeof(EFI_STATUS_CODE_DATA),
                         gEfiStatusCodeDataTypeStringGuid};
    record.StringType = unicodeText ? EfiStringUnicode : EfiStringAscii;
    if (unicodeText) {
      record.String.Unicode = unicode;
    } else {
      record.String.Ascii = ascii;
    }
    std::vector<UINT8> bytes(sizeof(record));
    std::memcpy(bytes.data(), &record, sizeof(record));
    Report(bytes);
  }
  EXPECT_EQ(Console(), "ascii line\nunicode ? line\n");
}

TEST_F(StatusCodeSink, ALineLongerThanTheBufferComesOutInPiecesNothingLost) {
  uefi_.Install(gEfiRscHandlerProtocolGuid, &router_.Protocol);
  Start();
  const std::string text(kSinkLineCapacity + 10, 'x');
  Report(DebugRecord(text + "\n"));
  EXPECT_EQ(Console(), std::string(kSinkLineCapacity, 'x') + "\n" + std::string(10, 'x') + "\n");
}

TEST_F(StatusCodeSink, LeavesTheRouterWhenBootServicesEnd) {
  uefi_.Install(gEfiRscHandlerProtocolGuid, &router_.Protocol);
  Start();
  // What ExitBootServices signals first.
  EFI_EVENT exit = nullptr;
  ASSERT_EQ(
      gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, IgnoreSignal, nullptr, &gEfiEventExitBootServicesGuid, &exit),
      EFI_SUCCESS);
  gBS->SignalEvent(exit);
  gBS->CloseEvent(exit);
  EXPECT_EQ(Router::registered, nullptr);
}

}  // namespace
}  // namespace board
