// The adapter layer under the managed network that carries IPv4 over the published PPPoE session. It replaces
// three operations of each adapter's simple network interface (GetStatus, Transmit, Receive) and calls the
// adapter's own ones. A wrapped transmit goes out from a buffer of this layer, so GetStatus hands the caller's
// buffer back in its place; a transmit that is answered here (ARP) or dropped is handed back the same way.
#include "board/net/pppoe_link.h"

#include <cstring>

#include "board/net/pppoe_wire.h"
#include "engine/core/base/debug_print.h"
#include "protocols/network_clients.h"
#include "runtime/services.h"
#include "uefi/network.h"

namespace board::net {
namespace {

constexpr UINTN kMaxAdapters = 4;
constexpr UINTN kMaxInFlight = 32;    // wrapped transmits the adapter may hold at once
constexpr UINTN kMaxHandedBack = 16;  // transmits finished here, waiting for GetStatus
constexpr UINTN kMaxAnswers = 4;      // ARP replies waiting for Receive
constexpr UINTN kMaxFrame = kEthernetHeaderSize + kSessionHeaderSize + kSessionMtu;
constexpr UINTN kAnswerFrame = kEthernetHeaderSize + kArpPacketSize;
constexpr UINT32 kTransmitInterrupt = 0x02;
constexpr UINTN kMacSize = 6;
constexpr UINTN kEtherTypeAt = 12;

struct Adapter {
  EFI_SIMPLE_NETWORK_PROTOCOL *Snp;
  EFI_SIMPLE_NETWORK_GET_STATUS GetStatus;
  EFI_SIMPLE_NETWORK_TRANSMIT Transmit;
  EFI_SIMPLE_NETWORK_RECEIVE Receive;
};

struct InFlight {
  Adapter *Owner;  // null when free
  VOID *Callers;   // the buffer the caller gave
  UINT8 Frame[kMaxFrame];
};

struct HandedBack {
  Adapter *Owner;
  VOID *Callers;
};

struct Answer {
  Adapter *Owner;
  UINTN Size;
  UINT8 Frame[kAnswerFrame];
};

Adapter gAdapters[kMaxAdapters];
UINTN gAdapterCount = 0;
InFlight gInFlight[kMaxInFlight];
HandedBack gHandedBack[kMaxHandedBack];
Answer gAnswers[kMaxAnswers];
PppoeLinkCounters gCounters = {};
UINT16 gAnnouncedSession = 0;
EFI_EVENT gArrival = nullptr;
VOID *gRegistration = nullptr;

// The adapter state is shared by the managed network's timer and its callers; both run at TPL_CALLBACK at most,
// which is also the level the adapter's own operations raise to.
class CallbackLevel {
 public:
  CallbackLevel() : old_(gBS->RaiseTPL(TPL_CALLBACK)) {}
  ~CallbackLevel() { gBS->RestoreTPL(old_); }
  CallbackLevel(const CallbackLevel &) = delete;
  CallbackLevel &operator=(const CallbackLevel &) = delete;

 private:
  EFI_TPL old_;
};

Adapter *AdapterOf(EFI_SIMPLE_NETWORK_PROTOCOL *snp) {
  for (UINTN i = 0; i < gAdapterCount; ++i)
    if (gAdapters[i].Snp == snp) return &gAdapters[i];
  return nullptr;
}

// The published session when it is up on this adapter. The record is looked up on every call: setup frees it when
// it unloads, so no pointer to it is kept.
const PPPOE_SESSION_DATA *ActiveSession(const Adapter &adapter) {
  PPPOE_SESSION_DATA *session = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gVornPppoeDataGuid, nullptr, reinterpret_cast<VOID **>(&session))) ||
      session == nullptr || session->Active != 1)
    return nullptr;
  const EFI_SIMPLE_NETWORK_MODE *mode = adapter.Snp->Mode;
  if (mode == nullptr || std::memcmp(mode->CurrentAddress.Addr, session->ClientAddress, kMacSize) != 0) return nullptr;
  if (session->SessionId != gAnnouncedSession) {
    gAnnouncedSession = session->SessionId;
    DebugPrint(0, "netadapters: IPv4 over PPPoE session %04x\n",
               static_cast<UINT16>((session->SessionId & 0xFF) << 8 | session->SessionId >> 8));
  }
  return session;
}

bool HandBack(Adapter *adapter, VOID *callers) {
  for (HandedBack &slot : gHandedBack) {
    if (slot.Owner != nullptr) continue;
    slot = {adapter, callers};
    return true;
  }
  return false;
}

bool TakeHandedBack(Adapter *adapter, VOID **callers) {
  for (HandedBack &slot : gHandedBack) {
    if (slot.Owner != adapter) continue;
    *callers = slot.Callers;
    slot = {};
    return true;
  }
  return false;
}

bool FreeSlotsFor(UINTN answers) {
  UINTN freeHandedBack = 0;
  for (const HandedBack &slot : gHandedBack) freeHandedBack += slot.Owner == nullptr;
  UINTN freeAnswers = 0;
  for (const Answer &slot : gAnswers) freeAnswers += slot.Owner == nullptr;
  return freeHandedBack >= 1 && freeAnswers >= answers;
}

EFI_STATUS EFIAPI LinkGetStatus(EFI_SIMPLE_NETWORK_PROTOCOL *This, UINT32 *interruptStatus, VOID **txBuf) {
  CallbackLevel level;
  Adapter *adapter = AdapterOf(This);
  if (adapter == nullptr) return EFI_DEVICE_ERROR;
  const EFI_STATUS status = adapter->GetStatus(This, interruptStatus, txBuf);
  if (EFI_ERROR(status) || txBuf == nullptr) return status;
  if (*txBuf != nullptr) {
    for (InFlight &slot : gInFlight) {
      if (slot.Owner != adapter || *txBuf != slot.Frame) continue;
      *txBuf = slot.Callers;
      slot.Owner = nullptr;
      break;
    }
    return status;
  }
  if (TakeHandedBack(adapter, txBuf) && interruptStatus != nullptr) *interruptStatus |= kTransmitInterrupt;
  return status;
}

// The frame's EtherType and payload, whether the caller gave a whole frame or left the header to the adapter.
bool SplitTransmit(UINTN headerSize, UINTN bufferSize, VOID *buffer, const UINT16 *protocol, UINT16 *etherType,
                   std::span<const UINT8> *payload) {
  const auto *bytes = static_cast<const UINT8 *>(buffer);
  if (buffer == nullptr || bufferSize < kEthernetHeaderSize) return false;
  if (headerSize != 0) {
    if (protocol == nullptr || headerSize > bufferSize) return false;
    *etherType = *protocol;
    *payload = {bytes + headerSize, bufferSize - headerSize};
    return true;
  }
  *etherType = static_cast<UINT16>(bytes[kEtherTypeAt] << 8 | bytes[kEtherTypeAt + 1]);
  *payload = {bytes + kEthernetHeaderSize, bufferSize - kEthernetHeaderSize};
  return true;
}

EFI_STATUS TransmitIpv4(Adapter *adapter, const PPPOE_SESSION_DATA &session, std::span<const UINT8> ipv4,
                        VOID *callers) {
  if (ipv4.size() > kSessionMtu) {
    // Nothing this large fits the session; the sender learns of it as of any lost packet.
    ++gCounters.Dropped;
    return HandBack(adapter, callers) ? EFI_SUCCESS : EFI_NOT_READY;
  }
  InFlight *slot = nullptr;
  for (InFlight &candidate : gInFlight) {
    if (candidate.Owner != nullptr) continue;
    slot = &candidate;
    break;
  }
  if (slot == nullptr) return EFI_NOT_READY;  // the caller recycles and tries again
  const UINTN size = WrapIpv4(session, ipv4, slot->Frame);
  if (size == 0) return EFI_INVALID_PARAMETER;
  ClampTcpMss(std::span<UINT8>(slot->Frame + kEthernetHeaderSize + kSessionHeaderSize, ipv4.size()));
  slot->Owner = adapter;
  slot->Callers = callers;
  const EFI_STATUS status = adapter->Transmit(adapter->Snp, 0, size, slot->Frame, nullptr, nullptr, nullptr);
  if (EFI_ERROR(status)) {
    slot->Owner = nullptr;
    return status;
  }
  ++gCounters.Wrapped;
  return EFI_SUCCESS;
}

EFI_STATUS AnswerArp(Adapter *adapter, const PPPOE_SESSION_DATA &session, std::span<const UINT8> arp, VOID *callers) {
  if (!FreeSlotsFor(1)) return EFI_NOT_READY;
  // ARP never reaches the session: a request is answered here, anything else is dropped.
  for (Answer &slot : gAnswers) {
    if (slot.Owner != nullptr) continue;
    slot.Size = ArpReply(session, arp, slot.Frame);
    if (slot.Size != 0) {
      slot.Owner = adapter;
      ++gCounters.ArpAnswered;
    }
    break;
  }
  HandBack(adapter, callers);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI LinkTransmit(EFI_SIMPLE_NETWORK_PROTOCOL *This, UINTN headerSize, UINTN bufferSize, VOID *buffer,
                               EFI_MAC_ADDRESS *source, EFI_MAC_ADDRESS *destination, UINT16 *protocol) {
  CallbackLevel level;
  Adapter *adapter = AdapterOf(This);
  if (adapter == nullptr) return EFI_DEVICE_ERROR;
  const PPPOE_SESSION_DATA *session = ActiveSession(*adapter);
  UINT16 etherType = 0;
  std::span<const UINT8> payload;
  if (session != nullptr && SplitTransmit(headerSize, bufferSize, buffer, protocol, &etherType, &payload)) {
    if (etherType == kEtherTypeIpv4) return TransmitIpv4(adapter, *session, payload, buffer);
    if (etherType == kEtherTypeArp) return AnswerArp(adapter, *session, payload, buffer);
  }
  return adapter->Transmit(This, headerSize, bufferSize, buffer, source, destination, protocol);
}

void ReportFrame(const UINT8 *frame, UINTN size, UINTN *headerSize, EFI_MAC_ADDRESS *source,
                 EFI_MAC_ADDRESS *destination, UINT16 *protocol) {
  if (headerSize != nullptr) *headerSize = kEthernetHeaderSize;
  if (destination != nullptr) {
    *destination = {};
    std::memcpy(destination->Addr, frame, kMacSize);
  }
  if (source != nullptr) {
    *source = {};
    std::memcpy(source->Addr, frame + kMacSize, kMacSize);
  }
  if (protocol != nullptr && size >= kEthernetHeaderSize)
    *protocol = static_cast<UINT16>(frame[kEtherTypeAt] << 8 | frame[kEtherTypeAt + 1]);
}

EFI_STATUS EFIAPI LinkReceive(EFI_SIMPLE_NETWORK_PROTOCOL *This, UINTN *headerSize, UINTN *bufferSize, VOID *buffer,
                              EFI_MAC_ADDRESS *source, EFI_MAC_ADDRESS *destination, UINT16 *protocol) {
  CallbackLevel level;
  Adapter *adapter = AdapterOf(This);
  if (adapter == nullptr) return EFI_DEVICE_ERROR;
  const PPPOE_SESSION_DATA *session = ActiveSession(*adapter);
  if (session != nullptr && bufferSize != nullptr && buffer != nullptr) {
    for (Answer &answer : gAnswers) {
      if (answer.Owner != adapter) continue;
      if (*bufferSize < answer.Size) {
        *bufferSize = answer.Size;
        return EFI_BUFFER_TOO_SMALL;
      }
      std::memcpy(buffer, answer.Frame, answer.Size);
      *bufferSize = answer.Size;
      ReportFrame(answer.Frame, answer.Size, headerSize, source, destination, protocol);
      answer.Owner = nullptr;
      return EFI_SUCCESS;
    }
  }
  const EFI_STATUS status = adapter->Receive(This, headerSize, bufferSize, buffer, source, destination, protocol);
  if (EFI_ERROR(status) || session == nullptr || bufferSize == nullptr || buffer == nullptr) return status;
  auto *frame = static_cast<UINT8 *>(buffer);
  const std::span<const UINT8> ipv4 = SessionIpv4(*session, std::span<const UINT8>(frame, *bufferSize));
  if (ipv4.empty()) return status;
  // The packet moves 8 bytes forward in place, behind a plain Ethernet header.
  const UINTN ipv4Size = ipv4.size();
  std::memmove(frame + kEthernetHeaderSize, ipv4.data(), ipv4Size);
  std::memcpy(frame, session->ClientAddress, kMacSize);
  std::memcpy(frame + kMacSize, session->ServerAddress, kMacSize);
  frame[kEtherTypeAt] = static_cast<UINT8>(kEtherTypeIpv4 >> 8);
  frame[kEtherTypeAt + 1] = static_cast<UINT8>(kEtherTypeIpv4);
  *bufferSize = kEthernetHeaderSize + ipv4Size;
  ReportFrame(frame, *bufferSize, headerSize, source, destination, protocol);
  ++gCounters.Unwrapped;
  return status;
}

void TakeOver(EFI_SIMPLE_NETWORK_PROTOCOL *snp) {
  if (snp == nullptr || AdapterOf(snp) != nullptr) return;
  if (gAdapterCount == kMaxAdapters) {
    DebugPrint(0, "netadapters: no room for another adapter; it carries no PPPoE\n");
    return;
  }
  CallbackLevel level;
  gAdapters[gAdapterCount++] = {snp, snp->GetStatus, snp->Transmit, snp->Receive};
  snp->GetStatus = LinkGetStatus;
  snp->Transmit = LinkTransmit;
  snp->Receive = LinkReceive;
  gCounters.Adapters = gAdapterCount;
  DebugPrint(0, "netadapters: adapter %d can carry PPPoE\n", gAdapterCount);
}

void TakeOverAll() {
  UINTN count = 0;
  EFI_HANDLE *handles = nullptr;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &gEfiSimpleNetworkProtocolGuid, nullptr, &count, &handles))) return;
  for (UINTN i = 0; i < count; ++i) {
    EFI_SIMPLE_NETWORK_PROTOCOL *snp = nullptr;
    if (!EFI_ERROR(gBS->HandleProtocol(handles[i], &gEfiSimpleNetworkProtocolGuid, reinterpret_cast<VOID **>(&snp))))
      TakeOver(snp);
  }
  gBS->FreePool(handles);
}

VOID EFIAPI OnAdapterArrival(EFI_EVENT, VOID *) {
  TakeOverAll();
}

}  // namespace

EFI_STATUS StartPppoeLink() {
  TakeOverAll();
  EFI_STATUS status = gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnAdapterArrival, nullptr, &gArrival);
  if (EFI_ERROR(status)) return status;
  return gBS->RegisterProtocolNotify(&gEfiSimpleNetworkProtocolGuid, gArrival, &gRegistration);
}

PppoeLinkCounters PppoeLinkStatistics() {
  return gCounters;
}

}  // namespace board::net
