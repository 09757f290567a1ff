// The first member of a downloaded ZIP file: its local header, read within the download's bounds, and its raw
// deflate data inflated into a buffer of exactly the announced size.
#pragma once

#include <span>

#include "uefi/base.h"

// The local header's fixed part.
inline constexpr UINTN kZipLocalHeaderSize = 30;
// A member name has at most this many characters (the handle's 128-character name with its terminator).
inline constexpr UINTN kZipMaxNameLength = 127;

struct ZipMember {
  UINT32 Crc32;
  UINT32 UncompressedSize;
  std::span<const UINT8> Name;  // 1 to kZipMaxNameLength bytes
  std::span<const UINT8> Data;  // the compressed bytes, inside the download
};

// False when the header, name, extra field or compressed data reach past `zip`, the name is empty or too long, or
// a size is 0 (a member described only by a trailing data descriptor) or the output would exceed `maxOutput`.
bool ParseZipFirstMember(std::span<const UINT8> zip, UINT64 maxOutput, ZipMember *member);

// Inflates raw deflate data into `out`. True only when the stream ends properly and fills `out` exactly.
bool InflateRaw(std::span<const UINT8> compressed, std::span<UINT8> out);
