// The ZIP file is the server's: its first local header may claim any sizes, and the member it describes must lie
// inside the download.
#include <cstdint>
#include <vector>

#include "net/zip_member.h"

namespace {
constexpr UINT64 kMaxOutput = 64ull << 20;

bool Inside(std::span<const UINT8> part, const std::vector<UINT8> &whole) {
  return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::vector<UINT8> zip(data, data + size);
  ZipMember member;
  if (!ParseZipFirstMember(zip, kMaxOutput, &member)) return 0;
  if (!Inside(member.Name, zip) || !Inside(member.Data, zip) || member.Name.empty() ||
      member.Name.size() > kZipMaxNameLength || member.Data.empty() || member.UncompressedSize == 0 ||
      member.UncompressedSize > kMaxOutput)
    __builtin_trap();
  return 0;
}
