// DNS answers come from the network: every datagram must be checked without a read outside it, and an accepted
// one must have taken its address from inside it.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "net/dns_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The answer's own id, so that answers get past the first check.
  const UINT16 id = size >= 2 ? static_cast<UINT16>((data[0] << 8) | data[1]) : 0;
  DnsQuery query;
  if (!BuildDnsQuery("fw.vorn.example", id, &query)) __builtin_trap();
  const std::vector<UINT8> answer(data, data + size);
  EFI_IPv4_ADDRESS address = {};
  if (CheckDnsAnswer(query, answer, &address) &&
      std::search(answer.begin(), answer.end(), address.Addr, address.Addr + 4) == answer.end())
    __builtin_trap();
  // The same bytes as a host name.
  std::vector<CHAR8> name(data, data + (size < kDnsQueryBufferSize * 2 ? size : kDnsQueryBufferSize * 2));
  name.push_back('\0');
  if (BuildDnsQuery(name.data(), id, &query) && query.Length > kDnsQueryBufferSize) __builtin_trap();
  return 0;
}
