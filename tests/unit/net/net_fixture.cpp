#include "tests/unit/net/net_fixture.h"

#include <cstring>

#include "engine/core/base/debug_print.h"

namespace {

std::vector<std::string> gLines;

EFI_STATUS EFIAPI Listen(EFI_STATUS_CODE_TYPE, EFI_STATUS_CODE_VALUE, UINT32, const EFI_GUID *,
                         const EFI_STATUS_CODE_DATA *data) {
  const CHAR8 *text = DebugStatusCodeText(data);
  if (text != nullptr) gLines.emplace_back(text);
  return EFI_SUCCESS;
}

EFI_STATUS_CODE_PROTOCOL gListener = {Listen};

}  // namespace

DebugLog::DebugLog(fake_uefi::FakeUefi &uefi) {
  gLines.clear();
  uefi.Install(gEfiStatusCodeRuntimeProtocolGuid, &gListener);
}
DebugLog::~DebugLog() {
  gLines.clear();
}
bool DebugLog::Contains(const std::string &text) const {
  return Text().find(text) != std::string::npos;
}
std::string DebugLog::Text() const {
  std::string all;
  for (const auto &line : gLines) all += line;
  return all;
}

std::vector<UINT8> DnsReply(const std::vector<UINT8> &query, const std::map<std::string, EFI_IPv4_ADDRESS> &names) {
  // The question's name, decoded.
  std::string name;
  size_t at = 12;
  while (at < query.size() && query[at] != 0) {
    if (!name.empty()) name += '.';
    name.append(reinterpret_cast<const char *>(&query[at + 1]), query[at]);
    at += query[at] + 1;
  }
  std::vector<UINT8> reply(query.begin(), query.end());
  reply[2] = 0x81;  // a response to a recursive query
  reply[3] = 0x80;  // recursion available
  auto found = names.find(name);
  if (found == names.end()) {
    reply[3] |= 3;  // name error, no answers
    return reply;
  }
  reply[7] = 1;
  const UINT8 record[] = {0xC0, 0x0C, 0, 1, 0, 1, 0, 0, 0x0E, 0x10, 0, 4};
  reply.insert(reply.end(), std::begin(record), std::end(record));
  reply.insert(reply.end(), found->second.Addr, found->second.Addr + 4);
  return reply;
}

std::string HttpOk(const std::string &body) {
  return "HTTP/1.1 200 OK\r\nServer: test\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: keep-alive\r\n\r\n" + body;
}
std::string HttpOk(const std::vector<UINT8> &body) {
  return HttpOk(std::string(body.begin(), body.end()));
}

NetTest::NetTest() {
  networkHandle_ = uefi_.Install(gDnsClientProtocolGuid, &DnsClientProtocol);
  DnsClientProtocol.ImageHandle = uefi_.ImageHandle();
  DnsClientProtocol.NetworkHandle = networkHandle_;
  HttpClientProtocol.ImageHandle = uefi_.ImageHandle();
  HttpClientProtocol.NetworkHandle = networkHandle_;
  HttpClientProtocol.CurrentHttpHandle = nullptr;
  DownloadProtocol.CurrentHttpHandle = nullptr;
  gDnsStationAddress = Ip(10, 0, 2, 15);
  gDnsServerAddress = Ip(10, 0, 2, 3);
  gResolvedServerAddress = Ip(0, 0, 0, 0);
}

NetTest::~NetTest() {
  ReleaseDnsClient();
  ReleaseHttpClient();
  for (DNS_HANDLE *handle : dnsHandles_) FreeDnsHandle(handle);
  for (HTTP_HANDLE *handle : httpHandles_) FreeHttpHandle(handle);
  EXPECT_EQ(network_.LiveChildren(), 0u);
  EXPECT_EQ(network_.UnrecycledDatagrams(), 0u);
}

void NetTest::ServeDns(std::map<std::string, EFI_IPv4_ADDRESS> names) {
  network_.OnUdp([names](const fake_uefi::UdpDatagram &sent) {
    return std::vector<std::vector<UINT8>>{DnsReply(sent.Data, names)};
  });
}

void NetTest::ServeHttp(std::function<std::string(const std::string &request)> handler) {
  network_.OnTcpData([handler](fake_uefi::TcpPeer &peer) {
    for (;;) {
      const size_t end = peer.Received().find("\r\n\r\n", peer.Consumed);
      if (end == std::string::npos) return;
      const std::string request = peer.Received().substr(peer.Consumed, end + 4 - peer.Consumed);
      peer.Consumed = end + 4;
      peer.Send(handler(request));
    }
  });
}

DNS_HANDLE *NetTest::ConnectDns(ROUTE_LIST *routes) {
  DNS_HANDLE *handle = nullptr;
  const EFI_IPv4_ADDRESS mask = Ip(255, 255, 255, 0);
  EXPECT_EQ(DnsClientProtocol.DNSInit(&DnsClientProtocol, &handle, &mask), EFI_SUCCESS);
  if (handle == nullptr) return nullptr;
  dnsHandles_.push_back(handle);
  EXPECT_EQ(DnsClientProtocol.DNSConnect(&DnsClientProtocol, network_.Controller(), routes, handle), EFI_SUCCESS);
  return handle;
}

HTTP_HANDLE *NetTest::ConnectHttp(ROUTE_LIST *routes) {
  HTTP_HANDLE *handle = nullptr;
  const EFI_IPv4_ADDRESS station = gDnsStationAddress;
  const EFI_IPv4_ADDRESS mask = Ip(255, 255, 255, 0);
  EXPECT_EQ(HttpClientProtocol.HTTPInit(&HttpClientProtocol, &handle, &station, &mask), EFI_SUCCESS);
  if (handle == nullptr) return nullptr;
  httpHandles_.push_back(handle);
  EXPECT_EQ(HttpClientProtocol.HTTPConnect(&HttpClientProtocol, network_.Controller(), routes, handle), EFI_SUCCESS);
  HttpClientProtocol.CurrentHttpHandle = handle;
  DownloadProtocol.CurrentHttpHandle = handle;
  return handle;
}
