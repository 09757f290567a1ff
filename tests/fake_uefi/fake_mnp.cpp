/*
 * Emulates a raw Ethernet adapter in memory: clients call it through protocol tables of function
 * pointers, and the thunks behind those tables cast the protocol pointer back to the child struct
 * that embeds it. Sending and receiving only queue tokens; Poll moves virtual time, then finishes
 * at most one transmit or hands over at most one frame. The managed network children share one
 * inbox, filled by Deliver and by the peer's answers to sent frames. A child must be configured
 * before it takes tokens, and a DHCP exchange ends in a timer callback, not in Poll's own code.
 */
#include "tests/fake_uefi/fake_mnp.h"

#include <algorithm>
#include <cstring>

#include "tests/fake_uefi/device_paths.h"
#include "tests/fake_uefi/events.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "tests/fake_uefi/protocol_db.h"

namespace fake_uefi {

namespace {
constexpr UINT64 kPollMs = 1;
// Destination address (6), source address (6) and EtherType (2) add up to 14.
constexpr UINT32 kMediaHeaderSize = 14;
// Counts the payload without the media header, so the longest frame Transmit takes is 14 + 1500 =
// 1514 bytes.
constexpr UINT32 kMaxPacketSize = 1500;
// The values arrive as the int kind of CreateChild and DestroyChild and are positions in the
// constructor's binding list, so both must change together.
enum Kind { kMnp = 0, kIp4 = 1, kDhcp = 2 };
constexpr UINT8 kPciDevice = 4;
}  // namespace

// The queued tokens belong to the client and must stay valid until they are completed or aborted.
struct FakeMnp::MnpChild {
  EFI_MANAGED_NETWORK_PROTOCOL Protocol{};  // first: the thunks find the child from it
  FakeMnp *Owner = nullptr;
  EFI_HANDLE Handle = nullptr;
  bool Configured = false;
  // Survives a NULL Configure, so its filter counts only while Configured is set.
  EFI_MANAGED_NETWORK_CONFIG_DATA Config{};
  std::deque<EFI_MANAGED_NETWORK_COMPLETION_TOKEN *> PendingTx;
  std::deque<EFI_MANAGED_NETWORK_COMPLETION_TOKEN *> PendingRx;
};

// Needs no owner, since none of the IPv4 functions looks at the child behind its protocol pointer.
struct FakeMnp::Ip4Child {
  EFI_IP4_PROTOCOL Protocol{};
  EFI_HANDLE Handle = nullptr;
};

struct FakeMnp::DhcpChild {
  // Must stay the first member, because Dhcp() casts the protocol pointer straight to this struct.
  EFI_DHCP4_PROTOCOL Protocol{};
  FakeMnp *Owner = nullptr;
  EFI_HANDLE Handle = nullptr;
  bool Configured = false;
  EFI_DHCP4_MODE_DATA Mode{};
};

namespace {

FakeMnp::MnpChild &Mnp(EFI_MANAGED_NETWORK_PROTOCOL *self) {
  return *reinterpret_cast<FakeMnp::MnpChild *>(self);
}
FakeMnp::DhcpChild &Dhcp(EFI_DHCP4_PROTOCOL *self) {
  return *reinterpret_cast<FakeMnp::DhcpChild *>(self);
}

// Ends every queued token with EFI_ABORTED, transmits first. The queues are moved out before the
// first completion, so code that runs on a completion can queue new tokens without disturbing
// these loops.
void AbortAll(FakeMnp::MnpChild &child) {
  auto tx = std::move(child.PendingTx);
  auto rx = std::move(child.PendingRx);
  for (auto *token : tx) child.Owner->Complete(token->Event, &token->Status, EFI_ABORTED);
  for (auto *token : rx) child.Owner->Complete(token->Event, &token->Status, EFI_ABORTED);
}

// --- Managed network -----------------------------------------------------------------------------------------------

EFI_STATUS EFIAPI MnpGetModeData(EFI_MANAGED_NETWORK_PROTOCOL *self, EFI_MANAGED_NETWORK_CONFIG_DATA *config,
                                 EFI_SIMPLE_NETWORK_MODE *mode) {
  auto &child = Mnp(self);
  // Filled in before the Configured check, so a client can learn the hardware address from an
  // unconfigured child even though the call returns EFI_NOT_STARTED.
  if (mode != nullptr) *mode = child.Owner->Mode();
  if (!child.Configured) return EFI_NOT_STARTED;
  if (config != nullptr) *config = child.Config;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI MnpConfigure(EFI_MANAGED_NETWORK_PROTOCOL *self, EFI_MANAGED_NETWORK_CONFIG_DATA *config) {
  auto &child = Mnp(self);
  if (config == nullptr) {
    AbortAll(child);
    child.Configured = false;
    return EFI_SUCCESS;
  }
  child.Config = *config;
  child.Configured = true;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI MnpMcastIpToMac(EFI_MANAGED_NETWORK_PROTOCOL *, BOOLEAN, EFI_IP_ADDRESS *, EFI_MAC_ADDRESS *) {
  return EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI MnpGroups(EFI_MANAGED_NETWORK_PROTOCOL *, BOOLEAN, EFI_MAC_ADDRESS *) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI MnpTransmit(EFI_MANAGED_NETWORK_PROTOCOL *self, EFI_MANAGED_NETWORK_COMPLETION_TOKEN *token) {
  auto &child = Mnp(self);
  return child.Owner->Transmit(child, token);
}

EFI_STATUS EFIAPI MnpReceive(EFI_MANAGED_NETWORK_PROTOCOL *self, EFI_MANAGED_NETWORK_COMPLETION_TOKEN *token) {
  auto &child = Mnp(self);
  if (!child.Configured) return EFI_NOT_STARTED;
  if (token == nullptr || token->Event == nullptr) return EFI_INVALID_PARAMETER;
  auto queued = [&](auto &queue) { return std::find(queue.begin(), queue.end(), token) != queue.end(); };
  // A token queued twice would be completed twice, so one that waits in either queue is refused.
  if (queued(child.PendingRx) || queued(child.PendingTx)) return EFI_ACCESS_DENIED;
  token->Status = EFI_NOT_READY;
  child.PendingRx.push_back(token);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI MnpCancel(EFI_MANAGED_NETWORK_PROTOCOL *self, EFI_MANAGED_NETWORK_COMPLETION_TOKEN *token) {
  auto &child = Mnp(self);
  if (!child.Configured) return EFI_NOT_STARTED;
  if (token == nullptr) {
    AbortAll(child);
    return EFI_SUCCESS;
  }
  if (!WithdrawToken(child.PendingTx, token) && !WithdrawToken(child.PendingRx, token)) return EFI_NOT_FOUND;
  child.Owner->Complete(token->Event, &token->Status, EFI_ABORTED);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI MnpPoll(EFI_MANAGED_NETWORK_PROTOCOL *self) {
  auto &child = Mnp(self);
  if (!child.Configured) return EFI_NOT_STARTED;
  // The poll serves the whole adapter, so it may complete a token of another child.
  child.Owner->Poll();
  return EFI_SUCCESS;
}

// --- IPv4: present, carries nothing ----------------------------------------------------------------------------------

EFI_STATUS EFIAPI Ip4GetModeData(const EFI_IP4_PROTOCOL *, EFI_IP4_MODE_DATA *, EFI_MANAGED_NETWORK_CONFIG_DATA *,
                                 EFI_SIMPLE_NETWORK_MODE *) {
  return EFI_NOT_STARTED;
}
// No configuration is ever accepted, so a child cannot leave the not-started state that the other
// IPv4 functions report.
EFI_STATUS EFIAPI Ip4Configure(EFI_IP4_PROTOCOL *, EFI_IP4_CONFIG_DATA *) {
  return EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI Ip4Groups(EFI_IP4_PROTOCOL *, BOOLEAN, EFI_IPv4_ADDRESS *) {
  return EFI_NOT_STARTED;
}
EFI_STATUS EFIAPI Ip4Routes(EFI_IP4_PROTOCOL *, BOOLEAN, EFI_IPv4_ADDRESS *, EFI_IPv4_ADDRESS *, EFI_IPv4_ADDRESS *) {
  return EFI_NOT_STARTED;
}
EFI_STATUS EFIAPI Ip4Token(EFI_IP4_PROTOCOL *, EFI_IP4_COMPLETION_TOKEN *) {
  return EFI_NOT_STARTED;
}
EFI_STATUS EFIAPI Ip4Poll(EFI_IP4_PROTOCOL *) {
  return EFI_NOT_STARTED;
}

// --- DHCPv4 ----------------------------------------------------------------------------------------------------------

EFI_STATUS EFIAPI DhcpGetModeData(EFI_DHCP4_PROTOCOL *self, EFI_DHCP4_MODE_DATA *mode) {
  if (mode == nullptr) return EFI_INVALID_PARAMETER;
  *mode = Dhcp(self).Mode;
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI DhcpConfigure(EFI_DHCP4_PROTOCOL *self, EFI_DHCP4_CONFIG_DATA *config) {
  auto &child = Dhcp(self);
  // Refused while an exchange runs (Dhcp4Selecting); a stopped, initialised or bound child may be
  // configured again.
  if (child.Mode.State != Dhcp4Stopped && child.Mode.State != Dhcp4Init && child.Mode.State != Dhcp4Bound)
    return EFI_ACCESS_DENIED;
  child.Configured = config != nullptr;
  if (config != nullptr) child.Mode.State = Dhcp4Init;
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI DhcpStartThunk(EFI_DHCP4_PROTOCOL *self, EFI_EVENT done) {
  auto &child = Dhcp(self);
  if (!child.Configured) return EFI_NOT_STARTED;
  child.Owner->DhcpStart(child, done);
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI DhcpRenewRebind(EFI_DHCP4_PROTOCOL *, BOOLEAN, EFI_EVENT) {
  return EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI DhcpRelease(EFI_DHCP4_PROTOCOL *) {
  return EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI DhcpStopThunk(EFI_DHCP4_PROTOCOL *self) {
  auto &child = Dhcp(self);
  // Also ends a running exchange, because its timer acts only on a child that is still selecting.
  child.Mode.State = Dhcp4Stopped;
  child.Owner->DhcpStopped();
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI DhcpBuild(EFI_DHCP4_PROTOCOL *, EFI_DHCP4_PACKET *, UINT32, UINT8 *, UINT32,
                            EFI_DHCP4_PACKET_OPTION *[], EFI_DHCP4_PACKET **) {
  return EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI DhcpTransmitReceive(EFI_DHCP4_PROTOCOL *, EFI_DHCP4_TRANSMIT_RECEIVE_TOKEN *) {
  return EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI DhcpParse(EFI_DHCP4_PROTOCOL *, EFI_DHCP4_PACKET *, UINT32 *, EFI_DHCP4_PACKET_OPTION *[]) {
  return EFI_UNSUPPORTED;
}

}  // namespace

// The bindings in the order of Kind.
FakeMnp::FakeMnp(FakeUefi &uefi, MacAddress mac)
    : FakeAdapter(uefi, kPciDevice,
                  {&gEfiManagedNetworkServiceBindingProtocolGuid, &gEfiIp4ServiceBindingProtocolGuid,
                   &gEfiDhcp4ServiceBindingProtocolGuid}),
      mac_(mac) {}

// Defined here because the header only declares the child structs, and deleting them through
// unique_ptr needs their full definitions.
FakeMnp::~FakeMnp() = default;

EFI_SIMPLE_NETWORK_MODE FakeMnp::Mode() const {
  EFI_SIMPLE_NETWORK_MODE mode{};
  mode.HwAddressSize = 6;
  mode.MediaHeaderSize = kMediaHeaderSize;
  mode.MaxPacketSize = kMaxPacketSize;
  std::memcpy(mode.CurrentAddress.Addr, mac_.data(), 6);
  std::memcpy(mode.PermanentAddress.Addr, mac_.data(), 6);
  std::memset(mode.BroadcastAddress.Addr, 0xFF, 6);
  mode.MediaPresent = TRUE;
  return mode;
}

// The caller's handle value goes into Install and is replaced by the handle it returns. A kind
// other than kMnp and kIp4 makes a DHCP child.
EFI_STATUS FakeMnp::CreateChild(int kind, EFI_HANDLE *handle) {
  if (handle == nullptr) return EFI_INVALID_PARAMETER;
  if (kind == kMnp) {
    auto child = std::make_unique<MnpChild>();
    child->Protocol = {MnpGetModeData, MnpConfigure, MnpMcastIpToMac, MnpGroups,
                       MnpTransmit,    MnpReceive,   MnpCancel,       MnpPoll};
    child->Owner = this;
    child->Handle = uefi_.Install(gEfiManagedNetworkProtocolGuid, &child->Protocol, *handle);
    *handle = child->Handle;
    // Only the unique_ptr moves; the child keeps its address, so the installed protocol pointer
    // stays good when the vector grows.
    mnpChildren_.push_back(std::move(child));
  } else if (kind == kIp4) {
    auto child = std::make_unique<Ip4Child>();
    child->Protocol = {Ip4GetModeData, Ip4Configure, Ip4Groups, Ip4Routes, Ip4Token, Ip4Token, Ip4Token, Ip4Poll};
    child->Handle = uefi_.Install(gEfiIp4ProtocolGuid, &child->Protocol, *handle);
    *handle = child->Handle;
    ip4Children_.push_back(std::move(child));
  } else {
    auto child = std::make_unique<DhcpChild>();
    child->Protocol = {DhcpGetModeData, DhcpConfigure, DhcpStartThunk,      DhcpRenewRebind, DhcpRelease,
                       DhcpStopThunk,   DhcpBuild,     DhcpTransmitReceive, DhcpParse};
    child->Owner = this;
    // Read once, at creation, so a test must set both fields before the client creates its child.
    // The child is bound but not configured: Start answers EFI_NOT_STARTED until Configure is
    // called.
    if (DhcpAlreadyBound && Lease) {
      child->Mode.State = Dhcp4Bound;
      child->Mode.ClientAddress = Lease->Client;
      child->Mode.SubnetMask = Lease->Mask;
      child->Mode.RouterAddress = Lease->Router;
    }
    child->Handle = uefi_.Install(gEfiDhcp4ProtocolGuid, &child->Protocol, *handle);
    *handle = child->Handle;
    dhcpChildren_.push_back(std::move(child));
  }
  return EFI_SUCCESS;
}

EFI_STATUS FakeMnp::DestroyChild(int kind, EFI_HANDLE handle) {
  if (kind == kMnp) {
    return DestroyIn(mnpChildren_, gEfiManagedNetworkProtocolGuid, handle, [](MnpChild &c) { AbortAll(c); });
  }
  if (kind == kIp4) return DestroyIn(ip4Children_, gEfiIp4ProtocolGuid, handle, [](Ip4Child &) {});
  return DestroyIn(dhcpChildren_, gEfiDhcp4ProtocolGuid, handle, [](DhcpChild &) {});
}

// Checks the frame, records it and lets the peer answer at once; only the token waits for a Poll.
// A refused call records nothing and leaves the token as it was.
EFI_STATUS FakeMnp::Transmit(MnpChild &child, EFI_MANAGED_NETWORK_COMPLETION_TOKEN *token) {
  if (!child.Configured) return EFI_NOT_STARTED;
  if (token == nullptr || token->Event == nullptr || token->Packet.TxData == nullptr) return EFI_INVALID_PARAMETER;
  const EFI_MANAGED_NETWORK_TRANSMIT_DATA &tx = *token->Packet.TxData;
  // Joins the fragments into a copy, so the record does not depend on the client's buffers. For
  // example, a 14-byte header fragment and a 46-byte data fragment give 60 bytes, which must equal
  // HeaderLength 14 + DataLength 46.
  std::vector<UINT8> frame;
  for (UINT32 i = 0; i < tx.FragmentCount; ++i) {
    const auto *bytes = static_cast<const UINT8 *>(tx.FragmentTable[i].FragmentBuffer);
    frame.insert(frame.end(), bytes, bytes + tx.FragmentTable[i].FragmentLength);
  }
  // A frame with its own media header: the header and the data must make up the fragments exactly.
  if (tx.FragmentCount == 0 || tx.HeaderLength != kMediaHeaderSize ||
      frame.size() != size_t{tx.HeaderLength} + tx.DataLength || tx.DataLength > kMaxPacketSize)
    return EFI_INVALID_PARAMETER;
  token->Status = EFI_NOT_READY;
  child.PendingTx.push_back(token);
  sent_.push_back(frame);
  if (peer_) {
    // Answers go to the shared inbox, and Poll finishes waiting transmits before it looks there,
    // so this frame's token completes before its answer arrives.
    for (auto &reply : peer_(frame)) inbox_.push_back(std::move(reply));
  }
  return EFI_SUCCESS;
}

void FakeMnp::Poll() {
  uefi_.AdvanceTime(kPollMs);
  CloseRecycledEvents();
  // One transmit per poll, in the order the children were created; no frame is delivered while any
  // transmit waits.
  for (auto &child : mnpChildren_) {
    if (!child->PendingTx.empty()) {
      auto *token = child->PendingTx.front();
      child->PendingTx.pop_front();
      Complete(token->Event, &token->Status, EFI_SUCCESS);
      return;
    }
  }
  if (inbox_.empty()) return;
  std::vector<UINT8> frame = std::move(inbox_.front());
  // Taken out before a receiver is found, so a frame nobody wants cannot block those behind it.
  inbox_.pop_front();
  if (frame.size() < kMediaHeaderSize) return;
  // Network byte order: 0x08 followed by 0x06 gives 0x0806. The size check above makes both bytes
  // readable.
  const UINT16 etherType = static_cast<UINT16>((frame[12] << 8) | frame[13]);
  for (auto &child : mnpChildren_) {
    const UINT16 filter = child->Config.ProtocolTypeFilter;  // 0 takes every EtherType
    // The first matching child with a waiting receive gets the frame; it is not copied to others.
    if (!child->Configured || (filter != 0 && filter != etherType) || child->PendingRx.empty()) continue;
    // The frame moves into held storage and the pointers below lead into held.Bytes, so they
    // outlive this call. Moving inside the loop works because this pass ends with a return.
    auto &held = Hold<EFI_MANAGED_NETWORK_RECEIVE_DATA>(std::move(frame));
    EFI_MANAGED_NETWORK_RECEIVE_DATA &rx = held.Receive;
    rx.RecycleEvent = held.Recycle;
    rx.PacketLength = static_cast<UINT32>(held.Bytes.size());
    rx.HeaderLength = kMediaHeaderSize;
    rx.AddressLength = 6;
    // For a 60-byte frame this is 60 - 14 = 46.
    rx.DataLength = rx.PacketLength - kMediaHeaderSize;
    rx.ProtocolType = etherType;
    rx.BroadcastFlag = std::all_of(held.Bytes.begin(), held.Bytes.begin() + 6, [](UINT8 b) { return b == 0xFF; });
    rx.MediaHeader = held.Bytes.data();
    rx.DestinationAddress = held.Bytes.data();
    rx.SourceAddress = held.Bytes.data() + 6;
    rx.PacketData = held.Bytes.data() + kMediaHeaderSize;
    auto *token = child->PendingRx.front();
    child->PendingRx.pop_front();
    token->Packet.RxData = &rx;
    Complete(token->Event, &token->Status, EFI_SUCCESS);
    return;
  }
  // No child takes it: dropped, as on the wire.
}

// Without a lease the child stays selecting and this call never signals done.
void FakeMnp::DhcpStart(DhcpChild &child, EFI_EVENT done) {
  child.Mode.State = Dhcp4Selecting;
  if (!Lease) return;
  // The timer keeps the handle, not a reference, since the child may be destroyed before it fires.
  // It also copies the lease, so a later change to Lease affects only later exchanges.
  const EFI_HANDLE handle = child.Handle;
  const DhcpLease lease = *Lease;
  uefi_.After(DhcpMs, [this, handle, lease, done]() {
    auto found =
        std::find_if(dhcpChildren_.begin(), dhcpChildren_.end(), [&](const auto &c) { return c->Handle == handle; });
    // Destroyed or stopped in the meantime: nothing is written and done is not signalled.
    if (found == dhcpChildren_.end() || (*found)->Mode.State != Dhcp4Selecting) return;
    EFI_DHCP4_MODE_DATA &mode = (*found)->Mode;
    // The mode is complete before the event fires, so whoever reacts to done reads the final state
    // and addresses.
    mode.State = lease.EndState;
    mode.ClientAddress = lease.Client;
    mode.SubnetMask = lease.Mask;
    mode.RouterAddress = lease.Router;
    if (done != nullptr) uefi_.Events().SignalEvent(done);
  });
}

size_t FakeMnp::LiveChildren() const {
  return mnpChildren_.size() + ip4Children_.size() + dhcpChildren_.size();
}

// DHCP and IPv4 children have no token queues, so only managed network children count.
size_t FakeMnp::PendingTokens() const {
  size_t count = 0;
  for (const auto &child : mnpChildren_) count += child->PendingTx.size() + child->PendingRx.size();
  return count;
}

size_t FakeMnp::UnrecycledFrames() const {
  return Unrecycled();
}

}  // namespace fake_uefi
