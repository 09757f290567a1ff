// VSPrint: every directive, the output bound and the malformed formats, as one table; then the status names.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

#include "engine/core/base/print.h"

namespace {

constexpr EFI_GUID kGlobalVariableGuid = {0x8BE4DF61, 0x93CA, 0x11D2, {0xAA, 0x0D, 0x00, 0xE0, 0x98, 0x03, 0x2B, 0x8C}};

UINTN Print(CHAR16 *buffer, UINTN size, const CHAR16 *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const UINTN written = VSPrint(buffer, size, format, arguments);
  va_end(arguments);
  return written;
}

struct PrintCase {
  const char *Name;
  UINTN BufferSize;  // 0: no limit
  UINTN (*Run)(CHAR16 *buffer, UINTN size);
  const CHAR16 *Expected;
};

const PrintCase kCases[] = {
    {"plain text", 0, [](CHAR16 *b, UINTN n) { return Print(b, n, u"abc"); }, u"abc"},
    {"percent sign", 0, [](CHAR16 *b, UINTN n) { return Print(b, n, u"100%%"); }, u"100%"},
    {"bound cuts a long text", 5, [](CHAR16 *b, UINTN n) { return Print(b, n, u"0123456789"); }, u"0123"},
    {"size 1 holds only the terminator", 1, [](CHAR16 *b, UINTN n) { return Print(b, n, u"abc%d", 5); }, u""},
    {"bound cuts padding", 3, [](CHAR16 *b, UINTN n) { return Print(b, n, u"%5d", 42); }, u"  "},
    {"bound cuts a string argument", 4, [](CHAR16 *b, UINTN n) { return Print(b, n, u"%s", u"abcdef"); }, u"abc"},
    {"huge width stays in the bound", 8,
     [](CHAR16 *b, UINTN n) { return Print(b, n, u"%99999999999999999999999d", 1); }, u"       "},

    {"width pads with blanks", 0, [](CHAR16 *b, UINTN n) { return Print(b, n, u"%5d", 42); }, u"   42"},
    {"zero flag pads with zeros", 0, [](CHAR16 *b, UINTN n) { return Print(b, n, u"%05x", 0x2A); }, u"0002a"},
    {"width from the argument list", 0, [](CHAR16 *b, UINTN n) { return Print(b, n, u"%*d|%d", 4, 7, 8); }, u"   7|8"},
    {"narrow value wider than the width", 0, [](CHAR16 *b, UINTN n) { return Print(b, n, u"%2d", 12345); }, u"12345"},
    {"zero", 0, [](CHAR16 *b, UINTN n) { return Print(b, n, u"%d %x", 0, 0); }, u"0 0"},
    {"i is decimal", 0, [](CHAR16 *b, UINTN n) { return Print(b, n, u"%i", -7); }, u"-7"},
    {"negative decimal", 0, [](CHAR16 *b, UINTN n) { return Print(b, n, u"%5d", -42); }, u"  -42"},
    {"zero padding goes after the sign", 0, [](CHAR16 *b, UINTN n) { return Print(b, n, u"%05d", -42); }, u"-0042"},
    {"most negative 32-bit", 0, [](CHAR16 *b, UINTN n) { return Print(b, n, u"%d", INT32_MIN); }, u"-2147483648"},
    {"most negative 64-bit", 0, [](CHAR16 *b, UINTN n) { return Print(b, n, u"%ld", INT64_MIN); },
     u"-9223372036854775808"},
    {"32-bit minus one in hex", 0, [](CHAR16 *b, UINTN n) { return Print(b, n, u"%X", -1); }, u"FFFFFFFF"},
    {"narrow hex drops the upper half", 0,
     [](CHAR16 *b, UINTN n) { return Print(b, n, u"%x", static_cast<UINT32>(0xDEADBEEF)); }, u"deadbeef"},
    {"wide hex", 0, [](CHAR16 *b, UINTN n) { return Print(b, n, u"%lx", 1ull << 40); }, u"10000000000"},
    {"widest hex", 0, [](CHAR16 *b, UINTN n) { return Print(b, n, u"%lX", ~0ull); }, u"FFFFFFFFFFFFFFFF"},
    {"wide decimal", 0, [](CHAR16 *b, UINTN n) { return Print(b, n, u"%ld", 1ll << 40); }, u"1099511627776"},

    {"UCS-2 string", 0, [](CHAR16 *b, UINTN n) { return Print(b, n, u"[%s]", u"Boot"); }, u"[Boot]"},
    {"ASCII strings", 0, [](CHAR16 *b, UINTN n) { return Print(b, n, u"%a %S", "net", "trace"); }, u"net trace"},
    {"ASCII bytes widen one to one", 0, [](CHAR16 *b, UINTN n) { return Print(b, n, u"%a", "caf\xE9"); }, u"caf\u00E9"},
    {"NULL strings", 0,
     [](CHAR16 *b, UINTN n) {
       return Print(b, n, u"%s %a %S", static_cast<const CHAR16 *>(nullptr), static_cast<const CHAR8 *>(nullptr),
                    static_cast<const CHAR8 *>(nullptr));
     },
     u"(null) (null) (null)"},
    {"strings take no width", 0, [](CHAR16 *b, UINTN n) { return Print(b, n, u"%8s|%8a", u"ab", "cd"); }, u"ab|cd"},
    {"character is the low 16 bits", 0, [](CHAR16 *b, UINTN n) { return Print(b, n, u"%c%c", 0x10041, u'z'); }, u"Az"},
    {"character takes no width", 0, [](CHAR16 *b, UINTN n) { return Print(b, n, u"%5c", u'x'); }, u"x"},

    {"GUID", 0, [](CHAR16 *b, UINTN n) { return Print(b, n, u"%g", &kGlobalVariableGuid); },
     u"8be4df61-93ca-11d2-aa0d-00e098032b8c"},
    {"GUID in capitals", 0, [](CHAR16 *b, UINTN n) { return Print(b, n, u"%G", &kGlobalVariableGuid); },
     u"8BE4DF61-93CA-11D2-AA0D-00E098032B8C"},
    {"GUID takes no width", 0, [](CHAR16 *b, UINTN n) { return Print(b, n, u"%40g", &kGlobalVariableGuid); },
     u"8be4df61-93ca-11d2-aa0d-00e098032b8c"},
    {"NULL GUID", 0, [](CHAR16 *b, UINTN n) { return Print(b, n, u"%g", static_cast<const EFI_GUID *>(nullptr)); },
     u"(null)"},

    {"named status", 0, [](CHAR16 *b, UINTN n) { return Print(b, n, u"%r", 0x800000000000000Eull); }, u"EFI_NOT_FOUND"},
    {"unnamed status", 0, [](CHAR16 *b, UINTN n) { return Print(b, n, u"%r", 0x8000000000000020ull); },
     u"Status Code(20)"},
    {"unnamed status shows its low 32 bits", 0,
     [](CHAR16 *b, UINTN n) { return Print(b, n, u"%r", 0xE0000001ABCDEF12ull); }, u"Status Code(ABCDEF12)"},
    {"plain error 0 has no name", 0, [](CHAR16 *b, UINTN n) { return Print(b, n, u"%r", 0x8000000000000000ull); },
     u"Status Code(0)"},
    {"status takes no width", 0, [](CHAR16 *b, UINTN n) { return Print(b, n, u"%20r", 0ull); }, u"EFI_SUCCESS"},
    {"status names the value after it", 0,
     [](CHAR16 *b, UINTN n) { return Print(b, n, u"%r=%d", 0x8000000000000005ull, 3); }, u"EFI_BUFFER_TOO_SMALL=3"},

    {"unknown conversion is copied and takes no argument", 0,
     [](CHAR16 *b, UINTN n) { return Print(b, n, u"%q%d", 5); }, u"q5"},
    {"flags and width of an unknown conversion are dropped", 0,
     [](CHAR16 *b, UINTN n) { return Print(b, n, u"%08lp|%d", 9); }, u"p|9"},
    {"format ending in a directive", 0, [](CHAR16 *b, UINTN n) { return Print(b, n, u"ab%05l"); }, u"ab"},
};

class PrintTable : public testing::TestWithParam<PrintCase> {};

TEST_P(PrintTable, WritesTheTextAndNothingPastTheBound) {
  const PrintCase &c = GetParam();
  constexpr UINTN kRoom = 64;
  constexpr CHAR16 kUntouched = 0xBEEF;
  CHAR16 buffer[kRoom];
  for (CHAR16 &slot : buffer) slot = kUntouched;

  const UINTN written = c.Run(buffer, c.BufferSize);

  const std::u16string expected(c.Expected);
  EXPECT_EQ(std::u16string(buffer), expected);
  EXPECT_EQ(written, expected.size());
  const UINTN firstUntouched = c.BufferSize != 0 ? c.BufferSize : expected.size() + 1;
  for (UINTN i = firstUntouched; i < kRoom; ++i) ASSERT_EQ(buffer[i], kUntouched) << "written at " << i;
}

INSTANTIATE_TEST_SUITE_P(VSPrint, PrintTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PrintCase> &info) {
                           std::string name;
                           for (const char *at = info.param.Name; *at != 0; ++at) {
                             if (std::isalnum(static_cast<unsigned char>(*at))) name += *at;
                           }
                           return name;
                         });

TEST(VSPrint, NullBufferOrFormatWritesNothing) {
  CHAR16 buffer[4] = {u'x', u'y', 0, 0};
  EXPECT_EQ(Print(nullptr, 4, u"abc"), kPrintFailed);
  EXPECT_EQ(Print(buffer, 4, nullptr), kPrintFailed);
  EXPECT_EQ(buffer[0], u'x');
}

TEST(VSPrint, UnboundedFormWritesEverything) {
  CHAR16 buffer[64];
  EXPECT_EQ(SPrintUnbounded(buffer, u"%s-%04d", u"Boot", 1), 9u);
  EXPECT_EQ(std::u16string(buffer), u"Boot-0001");
}

TEST(StatusName, CoversEveryClass) {
  struct {
    EFI_STATUS Status;
    const char *Name;  // NULL: no name
  } const cases[] = {
      {0, "EFI_SUCCESS"},
      {1, "EFI_WARN_UNKNOWN_GLYPH"},
      {4, "EFI_WARN_BUFFER_TOO_SMALL"},
      {5, nullptr},
      {0x8000000000000001ull, "EFI_LOAD_ERROR"},
      {0x800000000000001Eull, "EFI_UNDEFINED_30"},
      {0x800000000000001Full, nullptr},
      {0xA000000000000000ull, "EFI_INTERRUPT_PENDING"},
      {0xA000000000000002ull, "EFI_NOT_AVAILABLE_YET"},
      {0xA000000000000003ull, nullptr},
      {0xC000000000000000ull, ""},
      {0xC000000000000002ull, "EFI_DBE_BOF"},
      {0xC000000000000003ull, nullptr},
      {0xE000000000000001ull, nullptr},
      {0x4000000000000001ull, nullptr},
  };
  for (const auto &c : cases) {
    const CHAR8 *name = StatusName(c.Status);
    if (c.Name == nullptr) {
      EXPECT_EQ(name, nullptr) << std::hex << c.Status;
    } else {
      ASSERT_NE(name, nullptr) << std::hex << c.Status;
      EXPECT_STREQ(name, c.Name);
    }
  }
}

}  // namespace
