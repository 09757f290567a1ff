// The DNS client over the fake adapter: the query it sends and where, the address it takes, and how it ends when
// the server is silent or lies, with nothing left queued or unreturned.
#include <gtest/gtest.h>

#include "data/build_settings.h"
#include "tests/unit/net/net_fixture.h"

namespace {

using DnsClient = NetTest;

TEST_F(DnsClient, ResolvesThroughTheConfiguredServer) {
  ServeDns({{"dl.vorn.example", Ip(192, 0, 2, 80)}});
  DNS_HANDLE *dns = ConnectDns();
  ASSERT_NE(dns, nullptr);
  EXPECT_EQ(DnsClientProtocol.GetIPbyName(&DnsClientProtocol, dns, "dl.vorn.example"), EFI_SUCCESS);
  EXPECT_TRUE(SameIp(gResolvedServerAddress, Ip(192, 0, 2, 80)));

  ASSERT_EQ(network_.SentDatagrams().size(), 1u);
  const auto &sent = network_.SentDatagrams()[0];
  EXPECT_TRUE(SameIp(sent.Destination, Ip(10, 0, 2, 3)));
  EXPECT_EQ(sent.DestinationPort, 53);
  EXPECT_TRUE(SameIp(sent.Source, Ip(10, 0, 2, 15)));
  // Transaction id from the clock, then a standard recursive query for one name.
  EXPECT_EQ(sent.Data[0], dns->TransactionId >> 8);
  EXPECT_EQ(sent.Data[1], dns->TransactionId & 0xFF);
  EXPECT_EQ(sent.Data[2], 0x01);
  EXPECT_EQ(sent.Data[3], 0x00);
  EXPECT_EQ(network_.PendingTokens(), 0u);
}

TEST_F(DnsClient, BuiltInNameAndRoutesWithAGateway) {
  ServeDns({{settings::kUpdateServerBuiltInName, Ip(192, 0, 2, 81)}});
  EFI_IP4_ROUTE_TABLE routes[] = {{Ip(10, 1, 0, 0), Ip(255, 255, 0, 0), Ip(0, 0, 0, 0)},
                                  {Ip(0, 0, 0, 0), Ip(0, 0, 0, 0), Ip(10, 0, 2, 2)}};
  ROUTE_LIST list = {Ip(10, 0, 2, 15), Ip(255, 255, 255, 0), 2, routes};
  DNS_HANDLE *dns = ConnectDns(&list);
  ASSERT_NE(dns, nullptr);
  EXPECT_EQ(dns->RouteList, &list);
  ASSERT_EQ(network_.Routes().size(), 1u);  // the route without a gateway is not added
  EXPECT_TRUE(SameIp(network_.Routes()[0].Gateway, Ip(10, 0, 2, 2)));
  EXPECT_EQ(DnsClientProtocol.GetIdxIPbyName(&DnsClientProtocol, dns), EFI_SUCCESS);
  EXPECT_TRUE(SameIp(gResolvedServerAddress, Ip(192, 0, 2, 81)));
}

TEST_F(DnsClient, SilentServerTimesOutAndWithdrawsTheReceive) {
  DNS_HANDLE *dns = ConnectDns();
  ASSERT_NE(dns, nullptr);
  const UINT64 start = uefi_.NowMs();
  EXPECT_EQ(DnsClientProtocol.GetIPbyName(&DnsClientProtocol, dns, "dl.vorn.example"), EFI_TIMEOUT);
  const UINT64 waited = uefi_.NowMs() - start;
  EXPECT_GE(waited, 10000u);
  EXPECT_LT(waited, 10100u);
  EXPECT_EQ(network_.PendingTokens(), 0u);
  EXPECT_EQ(uefi_.OpenEvents(), 2u);  // the two token events of the child; the timer is gone
  // A later answer on the same handle still works.
  ServeDns({{"dl.vorn.example", Ip(192, 0, 2, 80)}});
  EXPECT_EQ(DnsClientProtocol.GetIPbyName(&DnsClientProtocol, dns, "dl.vorn.example"), EFI_SUCCESS);
}

TEST_F(DnsClient, RefusedAnswerIsNotSuccessAndKeepsTheOldAddress) {
  gResolvedServerAddress = Ip(203, 0, 113, 9);
  ServeDns({{"other.example", Ip(192, 0, 2, 1)}});
  DNS_HANDLE *dns = ConnectDns();
  ASSERT_NE(dns, nullptr);
  const EFI_STATUS status = DnsClientProtocol.GetIPbyName(&DnsClientProtocol, dns, "dl.vorn.example");
  EXPECT_EQ(status, kDnsAnswerRefused);
  EXPECT_NE(status, EFI_SUCCESS);
  EXPECT_TRUE(SameIp(gResolvedServerAddress, Ip(203, 0, 113, 9)));
  EXPECT_TRUE(log_.Contains("no IP answer!\n"));
  EXPECT_EQ(network_.UnrecycledDatagrams(), 0u);
}

TEST_F(DnsClient, AnswerFromAnotherQueryIsRefused) {
  network_.OnUdp([](const fake_uefi::UdpDatagram &sent) {
    auto reply = DnsReply(sent.Data, {{"dl.vorn.example", Ip(192, 0, 2, 80)}});
    reply[0] ^= 0xFF;
    return std::vector<std::vector<UINT8>>{reply};
  });
  DNS_HANDLE *dns = ConnectDns();
  ASSERT_NE(dns, nullptr);
  EXPECT_EQ(DnsClientProtocol.GetIPbyName(&DnsClientProtocol, dns, "dl.vorn.example"), kDnsAnswerRefused);
  EXPECT_TRUE(log_.Contains("Transaction ID wrong!\n"));
}

TEST_F(DnsClient, NewInitOrConnectRetiresTheOldChild) {
  ServeDns({{"dl.vorn.example", Ip(192, 0, 2, 80)}});
  DNS_HANDLE *first = ConnectDns();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(DnsClientProtocol.DNSConnect(&DnsClientProtocol, network_.Controller(), nullptr, first), EFI_SUCCESS);
  EXPECT_EQ(network_.LiveChildren(), 1u);
  DNS_HANDLE *second = ConnectDns();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(network_.LiveChildren(), 1u);
  // The replaced handle is refused rather than used.
  EXPECT_EQ(DnsClientProtocol.GetIPbyName(&DnsClientProtocol, first, "dl.vorn.example"), EFI_INVALID_PARAMETER);
  EXPECT_EQ(DnsClientProtocol.GetIPbyName(&DnsClientProtocol, second, "dl.vorn.example"), EFI_SUCCESS);
}

TEST_F(DnsClient, RefusesBadArgumentsAndNamesThatDoNotFit) {
  DNS_HANDLE *dns = ConnectDns();
  ASSERT_NE(dns, nullptr);
  EXPECT_EQ(DnsClientProtocol.DNSConnect(&DnsClientProtocol, nullptr, nullptr, dns), EFI_INVALID_PARAMETER);
  const std::string longLabel(40, 'a');
  EXPECT_EQ(DnsClientProtocol.GetIPbyName(&DnsClientProtocol, dns, longLabel.c_str()), EFI_INVALID_PARAMETER);
  EXPECT_EQ(DnsClientProtocol.GetIPbyName(&DnsClientProtocol, dns, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_TRUE(network_.SentDatagrams().empty());
}

TEST_F(DnsClient, ConfigureFailureIsReturned) {
  DNS_HANDLE *dns = nullptr;
  const EFI_IPv4_ADDRESS mask = Ip(255, 255, 255, 0);
  ASSERT_EQ(DnsClientProtocol.DNSInit(&DnsClientProtocol, &dns, &mask), EFI_SUCCESS);
  dnsHandles_.push_back(dns);
  network_.NextConfigureStatus = EFI_NO_MAPPING;
  EXPECT_EQ(DnsClientProtocol.DNSConnect(&DnsClientProtocol, network_.Controller(), nullptr, dns), EFI_NO_MAPPING);
  EXPECT_TRUE(log_.Contains("UDP Configure Fail\n"));
}

TEST_F(DnsClient, DeviceHandlesAreTheUdpAdapters) {
  UINTN count = 0;
  EFI_HANDLE *handles = nullptr;
  ASSERT_EQ(DnsClientProtocol.DNSDeviceHandle(&DnsClientProtocol, &count, &handles), EFI_SUCCESS);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(handles[0], network_.Controller());
  uefi_.BootServices()->FreePool(handles);
}

}  // namespace
