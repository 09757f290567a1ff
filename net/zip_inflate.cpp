#include <zlib.h>

#include "net/zip_member.h"

namespace {
// zlib's window size for raw deflate is given negated.
constexpr int kRawDeflateWindowBits = -MAX_WBITS;
}  // namespace

bool InflateRaw(std::span<const UINT8> compressed, std::span<UINT8> out) {
  z_stream stream = {};
  if (inflateInit2(&stream, kRawDeflateWindowBits) != Z_OK) return false;
  stream.next_in = const_cast<Bytef *>(compressed.data());
  stream.avail_in = static_cast<uInt>(compressed.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&stream, Z_FINISH);
  const bool filled = result == Z_STREAM_END && stream.total_out == out.size();
  inflateEnd(&stream);
  return filled;
}
