// String primitives and EfiCompareMem, whose word-at-a-time path is checked against a byte loop at every alignment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/base/ucs2_string.h"

namespace {

TEST(Ucs2String, CompareReportsTheFirstDifferenceUnsigned) {
  struct {
    const CHAR16 *A;
    const CHAR16 *B;
    UINTN N;
    INTN Expected;
  } const cases[] = {
      {u"abc", u"abc", 10, 0},
      {u"abc", u"abd", 10, u'c' - u'd'},
      {u"abc", u"abd", 2, 0},
      {u"abc", u"xyz", 0, 0},
      {u"ab", u"abc", 10, -static_cast<INTN>(u'c')},
      {u"\xFFFF", u"a", 1, 0xFFFF - u'a'},  // characters compare as unsigned 16-bit values
  };
  for (const auto &c : cases)
    EXPECT_EQ(StrnCmp(c.A, c.B, c.N), c.Expected) << testing::PrintToString(std::u16string(c.A));
  EXPECT_EQ(StrCmp(u"Boot0001", u"Boot0001"), 0);
  EXPECT_LT(StrCmp(u"Boot0001", u"Boot0002"), 0);
}

TEST(Ucs2String, SearchFindsTheFirstOccurrence) {
  const CHAR16 *text = u"\\EFI\\BOOT\\BOOTX64.EFI";
  EXPECT_EQ(StrStr(text, u"BOOT"), text + 5);
  EXPECT_EQ(StrStr(text, u""), text);
  EXPECT_EQ(StrStr(text, u"EFI\\X"), nullptr);
  EXPECT_EQ(StrStr(text, u"BOOTX64.EFIX"), nullptr);  // a match may not run past the end
  EXPECT_EQ(StrStr(u"", u"a"), nullptr);
  EXPECT_EQ(StrStr(static_cast<const CHAR16 *>(nullptr), u"a"), nullptr);
}

TEST(Ucs2String, CopiesAndAppends) {
  CHAR16 buffer[16] = {};
  StrCpy(buffer, u"Boot");
  StrCat(buffer, u"0001");
  EXPECT_EQ(std::u16string(buffer), u"Boot0001");
  EXPECT_EQ(StrLen(buffer), 8u);

  CHAR16 bounded[6];
  for (CHAR16 &c : bounded) c = u'#';
  StrnCpy(bounded, u"Description", 4);
  EXPECT_EQ(std::u16string(bounded), u"Desc");
  EXPECT_EQ(bounded[5], u'#');  // Count characters and the terminator, nothing more
  StrnCpy(bounded, u"ab", 4);
  EXPECT_EQ(std::u16string(bounded), u"ab");

  EXPECT_EQ(StrLen(nullptr), 0u);
  StrCat(buffer, nullptr);
  EXPECT_EQ(std::u16string(buffer), u"Boot0001");
}

TEST(EfiCompareMem, BytesAreSigned) {
  const UINT8 high[] = {0x80};
  const UINT8 low[] = {0x01};
  EXPECT_EQ(EfiCompareMem(high, low, 1), -128 - 1);
  EXPECT_EQ(EfiCompareMem(low, high, 1), 1 + 128);
  EXPECT_EQ(EfiCompareMem(high, low, 0), 0);
}

// Every start offset of both buffers (equal and unequal alignment), every length up to three words, and a difference
// at every position: the fast path must agree with a plain byte loop, sign and value.
TEST(EfiCompareMem, AgreesWithAByteLoopAtEveryAlignment) {
  constexpr UINTN kSpan = 40;
  alignas(8) UINT8 a[kSpan + 8];
  alignas(8) UINT8 b[kSpan + 8];
  for (UINTN i = 0; i < sizeof(a); ++i) a[i] = b[i] = static_cast<UINT8>(i * 37 + 11);

  for (UINTN offsetA = 0; offsetA < 8; ++offsetA) {
    for (UINTN offsetB = 0; offsetB < 8; ++offsetB) {
      for (UINTN length = 0; length <= kSpan - 8; ++length) {
        for (UINTN at = 0; at <= length; ++at) {
          std::vector<UINT8> left(a + offsetA, a + offsetA + length);
          std::vector<UINT8> right(a + offsetA, a + offsetA + length);
          if (at < length) right[at] ^= 0xC3;  // flips the sign bit too
          for (UINTN i = 0; i < length; ++i) b[offsetB + i] = right[i];
          INTN expected = 0;
          for (UINTN i = 0; i < length; ++i) {
            if (left[i] != right[i]) {
              expected = static_cast<INT8>(left[i]) - static_cast<INT8>(right[i]);
              break;
            }
          }
          ASSERT_EQ(EfiCompareMem(a + offsetA, b + offsetB, length), expected)
              << "offsets " << offsetA << "/" << offsetB << " length " << length << " at " << at;
        }
      }
    }
  }
  EXPECT_EQ(EfiCompareMem(a, a, kSpan), 0);
}

}  // namespace
