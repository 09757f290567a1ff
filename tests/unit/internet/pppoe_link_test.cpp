// IPv4 over the published PPPoE session: the frame shapes, and the adapter layer on the fake UEFI between a
// scripted adapter and its caller.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>
#include <vector>

#include "board/net/pppoe_link.h"
#include "board/net/pppoe_wire.h"
#include "protocols/network_clients.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "uefi/network.h"

namespace {

using Bytes = std::vector<UINT8>;
using namespace board::net;

constexpr std::array<UINT8, 6> kOwnMac = {0x52, 0x54, 0x00, 0x56, 0x4F, 0x52};
constexpr std::array<UINT8, 6> kServerMac = {0x02, 0xAC, 0x00, 0x00, 0x00, 0x01};

PPPOE_SESSION_DATA Session(UINT8 active = 1) {
  PPPOE_SESSION_DATA session = {};
  session.Active = active;
  std::memcpy(session.ClientAddress, kOwnMac.data(), 6);
  std::memcpy(session.ServerAddress, kServerMac.data(), 6);
  session.EtherType = 0x8864;
  session.VersionType = 0x11;
  session.Code = 0;
  session.SessionId = 0x172A;  // 2A 17 on the wire
  session.PppProtocol = 0x0021;
  return session;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

Bytes Mac(const std::array<UINT8, 6> &mac) {
  return Bytes(mac.begin(), mac.end());
}

// A session frame from `source` to `destination` carrying `ppp` (protocol field and packet).
Bytes SessionFrame(const Bytes &ppp, std::array<UINT8, 6> source = kServerMac, UINT16 lengthField = 0,
                   Bytes sessionId = {0x2A, 0x17}) {
  const UINT16 length = lengthField != 0 ? lengthField : static_cast<UINT16>(ppp.size());
  return Cat({Mac(kOwnMac),
              Mac(source),
              {0x88, 0x64, 0x11, 0x00},
              sessionId,
              {static_cast<UINT8>(length >> 8), static_cast<UINT8>(length)},
              ppp});
}

UINT16 InternetChecksum(const UINT8 *bytes, size_t size, UINT32 sum = 0) {
  for (size_t i = 0; i + 1 < size; i += 2) sum += static_cast<UINT32>(bytes[i] << 8 | bytes[i + 1]);
  if (size % 2 != 0) sum += static_cast<UINT32>(bytes[size - 1] << 8);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<UINT16>(~sum);
}

// An IPv4 TCP packet 10.56.0.2:1024 -> 10.55.0.1:80 with the given flags and options, its checksums set.
Bytes TcpPacket(UINT8 flags, const Bytes &options) {
  const size_t tcpSize = 20 + options.size();
  Bytes ip = {0x45, 0, 0, static_cast<UINT8>(20 + tcpSize), 0, 1, 0x40, 0, 64, 6, 0, 0, 10, 56, 0, 2, 10, 55, 0, 1};
  const UINT16 ipSum = InternetChecksum(ip.data(), 20);
  ip[10] = static_cast<UINT8>(ipSum >> 8);
  ip[11] = static_cast<UINT8>(ipSum);
  Bytes tcp = {0x04,  0x00, 0x00, 0x50, 0, 0, 0, 1, 0, 0, 0, 0, static_cast<UINT8>((tcpSize / 4) << 4),
               flags, 0xFF, 0xFF, 0,    0, 0, 0};
  tcp.insert(tcp.end(), options.begin(), options.end());
  return Cat({ip, tcp});
}

bool TcpChecksumHolds(const Bytes &ip) {
  const size_t tcpSize = ip.size() - 20;
  UINT32 pseudo = 0;
  for (size_t i = 12; i < 20; i += 2) pseudo += static_cast<UINT32>(ip[i] << 8 | ip[i + 1]);
  pseudo += 6 + static_cast<UINT32>(tcpSize);
  return InternetChecksum(ip.data() + 20, tcpSize, pseudo) == 0;
}

Bytes SetTcpChecksum(Bytes ip) {
  ip[36] = ip[37] = 0;
  const size_t tcpSize = ip.size() - 20;
  UINT32 pseudo = 0;
  for (size_t i = 12; i < 20; i += 2) pseudo += static_cast<UINT32>(ip[i] << 8 | ip[i + 1]);
  pseudo += 6 + static_cast<UINT32>(tcpSize);
  const UINT16 sum = InternetChecksum(ip.data() + 20, tcpSize, pseudo);
  ip[36] = static_cast<UINT8>(sum >> 8);
  ip[37] = static_cast<UINT8>(sum);
  return ip;
}

Bytes ArpRequest(Bytes senderIp, Bytes targetIp, UINT8 operation = 1) {
  return Cat({{0, 1, 0x08, 0x00, 6, 4, 0, operation}, Mac(kOwnMac), senderIp, Bytes(6, 0), targetIp});
}

TEST(PppoeWire, WrapsIpv4InASessionFrameOfTheRecord) {
  const Bytes ip = {0x45, 0, 0, 20, 1, 2, 3, 4};
  std::array<UINT8, 64> out{};
  const size_t size = WrapIpv4(Session(), ip, out);
  const Bytes expected =
      Cat({Mac(kServerMac), Mac(kOwnMac), {0x88, 0x64, 0x11, 0x00, 0x2A, 0x17, 0x00, 10, 0x00, 0x21}, ip});
  EXPECT_EQ(Bytes(out.begin(), out.begin() + size), expected);

  std::vector<UINT8> big(1600);
  EXPECT_EQ(WrapIpv4(Session(), Bytes(kSessionMtu + 1, 0x45), big), 0u) << "more than the session's MTU";
  EXPECT_EQ(WrapIpv4(Session(), Bytes(kSessionMtu, 0x45), big), kSessionMtu + 22);
  EXPECT_EQ(WrapIpv4(Session(), ip, std::span<UINT8>(out.data(), 29)), 0u) << "no room in the output";
}

TEST(PppoeWire, TakesIpv4OnlyFromTheSessionsOwnFrames) {
  const Bytes ip = {0x45, 0, 0, 20, 9, 9};
  const Bytes good = SessionFrame(Cat({{0x00, 0x21}, ip}));
  const auto taken = SessionIpv4(Session(), good);
  EXPECT_EQ(Bytes(taken.begin(), taken.end()), ip);
  // Ethernet padding after LENGTH is not part of the packet.
  const Bytes padded = Cat({good, Bytes(12, 0)});
  EXPECT_EQ(SessionIpv4(Session(), padded).size(), ip.size());
  const Bytes compressedFrame = SessionFrame(Cat({{0x21}, ip}));
  const auto compressed = SessionIpv4(Session(), compressedFrame);
  EXPECT_EQ(Bytes(compressed.begin(), compressed.end()), ip);

  struct Case {
    const char *why;
    Bytes frame;
  };
  const std::array<UINT8, 6> stranger = {0x02, 0, 0, 0, 0, 0x99};
  const Case refused[] = {
      {"another session", SessionFrame(Cat({{0x00, 0x21}, ip}), kServerMac, 0, {0x2A, 0x18})},
      {"another sender", SessionFrame(Cat({{0x00, 0x21}, ip}), stranger)},
      {"LENGTH beyond what arrived", SessionFrame(Cat({{0x00, 0x21}, ip}), kServerMac, 40)},
      {"LCP, which the client handles", SessionFrame({0xC0, 0x21, 9, 1, 0, 8, 1, 2, 3, 4})},
      {"no packet after the protocol", SessionFrame({0x00, 0x21})},
      {"a header cut short", Bytes(good.begin(), good.begin() + 19)},
  };
  for (const Case &c : refused) EXPECT_TRUE(SessionIpv4(Session(), c.frame).empty()) << c.why;
  Bytes discovery = good;
  discovery[13] = 0x63;
  EXPECT_TRUE(SessionIpv4(Session(), discovery).empty()) << "a discovery frame";
}

TEST(PppoeWire, AnswersArpRequestsWithTheConcentratorButNoProbes) {
  std::array<UINT8, 64> out{};
  const size_t size = ArpReply(Session(), ArpRequest({10, 56, 0, 2}, {10, 55, 0, 1}), out);
  const Bytes expected = Cat({Mac(kOwnMac),
                              Mac(kServerMac),
                              {0x08, 0x06, 0, 1, 0x08, 0x00, 6, 4, 0, 2},
                              Mac(kServerMac),
                              {10, 55, 0, 1},
                              Mac(kOwnMac),
                              {10, 56, 0, 2}});
  EXPECT_EQ(Bytes(out.begin(), out.begin() + size), expected);

  EXPECT_EQ(ArpReply(Session(), ArpRequest({0, 0, 0, 0}, {10, 56, 0, 2}), out), 0u) << "address probe";
  EXPECT_EQ(ArpReply(Session(), ArpRequest({10, 56, 0, 2}, {10, 56, 0, 2}), out), 0u) << "announcement";
  EXPECT_EQ(ArpReply(Session(), ArpRequest({10, 56, 0, 2}, {10, 55, 0, 1}, 2), out), 0u) << "a reply";
  const Bytes cut = ArpRequest({10, 56, 0, 2}, {10, 55, 0, 1});
  EXPECT_EQ(ArpReply(Session(), std::span<const UINT8>(cut.data(), 27), out), 0u) << "cut short";
}

TEST(PppoeWire, CutsTheSegmentSizeOfASynToTheSessionAndKeepsTheChecksum) {
  const Bytes mss1460 = {2, 4, 0x05, 0xB4, 1, 1, 4, 2};
  Bytes syn = SetTcpChecksum(TcpPacket(0x02, mss1460));
  ASSERT_TRUE(TcpChecksumHolds(syn));
  EXPECT_TRUE(ClampTcpMss(syn));
  EXPECT_EQ(syn[42], 0x05);
  EXPECT_EQ(syn[43], 0xAC) << "1452";
  EXPECT_TRUE(TcpChecksumHolds(syn));

  Bytes small = SetTcpChecksum(TcpPacket(0x12, {1, 1, 2, 4, 0x05, 0x00, 1, 1}));
  const Bytes before = small;
  EXPECT_FALSE(ClampTcpMss(small)) << "1280 fits already";
  EXPECT_EQ(small, before);
  Bytes data = SetTcpChecksum(TcpPacket(0x10, mss1460));
  EXPECT_FALSE(ClampTcpMss(data)) << "not a SYN";
  Bytes broken = SetTcpChecksum(TcpPacket(0x02, {2, 0, 0x05, 0xB4}));
  EXPECT_FALSE(ClampTcpMss(broken)) << "an option of length 0";
}

// An adapter that keeps what it is given and hands out what the test queues.
struct ScriptedAdapter {
  EFI_SIMPLE_NETWORK_PROTOCOL Snp = {};
  EFI_SIMPLE_NETWORK_MODE Mode = {};
  std::vector<Bytes> Sent;
  std::deque<VOID *> Finished;
  std::deque<Bytes> Incoming;
  UINTN PassedThrough = 0;

  ScriptedAdapter() {
    std::memcpy(Mode.CurrentAddress.Addr, kOwnMac.data(), 6);
    Mode.MediaHeaderSize = 14;
    Snp.Mode = &Mode;
    Snp.GetStatus = GetStatus;
    Snp.Transmit = Transmit;
    Snp.Receive = Receive;
  }
  static ScriptedAdapter *Of(EFI_SIMPLE_NETWORK_PROTOCOL *snp) {
    return reinterpret_cast<ScriptedAdapter *>(reinterpret_cast<UINT8 *>(snp) - offsetof(ScriptedAdapter, Snp));
  }
  static EFI_STATUS EFIAPI GetStatus(EFI_SIMPLE_NETWORK_PROTOCOL *snp, UINT32 *, VOID **txBuf) {
    ScriptedAdapter *self = Of(snp);
    if (txBuf == nullptr) return EFI_SUCCESS;
    *txBuf = nullptr;
    if (!self->Finished.empty()) {
      *txBuf = self->Finished.front();
      self->Finished.pop_front();
    }
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Transmit(EFI_SIMPLE_NETWORK_PROTOCOL *snp, UINTN headerSize, UINTN size, VOID *buffer,
                                    EFI_MAC_ADDRESS *, EFI_MAC_ADDRESS *destination, UINT16 *protocol) {
    ScriptedAdapter *self = Of(snp);
    Bytes frame(static_cast<UINT8 *>(buffer), static_cast<UINT8 *>(buffer) + size);
    if (headerSize != 0) {
      std::memcpy(frame.data(), destination->Addr, 6);
      std::memcpy(frame.data() + 6, kOwnMac.data(), 6);
      frame[12] = static_cast<UINT8>(*protocol >> 8);
      frame[13] = static_cast<UINT8>(*protocol);
      ++self->PassedThrough;
    }
    self->Sent.push_back(frame);
    self->Finished.push_back(buffer);
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Receive(EFI_SIMPLE_NETWORK_PROTOCOL *snp, UINTN *headerSize, UINTN *size, VOID *buffer,
                                   EFI_MAC_ADDRESS *, EFI_MAC_ADDRESS *, UINT16 *protocol) {
    ScriptedAdapter *self = Of(snp);
    if (self->Incoming.empty()) return EFI_NOT_READY;
    const Bytes frame = self->Incoming.front();
    if (*size < frame.size()) return EFI_BUFFER_TOO_SMALL;
    self->Incoming.pop_front();
    std::memcpy(buffer, frame.data(), frame.size());
    *size = frame.size();
    if (headerSize != nullptr) *headerSize = 14;
    if (protocol != nullptr) *protocol = static_cast<UINT16>(frame[12] << 8 | frame[13]);
    return EFI_SUCCESS;
  }
};

// The caller's side: a frame with room for the header, which the adapter is asked to fill.
struct Caller {
  EFI_SIMPLE_NETWORK_PROTOCOL *Snp;
  std::array<UINT8, 1600> Buffer{};

  EFI_STATUS Send(UINT16 etherType, const Bytes &payload) {
    std::memcpy(Buffer.data() + 14, payload.data(), payload.size());
    EFI_MAC_ADDRESS destination = {};
    std::memset(destination.Addr, 0xFF, 6);
    return Snp->Transmit(Snp, 14, 14 + payload.size(), Buffer.data(), nullptr, &destination, &etherType);
  }
  VOID *Finished() {
    VOID *txBuf = nullptr;
    EXPECT_EQ(Snp->GetStatus(Snp, nullptr, &txBuf), EFI_SUCCESS);
    return txBuf;
  }
  Bytes Take(UINT16 *protocol) {
    std::array<UINT8, 1600> in{};
    UINTN size = in.size();
    if (EFI_ERROR(Snp->Receive(Snp, nullptr, &size, in.data(), nullptr, nullptr, protocol))) return {};
    return Bytes(in.begin(), in.begin() + size);
  }
};

TEST(PppoeLink, CarriesIpv4AndAnswersArpOnlyWhileTheSessionIsActive) {
  fake_uefi::FakeUefi uefi;
  static ScriptedAdapter adapter;  // the layer keeps its hold on an adapter for good, like firmware
  uefi.Install(gEfiSimpleNetworkProtocolGuid, &adapter.Snp);
  ASSERT_EQ(StartPppoeLink(), EFI_SUCCESS);
  Caller caller{&adapter.Snp};
  const Bytes ip = SetTcpChecksum(TcpPacket(0x02, {2, 4, 0x05, 0xB4}));

  // No session published yet: frames pass as they are.
  ASSERT_EQ(caller.Send(kEtherTypeIpv4, ip), EFI_SUCCESS);
  ASSERT_EQ(adapter.Sent.size(), 1u);
  EXPECT_EQ(adapter.PassedThrough, 1u);
  EXPECT_EQ(caller.Finished(), caller.Buffer.data());

  static PPPOE_SESSION_DATA session = Session();
  uefi.Install(gVornPppoeDataGuid, &session);
  ASSERT_EQ(caller.Send(kEtherTypeIpv4, ip), EFI_SUCCESS);
  ASSERT_EQ(adapter.Sent.size(), 2u);
  const Bytes &wrapped = adapter.Sent.back();
  ASSERT_EQ(wrapped.size(), ip.size() + 22);
  EXPECT_EQ(Bytes(wrapped.begin(), wrapped.begin() + 22),
            Cat({Mac(kServerMac),
                 Mac(kOwnMac),
                 {0x88, 0x64, 0x11, 0x00, 0x2A, 0x17, 0x00, static_cast<UINT8>(ip.size() + 2), 0x00, 0x21}}));
  const Bytes carried(wrapped.begin() + 22, wrapped.end());
  EXPECT_EQ(carried[42], 0x05);
  EXPECT_EQ(carried[43], 0xAC) << "the segment size is cut to the session";
  EXPECT_TRUE(TcpChecksumHolds(carried));
  EXPECT_EQ(caller.Finished(), caller.Buffer.data()) << "the caller gets its own buffer back";
  EXPECT_EQ(caller.Finished(), nullptr);

  // ARP stays here: the reply names the concentrator, and the request's buffer comes back as sent.
  ASSERT_EQ(caller.Send(kEtherTypeArp, ArpRequest({10, 56, 0, 2}, {10, 55, 0, 1})), EFI_SUCCESS);
  EXPECT_EQ(adapter.Sent.size(), 2u);
  EXPECT_EQ(caller.Finished(), caller.Buffer.data());
  UINT16 protocol = 0;
  const Bytes reply = caller.Take(&protocol);
  ASSERT_EQ(reply.size(), 42u);
  EXPECT_EQ(protocol, kEtherTypeArp);
  EXPECT_EQ(Bytes(reply.begin() + 22, reply.begin() + 28), Mac(kServerMac));

  // The session's IPv4 arrives as a plain Ethernet frame; its LCP goes on to the client untouched.
  const Bytes lcp = SessionFrame({0xC0, 0x21, 9, 1, 0, 8, 1, 2, 3, 4});
  adapter.Incoming = {SessionFrame(Cat({{0x00, 0x21}, ip})), lcp};
  const Bytes unwrapped = caller.Take(&protocol);
  EXPECT_EQ(protocol, kEtherTypeIpv4);
  EXPECT_EQ(unwrapped, Cat({Mac(kOwnMac), Mac(kServerMac), {0x08, 0x00}, ip}));
  EXPECT_EQ(caller.Take(&protocol), lcp);

  // A packet too large for the session is dropped, and its buffer still comes back.
  ASSERT_EQ(caller.Send(kEtherTypeIpv4, Bytes(kSessionMtu + 8, 0x45)), EFI_SUCCESS);
  EXPECT_EQ(adapter.Sent.size(), 2u);
  EXPECT_EQ(caller.Finished(), caller.Buffer.data());

  // After Stop the record reads Active 0: everything passes again.
  session.Active = 0;
  ASSERT_EQ(caller.Send(kEtherTypeArp, ArpRequest({10, 56, 0, 2}, {10, 55, 0, 1})), EFI_SUCCESS);
  EXPECT_EQ(adapter.Sent.size(), 3u);
  EXPECT_EQ(adapter.PassedThrough, 2u);
  EXPECT_EQ(caller.Finished(), caller.Buffer.data());
  const PppoeLinkCounters counters = PppoeLinkStatistics();
  EXPECT_EQ(counters.Adapters, 1u);
  EXPECT_EQ(counters.Wrapped, 1u);
  EXPECT_EQ(counters.Unwrapped, 1u);
  EXPECT_EQ(counters.ArpAnswered, 1u);
  EXPECT_EQ(counters.Dropped, 1u);
}

}  // namespace
