// DebugPrint as a status-code listener sees it: the code's type and value, the debug record, the text, and the
// overflow marker of a line too long for the buffer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/base/debug_print.h"
#include "runtime/abort.h"
#include "tests/fake_uefi/fake_uefi.h"

namespace {

using fake_uefi::FakeUefi;

struct Report {
  EFI_STATUS_CODE_TYPE Type;
  EFI_STATUS_CODE_VALUE Value;
  std::vector<UINT8> Data;  // header and record, as the listener received them
};

std::vector<Report> gReports;

EFI_STATUS EFIAPI Listen(EFI_STATUS_CODE_TYPE type, EFI_STATUS_CODE_VALUE value, UINT32, const EFI_GUID *,
                         const EFI_STATUS_CODE_DATA *data) {
  Report report{type, value, {}};
  if (data != nullptr) {
    const auto *bytes = reinterpret_cast<const UINT8 *>(data);
    report.Data.assign(bytes, bytes + data->HeaderSize + data->Size);
  }
  gReports.push_back(std::move(report));
  return EFI_SUCCESS;
}

class DebugPrintTest : public testing::Test {
 protected:
  void SetUp() override {
    gReports.clear();
    uefi_.Install(gEfiStatusCodeRuntimeProtocolGuid, &listener_);
  }

  // The text of the one report made since the last call.
  std::string OnlyText() {
    EXPECT_EQ(gReports.size(), 1u);
    if (gReports.size() != 1) return {};
    const Report report = gReports.front();
    gReports.clear();
    EXPECT_EQ(report.Type, EFI_DEBUG_CODE);
    EXPECT_EQ(report.Value, 0x03000000u);
    const CHAR8 *text = DebugStatusCodeText(reinterpret_cast<const EFI_STATUS_CODE_DATA *>(report.Data.data()));
    EXPECT_NE(text, nullptr);
    return text != nullptr ? std::string(text) : std::string();
  }

  FakeUefi uefi_;
  EFI_STATUS_CODE_PROTOCOL listener_{Listen};
};

TEST_F(DebugPrintTest, ReportsTheFormattedLine) {
  DebugPrint(~0ull, "HTTP Receive Fail: %r\n", EFI_TIMEOUT);
  EXPECT_EQ(OnlyText(), "HTTP Receive Fail: EFI_TIMEOUT\n");

  // The ASCII formatter speaks VSPrint's directives; UCS-2 text outside ASCII shows as '?'.
  DebugPrint(0x40, "Rom name is %s, %a %05d %lX %c%%\n", u"b\u00E9ta.CAP", "v", 42, 0x1234567890ull, u'k');
  EXPECT_EQ(OnlyText(), "Rom name is b?ta.CAP, v 00042 1234567890 k%\n");

  DebugPrint(~0ull, "%g\n", &gEfiStatusCodeDataTypeDebugGuid);
  EXPECT_EQ(OnlyText(), "9a4e9246-d553-11d5-87e2-00062945c3b9\n");
}

TEST_F(DebugPrintTest, RecordHasTheDebugLayout) {
  DebugPrint(0, "abc");
  ASSERT_EQ(gReports.size(), 1u);
  const std::vector<UINT8> &data = gReports.front().Data;
  ASSERT_EQ(data.size(), offsetof(DEBUG_STATUS_CODE_RECORD, Text) + 4);
  DEBUG_STATUS_CODE_RECORD record;
  std::memcpy(&record, data.data(), data.size());
  EXPECT_EQ(record.Header.HeaderSize, sizeof(EFI_STATUS_CODE_DATA));
  EXPECT_EQ(record.Header.Type, gEfiStatusCodeDataTypeDebugGuid);
  EXPECT_EQ(record.Info.ErrorLevel, 0xFFFFFFFFu) << "no level filters the line";
  for (UINT64 slot : record.Arguments) EXPECT_EQ(slot, 0u);
  EXPECT_STREQ(record.Text, "abc");
}

TEST_F(DebugPrintTest, LongLineEndsWithTheOverflowMarker) {
  const std::string fits(kDebugBufferSize - 1, 'f');
  DebugPrint(~0ull, "%a", fits.c_str());
  EXPECT_EQ(OnlyText(), fits) << "a line that just fits is whole";

  const std::string tooLong(kDebugBufferSize + 100, 'x');
  DebugPrint(~0ull, "%a", tooLong.c_str());
  const std::string text = OnlyText();
  const std::string marker = "... DEBUG BUFFER OVERFLOW!!!\n";
  ASSERT_EQ(text.size(), kDebugBufferSize - 1);
  EXPECT_EQ(text.substr(text.size() - marker.size()), marker);
  EXPECT_EQ(text.substr(0, text.size() - marker.size()), std::string(text.size() - marker.size(), 'x'));
}

TEST_F(DebugPrintTest, NothingIsReportedWithoutAFormatOrAListener) {
  DebugPrint(~0ull, nullptr);
  EXPECT_TRUE(gReports.empty());
  uefi_.Uninstall(uefi_.HandlesWith(gEfiStatusCodeRuntimeProtocolGuid).front(), gEfiStatusCodeRuntimeProtocolGuid,
                  &listener_);
  DebugPrint(~0ull, "lost\n");
  EXPECT_TRUE(gReports.empty());
}

// A fatal stop halts the machine: the debug line is the only trace it leaves in the log. The death test's child
// prints what the listener heard, so the parent sees the line (the runtime's own stderr line says "VornAbort:").
EFI_STATUS EFIAPI EchoToStderr(EFI_STATUS_CODE_TYPE, EFI_STATUS_CODE_VALUE, UINT32, const EFI_GUID *,
                               const EFI_STATUS_CODE_DATA *data) {
  const CHAR8 *text = DebugStatusCodeText(data);
  if (text != nullptr) std::fprintf(stderr, "heard: %s", text);
  return EFI_SUCCESS;
}

TEST(FatalStop, IsReportedAsADebugLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  FakeUefi uefi;
  EFI_STATUS_CODE_PROTOCOL echo{EchoToStderr};
  uefi.Install(gEfiStatusCodeRuntimeProtocolGuid, &echo);
  RouteFatalStopsToDebugOutput();
  EXPECT_DEATH(VornAbort("bookkeeping pool exhausted"), "heard: Fatal: bookkeeping pool exhausted");
  EXPECT_DEATH(VornAbort(nullptr), "heard: Fatal: \\(no reason\\)");
  SetAbortReporter(nullptr);  // the fake goes with this test
}

TEST(DebugStatusCodeText, RefusesRecordsThatAreNotWellFormed) {
  DEBUG_STATUS_CODE_RECORD record = {};
  record.Header.HeaderSize = sizeof(EFI_STATUS_CODE_DATA);
  record.Header.Type = gEfiStatusCodeDataTypeDebugGuid;
  std::memcpy(record.Text, "ok", 3);
  const UINT16 textOffset = offsetof(DEBUG_STATUS_CODE_RECORD, Text) - sizeof(EFI_STATUS_CODE_DATA);

  record.Header.Size = textOffset + 3;
  EXPECT_STREQ(DebugStatusCodeText(&record.Header), "ok");
  record.Header.Size = textOffset + 2;  // the terminator lies outside the record
  EXPECT_EQ(DebugStatusCodeText(&record.Header), nullptr);
  record.Header.Size = textOffset;
  EXPECT_EQ(DebugStatusCodeText(&record.Header), nullptr);
  record.Header.Size = textOffset + 3;
  record.Header.Type = gEfiStatusCodeDataTypeStringGuid;
  EXPECT_EQ(DebugStatusCodeText(&record.Header), nullptr);
  EXPECT_EQ(DebugStatusCodeText(nullptr), nullptr);
}

}  // namespace
