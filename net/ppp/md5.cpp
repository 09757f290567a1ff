#include "net/ppp/md5.h"

#include <cstring>

namespace {

constexpr UINT32 kShift[64] = {7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
                               14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
                               4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};

// floor(abs(sin(i + 1)) * 2^32).
constexpr UINT32 kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr UINTN kBlockSize = 64;

UINT32 Rotate(UINT32 value, UINT32 count) {
  return (value << count) | (value >> (32 - count));
}

void Block(UINT32 state[4], const UINT8 *block) {
  UINT32 words[16];
  for (UINTN i = 0; i < 16; ++i) {
    words[i] = UINT32{block[i * 4]} | (UINT32{block[i * 4 + 1]} << 8) | (UINT32{block[i * 4 + 2]} << 16) |
               (UINT32{block[i * 4 + 3]} << 24);
  }
  UINT32 a = state[0], b = state[1], c = state[2], d = state[3];
  for (UINT32 i = 0; i < 64; ++i) {
    UINT32 f, g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    const UINT32 next = d;
    d = c;
    c = b;
    b = b + Rotate(a + f + kSine[i] + words[g], kShift[i]);
    a = next;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace

void Md5(const UINT8 *input, UINTN length, UINT8 digest[kMd5DigestSize]) {
  UINT32 state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  UINTN at = 0;
  for (; at + kBlockSize <= length; at += kBlockSize) Block(state, input + at);
  // The tail, the 0x80 marker, zeros, and the length in bits: one or two blocks.
  UINT8 tail[kBlockSize * 2] = {};
  const UINTN rest = length - at;
  if (rest != 0) std::memcpy(tail, input + at, rest);
  tail[rest] = 0x80;
  const UINTN tailSize = rest + 1 + 8 <= kBlockSize ? kBlockSize : kBlockSize * 2;
  const UINT64 bits = UINT64{length} * 8;
  for (UINTN i = 0; i < 8; ++i) tail[tailSize - 8 + i] = static_cast<UINT8>(bits >> (8 * i));
  for (UINTN i = 0; i < tailSize; i += kBlockSize) Block(state, tail + i);
  for (UINTN i = 0; i < 4; ++i) {
    for (UINTN j = 0; j < 4; ++j) digest[i * 4 + j] = static_cast<UINT8>(state[i] >> (8 * j));
  }
}
