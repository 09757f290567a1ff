// What the client tests share: the fake UEFI with a network adapter, the debug log as a listener sees it, a DNS
// server and an HTTP site scripted on the fake's peers, and the clean-up of what the clients leave behind.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "protocols/network_clients.h"
#include "tests/fake_uefi/fake_network.h"
#include "tests/fake_uefi/fake_uefi.h"

// Every line DebugPrint reported while the log was installed.
class DebugLog {
 public:
  explicit DebugLog(fake_uefi::FakeUefi &uefi);
  ~DebugLog();
  bool Contains(const std::string &text) const;
  std::string Text() const;
};

inline EFI_IPv4_ADDRESS Ip(UINT8 a, UINT8 b, UINT8 c, UINT8 d) {
  return {{a, b, c, d}};
}
inline bool SameIp(const EFI_IPv4_ADDRESS &x, const EFI_IPv4_ADDRESS &y) {
  return std::memcmp(x.Addr, y.Addr, 4) == 0;
}

// The reply of a resolver that knows `name` as `address` (and nothing else) to the query `query`.
std::vector<UINT8> DnsReply(const std::vector<UINT8> &query, const std::map<std::string, EFI_IPv4_ADDRESS> &names);

// "HTTP/1.1 200 OK" with Content-Length and the body.
std::string HttpOk(const std::string &body);
std::string HttpOk(const std::vector<UINT8> &body);

class NetTest : public testing::Test {
 protected:
  NetTest();
  ~NetTest() override;

  // A resolver at the DNS server address that answers for these names.
  void ServeDns(std::map<std::string, EFI_IPv4_ADDRESS> names);
  // An HTTP server: each complete request on a connection gets handler(request) as the reply.
  void ServeHttp(std::function<std::string(const std::string &request)> handler);
  // DNSInit and DNSConnect on the adapter, with the station and server addresses set.
  DNS_HANDLE *ConnectDns(ROUTE_LIST *routes = nullptr);
  // HTTPInit and HTTPConnect to the resolved address; the handle is also the download protocol's.
  HTTP_HANDLE *ConnectHttp(ROUTE_LIST *routes = nullptr);

  fake_uefi::FakeUefi uefi_;
  fake_uefi::FakeNetwork network_{uefi_};
  DebugLog log_{uefi_};
  EFI_HANDLE networkHandle_ = nullptr;
  std::vector<DNS_HANDLE *> dnsHandles_;
  std::vector<HTTP_HANDLE *> httpHandles_;
};
