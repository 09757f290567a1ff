// zlib's inflate on streams from another encoder: whole zlib streams, bare deflate as in a ZIP member, and damaged
// input, which must give an error and never more output than there is room for.
#include <gtest/gtest.h>
#include <zlib.h>

#include "fixtures.h"

namespace {

struct Inflated {
  int status;
  std::vector<unsigned char> bytes;
};

// One-shot inflate into a buffer of `capacity` bytes, as the driver decodes a downloaded archive member.
Inflated InflateAll(const std::vector<unsigned char> &input, int window_bits, size_t capacity) {
  Inflated result{Z_OK, std::vector<unsigned char>(capacity)};
  z_stream stream{};
  if (inflateInit2(&stream, window_bits) != Z_OK) return {Z_STREAM_ERROR, {}};
  stream.next_in = const_cast<Bytef *>(input.data());
  stream.avail_in = static_cast<uInt>(input.size());
  stream.next_out = result.bytes.data();
  stream.avail_out = static_cast<uInt>(capacity);
  result.status = inflate(&stream, Z_FINISH);
  result.bytes.resize(stream.total_out);
  inflateEnd(&stream);
  return result;
}

TEST(Zlib, InflatesZlibAndRawDeflateStreamsFromAnotherEncoder) {
  const auto original = ReadFixture("original.bin");
  ASSERT_GT(original.size(), 10000u);
  struct Case {
    const char *file;
    int window_bits;
  };
  for (const Case &c : {Case{"zlib.z", MAX_WBITS}, Case{"raw.deflate", -MAX_WBITS}}) {
    SCOPED_TRACE(c.file);
    const Inflated result = InflateAll(ReadFixture(c.file), c.window_bits, original.size());
    EXPECT_EQ(result.status, Z_STREAM_END);
    EXPECT_EQ(result.bytes, original);
  }
  uLongf length = original.size();
  std::vector<unsigned char> out(length);
  const auto stream = ReadFixture("zlib.z");
  EXPECT_EQ(uncompress(out.data(), &length, stream.data(), stream.size()), Z_OK);
  EXPECT_EQ(out, original);
  EXPECT_EQ(crc32(0, original.data(), static_cast<uInt>(original.size())),
            crc32(crc32(0, original.data(), 100), original.data() + 100, static_cast<uInt>(original.size() - 100)));
}

TEST(Zlib, DamagedOrShortInputIsAnErrorAndNeverOverrunsTheOutput) {
  const auto original = ReadFixture("original.bin");
  const auto stream = ReadFixture("zlib.z");

  auto flipped = stream;
  flipped[flipped.size() / 2] ^= 0x55;
  EXPECT_NE(InflateAll(flipped, MAX_WBITS, original.size()).status, Z_STREAM_END);

  auto checksum = stream;
  checksum.back() ^= 1;  // the Adler-32 trailer no longer matches
  EXPECT_EQ(InflateAll(checksum, MAX_WBITS, original.size()).status, Z_DATA_ERROR);

  const std::vector<unsigned char> truncated(stream.begin(), stream.begin() + stream.size() / 3);
  EXPECT_EQ(InflateAll(truncated, MAX_WBITS, original.size()).status, Z_BUF_ERROR);

  const Inflated small = InflateAll(stream, MAX_WBITS, 1000);  // a member larger than its stated size
  EXPECT_EQ(small.status, Z_BUF_ERROR);
  EXPECT_EQ(small.bytes.size(), 1000u);

  const std::vector<unsigned char> garbage = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(InflateAll(garbage, -MAX_WBITS, 100).status, Z_DATA_ERROR);
}

}  // namespace
