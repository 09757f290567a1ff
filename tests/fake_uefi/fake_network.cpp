/*
 * Emulates UDPv4 and TCPv4 in memory, with children that clients drive through protocol tables
 * whose thunks cast the protocol pointer back to the child. Calls check their arguments and queue
 * tokens; completions come from the child's own poll, at most one per poll, or from a cancel, a
 * NULL configure or a destroy. A UDP transmit reaches the test's responder at once and the replies
 * wait in that child's inbox, while TCP bytes move to and from a peer object only during a poll.
 * Each poll first advances one shared virtual clock, against which connection time-outs are
 * measured.
 */
#include "tests/fake_uefi/fake_network.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tests/fake_uefi/device_paths.h"
#include "tests/fake_uefi/events.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "tests/fake_uefi/fault.h"
#include "tests/fake_uefi/protocol_db.h"

namespace fake_uefi {

namespace {
// What one Poll costs in virtual time.
constexpr UINT64 kPollMs = 1;
constexpr UINT64 kMsPerSecond = 1000;
// Positions in the constructor's binding list, handed to CreateChild and DestroyChild as the int
// kind; list and values must change together.
enum Kind { kUdp = 0, kTcp = 1 };
constexpr UINT8 kPciDevice = 3;
}  // namespace

// Datagrams in Inbox wait for a receive token and tokens in PendingRx wait for a datagram; UdpPoll
// pairs them, oldest with oldest. The tokens belong to the client and must stay valid until they
// are completed or aborted.
struct FakeNetwork::UdpChild {
  EFI_UDP4_PROTOCOL Protocol{};  // first: the thunks find the child from it
  FakeNetwork *Owner = nullptr;
  EFI_HANDLE Handle = nullptr;
  bool Configured = false;
  EFI_UDP4_CONFIG_DATA Config{};
  std::deque<EFI_UDP4_COMPLETION_TOKEN *> PendingTx;
  std::deque<EFI_UDP4_COMPLETION_TOKEN *> PendingRx;
  std::deque<std::vector<UINT8>> Inbox;
};

// TcpPoll sets Established together with Peer, so code that has checked Established may use Peer.
struct FakeNetwork::TcpChild {
  // Must stay the first member, because Tcp() casts the protocol pointer straight to this struct.
  EFI_TCP4_PROTOCOL Protocol{};
  FakeNetwork *Owner = nullptr;
  EFI_HANDLE Handle = nullptr;
  bool Configured = false;
  bool Established = false;
  EFI_TCP4_CONFIG_DATA Config{};
  // The child's own copy of the control options; Config.ControlOption points here once configured.
  EFI_TCP4_OPTION Options{};
  // Not owned: connections_ holds the object.
  TcpPeer *Peer = nullptr;
  EFI_TCP4_CONNECTION_TOKEN *PendingConnect = nullptr;
  UINT64 ConnectStartedMs = 0;
  std::deque<EFI_TCP4_IO_TOKEN *> PendingTx;
  std::deque<EFI_TCP4_IO_TOKEN *> PendingRx;
  EFI_TCP4_CLOSE_TOKEN *PendingClose = nullptr;
};

namespace {

FakeNetwork::UdpChild &Udp(EFI_UDP4_PROTOCOL *self) {
  return *reinterpret_cast<FakeNetwork::UdpChild *>(self);
}
FakeNetwork::TcpChild &Tcp(EFI_TCP4_PROTOCOL *self) {
  return *reinterpret_cast<FakeNetwork::TcpChild *>(self);
}

// A configure failure armed by the test answers the next Configure once.
EFI_STATUS TakeConfigureFailure(FakeNetwork &network) {
  // With nothing armed the value is EFI_SUCCESS, and the caller carries on with its normal checks.
  const EFI_STATUS status = network.NextConfigureStatus;
  network.NextConfigureStatus = EFI_SUCCESS;
  return status;
}

// UDP and TCP children take routes alike: a configured child adds one to the network's table
// (removing is not offered), unless the test armed a failure.
template <typename Child>
EFI_STATUS AddChildRoute(Child &child, BOOLEAN remove, EFI_IPv4_ADDRESS *subnet, EFI_IPv4_ADDRESS *mask,
                         EFI_IPv4_ADDRESS *gateway) {
  if (!child.Configured) return EFI_NOT_STARTED;
  // All three addresses must be there because AddRoute copies them through the pointers.
  if (remove || subnet == nullptr || mask == nullptr || gateway == nullptr) return EFI_INVALID_PARAMETER;
  // Unlike the configure failure, which is used up by one call, this status stays until it is
  // changed.
  if (child.Owner->RoutesStatus != EFI_SUCCESS) return child.Owner->RoutesStatus;
  child.Owner->AddRoute(subnet, mask, gateway);
  return EFI_SUCCESS;
}

// --- UDPv4 -------------------------------------------------------------------------------------------------------

void AbortUdp(FakeNetwork::UdpChild &child) {
  // The queues are emptied before the first completion, so code that runs on a completion can
  // queue tokens without disturbing the loops below.
  auto tx = std::move(child.PendingTx);
  auto rx = std::move(child.PendingRx);
  for (auto *token : tx) child.Owner->Complete(token->Event, &token->Status, EFI_ABORTED);
  for (auto *token : rx) child.Owner->Complete(token->Event, &token->Status, EFI_ABORTED);
  // Datagrams not yet received are dropped too, so a child that is configured again does not see
  // those of its earlier life.
  child.Inbox.clear();
}

EFI_STATUS EFIAPI UdpGetModeData(EFI_UDP4_PROTOCOL *self, EFI_UDP4_CONFIG_DATA *config, EFI_IP4_MODE_DATA *,
                                 EFI_MANAGED_NETWORK_CONFIG_DATA *, EFI_SIMPLE_NETWORK_MODE *) {
  auto &child = Udp(self);
  if (!child.Configured) return EFI_NOT_STARTED;
  if (config != nullptr) *config = child.Config;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UdpConfigure(EFI_UDP4_PROTOCOL *self, EFI_UDP4_CONFIG_DATA *config) {
  auto &child = Udp(self);
  if (config == nullptr) {
    AbortUdp(child);
    child.Configured = false;
    return EFI_SUCCESS;
  }
  // Asked before the already-configured check, so an armed failure is used up even by a child that
  // would be refused anyway. A NULL configure returns earlier and leaves it armed.
  const EFI_STATUS armed = TakeConfigureFailure(*child.Owner);
  if (armed != EFI_SUCCESS) return armed;
  if (child.Configured) return EFI_ALREADY_STARTED;
  child.Config = *config;
  child.Configured = true;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UdpGroups(EFI_UDP4_PROTOCOL *, BOOLEAN, EFI_IPv4_ADDRESS *) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI UdpRoutes(EFI_UDP4_PROTOCOL *self, BOOLEAN remove, EFI_IPv4_ADDRESS *subnet, EFI_IPv4_ADDRESS *mask,
                            EFI_IPv4_ADDRESS *gateway) {
  return AddChildRoute(Udp(self), remove, subnet, mask, gateway);
}

EFI_STATUS EFIAPI UdpTransmitThunk(EFI_UDP4_PROTOCOL *self, EFI_UDP4_COMPLETION_TOKEN *token) {
  auto &child = Udp(self);
  return child.Owner->UdpTransmit(child, token);
}

EFI_STATUS EFIAPI UdpReceive(EFI_UDP4_PROTOCOL *self, EFI_UDP4_COMPLETION_TOKEN *token) {
  auto &child = Udp(self);
  if (!child.Configured) return EFI_NOT_STARTED;
  if (token == nullptr || token->Event == nullptr) return EFI_INVALID_PARAMETER;
  // One token in two places would be completed twice, so a token waiting in either queue is
  // refused.
  if (TokenQueued(child.PendingRx, token) || TokenQueued(child.PendingTx, token)) return EFI_ACCESS_DENIED;
  token->Status = EFI_NOT_READY;
  child.PendingRx.push_back(token);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UdpCancel(EFI_UDP4_PROTOCOL *self, EFI_UDP4_COMPLETION_TOKEN *token) {
  auto &child = Udp(self);
  if (!child.Configured) return EFI_NOT_STARTED;
  if (token == nullptr) {
    // Must be read before AbortUdp empties the queues, or the answer would be EFI_NOT_FOUND every
    // time.
    const bool any = !child.PendingTx.empty() || !child.PendingRx.empty();
    AbortUdp(child);
    return any ? EFI_SUCCESS : EFI_NOT_FOUND;
  }
  if (!WithdrawToken(child.PendingTx, token) && !WithdrawToken(child.PendingRx, token)) return EFI_NOT_FOUND;
  child.Owner->Complete(token->Event, &token->Status, EFI_ABORTED);
  return EFI_SUCCESS;
}

// Succeeds on an unconfigured child as well: the clock moves but nothing is completed.
EFI_STATUS EFIAPI UdpPollThunk(EFI_UDP4_PROTOCOL *self) {
  auto &child = Udp(self);
  child.Owner->UdpPoll(child);
  return EFI_SUCCESS;
}

// --- TCPv4 -------------------------------------------------------------------------------------------------------

void AbortTcp(FakeNetwork::TcpChild &child, EFI_STATUS status) {
  FakeNetwork &owner = *child.Owner;
  // Connect, transmits, receives and close end in this order, all with the same status. Each is
  // taken off the child before it completes, so code that runs on the completion no longer finds
  // it pending.
  if (child.PendingConnect != nullptr) {
    auto *token = child.PendingConnect;
    child.PendingConnect = nullptr;
    owner.Complete(token->CompletionToken.Event, &token->CompletionToken.Status, status);
  }
  auto tx = std::move(child.PendingTx);
  auto rx = std::move(child.PendingRx);
  for (auto *token : tx) owner.Complete(token->CompletionToken.Event, &token->CompletionToken.Status, status);
  for (auto *token : rx) owner.Complete(token->CompletionToken.Event, &token->CompletionToken.Status, status);
  if (child.PendingClose != nullptr) {
    auto *token = child.PendingClose;
    child.PendingClose = nullptr;
    owner.Complete(token->CompletionToken.Event, &token->CompletionToken.Status, status);
  }
  child.Established = false;
}

EFI_STATUS EFIAPI TcpGetModeData(EFI_TCP4_PROTOCOL *self, EFI_TCP4_CONNECTION_STATE *state,
                                 EFI_TCP4_CONFIG_DATA *config, EFI_IP4_MODE_DATA *, EFI_MANAGED_NETWORK_CONFIG_DATA *,
                                 EFI_SIMPLE_NETWORK_MODE *) {
  auto &child = Tcp(self);
  if (!child.Configured) return EFI_NOT_STARTED;
  // Only two states are told apart: a child whose connect is still pending reports closed.
  if (state != nullptr) *state = child.Established ? Tcp4StateEstablished : Tcp4StateClosed;
  if (config != nullptr) *config = child.Config;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI TcpConfigure(EFI_TCP4_PROTOCOL *self, EFI_TCP4_CONFIG_DATA *config) {
  auto &child = Tcp(self);
  if (config == nullptr) {
    AbortTcp(child, EFI_ABORTED);
    child.Configured = false;
    return EFI_SUCCESS;
  }
  const EFI_STATUS armed = TakeConfigureFailure(*child.Owner);
  if (armed != EFI_SUCCESS) return armed;
  if (child.Configured) return EFI_ACCESS_DENIED;
  child.Config = *config;
  // Copied because the caller's option block may be gone after this call; the pointer in Config is
  // then turned to the copy. If no options are given, the child keeps those it has, which are zero
  // at first.
  if (config->ControlOption != nullptr) child.Options = *config->ControlOption;
  child.Config.ControlOption = &child.Options;
  child.Configured = true;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI TcpRoutes(EFI_TCP4_PROTOCOL *self, BOOLEAN remove, EFI_IPv4_ADDRESS *subnet, EFI_IPv4_ADDRESS *mask,
                            EFI_IPv4_ADDRESS *gateway) {
  return AddChildRoute(Tcp(self), remove, subnet, mask, gateway);
}

EFI_STATUS EFIAPI TcpConnectThunk(EFI_TCP4_PROTOCOL *self, EFI_TCP4_CONNECTION_TOKEN *token) {
  auto &child = Tcp(self);
  return child.Owner->TcpConnect(child, token);
}

EFI_STATUS EFIAPI TcpAccept(EFI_TCP4_PROTOCOL *, EFI_TCP4_LISTEN_TOKEN *) {
  return EFI_UNSUPPORTED;
}

bool AnyTcpToken(const FakeNetwork::TcpChild &child, const EFI_TCP4_IO_TOKEN *token) {
  return TokenQueued(child.PendingTx, token) || TokenQueued(child.PendingRx, token);
}

// Only checks and queues. The bytes are read later, in TcpPoll, so the transmit data and its
// fragment buffers must stay unchanged until the token completes.
EFI_STATUS EFIAPI TcpTransmit(EFI_TCP4_PROTOCOL *self, EFI_TCP4_IO_TOKEN *token) {
  auto &child = Tcp(self);
  if (!child.Configured || !child.Established) return EFI_NOT_STARTED;
  if (token == nullptr || token->CompletionToken.Event == nullptr || token->Packet.TxData == nullptr)
    return EFI_INVALID_PARAMETER;
  if (AnyTcpToken(child, token)) return EFI_ACCESS_DENIED;
  const EFI_TCP4_TRANSMIT_DATA &tx = *token->Packet.TxData;
  // Fragments of 100 and 28 bytes need a DataLength of 128; another value is refused, and so is an
  // empty fragment table.
  UINT32 total = 0;
  for (UINT32 i = 0; i < tx.FragmentCount; ++i) total += tx.FragmentTable[i].FragmentLength;
  if (tx.FragmentCount == 0 || total != tx.DataLength) return EFI_INVALID_PARAMETER;
  token->CompletionToken.Status = EFI_NOT_READY;
  child.PendingTx.push_back(token);
  return EFI_SUCCESS;
}

// The caller brings the receive buffers in RxData, unlike UDP, where the poll supplies them. They
// must therefore stay valid while the token is queued.
EFI_STATUS EFIAPI TcpReceive(EFI_TCP4_PROTOCOL *self, EFI_TCP4_IO_TOKEN *token) {
  auto &child = Tcp(self);
  if (!child.Configured || !child.Established) return EFI_NOT_STARTED;
  if (token == nullptr || token->CompletionToken.Event == nullptr || token->Packet.RxData == nullptr)
    return EFI_INVALID_PARAMETER;
  if (AnyTcpToken(child, token)) return EFI_ACCESS_DENIED;
  // A connection the server has finished with and that holds no more data refuses at once.
  if (child.Peer->Closing() && child.Peer->Queued() == 0) return EFI_CONNECTION_FIN;
  token->CompletionToken.Status = EFI_NOT_READY;
  child.PendingRx.push_back(token);
  return EFI_SUCCESS;
}

// Only notes the token, one at a time. The connection stays established until TcpPoll reaches its
// close step, so data can still move before that.
EFI_STATUS EFIAPI TcpClose(EFI_TCP4_PROTOCOL *self, EFI_TCP4_CLOSE_TOKEN *token) {
  auto &child = Tcp(self);
  if (!child.Configured) return EFI_NOT_STARTED;
  if (token == nullptr || token->CompletionToken.Event == nullptr) return EFI_INVALID_PARAMETER;
  if (child.PendingClose != nullptr) return EFI_ACCESS_DENIED;
  token->CompletionToken.Status = EFI_NOT_READY;
  child.PendingClose = token;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI TcpCancel(EFI_TCP4_PROTOCOL *self, EFI_TCP4_COMPLETION_TOKEN *token) {
  auto &child = Tcp(self);
  if (!child.Configured) return EFI_NOT_STARTED;
  FakeNetwork &owner = *child.Owner;
  // Every token kind starts with its completion token, so the address tells which one is meant.
  for (auto *queue : {&child.PendingTx, &child.PendingRx}) {
    for (auto *io : *queue) {
      if (token != nullptr && &io->CompletionToken != token) continue;
      // Withdrawing changes the queue this loop walks, so the function has to return without going
      // round again.
      WithdrawToken(*queue, io);
      owner.Complete(io->CompletionToken.Event, &io->CompletionToken.Status, EFI_ABORTED);
      return EFI_SUCCESS;
    }
  }
  if (child.PendingConnect != nullptr && (token == nullptr || &child.PendingConnect->CompletionToken == token)) {
    auto *connect = child.PendingConnect;
    child.PendingConnect = nullptr;
    owner.Complete(connect->CompletionToken.Event, &connect->CompletionToken.Status, EFI_ABORTED);
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI TcpPollThunk(EFI_TCP4_PROTOCOL *self) {
  auto &child = Tcp(self);
  child.Owner->TcpPoll(child);
  return EFI_SUCCESS;
}

// --- Service bindings ----------------------------------------------------------------------------------------------

}  // namespace

// The bindings in the order of Kind.
FakeNetwork::FakeNetwork(FakeUefi &uefi)
    : FakeAdapter(uefi, kPciDevice, {&gEfiUdp4ServiceBindingProtocolGuid, &gEfiTcp4ServiceBindingProtocolGuid}) {}

// Defined here, where the child structs are complete, because deleting them through unique_ptr
// needs their full definitions.
FakeNetwork::~FakeNetwork() = default;

// A kind other than kTcp makes a UDP child. The caller's handle value goes into Install and is
// replaced by the handle it returns.
EFI_STATUS FakeNetwork::CreateChild(int kind, EFI_HANDLE *handle) {
  if (handle == nullptr) return EFI_INVALID_PARAMETER;
  if (kind == kTcp) {
    auto child = std::make_unique<TcpChild>();
    child->Protocol = {TcpGetModeData, TcpConfigure, TcpRoutes, TcpConnectThunk, TcpAccept,
                       TcpTransmit,    TcpReceive,   TcpClose,  TcpCancel,       TcpPollThunk};
    child->Owner = this;
    child->Handle = uefi_.Install(gEfiTcp4ProtocolGuid, &child->Protocol, *handle);
    *handle = child->Handle;
    // Moving the unique_ptr leaves the child at its address, so the installed protocol pointer
    // stays good when the vector grows.
    tcpChildren_.push_back(std::move(child));
  } else {
    auto child = std::make_unique<UdpChild>();
    child->Protocol = {UdpGetModeData,   UdpConfigure, UdpGroups, UdpRoutes,
                       UdpTransmitThunk, UdpReceive,   UdpCancel, UdpPollThunk};
    child->Owner = this;
    child->Handle = uefi_.Install(gEfiUdp4ProtocolGuid, &child->Protocol, *handle);
    *handle = child->Handle;
    udpChildren_.push_back(std::move(child));
  }
  return EFI_SUCCESS;
}

// Tokens still queued on the child are aborted, so their owner gets an answer instead of waiting
// on a child that is gone.
EFI_STATUS FakeNetwork::DestroyChild(int kind, EFI_HANDLE handle) {
  if (kind == kTcp) {
    return DestroyIn(tcpChildren_, gEfiTcp4ProtocolGuid, handle, [](TcpChild &c) { AbortTcp(c, EFI_ABORTED); });
  }
  return DestroyIn(udpChildren_, gEfiUdp4ProtocolGuid, handle, [](UdpChild &c) { AbortUdp(c); });
}

// Runs at the head of both polls, before they look at Configured. The clock is shared: polling two
// children once each moves it by 2 ms.
void FakeNetwork::Tick() {
  ++polls_;
  uefi_.AdvanceTime(kPollMs);
  CloseRecycledEvents();
}

void FakeNetwork::AddRoute(const EFI_IPv4_ADDRESS *subnet, const EFI_IPv4_ADDRESS *mask,
                           const EFI_IPv4_ADDRESS *gateway) {
  routes_.push_back({*subnet, *mask, *gateway});
}

// Copies the datagram, records it and asks the responder at once; only the token's completion
// waits for UdpPoll. Every refusal comes before the first change, so a bad call sends nothing and
// leaves the token as it was.
EFI_STATUS FakeNetwork::UdpTransmit(UdpChild &child, EFI_UDP4_COMPLETION_TOKEN *token) {
  if (!child.Configured) return EFI_NOT_STARTED;
  if (token == nullptr || token->Event == nullptr || token->Packet.TxData == nullptr) return EFI_INVALID_PARAMETER;
  if (TokenQueued(child.PendingTx, token) || TokenQueued(child.PendingRx, token)) return EFI_ACCESS_DENIED;
  const EFI_UDP4_TRANSMIT_DATA &tx = *token->Packet.TxData;
  // Starts with the configured addresses and ports; session data, when given, replaces the
  // destination and perhaps the source port.
  UdpDatagram datagram{
      child.Config.StationAddress, child.Config.StationPort, child.Config.RemoteAddress, child.Config.RemotePort, {}};
  if (tx.UdpSessionData != nullptr) {
    const EFI_UDP4_SESSION_DATA &session = *tx.UdpSessionData;
    datagram.Destination = session.DestinationAddress;
    datagram.DestinationPort = session.DestinationPort;
    // Zero means the station port: with a station port of 4000, a session port of 0 sends from
    // 4000 and 5000 sends from 5000.
    if (session.SourcePort != 0) datagram.SourcePort = session.SourcePort;
  }
  for (UINT32 i = 0; i < tx.FragmentCount; ++i) {
    const auto *bytes = static_cast<const UINT8 *>(tx.FragmentTable[i].FragmentBuffer);
    datagram.Data.insert(datagram.Data.end(), bytes, bytes + tx.FragmentTable[i].FragmentLength);
  }
  // The fragments must add up to DataLength exactly. An empty table is refused even when
  // DataLength is 0, while a single fragment of length 0 passes.
  if (tx.FragmentCount == 0 || datagram.Data.size() != tx.DataLength) return EFI_INVALID_PARAMETER;
  token->Status = EFI_NOT_READY;
  child.PendingTx.push_back(token);
  sentDatagrams_.push_back(datagram);
  if (udpResponder_) {
    // Replies go to the sender's own inbox, so other UDP children do not see them. UdpPoll
    // completes waiting transmits first, so the request is finished before its reply is delivered.
    for (auto &reply : udpResponder_(datagram)) child.Inbox.push_back(std::move(reply));
  }
  return EFI_SUCCESS;
}

void FakeNetwork::UdpPoll(UdpChild &child) {
  Tick();
  if (!child.Configured) return;
  if (!child.PendingTx.empty()) {
    auto *token = child.PendingTx.front();
    child.PendingTx.pop_front();
    Complete(token->Event, &token->Status, EFI_SUCCESS);
    return;
  }
  // A datagram without a token keeps waiting, and so does a token without a datagram; neither is
  // lost.
  if (child.Inbox.empty() || child.PendingRx.empty()) return;
  // The bytes move into held storage, so the pointers placed in rx below still work after this
  // function returns.
  auto &held = Hold<EFI_UDP4_RECEIVE_DATA>(std::move(child.Inbox.front()));
  child.Inbox.pop_front();
  EFI_UDP4_RECEIVE_DATA &rx = held.Receive;
  rx.RecycleSignal = held.Recycle;
  // Seen from the receiver, the remote end is the source and the station is the destination.
  rx.UdpSession = {child.Config.RemoteAddress, child.Config.RemotePort, child.Config.StationAddress,
                   child.Config.StationPort};
  rx.DataLength = static_cast<UINT32>(held.Bytes.size());
  rx.FragmentCount = 1;
  rx.FragmentTable[0] = {rx.DataLength, held.Bytes.data()};
  auto *token = child.PendingRx.front();
  child.PendingRx.pop_front();
  token->Packet.RxData = &rx;
  Complete(token->Event, &token->Status, EFI_SUCCESS);
}

// Only queues the request. Whether it is accepted, refused or left unanswered depends on the value
// of Connect when TcpPoll runs, so a test may change it in between.
EFI_STATUS FakeNetwork::TcpConnect(TcpChild &child, EFI_TCP4_CONNECTION_TOKEN *token) {
  if (!child.Configured) return EFI_NOT_STARTED;
  if (token == nullptr || token->CompletionToken.Event == nullptr) return EFI_INVALID_PARAMETER;
  // One connection or attempt at a time, and only for a child configured as the active side.
  if (child.Established || child.PendingConnect != nullptr || !child.Config.AccessPoint.ActiveFlag)
    return EFI_ACCESS_DENIED;
  token->CompletionToken.Status = EFI_NOT_READY;
  child.PendingConnect = token;
  child.ConnectStartedMs = uefi_.NowMs();
  // Recorded for each request that gets this far, whatever the answer turns out to be.
  lastConnectAddress_ = child.Config.AccessPoint.RemoteAddress;
  lastConnectPort_ = child.Config.AccessPoint.RemotePort;
  return EFI_SUCCESS;
}

// Takes one step per call in a fixed order: connect, transmit, receive, close. A step that
// completes a token returns, so a client sees one completion per poll.
void FakeNetwork::TcpPoll(TcpChild &child) {
  Tick();
  if (!child.Configured) return;
  if (child.PendingConnect != nullptr) {
    auto *token = child.PendingConnect;
    // Stands for "no answer yet": if it is still set below, the token stays pending for the next
    // poll.
    EFI_STATUS status = EFI_NOT_READY;
    if (Connect == ConnectAnswer::Accept) {
      // The vector holds pointers, so child.Peer stays valid when later connections make it grow.
      connections_.push_back(std::make_unique<TcpPeer>());
      child.Peer = connections_.back().get();
      child.Established = true;
      status = EFI_SUCCESS;
    } else if (Connect == ConnectAnswer::Refuse) {
      status = EFI_CONNECTION_REFUSED;
    } else if (uefi_.NowMs() - child.ConnectStartedMs >= child.Options.ConnectionTimeout * kMsPerSecond) {
      // With a ConnectionTimeout of 5 the limit is 5 * 1000 = 5000 ms, so a connect started at 200
      // ends on the poll that brings the clock to 5200. A timeout of 0 ends on the first poll.
      status = EFI_TIMEOUT;  // the stack's own connection time-out
    }
    if (status != EFI_NOT_READY) {
      child.PendingConnect = nullptr;
      Complete(token->CompletionToken.Event, &token->CompletionToken.Status, status);
    }
    return;
  }
  if (!child.Established) return;
  TcpPeer &peer = *child.Peer;
  if (!child.PendingTx.empty()) {
    auto *token = child.PendingTx.front();
    child.PendingTx.pop_front();
    const EFI_TCP4_TRANSMIT_DATA &tx = *token->Packet.TxData;
    for (UINT32 i = 0; i < tx.FragmentCount; ++i) {
      const auto *bytes = static_cast<const CHAR8 *>(tx.FragmentTable[i].FragmentBuffer);
      // Added to what earlier transmits brought, so a request split over several tokens comes
      // together here.
      peer.received_.append(bytes, tx.FragmentTable[i].FragmentLength);
    }
    Complete(token->CompletionToken.Event, &token->CompletionToken.Status, EFI_SUCCESS);
    // Called after each completed transmit, so it may see only part of a request. Because of the
    // return below, data it leaves for the client goes out on a later poll at the earliest.
    if (tcpScript_) tcpScript_(peer);
    return;
  }
  if (!child.PendingRx.empty()) {
    auto *token = child.PendingRx.front();
    if (!peer.outbound_.empty()) {
      child.PendingRx.pop_front();
      EFI_TCP4_RECEIVE_DATA &rx = *token->Packet.RxData;
      // The smaller of the client's request and one segment. With DataLength 1000, SegmentSize 400
      // and 600 bytes outbound, this poll moves 400 and a second receive gets the other 200.
      size_t room = std::min<size_t>(rx.DataLength, peer.SegmentSize);
      size_t moved = 0;
      for (UINT32 i = 0; i < rx.FragmentCount && moved < room && !peer.outbound_.empty(); ++i) {
        EFI_TCP4_FRAGMENT_DATA &fragment = rx.FragmentTable[i];
        // Bounded by the space in this fragment, the room left in the segment and the bytes there
        // are, so a short fragment makes the data run on into the next one.
        const size_t take =
            std::min({static_cast<size_t>(fragment.FragmentLength), room - moved, peer.outbound_.size()});
        auto *to = static_cast<UINT8 *>(fragment.FragmentBuffer);
        std::copy_n(peer.outbound_.begin(), take, to);
        peer.outbound_.erase(peer.outbound_.begin(), peer.outbound_.begin() + static_cast<std::ptrdiff_t>(take));
        // Overwrites the buffer size with the number of bytes put into it; a client that uses the
        // token again must set the lengths anew.
        fragment.FragmentLength = static_cast<UINT32>(take);
        moved += take;
      }
      rx.DataLength = static_cast<UINT32>(moved);
      Complete(token->CompletionToken.Event, &token->CompletionToken.Status, EFI_SUCCESS);
      return;
    }
    // Reached only when no outbound bytes are left, so the client gets all the queued data before
    // the FIN. Other waiting receives get theirs on later polls.
    if (peer.Closing()) {
      child.PendingRx.pop_front();
      Complete(token->CompletionToken.Event, &token->CompletionToken.Status, EFI_CONNECTION_FIN);
      return;
    }
  }
  // Comes last, so waiting transmits, queued data and a FIN owed to a waiting receive go out
  // first. A receive that merely waits for data does not hold the close up.
  if (child.PendingClose != nullptr) {
    auto *token = child.PendingClose;
    child.PendingClose = nullptr;
    child.Established = false;
    Complete(token->CompletionToken.Event, &token->CompletionToken.Status, EFI_SUCCESS);
  }
}

size_t FakeNetwork::LiveChildren() const {
  return udpChildren_.size() + tcpChildren_.size();
}

// Counts what clients still have outstanding; a pending connect and a pending close are single
// pointers and add one each. A token leaves the count when it is completed or aborted.
size_t FakeNetwork::PendingTokens() const {
  size_t count = 0;
  for (const auto &child : udpChildren_) count += child->PendingTx.size() + child->PendingRx.size();
  for (const auto &child : tcpChildren_) {
    count += child->PendingTx.size() + child->PendingRx.size();
    count += (child->PendingConnect != nullptr ? 1 : 0) + (child->PendingClose != nullptr ? 1 : 0);
  }
  return count;
}

size_t FakeNetwork::UnrecycledDatagrams() const {
  return Unrecycled();
}

}  // namespace fake_uefi
