// The readers of outside bytes: every length field is checked against the buffer.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/boot/boot_parse.h"
#include "tests/unit/engine/boot/boot_fixture.h"

namespace {

using boot_test::LoadOption;
using Bytes = std::vector<UINT8>;

const Bytes kEnd = {0x7F, 0xFF, 4, 0};
const Bytes kFile = {4, 4, 8, 0, 'a', 0, 0, 0, 0x7F, 0xFF, 4, 0};

TEST(DevicePathWalk, StopsAtShortNodesAndTheBufferEnd) {
  struct Case {
    const char *What;
    Bytes Path;
    UINTN Size;
  } cases[] = {
      {"an end node alone", kEnd, 4},
      {"a node and the end", kFile, 12},
      {"a node of length 0 (the walk would stall)", {4, 4, 0, 0, 0x7F, 0xFF, 4, 0}, 0},
      {"a node of length 3", {4, 4, 3, 0, 0x7F, 0xFF, 4, 0}, 0},
      {"a node longer than the buffer", {4, 4, 0x40, 0, 0x7F, 0xFF, 4, 0}, 0},
      {"no end node inside", {4, 4, 4, 0}, 0},
      {"an instance end ends the first path", {4, 4, 4, 0, 0x7F, 0x01, 4, 0, 0x7F, 0xFF, 4, 0}, 8},
      {"three bytes", {0x7F, 0xFF, 4}, 0},
      {"an end node longer than 4", {0x7F, 0xFF, 8, 0, 0, 0, 0, 0}, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(BoundedDevicePathSize(c.Path.data(), c.Path.size()), c.Size) << c.What;
}

TEST(LoadOptionParse, SkipsWhatDoesNotHoldTogether) {
  const Bytes good = LoadOption(1, u"Disk", kFile, {9, 8, 7, 6});
  LOAD_OPTION_VIEW view = {};
  ASSERT_TRUE(ParseLoadOption(good.data(), good.size(), &view));
  EXPECT_EQ(view.Attributes, 1u);
  EXPECT_EQ(view.DescriptionChars, 4u);
  EXPECT_EQ(view.FilePathSize, kFile.size());
  ASSERT_EQ(view.OptionalDataSize, 4u);
  EXPECT_EQ(view.OptionalData[0], 9);

  Bytes noNul = {1, 0, 0, 0, 12, 0, 'D', 0, 'i', 0};
  Bytes overrun = LoadOption(1, u"Disk", kFile);
  overrun[4] = 13;  // one byte more than the list holds
  Bytes shortNode = LoadOption(1, u"Disk", {4, 4, 2, 0, 0x7F, 0xFF, 4, 0});
  const struct {
    const char *What;
    Bytes Option;
  } bad[] = {
      {"shorter than its header", {1, 0, 0, 0, 4}},
      {"a description without its NUL", noNul},
      {"a FilePathList past the end", overrun},
      {"a node shorter than its header", shortNode},
      {"an empty FilePathList", LoadOption(1, u"Disk", {})},
  };
  for (const auto &c : bad) EXPECT_FALSE(ParseLoadOption(c.Option.data(), c.Option.size(), &view)) << c.What;
}

TEST(KeyOptionParse, TheKeysItCountsMustBeInside) {
  // KeyData with two keys (bits 30-31), CRC, Boot0002, padding to byte 12, keys from byte 12.
  Bytes key = {0x00, 0x02, 0x00, 0x80, 1, 2, 3, 4, 2, 0, 0, 0, 0x0F, 0, 0, 0, 0, 0, 'a', 0};
  KEY_OPTION_VIEW view = {};
  ASSERT_TRUE(ParseKeyOption(key.data(), key.size(), &view));
  EXPECT_EQ(view.KeyCount, 2u);
  EXPECT_EQ(view.BootOption, 2);
  EXPECT_EQ(view.ScanCodes, 0x0F);
  EXPECT_EQ(view.UnicodeChars, u'a');
  EXPECT_FALSE(ParseKeyOption(key.data(), key.size() - 1, &view)) << "the second key is cut";
  EXPECT_FALSE(ParseKeyOption(key.data(), 11, &view)) << "shorter than the header";
  // The packed form of stock firmware puts the keys at byte 10: one key then ends at byte 14.
  Bytes packed = {0x00, 0x02, 0x00, 0x40, 1, 2, 3, 4, 2, 0, 0x0F, 0, 0, 0};
  EXPECT_FALSE(ParseKeyOption(packed.data(), packed.size(), &view));
}

TEST(LegacyGroupRead, AGroupMustFitTheBytesLeft) {
  // Two groups: hard disks [1, 2], CD-ROM [3].
  const Bytes order = {2, 0, 0, 0, 6, 0, 1, 0, 2, 0, 3, 0, 0, 0, 4, 0, 3, 0};
  LEGACY_GROUP_VIEW group = {};
  ASSERT_TRUE(ReadLegacyGroup(order.data(), order.size(), 0, &group));
  EXPECT_EQ(group.EntryCount, 2u);
  EXPECT_EQ(LegacyGroupEntry(order.data(), group, 1), 2);
  ASSERT_TRUE(ReadLegacyGroup(order.data(), order.size(), 10, &group));
  EXPECT_EQ(group.Type, 3u);
  EXPECT_FALSE(ReadLegacyGroup(order.data(), order.size() - 1, 10, &group)) << "its entry is cut";
  EXPECT_FALSE(ReadLegacyGroup(order.data(), order.size(), 16, &group)) << "no room for a header";
  EXPECT_FALSE(ReadLegacyGroup(order.data(), order.size(), 100, &group)) << "offset past the end";
  Bytes zero = order;
  zero[4] = 0;
  EXPECT_FALSE(ReadLegacyGroup(zero.data(), zero.size(), 0, &group)) << "Length 0";
  Bytes tooLong = order;
  tooLong[14] = 14;  // smaller than the variable, but more than the bytes left after the header
  EXPECT_FALSE(ReadLegacyGroup(tooLong.data(), tooLong.size(), 10, &group));
}

}  // namespace
