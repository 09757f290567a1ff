/*
 * Checks byte order and bounds for a reader and a writer that work over a fixed buffer. Each keeps
 * an offset and a lasting success state, so a test can make several calls in a row and ask Ok()
 * afterwards. A failed read gives zero or an empty span, and a refused write leaves the buffer as
 * it was.
 */
#include "runtime/byte_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

TEST(ByteReader, ReadsLittleAndBigEndianFields) {
  // The reads take 1 + 2 + 4 + 2 + 2 = 11 bytes, so the last one ends exactly at the end without
  // failing.
  const std::array<UINT8, 11> bytes = {0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xAB, 0xCD, 0x00, 0x02};
  ByteReader in(bytes);
  EXPECT_EQ(in.U8(), 0x01);
  EXPECT_EQ(in.U16(), 0x1234);
  EXPECT_EQ(in.U32(), 0x12345678u);
  EXPECT_EQ(in.U16BE(), 0xABCD);
  EXPECT_EQ(in.U16BE(), 0x0002);
  EXPECT_TRUE(in.Ok());
  EXPECT_TRUE(in.AtEnd());
}

TEST(ByteReader, ReadPastEndFailsForGoodAndYieldsZeros) {
  const std::array<UINT8, 3> bytes = {1, 2, 3};
  ByteReader in(bytes);
  EXPECT_EQ(in.U32(), 0u);
  EXPECT_FALSE(in.Ok());
  // Later reads that would fit on their own still fail: the reader does not resynchronise on bad input.
  EXPECT_EQ(in.U8(), 0);
  EXPECT_TRUE(in.Bytes(1).empty());
  EXPECT_TRUE(in.Rest().empty());
  EXPECT_EQ(in.Remaining(), 0u);
}

TEST(ByteReader, HugeCountDoesNotWrap) {
  const std::array<UINT8, 4> bytes = {1, 2, 3, 4};
  ByteReader in(bytes);
  in.U8();
  // The offset is 1 here, so offset + SIZE_MAX would wrap to 0 and pass a bounds check done by
  // addition.
  EXPECT_TRUE(in.Bytes(SIZE_MAX).empty());
  EXPECT_FALSE(in.Ok());
}

struct Ucs2Case {
  std::vector<UINT8> bytes;
  bool ok;
  // Counts bytes without the terminator, while offsetAfter includes it: "AB" gives 4 and 6.
  size_t textBytes;
  size_t offsetAfter;
};

TEST(ByteReader, Ucs2StringNeedsAnAlignedTerminatorInside) {
  const Ucs2Case cases[] = {
      {{'A', 0, 'B', 0, 0, 0, 0xEE}, true, 4, 6},
      {{0, 0}, true, 0, 2},
      {{'A', 0, 'B', 0}, false, 0, 0},        // no terminator
      {{'A', 0, 0}, false, 0, 0},             // odd tail is not a terminator
      {{0x00, 'A', 0x00, 0, 0}, true, 2, 4},  // 0x4100 then NUL: zero bytes across a character do not end it
  };
  for (const Ucs2Case &c : cases) {
    ByteReader in(c.bytes);
    const std::span<const UINT8> text = in.Ucs2String();
    EXPECT_EQ(in.Ok(), c.ok);
    if (c.ok) {
      EXPECT_EQ(text.size(), c.textBytes);
      EXPECT_EQ(in.Offset(), c.offsetAfter);
    }
  }
}

TEST(ByteReader, SeekStaysInside) {
  const std::array<UINT8, 4> bytes = {9, 8, 7, 6};
  ByteReader in(bytes);
  in.Seek(2);
  EXPECT_EQ(in.U8(), 7);
  // The size itself is a valid position, the end; one more is not.
  in.Seek(4);
  EXPECT_TRUE(in.Ok());
  in.Seek(5);
  EXPECT_FALSE(in.Ok());
}

TEST(ByteWriter, RefusesWritesThatDoNotFit) {
  std::array<UINT8, 5> buffer{};
  ByteWriter out(buffer);
  out.U16BE(0x0102);
  out.U16(0x0304);
  EXPECT_TRUE(out.Ok());
  // One byte is free and two are needed: neither is written, and the offset stays at 4.
  out.U16(0x0506);
  EXPECT_FALSE(out.Ok());
  EXPECT_EQ(out.Offset(), 4u);
  EXPECT_EQ(buffer[0], 0x01);
  EXPECT_EQ(buffer[2], 0x04);
  EXPECT_EQ(buffer[4], 0x00);
}

TEST(ByteWriter, PatchesOnlyWrittenBytes) {
  std::array<UINT8, 4> buffer{};
  ByteWriter out(buffer);
  out.U16BE(0);
  out.PatchU16BE(0, 0xBEEF);
  EXPECT_TRUE(out.Ok());
  EXPECT_EQ(buffer[0], 0xBE);
  // Would cover bytes 1 and 2; byte 2 lies inside the buffer but has not been written yet.
  out.PatchU16BE(1, 1);
  EXPECT_FALSE(out.Ok());
}

}  // namespace
