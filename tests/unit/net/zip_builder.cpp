/*
 * Builds in memory the ZIP bytes that the tests parse and inflate. MakeZip compresses first,
 * because the header ahead of the data carries the compressed size, then appends the local
 * header's fields in their fixed order, low byte first. No state is kept between calls.
 */
#include "tests/unit/net/zip_builder.h"

#include <zlib.h>

std::vector<UINT8> Deflate(const std::vector<UINT8> &content) {
  z_stream stream = {};
  // Negative window bits ask zlib for a bare deflate stream without its own header and trailer,
  // the form a ZIP member holds. The bound below leaves room to finish it in one call.
  deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::vector<UINT8> out(deflateBound(&stream, content.size()));
  stream.next_in = const_cast<Bytef *>(content.data());
  stream.avail_in = static_cast<uInt>(content.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

UINT32 Crc32Of(const std::vector<UINT8> &content) {
  return static_cast<UINT32>(crc32(0, content.data(), static_cast<uInt>(content.size())));
}

namespace {
void Put16(std::vector<UINT8> &out, UINT32 value) {
  out.push_back(static_cast<UINT8>(value));
  out.push_back(static_cast<UINT8>(value >> 8));
}
void Put32(std::vector<UINT8> &out, UINT32 value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}
}  // namespace

std::vector<UINT8> MakeZip(const std::string &name, const std::vector<UINT8> &content) {
  const std::vector<UINT8> data = Deflate(content);
  std::vector<UINT8> zip;
  Put32(zip, 0x04034B50);
  Put16(zip, 20);
  Put16(zip, 0);
  Put16(zip, 8);
  Put16(zip, 0);
  Put16(zip, 0);
  Put32(zip, Crc32Of(content));
  Put32(zip, static_cast<UINT32>(data.size()));
  Put32(zip, static_cast<UINT32>(content.size()));
  Put16(zip, static_cast<UINT32>(name.size()));
  Put16(zip, 4);
  zip.insert(zip.end(), name.begin(), name.end());
  zip.insert(zip.end(), {0xFE, 0xCA, 0, 0});  // an empty extra field record
  zip.insert(zip.end(), data.begin(), data.end());
  // A central directory would follow; the client never reads it.
  Put32(zip, 0x02014B50);
  return zip;
}

// Of each 64 bytes the first 32 come from a generator and the rest repeat the low byte of their
// index, so only half resists compression. The same seed gives the same bytes.
std::vector<UINT8> ImageBytes(size_t size, UINT8 seed) {
  std::vector<UINT8> bytes(size);
  UINT32 state = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    bytes[i] = (i % 64 < 32) ? static_cast<UINT8>(state >> 24) : static_cast<UINT8>(i);
  }
  return bytes;
}
