// A raw Ethernet adapter for host tests: the managed network service binding (with children that behave like the
// firmware's: one EtherType filter each, tokens completed during Poll, a NULL Configure or Cancel withdrawing them
// with EFI_ABORTED, received frames held until their recycle signal), an IPv4 service binding whose children carry
// nothing, and a DHCPv4 service binding whose children lease what the test says. A scripted peer on the wire sees
// every frame sent and answers with frames of its own. Every Poll takes one millisecond of virtual time.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "tests/fake_uefi/fake_adapter.h"
#include "uefi/base.h"
#include "uefi/network.h"

namespace fake_uefi {

class FakeUefi;

using MacAddress = std::array<UINT8, 6>;

// What the DHCPv4 children report when an exchange ends (nullopt: no server answers).
struct DhcpLease {
  EFI_IPv4_ADDRESS Client;
  EFI_IPv4_ADDRESS Mask;
  EFI_IPv4_ADDRESS Router;
  EFI_DHCP4_STATE EndState = Dhcp4Bound;
};

class FakeMnp : public FakeAdapter {
 public:
  explicit FakeMnp(FakeUefi &uefi, MacAddress mac = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01});
  ~FakeMnp() override;
  FakeMnp(const FakeMnp &) = delete;
  FakeMnp &operator=(const FakeMnp &) = delete;

  const MacAddress &Mac() const { return mac_; }

  // Called for every frame a child sends (a complete Ethernet frame); the frames it returns arrive on later polls.
  using Peer = std::function<std::vector<std::vector<UINT8>>(const std::vector<UINT8> &sent)>;
  void OnFrame(Peer peer) { peer_ = std::move(peer); }
  // A frame from the wire, delivered on a later poll to a child whose filter takes its EtherType.
  void Deliver(std::vector<UINT8> frame) { inbox_.push_back(std::move(frame)); }
  const std::vector<std::vector<UINT8>> &Sent() const { return sent_; }

  // DHCP: the lease an exchange ends with; nullopt leaves it running for ever (a network without a server).
  std::optional<DhcpLease> Lease;
  // How many polls of virtual time a DHCP exchange takes.
  UINT64 DhcpMs = 1500;
  bool DhcpAlreadyBound = false;
  size_t DhcpStops() const { return dhcpStops_; }

  size_t LiveChildren() const;
  size_t PendingTokens() const;
  size_t UnrecycledFrames() const;

  struct MnpChild;
  struct Ip4Child;
  struct DhcpChild;
  EFI_STATUS CreateChild(int kind, EFI_HANDLE *child) override;
  EFI_STATUS DestroyChild(int kind, EFI_HANDLE child) override;
  EFI_STATUS Transmit(MnpChild &child, EFI_MANAGED_NETWORK_COMPLETION_TOKEN *token);
  void Poll();
  void DhcpStart(DhcpChild &child, EFI_EVENT done);
  void DhcpStopped() { ++dhcpStops_; }
  EFI_SIMPLE_NETWORK_MODE Mode() const;

 private:
  MacAddress mac_;
  std::vector<std::unique_ptr<MnpChild>> mnpChildren_;
  std::vector<std::unique_ptr<Ip4Child>> ip4Children_;
  std::vector<std::unique_ptr<DhcpChild>> dhcpChildren_;
  std::deque<std::vector<UINT8>> inbox_;
  std::vector<std::vector<UINT8>> sent_;
  Peer peer_;
  size_t dhcpStops_ = 0;
};

}  // namespace fake_uefi
