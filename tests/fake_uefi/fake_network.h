// A network adapter for host tests: UDPv4 and TCPv4 service bindings on one controller handle, with children that
// behave like the firmware's (tokens complete during Poll, Cancel and a NULL Configure withdraw them with
// EFI_ABORTED, a token already queued is refused, received datagrams wait for their recycle signal, a child still
// opened by a driver cannot be destroyed) and scripted peers on the far side. Every Poll takes one millisecond of
// virtual time, so a client that waits on a silent peer reaches its time-out.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fake_uefi/fake_adapter.h"
#include "uefi/base.h"
#include "uefi/network.h"

namespace fake_uefi {

class FakeUefi;

struct UdpDatagram {
  EFI_IPv4_ADDRESS Source;
  UINT16 SourcePort;
  EFI_IPv4_ADDRESS Destination;
  UINT16 DestinationPort;
  std::vector<UINT8> Data;
};

struct RouteRecord {
  EFI_IPv4_ADDRESS Subnet;
  EFI_IPv4_ADDRESS Mask;
  EFI_IPv4_ADDRESS Gateway;
};

// The server's end of one TCP connection, driven by the test.
class TcpPeer {
 public:
  // Everything the client sent on this connection.
  const std::string &Received() const { return received_; }
  // Bytes for the client; a pending receive takes at most SegmentSize of them per Poll.
  void Send(std::string_view bytes) { outbound_.insert(outbound_.end(), bytes.begin(), bytes.end()); }
  void Send(std::span<const UINT8> bytes) { outbound_.insert(outbound_.end(), bytes.begin(), bytes.end()); }
  // The server closes its side once what it queued has been read.
  void Close() { closing_ = true; }
  bool Closing() const { return closing_; }
  size_t Queued() const { return outbound_.size(); }

  size_t SegmentSize = 1460;
  // How far the test's script has read Received(); for scripts that answer request by request.
  size_t Consumed = 0;

 private:
  friend class FakeNetwork;
  std::string received_;
  std::deque<UINT8> outbound_;
  bool closing_ = false;
};

enum class ConnectAnswer { Accept, Refuse, Silent };

class FakeNetwork : public FakeAdapter {
 public:
  explicit FakeNetwork(FakeUefi &uefi);
  ~FakeNetwork() override;
  FakeNetwork(const FakeNetwork &) = delete;
  FakeNetwork &operator=(const FakeNetwork &) = delete;

  // UDP: called for every datagram a child sends; each reply it returns arrives on a later Poll, in order.
  using UdpResponder = std::function<std::vector<std::vector<UINT8>>(const UdpDatagram &sent)>;
  void OnUdp(UdpResponder responder) { udpResponder_ = std::move(responder); }
  const std::vector<UdpDatagram> &SentDatagrams() const { return sentDatagrams_; }

  // TCP: how connects are answered, and the script that runs each time client bytes reach the server.
  ConnectAnswer Connect = ConnectAnswer::Accept;
  using TcpScript = std::function<void(TcpPeer &peer)>;
  void OnTcpData(TcpScript script) { tcpScript_ = std::move(script); }
  // Connections in the order they were accepted.
  const std::vector<std::unique_ptr<TcpPeer>> &Connections() const { return connections_; }
  EFI_IPv4_ADDRESS LastConnectAddress() const { return lastConnectAddress_; }
  UINT16 LastConnectPort() const { return lastConnectPort_; }

  // Routes added on any child, in order; a non-success status makes every Routes call fail with it.
  const std::vector<RouteRecord> &Routes() const { return routes_; }
  EFI_STATUS RoutesStatus = EFI_SUCCESS;
  // Makes the next Configure of a child (other than a reset) fail with this status.
  EFI_STATUS NextConfigureStatus = EFI_SUCCESS;

  // Bookkeeping for the tests' checks.
  size_t LiveChildren() const;
  size_t PendingTokens() const;
  size_t UnrecycledDatagrams() const;
  size_t Polls() const { return polls_; }

  struct UdpChild;
  struct TcpChild;
  // Service bodies the EFIAPI thunks call; the bindings' kinds are 0 for UDPv4 and 1 for TCPv4.
  EFI_STATUS CreateChild(int kind, EFI_HANDLE *child) override;
  EFI_STATUS DestroyChild(int kind, EFI_HANDLE child) override;
  void UdpPoll(UdpChild &child);
  void TcpPoll(TcpChild &child);
  EFI_STATUS UdpTransmit(UdpChild &child, EFI_UDP4_COMPLETION_TOKEN *token);
  EFI_STATUS TcpConnect(TcpChild &child, EFI_TCP4_CONNECTION_TOKEN *token);
  void AddRoute(const EFI_IPv4_ADDRESS *subnet, const EFI_IPv4_ADDRESS *mask, const EFI_IPv4_ADDRESS *gateway);
  void Tick();

 private:
  std::vector<std::unique_ptr<UdpChild>> udpChildren_;
  std::vector<std::unique_ptr<TcpChild>> tcpChildren_;
  UdpResponder udpResponder_;
  std::vector<UdpDatagram> sentDatagrams_;
  TcpScript tcpScript_;
  std::vector<std::unique_ptr<TcpPeer>> connections_;
  EFI_IPv4_ADDRESS lastConnectAddress_{};
  UINT16 lastConnectPort_ = 0;
  std::vector<RouteRecord> routes_;
  UINT16 nextPort_ = 49152;
  size_t polls_ = 0;
};

}  // namespace fake_uefi
