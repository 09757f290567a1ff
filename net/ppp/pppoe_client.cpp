// The PPPoE client: a managed network child on one controller, discovery (PADI, PADO, PADR, PADS, PADT) driven by
// a 0.5-second timer and the receive notify function, the session phase that runs PPP up to IPCP, and the
// published session record. Frames from the wire are checked against what arrived before anything is read.
#include <cstring>

#include "data/build_settings.h"
#include "engine/core/base/debug_print.h"
#include "engine/core/base/pool.h"
#include "net/net_common.h"
#include "net/ppp/ppp_engine.h"
#include "net/ppp/pppoe_frame.h"
#include "runtime/hw/hw.h"
#include "runtime/services.h"

struct PPPOE_RECEIVE_CONTEXT {
  PPPOE_SERVICE *Service;
  VOID (*Handler)(EFI_STATUS status, PPPOE_SERVICE *service);
  EFI_MANAGED_NETWORK_COMPLETION_TOKEN Token;
};

namespace {

constexpr UINT64 kTimerPeriod = 5000000;  // 0.5 s in 100 ns units
constexpr UINT32 kMaxResends = 5;
constexpr UINT8 kBroadcastMac[kMacSize] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr UINT16 kDelayPort = 0xEB;
constexpr UINTN kDelayReads = 10;
constexpr UINTN kTraceBytes = 30;
// Every frame the client builds has room for a full set of tags.
constexpr UINTN kDiscoveryFrameSize = kPppoeMaxFrameSize;
// RFC 1661's restart timer and Max-Configure, for our LCP request only.
constexpr UINT64 kLcpRestartMs = 3000;
constexpr UINT32 kLcpMaxConfigure = 10;

PPPOE_SESSION_DATA *gPublishedSession = nullptr;

struct TRANSMIT_CONTEXT {
  EFI_MANAGED_NETWORK_COMPLETION_TOKEN Token;
  EFI_MANAGED_NETWORK_TRANSMIT_DATA TxData;
  UINT8 *Frame;
};

// PAP and CHAP frames carry the password or its digest: their bytes never reach the log.
bool MayDump(const UINT8 *frame) {
  if (GetBe16(frame + kEthType) != kEtherTypeSession || PppoeLength(frame) < 2) return true;
  const UINT16 protocol = GetBe16(frame + kPppProtocolAt);
  return protocol != kPppProtocolPap && protocol != kPppProtocolChap;
}

void TraceFrame(const CHAR8 *title, const UINT8 *frame) {
  DebugPrint(kNetTraceLevel, "%a: Protocol Type=%x, VersionType=%x, code=%02x, Session ID=%04x, Length=%04x\n", title,
             GetBe16(frame + kEthType), frame[kPppoeVerTypeAt], frame[kPppoeCodeAt], GetBe16(frame + kPppoeSessionIdAt),
             PppoeLength(frame));
  if (!MayDump(frame)) return;
  // The payload bytes that are there, at most 30, as two lines.
  const UINTN count = PppoeLength(frame) < kTraceBytes ? PppoeLength(frame) : kTraceBytes;
  CHAR8 line[kTraceBytes * 3 + 32];
  UINTN at = 0;
  static constexpr CHAR8 kDigits[] = "0123456789abcdef";
  for (UINTN i = 0; i < count; ++i) {
    const UINT8 byte = frame[kPppoeHeaderSize + i];
    line[at++] = kDigits[byte >> 4];
    line[at++] = kDigits[byte & 0xF];
    if (i < 16) line[at++] = ' ';
  }
  line[at] = '\0';
  DebugPrint(kNetTraceLevel, "data(first 30 bytes)= %a\n", line);
}

VOID EFIAPI TransmitDone(EFI_EVENT, VOID *context) {
  auto *transmit = static_cast<TRANSMIT_CONTEXT *>(context);
  gBS->CloseEvent(transmit->Token.Event);
  FreePoolAndNull(&transmit->Frame);
  FreePoolAndNull(&transmit);
}

bool SameMac(const UINT8 *a, const UINT8 *b) {
  return std::memcmp(a, b, kMacSize) == 0;
}

const UINT8 *OwnMac(const PPPOE_SERVICE *service) {
  return service->SnpMode.CurrentAddress.Addr;
}

// While the session is negotiated the child takes every EtherType (filter 0) and the receive path keeps only
// PPPoE's two: a filter of 0x8864 alone would never see the concentrator's PADT, and would lose a request sent
// right behind the PADS while the filter changes. Once IPv4 runs over the session nothing waits on a PADT any
// more, and the child narrows to 0x8864: it would otherwise be handed a copy of every IPv4 frame, which the
// managed network keeps queued for it until it is taken.
constexpr UINT16 kAnyEtherType = 0;

enum class MnpStage { Discovery, Negotiation, Data };

EFI_STATUS SetMnpStage(PPPOE_SERVICE *service, MnpStage stage) {
  EFI_MANAGED_NETWORK_CONFIG_DATA &config = service->MnpConfig;
  config = {};
  config.ProtocolTypeFilter = stage == MnpStage::Discovery     ? kEtherTypeDiscovery
                              : stage == MnpStage::Negotiation ? kAnyEtherType
                                                               : kEtherTypeSession;
  config.EnableUnicastReceive = TRUE;
  config.EnableBroadcastReceive = TRUE;
  config.FlushQueuesOnReset = TRUE;
  config.DisableBackgroundPolling = FALSE;
  return service->ManagedNetwork->Configure(service->ManagedNetwork, &config);
}

// A discovery frame with its headers: destination, own source, EtherType 0x8863, code and session id.
UINT8 *NewDiscoveryFrame(PPPOE_SERVICE *service, const UINT8 *destination, UINT8 code, UINT16 sessionIdWire) {
  auto *frame = static_cast<UINT8 *>(EfiLibAllocateZeroPool(kDiscoveryFrameSize));
  if (frame == nullptr) return nullptr;
  std::memcpy(frame + kEthDestination, destination, kMacSize);
  std::memcpy(frame + kEthSource, service->Address->OwnMac, kMacSize);
  PutBe16(frame + kEthType, kEtherTypeDiscovery);
  frame[kPppoeVerTypeAt] = kPppoeVersionType;
  frame[kPppoeCodeAt] = code;
  std::memcpy(frame + kPppoeSessionIdAt, &sessionIdWire, 2);
  return frame;
}

void AppendHostUniq(PPPOE_SERVICE *service, UINT8 *frame) {
  const UINT32 counter = service->HostUniq;
  const UINT8 value[4] = {static_cast<UINT8>(counter), static_cast<UINT8>(counter >> 8),
                          static_cast<UINT8>(counter >> 16), static_cast<UINT8>(counter >> 24)};
  AppendTag(frame, PppoeTagHostUniq, value, sizeof(value));
}

void SendPadi(PPPOE_SERVICE *service) {
  DebugPrint(kNetTraceLevel, "PPPOE PADI\n");
  ++service->HostUniq;
  UINT8 *frame = NewDiscoveryFrame(service, kBroadcastMac, PppoeCodePadi, 0);
  if (frame == nullptr) {
    DebugPrint(kNetTraceLevel, "EFI OUT OF RESOURCES\n");
    return;
  }
  const PPPOE_CONFIG *config = service->Config;
  AppendTag(frame, PppoeTagServiceName, config->ServiceName, static_cast<UINT16>(config->ServiceNameLength));
  AppendHostUniq(service, frame);
  PPPOE_Send_Frame(service, frame);
}

void SendPadr(PPPOE_SERVICE *service) {
  DebugPrint(kNetTraceLevel, "PPPOE PADR\n");
  ++service->HostUniq;
  UINT8 *frame = NewDiscoveryFrame(service, service->Address->ServerMac, PppoeCodePadr, 0);
  if (frame == nullptr) {
    DebugPrint(kNetTraceLevel, "EFI_OUT_OF_RESOURCES\n");
    return;
  }
  const PPPOE_CONFIG *config = service->Config;
  if (config->ServiceNameLength != 0)
    AppendTag(frame, PppoeTagServiceName, config->ServiceName, static_cast<UINT16>(config->ServiceNameLength));
  AppendHostUniq(service, frame);
  if (config->ACCookie != nullptr)
    AppendTag(frame, PppoeTagAcCookie, config->ACCookie, static_cast<UINT16>(config->ACCookieLength));
  PPPOE_Send_Frame(service, frame);
}

void SendPadt(PPPOE_SERVICE *service) {
  DebugPrint(kNetTraceLevel, "PPPOE PADT\n");
  ++service->HostUniq;
  UINT8 *frame = NewDiscoveryFrame(service, service->Address->ServerMac, PppoeCodePadt, service->Address->SessionId);
  if (frame == nullptr) {
    DebugPrint(kNetTraceLevel, "EFI_OUT_OF_RESOURCES\n");
    return;
  }
  PPPOE_Send_Frame(service, frame);
}

void ForgetBytes(UINT8 **bytes, UINT32 *length) {
  FreePoolAndNull(bytes);
  *length = 0;
}

void PPPOETerminate(PPPOE_SERVICE *service) {
  DebugPrint(kNetTraceLevel, "PPPOETerminate\n");
  if (service->State == PppoeStateIdle) {
    DebugPrint(kNetTraceLevel, "PPPOE Current State is IDLE\n");
    return;
  }
  if (service->State == PppoeStateSession) SendPadt(service);
  service->State = PppoeStateIdle;
  DebugPrint(kNetTraceLevel, "PPPOEState set to IDLE\n");
  PPPOE_CONFIG *config = service->Config;
  ForgetBytes(&config->ACName, &config->ACNameLength);
  ForgetBytes(&config->ServiceName, &config->ServiceNameLength);
  ForgetBytes(&config->ACCookie, &config->ACCookieLength);
}

// A tag value from the wire as text for a trace: it has no terminator, so it is copied by its length, cut to
// what a trace line holds, and anything unprintable shows as '.'.
void TraceTagText(const CHAR8 *format, const UINT8 *value, UINTN length) {
  constexpr UINTN kMaxTraceText = 64;
  CHAR8 text[kMaxTraceText + 1];
  const UINTN count = value == nullptr ? 0 : (length < kMaxTraceText ? length : kMaxTraceText);
  for (UINTN i = 0; i < count; ++i) text[i] = value[i] >= 0x20 && value[i] < 0x7F ? static_cast<CHAR8>(value[i]) : '.';
  text[count] = '\0';
  DebugPrint(kNetTraceLevel, format, text);
}

// Keeps a copy of `value` in `*kept`, or checks it against the copy kept from an earlier offer. The AC name is
// also traced, both as kept and as received, when they differ.
bool KeepOrMatch(UINT8 **kept, UINT32 *keptLength, const UINT8 *value, UINT16 length, const CHAR8 *what,
                 bool traceNames = false) {
  if (*kept != nullptr) {
    if (*keptLength == length && std::memcmp(*kept, value, length) == 0) return true;
    if (traceNames) {
      TraceTagText("ConfigData->ACName is %a\n", *kept, *keptLength);
      TraceTagText("Received ACName is %a\n", value, length);
    }
    DebugPrint(kNetTraceLevel, "%a different with earlier record\n", what);
    return false;
  }
  *kept = static_cast<UINT8 *>(EfiLibAllocateZeroPool(length + 1u));
  if (*kept == nullptr) return false;
  if (length != 0) std::memcpy(*kept, value, length);
  *keptLength = length;
  return true;
}

void HandlePado(PPPOE_SERVICE *service, const UINT8 *frame) {
  DebugPrint(kNetTraceLevel, "PPPOE Receive PADO\n");
  PPPOE_CONFIG *config = service->Config;
  PPPOE_DISCOVERY_TAGS tags;
  ParseDiscoveryTags(frame, config->ServiceName, config->ServiceNameLength, &tags);
  if (tags.HostUniqWrongLength) {
    DebugPrint(kNetTraceLevel, "Host-Uniq tag has wrong length: %x\n", tags.HostUniqLength);
    return;
  }
  if (!tags.HaveHostUniq) {
    DebugPrint(kNetTraceLevel, "HaveHostUniq = 0\n");
    return;
  }
  if (!tags.HaveAcName) {
    DebugPrint(kNetTraceLevel, "ACName == NULL\n");
    return;
  }
  if (tags.ErrorTag != 0) {
    DebugPrint(kNetTraceLevel, "ERROR Type\n");
    return;
  }
  if (tags.HostUniq != static_cast<UINT8>(service->HostUniq)) {
    DebugPrint(kNetTraceLevel, "HostUniq = %x PPPOEService->PPPOEHostUniq = %x\n", tags.HostUniq, service->HostUniq);
    return;
  }
  if (!tags.ServiceNameMatched) {
    DebugPrint(kNetTraceLevel, "CheckPassFlag = %x\n", 0);
    return;
  }
  if (!KeepOrMatch(&config->ACName, &config->ACNameLength, tags.AcName, tags.AcNameLength, "AC Name", true)) return;
  if (tags.HaveAcCookie &&
      !KeepOrMatch(&config->ACCookie, &config->ACCookieLength, tags.AcCookie, tags.AcCookieLength, "AC Cookie"))
    return;
  // Accepted: this concentrator is the one from now on.
  std::memcpy(service->Address->ServerMac, frame + kEthSource, kMacSize);
  service->State = PppoeStatePadrSent;
  config->ResendCount = 0;
  SendPadr(service);
}

void HandlePads(PPPOE_SERVICE *service, const UINT8 *frame) {
  DebugPrint(kNetTraceLevel, "PPPOE Receive PADS\n");
  PPPOE_CONFIG *config = service->Config;
  PPPOE_DISCOVERY_TAGS tags;
  ParseDiscoveryTags(frame, config->ServiceName, config->ServiceNameLength, &tags);
  if (tags.ServiceNameCount != 0) TraceTagText("ServiceName = %a\n", tags.ServiceName, tags.ServiceNameLength);
  if (tags.ServiceNameCount > 1) DebugPrint(kNetTraceLevel, "more than one service name received\n");
  if (tags.HostUniqWrongLength) {
    DebugPrint(kNetTraceLevel, "Host-Uniq tag has wrong length: %d\n", tags.HostUniqLength);
    return;
  }
  const UINT16 sessionId = GetBe16(frame + kPppoeSessionIdAt);
  if (!tags.HaveHostUniq || tags.ServiceNameCount == 0 || (tags.ErrorTag != 0 && sessionId != 0)) return;
  if (tags.HostUniq != static_cast<UINT8>(service->HostUniq)) {
    DebugPrint(kNetTraceLevel, "wrong Host-Uniq: 0x%x\n", tags.HostUniq);
    return;
  }
  if (tags.ErrorTag != 0) {
    DebugPrint(kNetTraceLevel, "ErrorType: %a\n", DiscoveryErrorName(tags.ErrorTag));
    return;
  }
  if (config->ServiceNameLength != 0 &&
      (tags.ServiceNameLength != config->ServiceNameLength ||
       std::memcmp(tags.ServiceName, config->ServiceName, config->ServiceNameLength) != 0)) {
    SendPadt(service);
    service->Failure = PppoeFailureDiscovery;
    PPPOETerminate(service);
    return;
  }
  config->ResendCount = 0;
  std::memcpy(&service->Address->SessionId, frame + kPppoeSessionIdAt, 2);
  service->State = PppoeStateSession;
  service->Ppp->Phase = PppPhaseLcp;
  service->Ppp->Started = 1;
  const EFI_STATUS status = SetMnpStage(service, MnpStage::Negotiation);
  if (EFI_ERROR(status)) DebugPrint(kNetTraceLevel, "Mnp Configuration Data Fail = %r\n", status);
  service->Ppp->Lcp.State = PppStateReqSent;
}

void HandleDiscoveryFrame(PPPOE_SERVICE *service, const UINT8 *frame, UINTN frameLength) {
  DebugPrint(kNetTraceLevel, "Receive Discovery Session\n");
  if (frameLength < kPppoeHeaderSize) {
    DebugPrint(kNetTraceLevel, "Receive Discovery Packet Size Error\n");
    return;
  }
  if (EFI_ERROR(CheckPppoeHeader(frame, frameLength))) {
    DebugPrint(kNetTraceLevel, "Packet is Invalid\n");
    return;
  }
  if (!CheckDiscoveryTags(frame)) {
    DebugPrint(kNetTraceLevel, "Tags is Invalid\n");
    return;
  }
  const bool broadcast = SameMac(frame + kEthDestination, kBroadcastMac);
  const UINT16 sessionId = GetBe16(frame + kPppoeSessionIdAt);
  // After an offer is taken, only that concentrator speaks for the session.
  const bool fromChosen = SameMac(frame + kEthSource, service->Address->ServerMac);
  switch (frame[kPppoeCodeAt]) {
    case PppoeCodePado:
      if (sessionId != 0) {
        DebugPrint(kNetTraceLevel, "PADO with nonzero session id\n");
      } else if (broadcast) {
        DebugPrint(kNetTraceLevel, "PADO Destion is broadcast address\n");
      } else if (service->State != PppoeStatePadiSent) {
        DebugPrint(kNetTraceLevel, "State Error: %d\n", service->State);
      } else {
        HandlePado(service, frame);
      }
      break;
    case PppoeCodePads:
      if (broadcast) {
        DebugPrint(kNetTraceLevel, "PADO Destion is broadcast address\n");
      } else if (service->State != PppoeStatePadrSent) {
        DebugPrint(kNetTraceLevel, "State Error: %d\n", service->State);
      } else if (!fromChosen) {
        DebugPrint(kNetTraceLevel, "Packet not from expected server\n");
      } else {
        HandlePads(service, frame);
      }
      break;
    case PppoeCodePadt:
      if (broadcast) {
        DebugPrint(kNetTraceLevel, "PADT Destion is broadcast address\n");
      } else if (sessionId == 0) {
        DebugPrint(kNetTraceLevel, "PADT with 0 session id\n");
      } else if (service->State != PppoeStateSession) {
        DebugPrint(kNetTraceLevel, "State Error: %d\n", service->State);
      } else if (!fromChosen) {
        DebugPrint(kNetTraceLevel, "Packet not from expected server\n");
      } else {
        DebugPrint(kNetTraceLevel, "PPPOEReceivePADT");
        if (std::memcmp(frame + kPppoeSessionIdAt, &service->Address->SessionId, 2) == 0) {
          service->State = PppoeStateEndedByPadt;
          service->Failure = PppoeFailureDiscovery;
        }
      }
      break;
    default:
      DebugPrint(kNetTraceLevel, "PPPOE Debug Message: unkown packet code 0x%x\n", frame[kPppoeCodeAt]);
      break;
  }
}

void HandleSessionFrame(PPPOE_SERVICE *service, const UINT8 *frame, UINTN frameLength) {
  service->Ppp->Pppoe = service;
  service->Ppp->Address = service->Address;
  DebugPrint(kNetTraceLevel, "Receive Session Phase\n");
  const CHAR8 *refusal = nullptr;
  if (frameLength <= kPppoeHeaderSize - 1) {
    refusal = "Receive Discovery Packet Size Error\n";
  } else if (EFI_ERROR(CheckPppoeHeader(frame, frameLength))) {
    refusal = "Packet is Invalid\n";
  } else if (frame[kPppoeCodeAt] != PppoeCodeSession) {
    refusal = "Session stage packet with non-0 code\n";
  } else if (service->State != PppoeStateSession ||
             std::memcmp(frame + kPppoeSessionIdAt, &service->Address->SessionId, 2) != 0) {
    refusal = "Session id is no match\n";
  } else if (!SameMac(frame + kEthSource, service->Address->ServerMac)) {
    refusal = "Packet not from expected server\n";
  } else if (!SameMac(frame + kEthDestination, service->Address->OwnMac)) {
    refusal = "Packet is not directly for us\n";
  }
  if (refusal != nullptr) {
    DebugPrint(kNetTraceLevel, "%a", refusal);
    return;
  }
  ++service->SessionFrameCount;
  PppDispatch(service->Ppp, frame, frameLength);
}

// Rebuilds the Ethernet frame from the receive data, checked against what arrived: NULL when it does not hold a
// whole PPPoE header and the payload its LENGTH claims.
UINT8 *RebuildFrame(const EFI_MANAGED_NETWORK_RECEIVE_DATA &rx, UINTN *frameLength) {
  constexpr UINTN kPppoeOnly = kPppoeHeaderSize - kEthHeaderSize;
  if (rx.PacketData == nullptr || rx.DestinationAddress == nullptr || rx.SourceAddress == nullptr ||
      rx.DataLength < kPppoeOnly) {
    DebugPrint(kNetTraceLevel, "Receive Discovery Packet Size Error\n");
    return nullptr;
  }
  const auto *data = static_cast<const UINT8 *>(rx.PacketData);
  const UINT16 length = GetBe16(data + (kPppoeLengthAt - kEthHeaderSize));
  if (UINTN{length} + kPppoeOnly > rx.DataLength || UINTN{length} > kPppoeMaxPayload) {
    DebugPrint(kNetTraceLevel, "Wrong Length: %d\n", length);
    return nullptr;
  }
  *frameLength = length + kPppoeHeaderSize;
  auto *frame = static_cast<UINT8 *>(EfiLibAllocateZeroPool(*frameLength));
  if (frame == nullptr) {
    DebugPrint(kNetTraceLevel, "EFI OUT OF RESOURCES\n");
    return nullptr;
  }
  std::memcpy(frame + kEthDestination, rx.DestinationAddress, kMacSize);
  std::memcpy(frame + kEthSource, rx.SourceAddress, kMacSize);
  PutBe16(frame + kEthType, rx.ProtocolType);
  std::memcpy(frame + kEthHeaderSize, data, length + kPppoeOnly);
  return frame;
}

bool IsPppoeFrame(const EFI_MANAGED_NETWORK_RECEIVE_DATA *rx) {
  return rx != nullptr && (rx->ProtocolType == kEtherTypeDiscovery || rx->ProtocolType == kEtherTypeSession);
}

void Receive_PPPOE_Frame(EFI_STATUS status, PPPOE_SERVICE *service) {
  PPPOE_RECEIVE_CONTEXT *context = service->ReceiveContext;
  EFI_MANAGED_NETWORK_RECEIVE_DATA *rx = context->Token.Packet.RxData;
  // The session stage's open filter also lets the session's IPv4 through: those frames are not ours and leave
  // no trace, or a download would fill the log.
  const bool pppoe = IsPppoeFrame(rx);
  if (pppoe || EFI_ERROR(status)) DebugPrint(kNetTraceLevel, "PPPOE Input Frame\n");
  if (status == EFI_ABORTED) {
    DebugPrint(kNetTraceLevel, "Frame Status Fail\n");
    return;
  }
  if (!EFI_ERROR(status) && rx != nullptr) {
    UINTN frameLength = 0;
    UINT8 *frame = pppoe ? RebuildFrame(*rx, &frameLength) : nullptr;
    if (frame != nullptr) {
      TraceFrame("Receive_PPPOE_Frame", frame);
      if (rx->ProtocolType == kEtherTypeDiscovery) {
        FreePoolAndNull(&service->LastDiscoveryFrame);
        service->LastDiscoveryFrame = frame;
        HandleDiscoveryFrame(service, frame, frameLength);
        // The handlers are done with it; nothing keeps a frame past its handling.
        FreePoolAndNull(&service->LastDiscoveryFrame);
      } else {
        HandleSessionFrame(service, frame, frameLength);
        FreePoolAndNull(&frame);
      }
    }
    if (rx->RecycleEvent != nullptr) gBS->SignalEvent(rx->RecycleEvent);
  }
  // Stop may have run from inside the handling; then nothing is armed again.
  if (service->ReceiveContext != context) return;
  context->Token.Status = EFI_NOT_READY;
  context->Token.Packet.RxData = nullptr;
  service->ManagedNetwork->Receive(service->ManagedNetwork, &context->Token);
}

VOID EFIAPI ReceiveNotify(EFI_EVENT, VOID *contextPointer) {
  auto *context = static_cast<PPPOE_RECEIVE_CONTEXT *>(contextPointer);
  if (EFI_ERROR(context->Token.Status) || IsPppoeFrame(context->Token.Packet.RxData))
    DebugPrint(kNetTraceLevel, "~~PPPOE Frame Received~~\n");
  PPPOE_SERVICE *service = context->Service;
  service->LastReceiveToken = &context->Token;
  const EFI_STATUS status = context->Token.Status;
  if (EFI_ERROR(status) || context->Token.Packet.RxData == nullptr) {
    DebugPrint(kNetTraceLevel, "Mnp error, Status=%r.\n", status);
    return;
  }
  context->Handler(status, service);
}

VOID EFIAPI PppoeTimer(EFI_EVENT, VOID *context) {
  auto *service = static_cast<PPPOE_SERVICE *>(context);
  PPPOE_CONFIG *config = service->Config;
  switch (service->State) {
    case PppoeStatePadiSent:
    case PppoeStatePadrSent: {
      const bool padi = service->State == PppoeStatePadiSent;
      DebugPrint(kNetTraceLevel,
                 padi ? "PPPOE Debug Message:Timing State PADI\n" : "PPPOE Debug Message:Timing State PADR");
      if (config->ResendCount < kMaxResends) {
        DebugPrint(kNetTraceLevel, padi ? "PPPOE Debug Message:sending PADI\n" : "PPPOE Debug Message:sending PADR\n");
        ++config->ResendCount;
        padi ? SendPadi(service) : SendPadr(service);
      } else {
        DebugPrint(kNetTraceLevel, padi ? "PPPOE Debug Message:PADI retries exceeded\n"
                                        : "PPPOE Debug Message:PADR retries exceeded\n");
        service->Failure = PppoeFailureDiscovery;
        PPPOETerminate(service);
      }
      break;
    }
    case PppoeStateSession: {
      const UINT16 lcp = service->Ppp->Lcp.State;
      if (lcp == PppStateStarting || lcp == PppStateClosed || lcp == PppStateStopped)
        service->Failure = PppoeFailureLcp;
      const UINT8 ipcp = service->Ppp->Ipcp.State;
      if (ipcp == PppStateStarting || ipcp == PppStateClosed || ipcp == PppStateStopped)
        service->Failure = PppoeFailureIpcp;
      break;
    }
    default:
      DebugPrint(kNetTraceLevel, "PPPOE Debug Message:strange state %d\n", service->State);
      break;
  }
}

// --- Protocol operations -----------------------------------------------------------------------------------------

EFI_STATUS EFIAPI PppoeDeviceHandle(PPPOE_CLIENT_PROTOCOL *, UINTN *count, EFI_HANDLE **handles) {
  const EFI_STATUS status = NetLocateHandles(gEfiManagedNetworkServiceBindingProtocolGuid, count, handles);
  if (EFI_ERROR(status)) DebugPrint(kNetTraceLevel, "Error: Locate Handle Buffer = %r\n", status);
  return status;
}

EFI_STATUS OpenChildren(PPPOE_SERVICE *service, EFI_HANDLE controller) {
  EFI_STATUS status = gBS->HandleProtocol(controller, &gEfiManagedNetworkServiceBindingProtocolGuid,
                                          reinterpret_cast<VOID **>(&service->MnpServiceBinding));
  if (EFI_ERROR(status)) {
    DebugPrint(kNetTraceLevel, "Locate Mnp Service Binding Fail = %r\n", status);
    return status;
  }
  DebugPrint(kNetTraceLevel, "Create Mnp Child Handle\n");
  status = service->MnpServiceBinding->CreateChild(service->MnpServiceBinding, &service->MnpChildHandle);
  if (EFI_ERROR(status)) {
    service->MnpChildHandle = nullptr;
    DebugPrint(kNetTraceLevel, "Create Mnp Child Fail= %r\n", status);
    return status;
  }
  status = gBS->OpenProtocol(service->MnpChildHandle, &gEfiManagedNetworkProtocolGuid,
                             reinterpret_cast<VOID **>(&service->ManagedNetwork), service->AgentHandle,
                             service->MnpChildHandle, EFI_OPEN_PROTOCOL_BY_DRIVER);
  if (EFI_ERROR(status)) {
    service->ManagedNetwork = nullptr;
    DebugPrint(kNetTraceLevel, "Open Mnp Protocol Fail= %r\n", status);
    return status;
  }
  status = gBS->HandleProtocol(controller, &gEfiIp4ServiceBindingProtocolGuid,
                               reinterpret_cast<VOID **>(&service->Ip4ServiceBinding));
  if (EFI_ERROR(status)) {
    DebugPrint(kNetTraceLevel, "Locate Ip Service Binding Protocol Fail= %r\n", status);
    return status;
  }
  status = service->Ip4ServiceBinding->CreateChild(service->Ip4ServiceBinding, &service->Ip4ChildHandle);
  if (EFI_ERROR(status)) {
    service->Ip4ChildHandle = nullptr;
    DebugPrint(kNetTraceLevel, "Create Ip Child Handle Fail = %r\n", status);
    return status;
  }
  status = gBS->OpenProtocol(service->Ip4ChildHandle, &gEfiIp4ProtocolGuid, reinterpret_cast<VOID **>(&service->Ip4),
                             service->AgentHandle, service->Ip4ChildHandle, EFI_OPEN_PROTOCOL_BY_DRIVER);
  if (EFI_ERROR(status)) {
    service->Ip4 = nullptr;
    DebugPrint(kNetTraceLevel, "Open Ip Protocol Fail= %r\n", status);
  }
  return status;
}

void CloseChildren(PPPOE_SERVICE *service) {
  if (service->ManagedNetwork != nullptr) {
    service->ManagedNetwork->Configure(service->ManagedNetwork, nullptr);
    gBS->CloseProtocol(service->MnpChildHandle, &gEfiManagedNetworkProtocolGuid, service->AgentHandle,
                       service->MnpChildHandle);
    service->ManagedNetwork = nullptr;
  }
  if (service->MnpChildHandle != nullptr)
    service->MnpServiceBinding->DestroyChild(service->MnpServiceBinding, service->MnpChildHandle);
  service->MnpChildHandle = nullptr;
  if (service->Ip4 != nullptr)
    gBS->CloseProtocol(service->Ip4ChildHandle, &gEfiIp4ProtocolGuid, service->AgentHandle, service->Ip4ChildHandle);
  service->Ip4 = nullptr;
  if (service->Ip4ChildHandle != nullptr)
    service->Ip4ServiceBinding->DestroyChild(service->Ip4ServiceBinding, service->Ip4ChildHandle);
  service->Ip4ChildHandle = nullptr;
}

UINT8 BoundedLength(const CHAR8 *text) {
  UINTN length = 0;
  while (length < kPppoeLoginFieldSize - 1 && text[length] != '\0') ++length;
  return static_cast<UINT8>(length);
}

EFI_STATUS EnvironmentInit(PPPOE_CLIENT_PROTOCOL *This, EFI_HANDLE controller, PPPOE_SERVICE *service,
                           PPPOE_CONFIG *config) {
  DebugPrint(kNetTraceLevel, "PPPOE Environment Init\n");
  service->AgentHandle = This->ImageHandle;
  service->Config = config;
  service->TimerNotify = PppoeTimer;
  EFI_STATUS status = OpenChildren(service, controller);
  if (EFI_ERROR(status)) return status;
  DebugPrint(kNetTraceLevel, "Include Mnp Configuration Table\n");
  status = SetMnpStage(service, MnpStage::Discovery);
  if (EFI_ERROR(status)) {
    DebugPrint(kNetTraceLevel, "Include Mnp Configuration Table Fail = %r\n", status);
    return status;
  }
  status = service->ManagedNetwork->GetModeData(service->ManagedNetwork, nullptr, &service->SnpMode);
  if (EFI_ERROR(status)) {
    DebugPrint(kNetTraceLevel, "Get Underlayer Mode(SnpMode) Fail = %r\n", status);
    return status;
  }
  DebugPrint(kNetTraceLevel, "Init PPPOE Configuratrion Table\n");
  static constexpr UINT8 kServiceName[] = {'B', 'I', 'O', 'S'};
  FreePoolAndNull(&config->ServiceName);
  config->ServiceName = static_cast<UINT8 *>(EfiLibAllocateZeroPool(sizeof(kServiceName)));
  if (config->ServiceName == nullptr) {
    DebugPrint(kNetTraceLevel, "EFI OUT OF RESOURCES\n");
    return EFI_OUT_OF_RESOURCES;
  }
  std::memcpy(config->ServiceName, kServiceName, sizeof(kServiceName));
  config->ServiceNameLength = sizeof(kServiceName);
  config->RequestLength = kLcpDefaultRequestLength;
  config->MruOption = 1;
  config->MRU = kPppDefaultMru;
  config->AccmOption = 0;
  config->Login_Name[kPppoeLoginFieldSize - 1] = '\0';
  config->Login_Password[kPppoeLoginFieldSize - 1] = '\0';
  DebugPrint(kNetTraceLevel, "ConfigPtr->Login_Name = %a\n", config->Login_Name);
  config->LoginNameLength = BoundedLength(config->Login_Name);
  config->PasswordLength = BoundedLength(config->Login_Password);
  DebugPrint(kNetTraceLevel, "Init PPPOE Address\n");
  service->Address = static_cast<PPPOE_ADDRESS *>(EfiLibAllocateZeroPool(sizeof(PPPOE_ADDRESS)));
  service->Ppp = static_cast<PPP_SERVICE *>(EfiLibAllocateZeroPool(sizeof(PPP_SERVICE)));
  if (service->Address == nullptr || service->Ppp == nullptr) {
    DebugPrint(kNetTraceLevel, "EFI OUT OF RESOURCES\n");
    return EFI_OUT_OF_RESOURCES;
  }
  std::memcpy(service->Address->OwnMac, OwnMac(service), kMacSize);
  service->State = PppoeStateIdle;
  service->HostUniq = 0;
  service->Ppp->Address = service->Address;
  service->Ppp->Pppoe = service;
  DebugPrint(kNetTraceLevel, "End init environment\n");
  return EFI_SUCCESS;
}

void CancelReceive(PPPOE_SERVICE *service) {
  PPPOE_RECEIVE_CONTEXT *context = service->ReceiveContext;
  if (context == nullptr) return;
  service->ReceiveContext = nullptr;  // the notify of the cancelled token arms nothing again
  if (service->ManagedNetwork != nullptr) service->ManagedNetwork->Cancel(service->ManagedNetwork, &context->Token);
  if (context->Token.Event != nullptr) gBS->CloseEvent(context->Token.Event);
  FreePoolAndNull(&context);
}

void CloseTimer(PPPOE_SERVICE *service) {
  if (service->TimerEvent == nullptr) return;
  gBS->SetTimer(service->TimerEvent, TimerCancel, 0);
  gBS->CloseEvent(service->TimerEvent);
  service->TimerEvent = nullptr;
}

EFI_STATUS EFIAPI PppoeStop(PPPOE_CLIENT_PROTOCOL *, PPPOE_SERVICE *service);

void ReleaseService(PPPOE_SERVICE *service) {
  CancelReceive(service);
  CloseTimer(service);
  CloseChildren(service);
  if (service->Ppp != nullptr) PppForgetPassword(service->Ppp);
  FreePoolAndNull(&service->Ppp);
  FreePoolAndNull(&service->Address);
  FreePoolAndNull(&service->LastDiscoveryFrame);
  if (service->Config != nullptr) {
    PPPOE_CONFIG *config = service->Config;
    ForgetBytes(&config->ACName, &config->ACNameLength);
    ForgetBytes(&config->ServiceName, &config->ServiceNameLength);
    ForgetBytes(&config->ACCookie, &config->ACCookieLength);
  }
}

EFI_STATUS EFIAPI PppoeInit(PPPOE_CLIENT_PROTOCOL *This, EFI_HANDLE controller, PPPOE_SERVICE **serviceOut,
                            PPPOE_CONFIG *config) {
  DebugPrint(kNetTraceLevel, "PPPOE Start\n");
  if (This == nullptr || controller == nullptr || serviceOut == nullptr || config == nullptr)
    return EFI_INVALID_PARAMETER;
  auto *service = static_cast<PPPOE_SERVICE *>(EfiLibAllocateZeroPool(sizeof(PPPOE_SERVICE)));
  if (service == nullptr) {
    DebugPrint(kNetTraceLevel, "EFI OUT OF RESOURCES\n");
    return EFI_OUT_OF_RESOURCES;
  }
  EFI_STATUS status = EnvironmentInit(This, controller, service, config);
  if (EFI_ERROR(status)) {
    DebugPrint(kNetTraceLevel, "PPPOE Environment Init Fail = %r\n", status);
  } else {
    status = PppEnvironmentInit(service->Ppp, config);
    if (EFI_ERROR(status)) DebugPrint(kNetTraceLevel, "PPP Environment Init Fail = %r\n", status);
  }
  if (!EFI_ERROR(status)) {
    DebugPrint(kNetTraceLevel, "Init Event Start\n");
    status = gBS->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, PppoeTimer, service, &service->TimerEvent);
    if (EFI_ERROR(status)) {
      service->TimerEvent = nullptr;
      DebugPrint(kNetTraceLevel, "CreateEvent() = %r\n", status);
    } else {
      status = gBS->SetTimer(service->TimerEvent, TimerPeriodic, kTimerPeriod);
      if (EFI_ERROR(status)) DebugPrint(kNetTraceLevel, "Set Timer Error, %r\n", status);
    }
    if (EFI_ERROR(status)) DebugPrint(kNetTraceLevel, "Init create Callback event = %r\n", status);
  }
  if (EFI_ERROR(status)) {
    // Nothing of a failed start stays behind: children, records and timer go.
    ReleaseService(service);
    FreePoolAndNull(&service);
    return status;
  }
  DebugPrint(kNetTraceLevel, "PPPOE Environment Success\n");
  *serviceOut = service;
  return EFI_SUCCESS;
}

EFI_STATUS ArmReceive(PPPOE_SERVICE *service) {
  DebugPrint(kNetTraceLevel, "PPPOE Pre Receive\n");
  if (service->ReceiveContext != nullptr) {
    DebugPrint(kNetTraceLevel, "EFI ALREADY STARTED\n");
    return EFI_ALREADY_STARTED;
  }
  auto *context = static_cast<PPPOE_RECEIVE_CONTEXT *>(EfiLibAllocateZeroPool(sizeof(PPPOE_RECEIVE_CONTEXT)));
  if (context == nullptr) {
    DebugPrint(kNetTraceLevel, "EFI OUT OF RESOURCES\n");
    return EFI_OUT_OF_RESOURCES;
  }
  context->Service = service;
  context->Handler = Receive_PPPOE_Frame;
  EFI_STATUS status = gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, ReceiveNotify, context, &context->Token.Event);
  if (!EFI_ERROR(status)) {
    context->Token.Status = EFI_NOT_READY;
    service->ReceiveContext = context;
    status = service->ManagedNetwork->Receive(service->ManagedNetwork, &context->Token);
    if (!EFI_ERROR(status)) return EFI_SUCCESS;
    service->ReceiveContext = nullptr;
    gBS->CloseEvent(context->Token.Event);
  }
  FreePoolAndNull(&context);
  return status;
}

// One pass of a wait: the adapter is polled (background polling may be slow to come round) and the bus is read as
// a short delay.
void WaitDelay(PPPOE_SERVICE *service) {
  if (service->ManagedNetwork != nullptr) service->ManagedNetwork->Poll(service->ManagedNetwork);
  for (UINTN i = 0; i < kDelayReads; ++i) (void)hw::IoRead8(kDelayPort);
}

EFI_STATUS EFIAPI PppoeDiscovery(PPPOE_CLIENT_PROTOCOL *, PPPOE_SERVICE *service) {
  if (service == nullptr || service->Config == nullptr) return EFI_INVALID_PARAMETER;
  DebugPrint(kNetTraceLevel, "PPPOE Discovery Phase\n");
  service->State = PppoeStatePadiSent;
  service->Config->ResendCount = 0;
  SendPadi(service);
  const EFI_STATUS armed = ArmReceive(service);
  for (;;) {
    if (service->State == PppoeStateSession) return armed;
    if (service->Failure == PppoeFailureDiscovery) {
      DebugPrint(kNetTraceLevel, "Discovery fail\n");
      return EFI_UNSUPPORTED;
    }
    // Without a receive nothing can answer; the timer still ends the stage.
    WaitDelay(service);
  }
}

enum class WaitEnd { Reached, Failed, TimedOut };

// Waits until `reached` holds; ends early on any failure word, on a terminated link, or after the build
// setting's time-out, so that no peer can hold setup.
template <typename Condition>
WaitEnd WaitFor(PPPOE_SERVICE *service, volatile UINT8 *timedOut, Condition reached) {
  for (;;) {
    if (reached()) return WaitEnd::Reached;
    if (service->Failure != PppoeFailureNone || service->State != PppoeStateSession) return WaitEnd::Failed;
    // A Terminate-Request of either protocol leaves it stopping: nothing the wait is for can follow.
    if (service->Ppp->Lcp.State == PppStateStopping || service->Ppp->Ipcp.State == PppStateStopping)
      return WaitEnd::Failed;
    if (*timedOut) return WaitEnd::TimedOut;
    WaitDelay(service);
  }
}

// Waits for LCP to open. Our first request goes out right behind the PADS, and a concentrator that starts its
// session's process only then never sees it; so while the peer has not acknowledged it, the request is sent
// again each restart period, as RFC 1661 asks.
WaitEnd WaitForLcp(PPPOE_SERVICE *service, volatile UINT8 *timedOut) {
  PPP_SERVICE *ppp = service->Ppp;
  volatile UINT8 restart = 0;
  NetDeadline restartTimer;
  const bool restarting = !EFI_ERROR(restartTimer.Start(&restart, kLcpRestartMs, true));
  UINT32 sent = 1;
  return WaitFor(service, timedOut, [&] {
    const UINT16 state = ppp->Lcp.State;
    if (state == PppStateOpened) return true;
    if (restarting && restart != 0 && sent < kLcpMaxConfigure &&
        (state == PppStateReqSent || state == PppStateAckSent)) {
      restart = 0;
      ++sent;
      DebugPrint(kNetTraceLevel, "LCP request not acknowledged: sent again\n");
      // The receive notify function sends and changes states too: keep it out while this request goes.
      const EFI_TPL old = gBS->RaiseTPL(TPL_CALLBACK);
      CheckPppOutput(ppp, 1);
      gBS->RestoreTPL(old);
    }
    return false;
  });
}

EFI_STATUS PublishPppoeData(PPPOE_SERVICE *service) {
  PPPOE_SESSION_DATA *record = nullptr;
  EFI_STATUS status = gBS->LocateProtocol(&gVornPppoeDataGuid, nullptr, reinterpret_cast<VOID **>(&record));
  if (status == EFI_NOT_FOUND) {
    record = static_cast<PPPOE_SESSION_DATA *>(EfiLibAllocateZeroPool(sizeof(PPPOE_SESSION_DATA)));
    if (record == nullptr) return EFI_OUT_OF_RESOURCES;
    record->Active = 0;
    EFI_HANDLE handle = gImageHandle;
    status = gBS->InstallProtocolInterface(&handle, &gVornPppoeDataGuid, EFI_NATIVE_INTERFACE, record);
    DebugPrint(kNetTraceLevel, "VornPppoeData InstallProtocolInterface Status=%r\n", status);
    if (EFI_ERROR(status)) {
      FreePoolAndNull(&record);
      return status;
    }
    gPublishedSession = record;
  } else if (EFI_ERROR(status)) {
    DebugPrint(kNetTraceLevel, "VornPppoeData LocateProtocol fail Status=%r\n", status);
    return status;
  }
  record->Active = 1;
  record->EtherType = kEtherTypeSession;
  record->VersionType = kPppoeVersionType;
  record->Code = PppoeCodeSession;
  record->SessionId = service->Address->SessionId;
  record->PppProtocol = kPppProtocolIpv4;
  std::memcpy(record->ClientAddress, service->Address->OwnMac, kMacSize);
  std::memcpy(record->ServerAddress, service->Address->ServerMac, kMacSize);
  const UINT8 *c = record->ClientAddress;
  const UINT8 *s = record->ServerAddress;
  DebugPrint(kNetTraceLevel, "IpConfigPtr->ClientAddress = %X %X %X %X %X %X\n", c[0], c[1], c[2], c[3], c[4], c[5]);
  DebugPrint(kNetTraceLevel, "IpConfigPtr->ServerAddress = %X %X %X %X %X %X\n", s[0], s[1], s[2], s[3], s[4], s[5]);
  return EFI_SUCCESS;
}

EFI_STATUS FailureResult(WaitEnd end, const CHAR8 *trace, EFI_STATUS refused) {
  DebugPrint(kNetTraceLevel, "%a", trace);
  return end == WaitEnd::TimedOut ? EFI_TIMEOUT : refused;
}

EFI_STATUS Authenticate(PPPOE_SERVICE *service, volatile UINT8 *timedOut) {
  PPP_SERVICE *ppp = service->Ppp;
  if (ppp->AuthChoice == AuthChoiceChap) {
    DebugPrint(kNetTraceLevel, "!!PPP CHAP Configure Request!!\n");
    ppp->Phase = PppPhaseChap;
    const WaitEnd end = WaitFor(service, timedOut, [&] {
      if (ppp->Chap.Status == ChapStatusFailed) service->Failure = PppoeFailureChap;
      return ppp->Chap.Status == ChapStatusSucceeded;
    });
    if (end != WaitEnd::Reached) {
      return FailureResult(end, "CHAP_FAIL\n",
                           service->Failure == PppoeFailureChap ? EFI_INVALID_PARAMETER : EFI_UNSUPPORTED);
    }
    ppp->Phase = PppPhaseIpcp;
    const WaitEnd ipcp = WaitFor(service, timedOut, [&] {
      DebugPrint(kNetTraceLevel, "IPCP State = %d\n", ppp->Ipcp.State);
      return ppp->Ipcp.State == PppStateOpened;
    });
    if (ipcp != WaitEnd::Reached) return FailureResult(ipcp, "IPCP_FAIL\n", EFI_UNSUPPORTED);
    ppp->Ipcp.State = PppStateAckSent;
    return EFI_SUCCESS;
  }
  if (ppp->AuthChoice == AuthChoicePap) {
    DebugPrint(kNetTraceLevel, "!!PPP PAP Configure Request!!\n");
    ppp->Pap.Protocol = kPppProtocolPap;
    ppp->Pap.RequestLength = static_cast<UINT16>(ppp->Pap.NameLength + ppp->Pap.PasswordLength + 6);
    ppp->Phase = PppPhasePap;
    CheckPppOutput(ppp, 0);
  } else {
    // The peer asked for no authentication: IPCP starts as after a PAP success.
    ppp->Ipcp.State = PppStateReqSent;
  }
  const WaitEnd end = WaitFor(service, timedOut, [&] {
    if (ppp->Pap.Status == PapStatusRefused) service->Failure = PppoeFailurePap;
    return ppp->Ipcp.State == PppStateAckSent;
  });
  if (end == WaitEnd::Reached) return EFI_SUCCESS;
  return FailureResult(end, "PAP_FAIL\n",
                       service->Failure == PppoeFailurePap ? EFI_INVALID_PARAMETER : EFI_UNSUPPORTED);
}

EFI_STATUS EFIAPI PppoeSession(PPPOE_CLIENT_PROTOCOL *, PPPOE_SERVICE *service, EFI_IPv4_ADDRESS *address,
                               EFI_IPv4_ADDRESS *primaryDns) {
  DebugPrint(kNetTraceLevel, "PPPOE Session Phase start\n");
  if (service == nullptr || service->Ppp == nullptr) return EFI_INVALID_PARAMETER;
  if (service->State != PppoeStateSession) return EFI_NOT_READY;
  PPP_SERVICE *ppp = service->Ppp;
  volatile UINT8 timedOut = 0;
  NetDeadline deadline;
  EFI_STATUS status = deadline.Start(&timedOut, settings::kPppoeSessionTimeoutMs);
  if (EFI_ERROR(status)) return status;

  DebugPrint(kNetTraceLevel, "!!PPP LCP Configure Request!!\n");
  ppp->Lcp.RequestProtocol = kPppProtocolLcp;
  CheckPppOutput(ppp, 1);
  const WaitEnd lcp = WaitForLcp(service, &timedOut);
  if (lcp != WaitEnd::Reached) return FailureResult(lcp, "LCP_FAIL\n", EFI_UNSUPPORTED);

  status = Authenticate(service, &timedOut);
  // Authentication is over either way: the copies of the password go.
  PppForgetPassword(ppp);
  if (EFI_ERROR(status)) return status;

  DebugPrint(kNetTraceLevel, "!!PPP IPCP Configure Request!!\n");
  ppp->Lcp.RequestProtocol = kPppProtocolIpcp;
  ppp->Lcp.RequestLength = IpcpRequestLength(ppp->Ipcp);
  ppp->Phase = PppPhaseIpcp;
  CheckPppOutput(ppp, 0);
  const WaitEnd ipcp = WaitFor(service, &timedOut, [&] { return ppp->Ipcp.State == PppStateOpened; });
  if (ipcp != WaitEnd::Reached) return FailureResult(ipcp, "IPCP_FAIL\n", EFI_UNSUPPORTED);

  if (address != nullptr) *address = ppp->Ipcp.OwnAddress;
  if (primaryDns != nullptr) *primaryDns = ppp->Ipcp.PrimaryDns;
  DebugPrint(kNetTraceLevel, "!!PPP Connect IpConfig!!\n");
  status = PublishPppoeData(service);
  if (EFI_ERROR(status)) {
    DebugPrint(kNetTraceLevel, "Init_MnpConfig = %r\n", status);
    return status;
  }
  const EFI_STATUS narrowed = SetMnpStage(service, MnpStage::Data);
  if (EFI_ERROR(narrowed)) DebugPrint(kNetTraceLevel, "Mnp Configuration Data Fail = %r\n", narrowed);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI PppoeStop(PPPOE_CLIENT_PROTOCOL *, PPPOE_SERVICE *service) {
  DebugPrint(kNetTraceLevel, "PPPOE_Stop start\n");
  if (service == nullptr) return EFI_INVALID_PARAMETER;
  PPPOE_SESSION_DATA *record = nullptr;
  if (!EFI_ERROR(gBS->LocateProtocol(&gVornPppoeDataGuid, nullptr, reinterpret_cast<VOID **>(&record))) &&
      record != nullptr)
    record->Active = 0;
  EFI_STATUS status = EFI_SUCCESS;
  if (service->ManagedNetwork != nullptr) {
    status = SetMnpStage(service, MnpStage::Discovery);
    if (EFI_ERROR(status)) DebugPrint(kNetTraceLevel, "Change Discovery Mode = %r\n", status);
  }
  DebugPrint(kNetTraceLevel, "PPPOE Stop\n");
  // The PADT of a live session goes out before the receive path and timer are released.
  PPPOETerminate(service);
  CancelReceive(service);
  CloseTimer(service);
  // The session is over: no copy of the password outlives it, the configuration's included.
  if (service->Ppp != nullptr) PppForgetPassword(service->Ppp);
  if (service->Config != nullptr) {
    volatile CHAR8 *password = service->Config->Login_Password;
    for (UINTN i = 0; i < kPppoeLoginFieldSize; ++i) password[i] = 0;
    service->Config->PasswordLength = 0;
  }
  return status;
}

}  // namespace

UINT8 *NewPppFrame(PPP_SERVICE *ppp, UINTN payloadLength, UINT16 protocol) {
  const UINTN size = payloadLength + kPppDataAt - kPppPacketHeaderSize;
  auto *frame = static_cast<UINT8 *>(EfiLibAllocateZeroPool(size));
  if (frame == nullptr) return nullptr;
  std::memcpy(frame + kEthDestination, ppp->Address->ServerMac, kMacSize);
  std::memcpy(frame + kEthSource, ppp->Address->OwnMac, kMacSize);
  PutBe16(frame + kEthType, kEtherTypeSession);
  frame[kPppoeVerTypeAt] = kPppoeVersionType;
  frame[kPppoeCodeAt] = PppoeCodeSession;
  std::memcpy(frame + kPppoeSessionIdAt, &ppp->Address->SessionId, 2);
  PutBe16(frame + kPppoeLengthAt, static_cast<UINT16>(payloadLength + 2));
  PutBe16(frame + kPppProtocolAt, protocol);
  return frame;
}

void PPPOE_Send_Frame(PPPOE_SERVICE *service, UINT8 *frame) {
  TraceFrame("PPPOE_Send_Frame", frame);
  auto *transmit = static_cast<TRANSMIT_CONTEXT *>(EfiLibAllocateZeroPool(sizeof(TRANSMIT_CONTEXT)));
  if (transmit == nullptr) {
    DebugPrint(kNetTraceLevel, "EFI OUT OF RESOURCES1\n");
    FreePoolAndNull(&frame);
    return;
  }
  transmit->Frame = frame;
  EFI_STATUS status = gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, TransmitDone, transmit, &transmit->Token.Event);
  if (EFI_ERROR(status)) {
    DebugPrint(kNetTraceLevel, "Create Event Fail\n");
    FreePoolAndNull(&frame);
    FreePoolAndNull(&transmit);
    return;
  }
  const UINT32 frameSize = PppoeLength(frame) + static_cast<UINT32>(kPppoeHeaderSize);
  const UINT32 header = service->SnpMode.MediaHeaderSize != 0 ? service->SnpMode.MediaHeaderSize : kEthHeaderSize;
  EFI_MANAGED_NETWORK_TRANSMIT_DATA &tx = transmit->TxData;
  tx.HeaderLength = static_cast<UINT16>(header);
  tx.DataLength = frameSize - header;
  tx.FragmentCount = 1;
  tx.FragmentTable[0] = {frameSize, frame};
  transmit->Token.Status = EFI_NOT_READY;
  transmit->Token.Packet.TxData = &tx;
  if (service->ManagedNetwork == nullptr) {
    status = EFI_NOT_STARTED;  // the link has been stopped under us
  } else {
    status = service->ManagedNetwork->Transmit(service->ManagedNetwork, &transmit->Token);
  }
  if (EFI_ERROR(status)) {
    DebugPrint(kNetTraceLevel, "Mnp Transmit Fail\n");
    gBS->CloseEvent(transmit->Token.Event);
    FreePoolAndNull(&frame);
    FreePoolAndNull(&transmit);
  }
}

void FreePppoeService(PPPOE_SERVICE *service) {
  if (service == nullptr) return;
  PppoeStop(&PppoeClientProtocol, service);
  ReleaseService(service);
  FreePoolAndNull(&service);
}

void ReleasePppoeSessionData() {
  if (gPublishedSession == nullptr) return;
  if (!EFI_ERROR(gBS->UninstallProtocolInterface(gImageHandle, &gVornPppoeDataGuid, gPublishedSession)))
    FreePoolAndNull(&gPublishedSession);
}

PPPOE_CLIENT_PROTOCOL PppoeClientProtocol = {
    nullptr, nullptr, PppoeDeviceHandle, PppoeInit, PppoeDiscovery, PppoeSession, PppoeStop,
};
