// The PPPoE client against a scripted access concentrator on the fake adapter: the frames it sends at each step,
// what it takes from the peer, and how every failure ends in bounded time with nothing left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "data/build_settings.h"
#include "net/ppp/ppp_engine.h"
#include "runtime/services.h"
#include "tests/fake_uefi/fake_mnp.h"
#include "tests/unit/net/net_fixture.h"

namespace {

using Bytes = std::vector<UINT8>;
using fake_uefi::MacAddress;

constexpr MacAddress kAcMac = {0x02, 0x00, 0x00, 0x00, 0x00, 0xAC};
constexpr MacAddress kOtherMac = {0x02, 0x00, 0x00, 0x00, 0x00, 0xBD};
constexpr UINT16 kSession = 0x1234;

UINT16 Be16(const Bytes &f, size_t at) {
  return static_cast<UINT16>((f[at] << 8) | f[at + 1]);
}
void Push16(Bytes &b, UINT16 v) {
  b.push_back(static_cast<UINT8>(v >> 8));
  b.push_back(static_cast<UINT8>(v));
}

Bytes Ethernet(const MacAddress &to, const MacAddress &from, UINT16 type) {
  Bytes f(to.begin(), to.end());
  f.insert(f.end(), from.begin(), from.end());
  Push16(f, type);
  return f;
}

Bytes Tag(UINT16 type, const std::string &value) {
  Bytes t;
  Push16(t, type);
  Push16(t, static_cast<UINT16>(value.size()));
  t.insert(t.end(), value.begin(), value.end());
  return t;
}

Bytes Discovery(const MacAddress &to, const MacAddress &from, UINT8 code, UINT16 session, const Bytes &tags) {
  Bytes f = Ethernet(to, from, 0x8863);
  f.push_back(0x11);
  f.push_back(code);
  Push16(f, session);
  Push16(f, static_cast<UINT16>(tags.size()));
  f.insert(f.end(), tags.begin(), tags.end());
  return f;
}

Bytes Ppp(const MacAddress &to, UINT16 protocol, UINT8 code, UINT8 id, const Bytes &data,
          const MacAddress &from = kAcMac) {
  Bytes f = Ethernet(to, from, 0x8864);
  f.push_back(0x11);
  f.push_back(0x00);
  Push16(f, kSession);
  Push16(f, static_cast<UINT16>(data.size() + 6));
  Push16(f, protocol);
  f.push_back(code);
  f.push_back(id);
  Push16(f, static_cast<UINT16>(data.size() + 4));
  f.insert(f.end(), data.begin(), data.end());
  return f;
}

// The Host-Uniq tag of a client frame, echoed back as concentrators do.
Bytes HostUniqOf(const Bytes &f) {
  for (size_t at = 20; at + 4 <= size_t{20} + Be16(f, 18);) {
    const UINT16 type = Be16(f, at), length = Be16(f, at + 2);
    if (type == 0x0103) return Bytes(f.begin() + static_cast<long>(at), f.begin() + static_cast<long>(at + 4 + length));
    at += 4 + length;
  }
  return {};
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto &p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// An access concentrator as the client expects one: offers "BIOS" with a name and a cookie, asks for PAP or
// CHAP-MD5, sends its own IPCP request first, Naks with the address and name servers.
struct Concentrator {
  enum class Auth { Pap, Chap, None };
  MacAddress Client{};
  Auth Authentication = Auth::Pap;
  bool Offer = true;
  std::string OfferedService = "BIOS";
  MacAddress PadsFrom = kAcMac;
  bool AcceptPassword = true;
  bool RejectDns = false;
  bool RejectAddress = false;
  bool SilentAfterPads = false;
  bool PadtAfterLcp = false;
  bool LoseFirstLcpRequest = false;  // as when the session's relay starts only after the PADS
  int LcpRequests = 0;
  Bytes PapRequest, ChapResponse;
  std::vector<Bytes> IpcpRequests;

  Bytes Ipcp(UINT8 code, UINT8 id, const Bytes &data) const { return Ppp(Client, 0x8021, code, id, data); }
  Bytes Lcp(UINT8 code, UINT8 id, const Bytes &data) const { return Ppp(Client, 0xC021, code, id, data); }

  std::vector<Bytes> operator()(const Bytes &f) {
    if (Be16(f, 12) == 0x8863) {
      if (f[15] == 0x09 && Offer)
        return {Discovery(
            Client, kAcMac, 0x07, 0,
            Concat({Tag(0x0101, OfferedService), Tag(0x0102, "ac1"), Tag(0x0104, "\xC0\x0C"), HostUniqOf(f)}))};
      if (f[15] == 0x19)
        // The Service-Name last: its trace must stop at the tag's length, not run on past the frame.
        return {Discovery(Client, PadsFrom, 0x65, kSession, Concat({HostUniqOf(f), Tag(0x0101, "BIOS")}))};
      return {};
    }
    if (SilentAfterPads) return {};
    const UINT16 protocol = Be16(f, 20);
    const UINT8 code = f[22], id = f[23];
    const Bytes data(f.begin() + 26, f.begin() + 22 + Be16(f, 24));
    if (protocol == 0xC021 && code == 1) {
      const Bytes auth = Authentication == Auth::Pap    ? Bytes{0x03, 0x04, 0xC0, 0x23}
                         : Authentication == Auth::Chap ? Bytes{0x03, 0x05, 0xC2, 0x23, 0x05}
                                                        : Bytes{};
      const Bytes request = Lcp(1, 0x40, Concat({{0x01, 0x04, 0x05, 0xD4}, auth, {0x05, 0x06, 1, 2, 3, 4}}));
      ++LcpRequests;
      if (LoseFirstLcpRequest && LcpRequests == 1) return {request};  // ours is lost; the peer's own goes out
      if (LoseFirstLcpRequest) return {Lcp(2, id, data)};
      return {Lcp(2, id, data), request};
    }
    if (protocol == 0xC021 && code == 2 && id == 0x40) {
      if (PadtAfterLcp) return {Discovery(Client, kAcMac, 0xA7, kSession, {})};
      if (Authentication == Auth::Chap) {
        Bytes challenge = {16};
        for (UINT8 i = 0; i < 16; ++i) challenge.push_back(i);
        challenge.insert(challenge.end(), {'a', 'c', '1'});
        return {Ppp(Client, 0xC223, 1, 7, challenge)};
      }
      if (Authentication == Auth::None) return {Ipcp(1, 0x50, {0x03, 0x06, 10, 0, 0, 1})};
      return {};
    }
    if (protocol == 0xC023 && code == 1) {
      PapRequest = Bytes(f.begin() + 22, f.end());
      if (!AcceptPassword) return {Ppp(Client, 0xC023, 3, id, {0})};
      return {Ppp(Client, 0xC023, 2, id, {0}), Ipcp(1, 0x50, {0x03, 0x06, 10, 0, 0, 1})};
    }
    if (protocol == 0xC223 && code == 2) {
      ChapResponse = Bytes(f.begin() + 22, f.end());
      if (!AcceptPassword) return {Ppp(Client, 0xC223, 4, id, {})};
      return {Ppp(Client, 0xC223, 3, id, {}), Ipcp(1, 0x50, {0x03, 0x06, 10, 0, 0, 1})};
    }
    if (protocol == 0x8021 && code == 1) {
      IpcpRequests.push_back(Bytes(f.begin() + 22, f.end()));
      const bool asksDns = data.size() > 6;
      if (RejectAddress) return {Ipcp(4, id, Bytes(data.begin(), data.begin() + 6))};
      if (RejectDns && asksDns) return {Ipcp(4, id, Bytes(data.begin() + 6, data.end()))};
      if (data.size() >= 6 && data[2] == 10 && data[5] == 5) return {Ipcp(2, id, data)};
      Bytes nak = {0x03, 0x06, 10, 0, 0, 5};
      if (asksDns) nak = Concat({nak, {0x81, 0x06, 10, 0, 0, 1}, {0x83, 0x06, 10, 0, 0, 2}});
      return {Ipcp(3, id, nak)};
    }
    return {};
  }
};

class Pppoe : public testing::Test {
 protected:
  Pppoe() {
    PppoeClientProtocol.ImageHandle = gImageHandle;  // as the page's install sets it
    peer_.Client = mnp_.Mac();
    mnp_.OnFrame([this](const Bytes &f) { return peer_(f); });
    std::strcpy(config_.Login_Name, "user");
    std::strcpy(config_.Login_Password, "secret");
  }
  ~Pppoe() override {
    FreePppoeService(service_);
    ReleasePppoeSessionData();
    EXPECT_EQ(mnp_.LiveChildren(), 0u);
    EXPECT_EQ(mnp_.PendingTokens(), 0u);
    EXPECT_EQ(mnp_.UnrecycledFrames(), 0u);
  }

  EFI_STATUS Init() {
    return PppoeClientProtocol.PPPOEInit(&PppoeClientProtocol, mnp_.Controller(), &service_, &config_);
  }
  EFI_STATUS Discover() { return PppoeClientProtocol.Discovery(&PppoeClientProtocol, service_); }
  EFI_STATUS Session() { return PppoeClientProtocol.Session(&PppoeClientProtocol, service_, &address_, &dns_); }
  // Sent frames of one EtherType and, for sessions, one PPP protocol.
  std::vector<Bytes> SentOf(UINT16 type, UINT16 protocol = 0, int code = -1) const {
    std::vector<Bytes> out;
    for (const auto &f : mnp_.Sent()) {
      if (Be16(f, 12) != type) continue;
      if (type == 0x8864 && Be16(f, 20) != protocol) continue;
      if (code >= 0 && f[type == 0x8864 ? 22 : 15] != code) continue;
      out.push_back(f);
    }
    return out;
  }

  fake_uefi::FakeUefi uefi_;
  fake_uefi::FakeMnp mnp_{uefi_};
  DebugLog log_{uefi_};
  Concentrator peer_;
  PPPOE_CONFIG config_{};
  PPPOE_SERVICE *service_ = nullptr;
  EFI_IPv4_ADDRESS address_{}, dns_{};
};

TEST_F(Pppoe, PapSessionFromDiscoveryToPublishedRecord) {
  ASSERT_EQ(Init(), EFI_SUCCESS);
  ASSERT_EQ(Discover(), EFI_SUCCESS);
  ASSERT_EQ(Session(), EFI_SUCCESS);
  EXPECT_TRUE(log_.Contains("ServiceName = BIOS\n")) << log_.Text();
  // With IPv4 running over the session the child takes session frames only, not a copy of every IPv4 frame.
  EXPECT_EQ(service_->MnpConfig.ProtocolTypeFilter, 0x8864);
  EXPECT_TRUE(SameIp(address_, Ip(10, 0, 0, 5)));
  EXPECT_TRUE(SameIp(dns_, Ip(10, 0, 0, 1)));

  const auto padi = SentOf(0x8863, 0, 0x09);
  ASSERT_EQ(padi.size(), 1u);
  EXPECT_EQ(Bytes(padi[0].begin(), padi[0].begin() + 6), Bytes(6, 0xFF));
  EXPECT_EQ(Bytes(padi[0].begin() + 20, padi[0].end()),
            (Bytes{0x01, 0x01, 0x00, 0x04, 'B', 'I', 'O', 'S', 0x01, 0x03, 0x00, 0x04, 0x01, 0x00, 0x00, 0x00}));
  const auto padr = SentOf(0x8863, 0, 0x19);
  ASSERT_EQ(padr.size(), 1u);
  EXPECT_EQ(Bytes(padr[0].begin(), padr[0].begin() + 6), Bytes(kAcMac.begin(), kAcMac.end()));
  const Bytes cookie = {0x01, 0x04, 0x00, 0x02, 0xC0, 0x0C};
  EXPECT_NE(std::search(padr[0].begin(), padr[0].end(), cookie.begin(), cookie.end()), padr[0].end());

  const auto lcp = SentOf(0x8864, 0xC021, 1);
  ASSERT_EQ(lcp.size(), 1u);
  EXPECT_EQ(Be16(lcp[0], 24), 14);
  EXPECT_EQ(Bytes(lcp[0].begin() + 26, lcp[0].begin() + 30), (Bytes{0x01, 0x04, 0x05, 0xD4}));
  EXPECT_EQ(Be16(peer_.PapRequest, 2), 16);
  EXPECT_EQ(peer_.PapRequest[4], 4);
  ASSERT_EQ(peer_.IpcpRequests.size(), 2u);
  EXPECT_EQ(Be16(peer_.IpcpRequests[0], 2), 22);
  EXPECT_EQ(Bytes(peer_.IpcpRequests[1].begin() + 4, peer_.IpcpRequests[1].end()),
            (Bytes{0x03, 0x06, 10, 0, 0, 5, 0x81, 0x06, 10, 0, 0, 1, 0x83, 0x06, 10, 0, 0, 2}));

  auto *record = uefi_.Locate<PPPOE_SESSION_DATA>(gVornPppoeDataGuid);
  ASSERT_NE(record, nullptr);
  const auto *raw = reinterpret_cast<const UINT8 *>(record);
  EXPECT_EQ(raw[0], 1);
  EXPECT_EQ(Bytes(raw + 1, raw + 7), Bytes(mnp_.Mac().begin(), mnp_.Mac().end()));
  EXPECT_EQ(Bytes(raw + 7, raw + 13), Bytes(kAcMac.begin(), kAcMac.end()));
  EXPECT_EQ(Bytes(raw + 14, raw + 22), (Bytes{0x64, 0x88, 0x11, 0x00, 0x12, 0x34, 0x21, 0x00}));

  // The password reaches the wire in the PAP request only, never the log, as text or as hex.
  EXPECT_EQ(log_.Text().find("secret"), std::string::npos);
  EXPECT_EQ(log_.Text().find("73 65 63"), std::string::npos);
  EXPECT_EQ(log_.Text().find("736563"), std::string::npos);

  ASSERT_EQ(PppoeClientProtocol.Stop(&PppoeClientProtocol, service_), EFI_SUCCESS);
  EXPECT_EQ(raw[0], 0);
  EXPECT_EQ(raw[19], 0x34);  // the rest stays as it was
  EXPECT_EQ(SentOf(0x8863, 0, 0xA7).size(), 1u);
  EXPECT_EQ(std::string(config_.Login_Password), "");
  EXPECT_EQ(PppoeClientProtocol.Stop(&PppoeClientProtocol, service_), EFI_SUCCESS);  // safe to repeat
}

TEST_F(Pppoe, ChapAnswersTheChallengeWithTheDigestOfIdPasswordAndValue) {
  peer_.Authentication = Concentrator::Auth::Chap;
  ASSERT_EQ(Init(), EFI_SUCCESS);
  ASSERT_EQ(Discover(), EFI_SUCCESS);
  ASSERT_EQ(Session(), EFI_SUCCESS);
  EXPECT_TRUE(SameIp(address_, Ip(10, 0, 0, 5)));
  ASSERT_EQ(peer_.ChapResponse.size(), 25u);
  EXPECT_EQ(Be16(peer_.ChapResponse, 2), 25);
  EXPECT_EQ(peer_.ChapResponse[1], 7);
  EXPECT_EQ(peer_.ChapResponse[4], 16);
  const Bytes digest = {0x82, 0x16, 0x43, 0x66, 0x5b, 0x43, 0x03, 0x59, 0xe5, 0x2a, 0xc5, 0x24, 0xd2, 0x9c, 0x8f, 0x95};
  EXPECT_EQ(Bytes(peer_.ChapResponse.begin() + 5, peer_.ChapResponse.begin() + 21), digest);
  EXPECT_EQ(std::string(peer_.ChapResponse.begin() + 21, peer_.ChapResponse.end()), "user");
}

TEST_F(Pppoe, APeerThatAsksForNoAuthenticationStillGetsIpcp) {
  peer_.Authentication = Concentrator::Auth::None;
  ASSERT_EQ(Init(), EFI_SUCCESS);
  ASSERT_EQ(Discover(), EFI_SUCCESS);
  ASSERT_EQ(Session(), EFI_SUCCESS);
  EXPECT_TRUE(SameIp(address_, Ip(10, 0, 0, 5)));
}

TEST_F(Pppoe, AnUnacknowledgedLcpRequestIsSentAgainAfterTheRestartPeriod) {
  peer_.LoseFirstLcpRequest = true;
  ASSERT_EQ(Init(), EFI_SUCCESS);
  ASSERT_EQ(Discover(), EFI_SUCCESS);
  const UINT64 start = uefi_.NowMs();
  ASSERT_EQ(Session(), EFI_SUCCESS);
  EXPECT_EQ(peer_.LcpRequests, 2);
  EXPECT_GE(uefi_.NowMs() - start, 3000u);
  const auto lcp = SentOf(0x8864, 0xC021, 1);
  ASSERT_EQ(lcp.size(), 2u);
  EXPECT_EQ(Bytes(lcp[0].begin() + 26, lcp[0].end()), Bytes(lcp[1].begin() + 26, lcp[1].end()));
  EXPECT_NE(lcp[0][23], lcp[1][23]);  // a new identifier for the new request
  EXPECT_TRUE(SameIp(address_, Ip(10, 0, 0, 5)));
}

TEST_F(Pppoe, RejectedNameServersLeaveAShorterRequest) {
  peer_.RejectDns = true;
  ASSERT_EQ(Init(), EFI_SUCCESS);
  ASSERT_EQ(Discover(), EFI_SUCCESS);
  ASSERT_EQ(Session(), EFI_SUCCESS);
  ASSERT_GE(peer_.IpcpRequests.size(), 2u);
  const Bytes &second = peer_.IpcpRequests[1];
  EXPECT_EQ(Be16(second, 2), 10);
  EXPECT_EQ(second.size(), 10u);  // the frame's length matches the packet's
  EXPECT_TRUE(SameIp(address_, Ip(10, 0, 0, 5)));
  EXPECT_TRUE(SameIp(dns_, Ip(0, 0, 0, 0)));
}

struct SessionFailure {
  const char *Name;
  void (*Script)(Concentrator &peer);
  EFI_STATUS Result;
  const char *Trace;
  UINT64 AtMostMs;
};

class PppoeFailure : public Pppoe, public testing::WithParamInterface<SessionFailure> {};

TEST_P(PppoeFailure, EndsWithTheStatedResultInBoundedTime) {
  GetParam().Script(peer_);
  ASSERT_EQ(Init(), EFI_SUCCESS);
  ASSERT_EQ(Discover(), EFI_SUCCESS);
  const UINT64 start = uefi_.NowMs();
  EXPECT_EQ(Session(), GetParam().Result);
  EXPECT_LE(uefi_.NowMs() - start, GetParam().AtMostMs);
  EXPECT_TRUE(log_.Contains(GetParam().Trace)) << log_.Text();
  EXPECT_EQ(log_.Text().find("secret"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Peers, PppoeFailure,
    testing::Values(SessionFailure{"PapRefused", [](Concentrator &p) { p.AcceptPassword = false; },
                                   EFI_INVALID_PARAMETER, "PAP_FAIL", 2000},
                    SessionFailure{"ChapRefused",
                                   [](Concentrator &p) {
                                     p.Authentication = Concentrator::Auth::Chap;
                                     p.AcceptPassword = false;
                                   },
                                   EFI_INVALID_PARAMETER, "CHAP_FAIL", 2000},
                    SessionFailure{"PadtDuringNegotiation", [](Concentrator &p) { p.PadtAfterLcp = true; },
                                   EFI_UNSUPPORTED, "PAP_FAIL", 2000},
                    SessionFailure{"AddressRejected", [](Concentrator &p) { p.RejectAddress = true; }, EFI_UNSUPPORTED,
                                   "IPCP_FAIL", 2000},
                    SessionFailure{"SilentAfterTheSession", [](Concentrator &p) { p.SilentAfterPads = true; },
                                   EFI_TIMEOUT, "LCP_FAIL", settings::kPppoeSessionTimeoutMs + 100}),
    [](const testing::TestParamInfo<SessionFailure> &info) { return std::string(info.param.Name); });

TEST_F(Pppoe, NoConcentratorMeansSixPadisAndFailureAfterThreeSeconds) {
  peer_.Offer = false;
  ASSERT_EQ(Init(), EFI_SUCCESS);
  const UINT64 start = uefi_.NowMs();
  EXPECT_EQ(Discover(), EFI_UNSUPPORTED);
  EXPECT_EQ(SentOf(0x8863, 0, 0x09).size(), 6u);
  EXPECT_GE(uefi_.NowMs() - start, 2900u);
  EXPECT_LE(uefi_.NowMs() - start, 3100u);
  // A second try on the same service fails at once; the failure word stays.
  EXPECT_EQ(Session(), EFI_NOT_READY);
}

TEST_F(Pppoe, RefusedOffersDoNotHoldDiscovery) {
  // Offers keep coming, each for another service: every one is refused, and the resends still run out.
  peer_.OfferedService = "OTHER";
  ASSERT_EQ(Init(), EFI_SUCCESS);
  EXPECT_EQ(Discover(), EFI_UNSUPPORTED);
  EXPECT_TRUE(log_.Contains("CheckPassFlag = 0"));
  EXPECT_EQ(SentOf(0x8863, 0, 0x19).size(), 0u);
}

TEST_F(Pppoe, AConfirmationFromAnotherStationIsIgnored) {
  peer_.PadsFrom = kOtherMac;
  ASSERT_EQ(Init(), EFI_SUCCESS);
  EXPECT_EQ(Discover(), EFI_UNSUPPORTED);
  EXPECT_TRUE(log_.Contains("Packet not from expected server"));
  EXPECT_EQ(SentOf(0x8863, 0, 0x19).size(), 6u);
}

TEST_F(Pppoe, SessionBeforeDiscoveryIsNotReady) {
  ASSERT_EQ(Init(), EFI_SUCCESS);
  EXPECT_EQ(Session(), EFI_NOT_READY);
}

// Frames that arrive once the session is up: each is dropped or answered as stated, and nothing reads outside it.
TEST_F(Pppoe, HostileSessionFramesAreDroppedOrAnsweredSafely) {
  ASSERT_EQ(Init(), EFI_SUCCESS);
  ASSERT_EQ(Discover(), EFI_SUCCESS);
  ASSERT_EQ(Session(), EFI_SUCCESS);
  const MacAddress me = mnp_.Mac();
  const size_t before = mnp_.Sent().size();
  Bytes lying = Ppp(me, 0xC021, 9, 1, {1, 2, 3, 4});
  lying[19] = 0xF0;  // LENGTH far beyond the frame
  Bytes zeroOption = Ppp(me, 0xC021, 1, 2, {0x01, 0x00, 0x05, 0x06});
  Bytes packetTooLong = Ppp(me, 0xC021, 9, 3, {1, 2, 3, 4});
  packetTooLong[25] = 0x40;
  Bytes badVersion = Ppp(me, 0xC021, 9, 4, {1, 2, 3, 4});
  badVersion[14] = 0x12;
  for (const Bytes &f : {lying, zeroOption, packetTooLong, badVersion, Ppp(me, 0xC021, 9, 5, {1, 2, 3, 4}, kOtherMac)})
    mnp_.Deliver(f);
  // Then two that are answered: an Echo-Request and an unknown protocol.
  mnp_.Deliver(Ppp(me, 0xC021, 9, 6, {9, 9, 9, 9, 0xAB}));
  mnp_.Deliver(Ppp(me, 0x0057, 1, 7, {0xEE}));
  for (int i = 0; i < 50; ++i) service_->ManagedNetwork->Poll(service_->ManagedNetwork);
  ASSERT_EQ(mnp_.Sent().size(), before + 2);
  const Bytes &echo = mnp_.Sent()[before];
  EXPECT_EQ(echo[22], 10);
  EXPECT_EQ(echo[23], 6);
  EXPECT_EQ(Be16(echo, 24), 9);
  EXPECT_EQ(echo[30], 0xAB);
  const Bytes &reject = mnp_.Sent()[before + 1];
  EXPECT_EQ(Be16(reject, 20), 0xC021);
  EXPECT_EQ(reject[22], 8);
  EXPECT_EQ(Be16(reject, 26), 0x0057);
  EXPECT_TRUE(log_.Contains("Wrong Type: 0x12"));
  EXPECT_TRUE(log_.Contains("Packet not from expected server"));
}

TEST_F(Pppoe, AnEchoRequestAsLargeAsTheMruIsAnsweredAndALargerOneIsNot) {
  ASSERT_EQ(Init(), EFI_SUCCESS);
  ASSERT_EQ(Discover(), EFI_SUCCESS);
  ASSERT_EQ(Session(), EFI_SUCCESS);
  const MacAddress me = mnp_.Mac();
  const size_t before = mnp_.Sent().size();
  // A packet of 1492 bytes fills the Ethernet payload (LENGTH 1494); one byte more is no PPPoE frame.
  mnp_.Deliver(Ppp(me, 0xC021, 9, 8, Bytes(1488, 0x5A)));
  mnp_.Deliver(Ppp(me, 0xC021, 9, 9, Bytes(1489, 0x5A)));
  for (int i = 0; i < 50; ++i) service_->ManagedNetwork->Poll(service_->ManagedNetwork);
  ASSERT_EQ(mnp_.Sent().size(), before + 1);
  const Bytes &echo = mnp_.Sent()[before];
  EXPECT_EQ(echo[22], 10);
  EXPECT_EQ(echo[23], 8);
  EXPECT_EQ(Be16(echo, 24), 1492);
  EXPECT_TRUE(log_.Contains("Wrong Length: 1495"));
}

// LCP from Req-Sent, driven by the peer's packets one by one: the state reached and the codes answered.
struct LcpStep {
  const char *Name;
  std::vector<std::pair<UINT8, Bytes>> Packets;  // code and data; identifiers count up from 0x60
  UINT16 State;
  Bytes AnswerCodes;
};

class LcpTable : public Pppoe, public testing::WithParamInterface<LcpStep> {};

TEST_P(LcpTable, ReachesTheStateAndAnswers) {
  peer_.SilentAfterPads = true;
  ASSERT_EQ(Init(), EFI_SUCCESS);
  ASSERT_EQ(Discover(), EFI_SUCCESS);
  ASSERT_EQ(service_->Ppp->Lcp.State, PppStateReqSent);
  const size_t before = mnp_.Sent().size();
  UINT8 id = 0x60;
  for (const auto &[code, data] : GetParam().Packets) mnp_.Deliver(peer_.Lcp(code, id++, data));
  for (int i = 0; i < 40; ++i) service_->ManagedNetwork->Poll(service_->ManagedNetwork);
  EXPECT_EQ(service_->Ppp->Lcp.State, GetParam().State);
  Bytes codes;
  for (size_t i = before; i < mnp_.Sent().size(); ++i) codes.push_back(mnp_.Sent()[i][22]);
  EXPECT_EQ(codes, GetParam().AnswerCodes);
}

const Bytes kGoodRequest = {0x01, 0x04, 0x05, 0xD4, 0x03, 0x04, 0xC0, 0x23, 0x05, 0x06, 1, 2, 3, 4};

INSTANTIATE_TEST_SUITE_P(
    Steps, LcpTable,
    testing::Values(
        LcpStep{"RequestAckedThenOurs", {{1, kGoodRequest}, {2, {}}}, PppStateOpened, {2}},
        LcpStep{"OursAckedThenRequest", {{2, {}}, {1, kGoodRequest}}, PppStateOpened, {2}},
        LcpStep{"EapIsNaked", {{1, {0x03, 0x04, 0xC2, 0x27}}}, PppStateReqSent, {3}},
        LcpStep{"MalformedRequestIsDropped", {{1, {0x01, 0x00}}}, PppStateReqSent, {}},
        LcpStep{"CodeRejectStops", {{7, {0x01, 0x01, 0x00, 0x04}}}, PppStateStopped, {}},
        LcpStep{"TerminateIsAcked", {{5, {}}}, PppStateReqSent, {6}},
        LcpStep{"UnknownCodeIsRejected", {{12, {1, 2}}}, PppStateReqSent, {7}},
        LcpStep{"RejectedMruLeavesItOut", {{4, {0x01, 0x04, 0x05, 0xD4}}}, PppStateReqSent, {1}},
        // After our request was acked, anything but the peer's request starts over.
        LcpStep{"AckedThenNakedAsksAgain", {{2, {}}, {3, {0x01, 0x04, 0x05, 0xD4}}}, PppStateReqSent, {1}},
        LcpStep{"AckedThenRejectedAsksAgain", {{2, {}}, {4, {0x01, 0x04, 0x05, 0xD4}}}, PppStateReqSent, {1}},
        LcpStep{"AckedThenTerminated", {{2, {}}, {5, {}}}, PppStateReqSent, {6}},
        // After we acked the peer's request, a Nak of ours keeps that ack standing.
        LcpStep{
            "AckSentThenNakedAsksAgain", {{1, kGoodRequest}, {3, {0x01, 0x04, 0x05, 0xD4}}}, PppStateAckSent, {2, 1}},
        LcpStep{
            "AckSentThenRefusedRequest", {{1, kGoodRequest}, {1, {0x03, 0x04, 0xC2, 0x27}}}, PppStateReqSent, {2, 3}},
        LcpStep{"AckSentThenTerminated", {{1, kGoodRequest}, {5, {}}}, PppStateReqSent, {2, 6}}),
    [](const testing::TestParamInfo<LcpStep> &info) { return std::string(info.param.Name); });

TEST_F(Pppoe, ARejectedOptionIsLeftOutOfTheNextRequest) {
  peer_.SilentAfterPads = true;
  ASSERT_EQ(Init(), EFI_SUCCESS);
  ASSERT_EQ(Discover(), EFI_SUCCESS);
  mnp_.Deliver(peer_.Lcp(4, 0x61, {0x01, 0x04, 0x05, 0xD4}));
  for (int i = 0; i < 20; ++i) service_->ManagedNetwork->Poll(service_->ManagedNetwork);
  const Bytes &request = mnp_.Sent().back();
  EXPECT_EQ(Be16(request, 24), 10);
  EXPECT_EQ(request[26], 0x05);  // the magic number only
  EXPECT_EQ(Be16(request, 18), 12);
}

// --- The cable link --------------------------------------------------------------------------------------------

class CableLink : public testing::Test {
 protected:
  CableLink() { CableLinkProtocol.ImageHandle = gImageHandle; }
  EFI_STATUS Start() { return CableLinkProtocol.Start(&CableLinkProtocol, mnp_.Controller(), &routes_); }
  ~CableLink() override {
    FreePoolAndNullForTest();
    EXPECT_EQ(mnp_.LiveChildren(), 0u);
  }
  void FreePoolAndNullForTest() {
    if (routes_.Routes != nullptr) uefi_.BootServices()->FreePool(routes_.Routes);
  }
  fake_uefi::FakeUefi uefi_;
  fake_uefi::FakeMnp mnp_{uefi_};
  DebugLog log_{uefi_};
  ROUTE_LIST routes_{};
};

TEST_F(CableLink, ALeaseBecomesAddressMaskAndDefaultRoute) {
  mnp_.Lease = fake_uefi::DhcpLease{Ip(192, 168, 7, 20), Ip(255, 255, 255, 0), Ip(192, 168, 7, 1)};
  ASSERT_EQ(Start(), EFI_SUCCESS);
  EXPECT_TRUE(SameIp(routes_.StationAddress, Ip(192, 168, 7, 20)));
  EXPECT_TRUE(SameIp(routes_.SubnetMask, Ip(255, 255, 255, 0)));
  ASSERT_EQ(routes_.RouteCount, 1u);
  EXPECT_TRUE(SameIp(routes_.Routes[0].SubnetAddress, Ip(0, 0, 0, 0)));
  EXPECT_TRUE(SameIp(routes_.Routes[0].SubnetMask, Ip(0, 0, 0, 0)));
  EXPECT_TRUE(SameIp(routes_.Routes[0].GatewayAddress, Ip(192, 168, 7, 1)));
  EXPECT_EQ(uefi_.OpenEvents(), 0u);
}

TEST_F(CableLink, AnAlreadyBoundControllerAnswersAtOnce) {
  mnp_.Lease = fake_uefi::DhcpLease{Ip(192, 168, 7, 21), Ip(255, 255, 0, 0), Ip(192, 168, 0, 1)};
  mnp_.DhcpAlreadyBound = true;
  const UINT64 start = uefi_.NowMs();
  ASSERT_EQ(Start(), EFI_SUCCESS);
  EXPECT_LT(uefi_.NowMs() - start, 10u);
  EXPECT_TRUE(log_.Contains("Cable_Init DHCP already complete!"));
  EXPECT_TRUE(SameIp(routes_.StationAddress, Ip(192, 168, 7, 21)));
}

TEST_F(CableLink, NoServerTimesOutAndStopsTheExchange) {
  const UINT64 start = uefi_.NowMs();
  EXPECT_EQ(Start(), EFI_TIMEOUT);
  EXPECT_GE(uefi_.NowMs() - start, 10000u);
  EXPECT_LE(uefi_.NowMs() - start, 11600u);
  EXPECT_EQ(mnp_.DhcpStops(), 1u);
  EXPECT_EQ(routes_.RouteCount, 0u);
}

TEST_F(CableLink, AnExchangeThatEndsUnboundIsAnError) {
  mnp_.Lease = fake_uefi::DhcpLease{Ip(192, 168, 7, 20), Ip(255, 255, 255, 0), Ip(192, 168, 7, 1), Dhcp4Init};
  EXPECT_TRUE(EFI_ERROR(Start()));
  EXPECT_EQ(routes_.RouteCount, 0u);
  EXPECT_EQ(routes_.Routes, nullptr);
}

}  // namespace
