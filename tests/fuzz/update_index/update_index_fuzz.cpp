// The update index is the server's text: whatever it holds, every record offered lies inside it, has a name, and
// a path short and plain enough to go into a request; the newest is one of them.
#include <cstdint>
#include <vector>

#include "net/index_parser.h"

namespace {

bool Inside(std::span<const CHAR8> part, const std::vector<UINT8> &whole) {
  const auto *begin = reinterpret_cast<const CHAR8 *>(whole.data());
  return part.data() >= begin && part.data() + part.size() <= begin + whole.size();
}

bool Plain(std::span<const CHAR8> text) {
  for (CHAR8 c : text) {
    if (static_cast<UINT8>(c) <= ' ' || c == 0x7F) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::vector<UINT8> text(data, data + size);
  ParsedIndex index;
  ParseIndex(text, &index);
  if (index.Count > kIdxRecordCount || (index.Count > 0 && index.Newest >= index.Count)) __builtin_trap();
  for (UINTN i = 0; i < index.Count; ++i) {
    const IndexRecord &record = index.Records[i];
    if (record.Name.empty() || !Inside(record.Name, text) || (!record.Folder.empty() && !Inside(record.Folder, text)))
      __builtin_trap();
    if (record.Folder.size() + 1 + record.Name.size() > kIdxMaxPathLength) __builtin_trap();
    if (!Plain(record.Name) || !Plain(record.Folder)) __builtin_trap();
    if (record.Version > index.Records[index.Newest].Version) __builtin_trap();
  }
  return 0;
}
