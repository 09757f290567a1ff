// Answers of configuration routing as the engine reads them: keywords in order, the value decoded into exactly
// the width asked for, and a name/value store's value found as a whole element behind the header.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/forms/storage/config_strings.h"
#include "tests/fake_uefi/fake_uefi.h"

namespace {

const std::u16string kHeader = u"GUID=52c16f3ad4881b4e9c075b2d6e8f4a31&NAME=004400720076&PATH=0104140000";

std::vector<UINT8> Decode(const std::u16string &results, bool nameValue, const CHAR16 *name, UINTN width,
                          EFI_STATUS *status) {
  std::vector<UINT8> out(width, 0xEE);
  *status = DecodeConfigResponse(results.c_str(), nameValue, name, out.data(), width);
  return out;
}

TEST(ConfigStrings, BufferAnswersNeedEveryKeywordInOrder) {
  struct Case {
    const char *what;
    std::u16string results;
    EFI_STATUS status;
    std::vector<UINT8> value;
  };
  const Case cases[] = {
      {"whole", kHeader + u"&OFFSET=0&WIDTH=4&VALUE=04030201", EFI_SUCCESS, {1, 2, 3, 4}},
      {"short value", kHeader + u"&OFFSET=0&WIDTH=4&VALUE=0201", EFI_SUCCESS, {1, 2, 0, 0}},
      {"long value keeps the low bytes", kHeader + u"&OFFSET=0&WIDTH=4&VALUE=FF04030201", EFI_SUCCESS, {1, 2, 3, 4}},
      {"odd digits", kHeader + u"&OFFSET=0&WIDTH=4&VALUE=123", EFI_SUCCESS, {0x23, 0x01, 0, 0}},
      {"no digits", kHeader + u"&OFFSET=0&WIDTH=4&VALUE=", EFI_SUCCESS, {0, 0, 0, 0}},
      {"no PATH", u"GUID=00&NAME=00&OFFSET=0&WIDTH=4&VALUE=01", EFI_NOT_FOUND, {}},
      {"PATH before NAME", u"GUID=00&PATH=00&NAME=00&OFFSET=0&WIDTH=4&VALUE=01", EFI_NOT_FOUND, {}},
      {"no VALUE", kHeader + u"&OFFSET=0&WIDTH=4", EFI_NOT_FOUND, {}},
      {"not starting with GUID", u"&" + kHeader + u"&OFFSET=0&WIDTH=4&VALUE=01", EFI_NOT_FOUND, {}},
      {"empty", u"", EFI_NOT_FOUND, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EFI_STATUS status = EFI_SUCCESS;
    const std::vector<UINT8> value = Decode(c.results, false, nullptr, 4, &status);
    EXPECT_EQ(status, c.status);
    if (status == EFI_SUCCESS) {
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST(ConfigStrings, NameValueAnswersTakeTheNamedElement) {
  EFI_STATUS status = EFI_SUCCESS;
  // "cafe" is hex in the header's GUID too; only the element "&cafe=" counts.
  const std::u16string header = u"GUID=00cafe00&NAME=0063&PATH=00";
  EXPECT_EQ(Decode(header + u"&cafe=0102", true, u"cafe", 2, &status), (std::vector<UINT8>{2, 1}));
  EXPECT_EQ(status, EFI_SUCCESS);
  Decode(header + u"&cafex=0102", true, u"cafe", 2, &status);
  EXPECT_EQ(status, EFI_NOT_FOUND);
  // Values longer than 8 bytes are strings, four digits per character.
  std::vector<UINT8> text = Decode(header + u"&cafe=004100420043", true, u"cafe", 10, &status);
  EXPECT_EQ(text, (std::vector<UINT8>{'A', 0, 'B', 0, 'C', 0, 0, 0, 0, 0}));
}

TEST(ConfigStrings, RequestsSpellOffsetsInLowerCaseHex) {
  fake_uefi::FakeUefi uefi;
  ConfigText text;
  text.Append(u"GUID=00")
      .AppendOffsetWidth(0x1A, 2)
      .Append(u"&VALUE=")
      .AppendValueDigits(std::vector<UINT8>{0x01, 0xAB}.data(), 2);
  ASSERT_TRUE(text.Ok());
  EXPECT_EQ(std::u16string(text.Text()), u"GUID=00&OFFSET=1a&WIDTH=2&VALUE=AB01");
  // Growth past the first allocation keeps what was written.
  for (int i = 0; i < 100; ++i) text.Append(u"0123456789");
  EXPECT_EQ(text.Length(), 36u + 1000u);
}

}  // namespace
