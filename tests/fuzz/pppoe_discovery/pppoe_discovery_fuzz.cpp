// PPPoE discovery frames come from any station on the wire: the header and tag checks must hold for every byte
// string, and every tag the walk hands out must lie inside the frame.
#include <cstdint>
#include <vector>

#include "net/ppp/pppoe_frame.h"

namespace {
bool Inside(const std::vector<UINT8> &frame, const UINT8 *value, UINTN length) {
  return value == nullptr ? length == 0 : value >= frame.data() && value + length <= frame.data() + frame.size();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::vector<UINT8> frame(data, data + size);
  if (EFI_ERROR(CheckPppoeHeader(frame.data(), frame.size())) || !CheckDiscoveryTags(frame.data())) return 0;
  static const UINT8 kName[] = {'B', 'I', 'O', 'S'};
  PPPOE_DISCOVERY_TAGS tags;
  ParseDiscoveryTags(frame.data(), kName, sizeof(kName), &tags);
  if (!Inside(frame, tags.ServiceName, tags.ServiceNameLength) || !Inside(frame, tags.AcName, tags.AcNameLength) ||
      !Inside(frame, tags.AcCookie, tags.AcCookieLength))
    __builtin_trap();
  PPPOE_TAG tag;
  for (EFI_STATUS status = FirstTag(frame.data(), &tag); !EFI_ERROR(status); status = NextTag(frame.data(), &tag)) {
    if (!Inside(frame, tag.Value, tag.Length)) __builtin_trap();
  }
  // Appending to a copy never grows the tags past their limit.
  std::vector<UINT8> copy(kPppoeMaxFrameSize, 0);
  for (size_t i = 0; i < frame.size() && i < copy.size(); ++i) copy[i] = frame[i];
  if (PppoeLength(copy.data()) <= kPppoeMaxTagBytes) {
    AppendTag(copy.data(), PppoeTagHostUniq, kName, sizeof(kName));
    if (PppoeLength(copy.data()) > kPppoeMaxTagBytes) __builtin_trap();
  }
  return 0;
}
