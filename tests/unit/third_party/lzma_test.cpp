// liblzma's LZMA1 decoder on streams from Python's encoder: the .lzma header with the size unknown and with the
// true size (as firmware sections carry it), the bare stream, and damaged input.
#include <gtest/gtest.h>
#include <lzma.h>

#include "fixtures.h"

namespace {

struct Decoded {
  lzma_ret status;
  std::vector<unsigned char> bytes;
};

// Needs a stream that is already set up as a decoder, and ends it, so the caller must not go on
// using it. All input goes in with one LZMA_FINISH call. The output buffer has its full size
// before next_out points into it, and is then cut to the bytes really written.
Decoded RunDecoder(lzma_stream *stream, const std::vector<unsigned char> &input, size_t capacity) {
  Decoded result{LZMA_OK, std::vector<unsigned char>(capacity)};
  stream->next_in = input.data();
  stream->avail_in = input.size();
  stream->next_out = result.bytes.data();
  stream->avail_out = capacity;
  result.status = lzma_code(stream, LZMA_FINISH);
  result.bytes.resize(stream->total_out);
  lzma_end(stream);
  return result;
}

Decoded DecodeAlone(const std::vector<unsigned char> &input, size_t capacity) {
  lzma_stream stream = LZMA_STREAM_INIT;
  // The largest value as memory limit means no limit. If the setup fails, its status is returned
  // with no bytes.
  const lzma_ret init = lzma_alone_decoder(&stream, UINT64_MAX);
  if (init != LZMA_OK) return {init, {}};
  return RunDecoder(&stream, input, capacity);
}

TEST(Lzma, DecodesTheLzmaHeaderFormatWithAndWithoutTheSize) {
  const auto original = ReadFixture("original.bin");
  for (const char *file : {"alone_unknown_size.lzma", "alone_known_size.lzma"}) {
    SCOPED_TRACE(file);
    // The 16 spare bytes let a decoder that writes too much show it in the size.
    const Decoded result = DecodeAlone(ReadFixture(file), original.size() + 16);
    EXPECT_EQ(result.status, LZMA_STREAM_END);
    EXPECT_EQ(result.bytes, original);
  }
}

TEST(Lzma, DecodesABareStreamWithTheOptionsGivenApart) {
  const auto original = ReadFixture("original.bin");
  // A bare stream has no header to carry these settings, so they must fit what the encoder used.
  // The filter list ends with LZMA_VLI_UNKNOWN.
  lzma_options_lzma options{};
  options.dict_size = 1 << 20;
  options.lc = 3;
  options.lp = 0;
  options.pb = 2;
  const lzma_filter filters[] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream stream = LZMA_STREAM_INIT;
  ASSERT_EQ(lzma_raw_decoder(&stream, filters), LZMA_OK);
  const Decoded result = RunDecoder(&stream, ReadFixture("raw.lzma1"), original.size() + 16);
  EXPECT_EQ(result.status, LZMA_STREAM_END);
  EXPECT_EQ(result.bytes, original);
}

TEST(Lzma, DamagedInputIsAnErrorAndNeverOverrunsTheOutput) {
  const auto original = ReadFixture("original.bin");
  const auto known = ReadFixture("alone_known_size.lzma");

  auto flipped = known;
  // Starts after the 13-byte header, so only compressed data is damaged.
  for (size_t i = 40; i < flipped.size(); i += 97) flipped[i] ^= 0xA5;
  EXPECT_NE(DecodeAlone(flipped, original.size()).status, LZMA_STREAM_END);

  auto properties = known;
  // The byte is (pb * 5 + lp) * 9 + lc, at most (4 * 5 + 4) * 9 + 8 = 224.
  properties[0] = 225;  // lc/lp/pb out of range
  EXPECT_EQ(DecodeAlone(properties, original.size()).status, LZMA_FORMAT_ERROR);

  auto larger = known;  // the header claims more than the stream holds
  // Byte 5 is the lowest byte of the little-endian size, after the properties byte and four bytes
  // of dictionary size.
  larger[5] = static_cast<unsigned char>(larger[5] + 1);
  EXPECT_NE(DecodeAlone(larger, original.size() + 16).status, LZMA_STREAM_END);

  const std::vector<unsigned char> truncated(known.begin(), known.begin() + known.size() / 2);
  EXPECT_NE(DecodeAlone(truncated, original.size()).status, LZMA_STREAM_END);

  const Decoded small = DecodeAlone(known, 1000);  // a section larger than the room given for it
  EXPECT_NE(small.status, LZMA_STREAM_END);
  EXPECT_EQ(small.bytes.size(), 1000u);
}

}  // namespace
