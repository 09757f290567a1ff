// The update server's index: records of "<version>", "<release-date>" and "<path>" lines. The text is outside
// input, so a record counts only when all three values are well formed, its path is plain (no blank or control
// character) and short enough for a request, and the newest is always one whole record.
#pragma once

#include <span>

#include "protocols/network_clients.h"
#include "uefi/base.h"

struct IndexRecord {
  UINT64 Version;
  UINT16 Year;  // year - 2000, as a byte: (year + 48) mod 256
  UINT8 Month;
  UINT8 Day;
  std::span<const CHAR8> Folder;  // the path before its last separator, which is dropped
  std::span<const CHAR8> Name;    // the path after it; never empty
};

struct ParsedIndex {
  IndexRecord Records[kIdxRecordCount];
  UINTN Count;   // complete records, in index order
  UINTN Newest;  // the one with the highest version, the last on a tie; only meaningful when Count > 0
};

// Reads at most kIdxRecordCount records of `text` (up to its first zero byte, if any).
void ParseIndex(std::span<const UINT8> text, ParsedIndex *index);
