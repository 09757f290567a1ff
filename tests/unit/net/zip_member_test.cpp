// The ZIP's first member: a header that fits the download, and an inflate that gives exactly the announced bytes.
#include <gtest/gtest.h>

#include <vector>

#include "net/zip_member.h"
#include "tests/unit/net/zip_builder.h"

namespace {

constexpr UINT64 kMax = 1 << 20;
constexpr size_t kCompressedSizeAt = 18;
constexpr size_t kUncompressedSizeAt = 22;
constexpr size_t kNameLengthAt = 26;
constexpr size_t kExtraLengthAt = 28;

void Set32(std::vector<UINT8> &zip, size_t at, UINT32 value) {
  for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<UINT8>(value >> (8 * i));
}
void Set16(std::vector<UINT8> &zip, size_t at, UINT16 value) {
  zip[at] = static_cast<UINT8>(value);
  zip[at + 1] = static_cast<UINT8>(value >> 8);
}

TEST(ZipMember, ReadsAndInflatesTheFirstMember) {
  const auto content = ImageBytes(70000);
  const auto zip = MakeZip("X570-VORN-4301.CAP", content);
  ZipMember member;
  ASSERT_TRUE(ParseZipFirstMember(zip, kMax, &member));
  EXPECT_EQ(std::string(member.Name.begin(), member.Name.end()), "X570-VORN-4301.CAP");
  EXPECT_EQ(member.Crc32, Crc32Of(content));
  std::vector<UINT8> out(member.UncompressedSize);
  ASSERT_TRUE(InflateRaw(member.Data, out));
  EXPECT_EQ(out, content);
}

TEST(ZipMember, RefusesHeadersThatReachPastTheDownload) {
  const auto good = MakeZip("A.CAP", ImageBytes(5000));
  std::vector<std::vector<UINT8>> bad(8, good);
  Set32(bad[0], kCompressedSizeAt, static_cast<UINT32>(good.size()));  // data past the end
  Set16(bad[1], kNameLengthAt, 0xFFFF);                                // name past the end
  Set16(bad[2], kExtraLengthAt, 0xFFFF);                               // extra past the end
  Set16(bad[3], kNameLengthAt, 0);                                     // no name
  Set32(bad[4], kCompressedSizeAt, 0);                                 // sizes in a data descriptor
  Set32(bad[5], kUncompressedSizeAt, 0);
  Set32(bad[6], kUncompressedSizeAt, kMax + 1);  // larger than any image
  bad[7].resize(29);                             // not even a header
  for (size_t i = 0; i < bad.size(); ++i) {
    ZipMember member;
    EXPECT_FALSE(ParseZipFirstMember(bad[i], kMax, &member)) << "case " << i;
  }
  auto longName = MakeZip(std::string(kZipMaxNameLength + 1, 'n'), ImageBytes(10));
  ZipMember member;
  EXPECT_FALSE(ParseZipFirstMember(longName, kMax, &member));
}

TEST(ZipMember, InflateMustEndWithExactlyTheAnnouncedSize) {
  const auto content = ImageBytes(4000);
  const auto data = Deflate(content);
  std::vector<UINT8> exact(content.size());
  EXPECT_TRUE(InflateRaw(data, exact));
  std::vector<UINT8> larger(content.size() + 1);  // the stream ends short of the size
  EXPECT_FALSE(InflateRaw(data, larger));
  std::vector<UINT8> smaller(content.size() - 1);  // more output than announced
  EXPECT_FALSE(InflateRaw(data, smaller));
  auto cut = data;
  cut.resize(cut.size() / 2);
  EXPECT_FALSE(InflateRaw(cut, exact));
  auto garbled = data;
  for (size_t i = 0; i < garbled.size(); i += 7) garbled[i] ^= 0x5A;
  EXPECT_FALSE(InflateRaw(garbled, exact) && exact == content);
}

}  // namespace
