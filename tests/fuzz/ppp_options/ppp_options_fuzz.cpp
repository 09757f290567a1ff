// PPP option lists come from the concentrator: the LCP and IPCP judgements must refuse any list whose lengths do
// not add up, and an answer they build never holds more than the list it came from (plus a fixed proposal).
#include <cstdint>
#include <vector>

#include "net/ppp/ppp_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > kPppMaxPacketSize) return 0;
  const std::vector<UINT8> options(data, data + size);
  const UINTN length = options.size();
  // Nak proposals replace options of at least their own size, so answers stay within the list.
  LCP_REQUEST_VERDICT lcp;
  if (CheckLcpRequest(options.data(), length, 0x11223344, 0x55667788, &lcp) &&
      (lcp.Nak.Length > length || lcp.Reject.Length > length))
    __builtin_trap();
  bool looped = false;
  LcpNakSaysLoopedBack(options.data(), length, 0x11223344, &looped);
  UINT32 rejected = 0;
  LcpRejectedOptions(options.data(), length, &rejected);
  IPCP_REQUEST_VERDICT request;
  if (CheckIpcpRequest(options.data(), length, &request) && request.Reject.Length > length) __builtin_trap();
  IPCP_NAK_VERDICT nak;
  if (CheckIpcpNak(options.data(), length, &nak) && nak.Reject.Length > length) __builtin_trap();
  IPCP_REJECT_VERDICT reject;
  CheckIpcpReject(options.data(), length, &reject);
  return 0;
}
