// LCP, PAP, CHAP and IPCP over the PPPoE session. The peer's packets are outside input: the dispatcher checks the
// packet length against what arrived, the option walks refuse a list that does not add up, and every answer is
// built only from bytes that arrived.
#include "net/ppp/ppp_engine.h"

#include <cstring>

#include "engine/core/base/debug_print.h"
#include "engine/core/base/pool.h"
#include "net/net_common.h"
#include "net/ppp/md5.h"
#include "net/ppp/pppoe_frame.h"

namespace {

// The packet being handled: from its code on, bounded by its own length field, which was checked against the
// frame.
struct PPP_PACKET {
  UINT8 Code;
  UINT8 Identifier;
  UINT16 Length;
  const UINT8 *Raw;  // code onwards, Length bytes
  const UINT8 *Data;
  UINT16 DataLength;
};

constexpr UINT8 kMagicOptionLength = 6;
constexpr UINT8 kChapValueSize = kMd5DigestSize;
constexpr UINTN kChapResponseFixedLength = 5 + kChapValueSize;  // header, value size, value

void WriteHeader(UINT8 *frame, UINT8 code, UINT8 identifier, UINT16 length) {
  frame[kPppCodeAt] = code;
  frame[kPppIdentifierAt] = identifier;
  PutBe16(frame + kPppLengthAt, length);
}

// One packet: header and `dataLength` bytes of data.
EFI_STATUS SendPacket(PPP_SERVICE *ppp, UINT16 protocol, UINT8 code, UINT8 identifier, const UINT8 *data,
                      UINTN dataLength) {
  if (dataLength + kPppPacketHeaderSize > kPppMaxPacketSize) return EFI_BAD_BUFFER_SIZE;
  const UINT16 length = static_cast<UINT16>(dataLength + kPppPacketHeaderSize);
  UINT8 *frame = NewPppFrame(ppp, length, protocol);
  if (frame == nullptr) return EFI_OUT_OF_RESOURCES;
  WriteHeader(frame, code, identifier, length);
  if (dataLength != 0) std::memcpy(frame + kPppDataAt, data, dataLength);
  PPPOE_Send_Frame(ppp->Pppoe, frame);
  return EFI_SUCCESS;
}

EFI_STATUS Answer(PPP_SERVICE *ppp, const PPP_PACKET &packet, UINT8 code, const UINT8 *data, UINTN dataLength) {
  return SendPacket(ppp, ppp->CurrentProtocol, code, packet.Identifier, data, dataLength);
}

// --- Senders shared by LCP and IPCP ----------------------------------------------------------------------------

EFI_STATUS SendConfigureAck(PPP_SERVICE *ppp, const PPP_PACKET &packet) {
  DebugPrint(kNetTraceLevel, "LCP Send ACK Message\n");
  return Answer(ppp, packet, PppConfigureAck, packet.Data, packet.DataLength);
}

EFI_STATUS SendOptionList(PPP_SERVICE *ppp, const PPP_PACKET &packet, UINT8 code, const PPP_OPTION_LIST &list) {
  if (code == PppConfigureNak) DebugPrint(kNetTraceLevel, "LCP Send NACK Message\n");
  return Answer(ppp, packet, code, list.Bytes, list.Length);
}

EFI_STATUS SendTerminateAck(PPP_SERVICE *ppp, const PPP_PACKET &packet) {
  const EFI_STATUS status = Answer(ppp, packet, PppTerminateAck, packet.Data, packet.DataLength);
  if (ppp->CurrentProtocol == kPppProtocolLcp) ppp->Phase = PppPhaseLcp;
  if (ppp->CurrentProtocol == kPppProtocolIpcp) ppp->Phase = PppPhaseIpcp;
  return status;
}

EFI_STATUS SendCodeReject(PPP_SERVICE *ppp, const PPP_PACKET &packet) {
  // The rejected packet as it arrived, cut to what one answer holds.
  UINTN size = packet.Length;
  if (size + kPppPacketHeaderSize > kPppMaxPacketSize) size = kPppMaxPacketSize - kPppPacketHeaderSize;
  const EFI_STATUS status = Answer(ppp, packet, PppCodeReject, packet.Raw, size);
  if (ppp->CurrentProtocol == kPppProtocolLcp) ppp->Phase = PppPhaseLcp;
  if (ppp->CurrentProtocol == kPppProtocolIpcp) ppp->Phase = PppPhaseIpcp;
  return status;
}

EFI_STATUS SendTerminateRequest(PPP_SERVICE *ppp, UINT16 protocol) {
  return SendPacket(ppp, protocol, PppTerminateRequest, ++ppp->Identifier, nullptr, 0);
}

// A peer's Configure-Request answered by its verdict: a Nak when anything was Nak'ed (what was refused waits for
// the next round), else a Reject when anything was refused, else an Ack of the request as it stands. EFI_SUCCESS
// after the Ack, EFI_UNSUPPORTED after a Nak or Reject, the send's failure otherwise.
EFI_STATUS AnswerConfigureRequest(PPP_SERVICE *ppp, const PPP_PACKET &packet, const PPP_OPTION_LIST &nak,
                                  const PPP_OPTION_LIST &reject) {
  LCP_SERVICE &lcp = ppp->Lcp;
  EFI_STATUS status;
  if (nak.Length != 0) {
    lcp.NakLength = nak.Length;
    status = SendOptionList(ppp, packet, PppConfigureNak, nak);
  } else if (reject.Length != 0) {
    lcp.RejectLength = reject.Length;
    status = SendOptionList(ppp, packet, PppConfigureReject, reject);
  } else {
    return SendConfigureAck(ppp, packet);
  }
  lcp.NakLength = lcp.RejectLength = 0;
  return EFI_ERROR(status) ? status : EFI_UNSUPPORTED;
}

// What the state handlers that LCP and IPCP share need of their protocol.
struct NEGOTIATOR {
  EFI_STATUS (*SendRequest)(PPP_SERVICE *ppp);
  EFI_STATUS (*CheckRequest)(PPP_SERVICE *ppp, const PPP_PACKET &packet);
  EFI_STATUS (*CheckNak)(PPP_SERVICE *ppp, const PPP_PACKET &packet);
  void (*SetState)(PPP_SERVICE *ppp, UINT16 state);
};

// Sends a new request and, when that worked, moves to `next`.
void RequestThen(PPP_SERVICE *ppp, const NEGOTIATOR &side, UINT16 next) {
  if (!EFI_ERROR(side.SendRequest(ppp))) side.SetState(ppp, next);
}

// The rows of the Opened state that LCP and IPCP share; false for a code the caller handles itself.
bool OpenedCommon(PPP_SERVICE *ppp, const PPP_PACKET &packet, const NEGOTIATOR &side) {
  switch (packet.Code) {
    case PppConfigureRequest: {
      // The peer renegotiates: our request again, then its own judged.
      if (EFI_ERROR(side.SendRequest(ppp))) return true;
      const EFI_STATUS status = side.CheckRequest(ppp, packet);
      if (status == EFI_UNSUPPORTED) side.SetState(ppp, PppStateReqSent);
      if (status == EFI_SUCCESS) side.SetState(ppp, PppStateAckSent);
      return true;
    }
    case PppConfigureAck:
    case PppTerminateAck:
      RequestThen(ppp, side, PppStateReqSent);
      return true;
    case PppConfigureNak:
      if (side.CheckNak(ppp, packet) != EFI_ABORTED) RequestThen(ppp, side, PppStateReqSent);
      return true;
    case PppTerminateRequest:
      side.SetState(ppp, PppStateStopping);
      SendTerminateAck(ppp, packet);
      return true;
    default:
      return false;
  }
}

EFI_STATUS SendProtocolReject(PPP_SERVICE *ppp, const UINT8 *frame, UINTN frameLength) {
  // The rejected protocol and everything after it, as it arrived.
  UINTN size = frameLength - kPppProtocolAt;
  if (size + kPppPacketHeaderSize > kPppMaxPacketSize) size = kPppMaxPacketSize - kPppPacketHeaderSize;
  return SendPacket(ppp, kPppProtocolLcp, PppProtocolReject, frame[kPppIdentifierAt], frame + kPppProtocolAt, size);
}

// --- LCP -------------------------------------------------------------------------------------------------------

EFI_STATUS LcpSendConfigureRequest(PPP_SERVICE *ppp) {
  DebugPrint(kNetTraceLevel, "LCP Send Config Req\n");
  const LCP_SERVICE &lcp = ppp->Lcp;
  UINT8 options[32];
  UINTN size = 0;
  if (lcp.Own.MruFlag) {
    const UINT8 mru[] = {LcpOptionMru, 4, static_cast<UINT8>(lcp.Mru >> 8), static_cast<UINT8>(lcp.Mru)};
    std::memcpy(options + size, mru, sizeof(mru));
    size += sizeof(mru);
  }
  if (lcp.Own.AccmFlag) {
    const UINT32 accm = lcp.Own.Accm;
    const UINT8 option[] = {LcpOptionAccm,
                            6,
                            static_cast<UINT8>(accm >> 24),
                            static_cast<UINT8>(accm >> 16),
                            static_cast<UINT8>(accm >> 8),
                            static_cast<UINT8>(accm)};
    std::memcpy(options + size, option, sizeof(option));
    size += sizeof(option);
  }
  if (lcp.Own.MagicFlag) {
    // The stored number, so that echoes and the loop test compare with what was negotiated.
    options[size] = LcpOptionMagicNumber;
    options[size + 1] = kMagicOptionLength;
    std::memcpy(options + size + 2, &lcp.Own.MagicNumber, sizeof(UINT32));
    size += kMagicOptionLength;
  }
  if (lcp.Own.PfcFlag) {
    options[size++] = LcpOptionPfc;
    options[size++] = 2;
  }
  if (lcp.Own.AcfcFlag) {
    options[size++] = LcpOptionAcfc;
    options[size++] = 2;
  }
  if (size + kPppPacketHeaderSize != lcp.RequestLength) return EFI_INVALID_PARAMETER;
  return SendPacket(ppp, kPppProtocolLcp, PppConfigureRequest, ++ppp->Identifier, options, size);
}

// The peer's Configure-Request: EFI_SUCCESS after an Ack, EFI_UNSUPPORTED after a Nak or Reject, EFI_ABORTED for
// a list that does not add up (nothing is sent).
EFI_STATUS LCP_Configure_Req_Check(PPP_SERVICE *ppp, const PPP_PACKET &packet) {
  DebugPrint(kNetTraceLevel, "LCP_Configure_Req_Check\n");
  LCP_SERVICE &lcp = ppp->Lcp;
  lcp.AnswerFlags = 0;
  lcp.NakLength = lcp.RejectLength = 0;
  auto *verdict = static_cast<LCP_REQUEST_VERDICT *>(EfiLibAllocateZeroPool(sizeof(LCP_REQUEST_VERDICT)));
  if (verdict == nullptr) return EFI_OUT_OF_RESOURCES;
  EFI_STATUS status;
  if (!CheckLcpRequest(packet.Data, packet.DataLength, lcp.Own.MagicNumber, NetRandomValue(), verdict)) {
    DebugPrint(kNetTraceLevel, "LCP options are invalid\n");
    status = EFI_ABORTED;
  } else {
    if (verdict->HavePeerMru) lcp.PeerMru = verdict->PeerMru;
    if (verdict->AuthChoice == AuthChoiceChap) DebugPrint(kNetTraceLevel, "PPP_CHAP_PROTOCOL\n");
    if (verdict->AuthChoice == AuthChoicePap) DebugPrint(kNetTraceLevel, "PPP_PAP_PROTOCOL\n");
    if (verdict->AuthChoice != AuthChoiceNone) ppp->AuthChoice = verdict->AuthChoice;
    status = AnswerConfigureRequest(ppp, packet, verdict->Nak, verdict->Reject);
  }
  FreePoolAndNull(&verdict);
  return status;
}

// The peer's Nak of our request: EFI_UNSUPPORTED when our magic number came back (a new one is chosen), else
// EFI_SUCCESS; EFI_ABORTED for a malformed list.
EFI_STATUS LcpNakCheck(PPP_SERVICE *ppp, const PPP_PACKET &packet) {
  bool looped = false;
  if (!LcpNakSaysLoopedBack(packet.Data, packet.DataLength, ppp->Lcp.Own.MagicNumber, &looped)) return EFI_ABORTED;
  if (!looped) return EFI_SUCCESS;
  UINT32 fresh = NetRandomValue();
  if (fresh == ppp->Lcp.Own.MagicNumber) fresh = ~fresh;
  ppp->Lcp.Own.MagicNumber = fresh;
  return EFI_UNSUPPORTED;
}

// The peer's Reject of our request: the refused options are left out of the next one.
EFI_STATUS LcpRejectCheck(PPP_SERVICE *ppp, const PPP_PACKET &packet) {
  UINT32 rejected = 0;
  if (!LcpRejectedOptions(packet.Data, packet.DataLength, &rejected)) return EFI_ABORTED;
  LCP_SERVICE &lcp = ppp->Lcp;
  struct Drop {
    UINT8 *Flag;
    UINT16 Length;
    UINT8 Type;
  };
  const Drop drops[] = {{&lcp.Own.MruFlag, 4, LcpOptionMru},
                        {&lcp.Own.AccmFlag, 6, LcpOptionAccm},
                        {&lcp.Own.MagicFlag, kMagicOptionLength, LcpOptionMagicNumber},
                        {&lcp.Own.PfcFlag, 2, LcpOptionPfc},
                        {&lcp.Own.AcfcFlag, 2, LcpOptionAcfc}};
  for (const Drop &drop : drops) {
    if ((rejected & (1u << drop.Type)) == 0 || *drop.Flag == 0) continue;
    *drop.Flag = 0;
    lcp.RequestLength = static_cast<UINT16>(lcp.RequestLength - drop.Length);
  }
  return EFI_SUCCESS;
}

EFI_STATUS LcpEchoReply(PPP_SERVICE *ppp, const PPP_PACKET &packet) {
  const LCP_SERVICE &lcp = ppp->Lcp;
  if (lcp.Peer.MagicNumber == lcp.Own.MagicNumber) return EFI_ABORTED;
  // An Echo-Request carries the sender's magic number first; one too short for it is not answered.
  if (packet.DataLength < sizeof(UINT32)) return EFI_ABORTED;
  DebugPrint(kNetTraceLevel, "LCP Send Echo Reply\n");
  UINT8 reply[kPppMaxPacketSize];
  std::memcpy(reply, packet.Data, packet.DataLength);
  std::memcpy(reply, &lcp.Own.MagicNumber, sizeof(UINT32));
  return Answer(ppp, packet, PppEchoReply, reply, packet.DataLength);
}

void Count(UINT32 *counter) {
  ++*counter;
}

void LcpSetState(LCP_SERVICE &lcp, UINT16 state) {
  if (state == PppStateOpened) DebugPrint(kNetTraceLevel, "Set LCPCurrentState to OPEND\n");
  lcp.State = state;
}

// The common rows of Req-Sent, Ack-Rcvd and Ack-Sent (codes 5 to 11).
void LcpNegotiatingCommon(PPP_SERVICE *ppp, const PPP_PACKET &packet, bool terminateReturnsToReqSent) {
  LCP_SERVICE &lcp = ppp->Lcp;
  switch (packet.Code) {
    case PppTerminateRequest:
      if (!EFI_ERROR(SendTerminateAck(ppp, packet)) && terminateReturnsToReqSent) LcpSetState(lcp, PppStateReqSent);
      break;
    case PppTerminateAck:
      if (lcp.State == PppStateAckRcvd) LcpSetState(lcp, PppStateReqSent);
      break;
    case PppCodeReject:
      LcpSetState(lcp, PppStateStopped);
      break;
    case PppEchoRequest:
      LcpEchoReply(ppp, packet);
      break;
    case PppDiscardRequest:
      Count(&lcp.DiscardedCount);
      break;
    default:
      SendCodeReject(ppp, packet);
      break;
  }
}

void LcpClosingOrStopping(PPP_SERVICE *ppp, const PPP_PACKET &packet) {
  LCP_SERVICE &lcp = ppp->Lcp;
  const bool stopping = lcp.State == PppStateStopping;
  DebugPrint(kNetTraceLevel, stopping ? "LCP Stopping State\n" : "LCP Closing State\n");
  switch (packet.Code) {
    case PppConfigureRequest:
    case PppConfigureAck:
    case PppConfigureNak:
    case PppConfigureReject:
    case PppEchoRequest:
    case PppDiscardRequest:
      Count(&lcp.DiscardedCount);
      break;
    case PppTerminateRequest:
      if (!EFI_ERROR(SendTerminateAck(ppp, packet)) && stopping) LcpSetState(lcp, PppStateStarting);
      break;
    case PppTerminateAck:
    case PppCodeReject:
      LcpSetState(lcp, stopping ? PppStateStopped : PppStateClosed);
      break;
    default:
      SendCodeReject(ppp, packet);
      break;
  }
}

void LcpSetStateOf(PPP_SERVICE *ppp, UINT16 state) {
  LcpSetState(ppp->Lcp, state);
}

constexpr NEGOTIATOR kLcp = {LcpSendConfigureRequest, LCP_Configure_Req_Check, LcpNakCheck, LcpSetStateOf};

const char *LcpStateTrace(UINT16 state) {
  if (state == PppStateReqSent) return "LCP Req Sent State\n";
  return state == PppStateAckRcvd ? "LCP Ack Rcvd State\n" : "LCP Ack Sent State\n";
}

// Req-Sent, Ack-Rcvd and Ack-Sent. Where the peer's request and its Ack of ours lead differs by
// state; a Nak or Reject of ours is answered with a new request, which takes Ack-Rcvd back to
// Req-Sent and leaves the other two where they are.
void LcpNegotiating(PPP_SERVICE *ppp, const PPP_PACKET &packet) {
  LCP_SERVICE &lcp = ppp->Lcp;
  const UINT16 state = lcp.State;
  DebugPrint(kNetTraceLevel, LcpStateTrace(state));
  const UINT16 afterNewRequest = state == PppStateAckRcvd ? static_cast<UINT16>(PppStateReqSent) : state;
  switch (packet.Code) {
    case PppConfigureRequest: {
      const EFI_STATUS status = LCP_Configure_Req_Check(ppp, packet);
      if (state == PppStateReqSent && status == EFI_SUCCESS) LcpSetState(lcp, PppStateAckSent);
      if (state == PppStateAckRcvd && status == EFI_SUCCESS) LcpSetState(lcp, PppStateOpened);
      if (state == PppStateAckSent && status == EFI_UNSUPPORTED) LcpSetState(lcp, PppStateReqSent);
      break;
    }
    case PppConfigureAck:
      if (state == PppStateReqSent) LcpSetState(lcp, PppStateAckRcvd);
      if (state == PppStateAckRcvd) RequestThen(ppp, kLcp, PppStateReqSent);
      if (state == PppStateAckSent) LcpSetState(lcp, PppStateOpened);
      break;
    case PppConfigureNak:
      // Any well-formed Nak is answered with a new request, or the negotiation would stall.
      if (LcpNakCheck(ppp, packet) != EFI_ABORTED) RequestThen(ppp, kLcp, afterNewRequest);
      break;
    case PppConfigureReject:
      if (LcpRejectCheck(ppp, packet) == EFI_SUCCESS) RequestThen(ppp, kLcp, afterNewRequest);
      break;
    default:
      LcpNegotiatingCommon(ppp, packet, state != PppStateReqSent);
      break;
  }
}

void LcpOpened(PPP_SERVICE *ppp, const PPP_PACKET &packet) {
  DebugPrint(kNetTraceLevel, "LCP Open State\n");
  DebugPrint(kNetTraceLevel, "received LCP code is %d\n", packet.Code);
  LCP_SERVICE &lcp = ppp->Lcp;
  if (OpenedCommon(ppp, packet, kLcp)) return;
  switch (packet.Code) {
    case PppConfigureReject:
      if (LcpRejectCheck(ppp, packet) == EFI_SUCCESS) RequestThen(ppp, kLcp, PppStateReqSent);
      break;
    case PppCodeReject:
      if (!EFI_ERROR(SendTerminateRequest(ppp, kPppProtocolLcp))) LcpSetState(lcp, PppStateStopping);
      break;
    case PppEchoRequest:
      LcpEchoReply(ppp, packet);
      break;
    case PppEchoReply:
      break;
    case PppDiscardRequest:
      Count(&lcp.DiscardedCount);
      break;
    default:
      SendCodeReject(ppp, packet);
      break;
  }
}

struct STATE_ROW {
  UINT16 State;
  void (*Handler)(PPP_SERVICE *ppp, const PPP_PACKET &packet);
};
constexpr UINT16 kEndOfTable = 0xFF;

constexpr STATE_ROW kLcpStateTable[] = {
    {PppStateClosing, LcpClosingOrStopping},
    {PppStateStopping, LcpClosingOrStopping},
    {PppStateReqSent, LcpNegotiating},
    {PppStateAckRcvd, LcpNegotiating},
    {PppStateAckSent, LcpNegotiating},
    {PppStateOpened, LcpOpened},
    {kEndOfTable, nullptr},
};

void RunStateTable(const STATE_ROW *table, UINT16 state, PPP_SERVICE *ppp, const PPP_PACKET &packet) {
  for (const STATE_ROW *row = table; row->State != kEndOfTable; ++row) {
    if (row->State == state) {
      row->Handler(ppp, packet);
      return;
    }
  }
}

void PPP_LCP_Interpret(PPP_SERVICE *ppp, const PPP_PACKET &packet) {
  LCP_SERVICE &lcp = ppp->Lcp;
  lcp.ReceivedIdentifier = packet.Identifier;
  lcp.ReceivedProtocol = ppp->CurrentProtocol;
  lcp.ReceivedLength = packet.Length;
  DebugPrint(kNetTraceLevel, "LCPCurrentState = %x\n", lcp.State);
  DebugPrint(kNetTraceLevel, "PPP_LCP_Interpret\n");
  RunStateTable(kLcpStateTable, lcp.State, ppp, packet);
}

// --- PAP and CHAP ----------------------------------------------------------------------------------------------

EFI_STATUS PapSendRequest(PPP_SERVICE *ppp) {
  DebugPrint(kNetTraceLevel, "PAP Send Authentication\n");
  const PAP_SERVICE &pap = ppp->Pap;
  UINT8 data[2 + 2 * kAuthFieldSize];
  UINTN size = 0;
  data[size++] = pap.NameLength;
  std::memcpy(data + size, pap.Name, pap.NameLength);
  size += pap.NameLength;
  data[size++] = pap.PasswordLength;
  std::memcpy(data + size, pap.Password, pap.PasswordLength);
  size += pap.PasswordLength;
  const EFI_STATUS status = SendPacket(ppp, kPppProtocolPap, PppConfigureRequest, ++ppp->Identifier, data, size);
  std::memset(data, 0, sizeof(data));  // the password was in it
  return status;
}

void PPP_PAP_Interpret(PPP_SERVICE *ppp, const PPP_PACKET &packet) {
  DebugPrint(kNetTraceLevel, "PPP_PAP_Interpret\n");
  constexpr UINT8 kAuthenticateAck = 2, kAuthenticateNak = 3;
  if (packet.Code == kAuthenticateAck) {
    DebugPrint(kNetTraceLevel, "Authentication Success\n");
    ppp->Ipcp.State = PppStateReqSent;
    DebugPrint(kNetTraceLevel, "IPCP CurrentState set to REQ_SENT\n");
  } else if (packet.Code == kAuthenticateNak) {
    ppp->Pap.Status = PapStatusRefused;
  }
}

void ChapRespond(PPP_SERVICE *ppp, const PPP_PACKET &packet) {
  const CHAP_SERVICE &chap = ppp->Chap;
  // Value-Size, then the value; both must lie inside the packet.
  if (packet.DataLength < 1 || UINTN{packet.Data[0]} + 1 > packet.DataLength) {
    DebugPrint(kNetTraceLevel, "CHAP Challenge is invalid\n");
    return;
  }
  const UINT8 valueSize = packet.Data[0];
  UINT8 input[1 + kAuthFieldSize + 255];
  UINTN size = 0;
  input[size++] = packet.Identifier;
  std::memcpy(input + size, chap.Password, chap.PasswordLength);
  size += chap.PasswordLength;
  std::memcpy(input + size, packet.Data + 1, valueSize);
  size += valueSize;
  UINT8 response[1 + kChapValueSize + kAuthFieldSize];
  response[0] = kChapValueSize;
  Md5(input, size, response + 1);
  std::memset(input, 0, sizeof(input));
  std::memcpy(response + 1 + kChapValueSize, chap.Name, chap.NameLength);
  constexpr UINT8 kChapResponse = 2;
  SendPacket(ppp, kPppProtocolChap, kChapResponse, packet.Identifier, response, 1 + kChapValueSize + chap.NameLength);
  static_assert(kChapResponseFixedLength == 21);
}

void PPP_CHAP_Interpret(PPP_SERVICE *ppp, const PPP_PACKET &packet) {
  DebugPrint(kNetTraceLevel, "PPP_CHAP_Interpret\n");
  if (ppp->Lcp.State != PppStateOpened) return;
  constexpr UINT8 kChallenge = 1, kSuccess = 3, kFailure = 4;
  if (packet.Code == kChallenge) {
    ChapRespond(ppp, packet);
  } else if (packet.Code == kSuccess) {
    ppp->Chap.Status = ChapStatusSucceeded;
    ppp->Ipcp.State = PppStateAckRcvd;
  } else if (packet.Code == kFailure) {
    ppp->Chap.Status = ChapStatusFailed;
  }
}

// --- IPCP ------------------------------------------------------------------------------------------------------

EFI_STATUS NCP_IP_Send_Config_Req(PPP_SERVICE *ppp) {
  DebugPrint(kNetTraceLevel, "NCP_IP_Send_Config_Req\n");
  const IPCP_SERVICE &ipcp = ppp->Ipcp;
  UINT8 options[3 * kIpcpAddressOptionLength];
  UINTN size = 0;
  auto put = [&](UINT8 type, const EFI_IPv4_ADDRESS &address) {
    options[size] = type;
    options[size + 1] = kIpcpAddressOptionLength;
    std::memcpy(options + size + 2, address.Addr, 4);
    size += kIpcpAddressOptionLength;
  };
  put(IpcpOptionIpAddress, ipcp.OwnAddress);
  if (ipcp.AskPrimaryDns) put(IpcpOptionPrimaryDns, ipcp.PrimaryDns);
  if (ipcp.AskSecondaryDns) put(IpcpOptionSecondaryDns, ipcp.SecondaryDns);
  // The length follows what is asked for, so a request without the rejected options still adds up.
  ppp->Lcp.RequestLength = static_cast<UINT16>(size + kPppPacketHeaderSize);
  return SendPacket(ppp, kPppProtocolIpcp, PppConfigureRequest, ++ppp->Identifier, options, size);
}

EFI_STATUS NCP_Configure_Req_Check(PPP_SERVICE *ppp, const PPP_PACKET &packet) {
  IPCP_SERVICE &ipcp = ppp->Ipcp;
  ppp->Lcp.NakLength = ppp->Lcp.RejectLength = 0;
  ipcp.AnswerFlags = 0;
  DebugPrint(kNetTraceLevel, "NCP_Configure_Req_Check\n");
  auto *verdict = static_cast<IPCP_REQUEST_VERDICT *>(EfiLibAllocateZeroPool(sizeof(IPCP_REQUEST_VERDICT)));
  if (verdict == nullptr) return EFI_OUT_OF_RESOURCES;
  EFI_STATUS status;
  if (!CheckIpcpRequest(packet.Data, packet.DataLength, verdict)) {
    DebugPrint(kNetTraceLevel, "IPCP options are invalid\n");
    status = EFI_ABORTED;
  } else {
    const UINT8 *a = verdict->PeerProposal.Addr;
    DebugPrint(kNetTraceLevel, "PPPoE NCP_IP_ADDRESS IP = %d.%d.%d.%d\n", a[0], a[1], a[2], a[3]);
    // The peer's address is proposed next until the peer assigns one of ours; an assigned one stays.
    if ((a[0] | a[1] | a[2] | a[3]) != 0 && !ipcp.AddressAssigned) ipcp.OwnAddress = verdict->PeerProposal;
    if (verdict->HavePrimaryDns) ipcp.PrimaryDns = verdict->PrimaryDns;
    if (verdict->HaveSecondaryDns) ipcp.SecondaryDns = verdict->SecondaryDns;
    status = AnswerConfigureRequest(ppp, packet, PPP_OPTION_LIST{}, verdict->Reject);
  }
  FreePoolAndNull(&verdict);
  return status;
}

EFI_STATUS NcpNakCheck(PPP_SERVICE *ppp, const PPP_PACKET &packet) {
  IPCP_SERVICE &ipcp = ppp->Ipcp;
  ipcp.AnswerFlags = 0;
  ppp->Lcp.RejectLength = 0;
  auto *verdict = static_cast<IPCP_NAK_VERDICT *>(EfiLibAllocateZeroPool(sizeof(IPCP_NAK_VERDICT)));
  if (verdict == nullptr) return EFI_OUT_OF_RESOURCES;
  EFI_STATUS status = EFI_SUCCESS;
  if (!CheckIpcpNak(packet.Data, packet.DataLength, verdict)) {
    status = EFI_ABORTED;
  } else {
    if (verdict->HaveAddress) {
      ipcp.OwnAddress = verdict->Address;
      ipcp.AddressAssigned = true;
    }
    if (verdict->HavePrimaryDns) ipcp.PrimaryDns = verdict->PrimaryDns;
    if (verdict->HaveSecondaryDns) ipcp.SecondaryDns = verdict->SecondaryDns;
    if (verdict->Reject.Length != 0) {
      SendOptionList(ppp, packet, PppConfigureReject, verdict->Reject);
      status = EFI_UNSUPPORTED;
    }
  }
  DebugPrint(kNetTraceLevel, "NCP_Configure_Nak_Check Status = %x\n", status);
  FreePoolAndNull(&verdict);
  return status;
}

EFI_STATUS NCP_IP_Configure_Reject_Check(PPP_SERVICE *ppp, const PPP_PACKET &packet) {
  DebugPrint(kNetTraceLevel, "NCP_IP_Configure_Reject_Check\n");
  DebugPrint(kNetTraceLevel, "[NCP_IP_Configure_Reject_Check] ALLTypeLength = %x\n", packet.DataLength);
  IPCP_REJECT_VERDICT verdict;
  if (!CheckIpcpReject(packet.Data, packet.DataLength, &verdict)) return EFI_ABORTED;
  if (verdict.PrimaryDnsRejected) ppp->Ipcp.AskPrimaryDns = 0;
  if (verdict.SecondaryDnsRejected) ppp->Ipcp.AskSecondaryDns = 0;
  const EFI_STATUS status = verdict.AddressRejected ? EFI_UNSUPPORTED : EFI_SUCCESS;
  DebugPrint(kNetTraceLevel, "[NCP_IP_Configure_Reject_Check] Status = %x\n", status);
  return status;
}

void IpcpStop(PPP_SERVICE *ppp) {
  ppp->Ipcp.State = PppStateStopped;
  ppp->Lcp.State = PppStateStopped;
}

void IpcpSetState(PPP_SERVICE *ppp, UINT16 state) {
  ppp->Ipcp.State = static_cast<UINT8>(state);
}

constexpr NEGOTIATOR kIpcp = {NCP_IP_Send_Config_Req, NCP_Configure_Req_Check, NcpNakCheck, IpcpSetState};

void IpcpStopping(PPP_SERVICE *ppp, const PPP_PACKET &packet) {
  IPCP_SERVICE &ipcp = ppp->Ipcp;
  switch (packet.Code) {
    case PppConfigureRequest:
    case PppConfigureAck:
    case PppConfigureNak:
    case PppEchoReply:
      Count(&ipcp.DiscardedCount);
      break;
    case PppConfigureReject:
      if (NCP_IP_Configure_Reject_Check(ppp, packet) == EFI_SUCCESS) IpcpStop(ppp);
      break;
    case PppTerminateRequest:
      SendTerminateAck(ppp, packet);
      ipcp.State = PppStateStarting;
      ppp->Lcp.State = PppStateStarting;
      break;
    case PppTerminateAck:
      IpcpStop(ppp);
      break;
    default:
      SendCodeReject(ppp, packet);
      break;
  }
}

void IpcpNegotiating(PPP_SERVICE *ppp, const PPP_PACKET &packet) {
  IPCP_SERVICE &ipcp = ppp->Ipcp;
  const UINT8 state = ipcp.State;
  if (state == PppStateReqSent) DebugPrint(kNetTraceLevel, "NCP_IP_Req_Sent_State\n");
  if (state == PppStateAckSent) DebugPrint(kNetTraceLevel, "NCP_IP_Ack_Sent_State\n");
  switch (packet.Code) {
    case PppConfigureRequest: {
      const EFI_STATUS status = NCP_Configure_Req_Check(ppp, packet);
      if (state == PppStateReqSent && status == EFI_SUCCESS) ipcp.State = PppStateAckSent;
      if (state == PppStateAckRcvd && status == EFI_SUCCESS) ipcp.State = PppStateOpened;
      if (state == PppStateAckSent && status == EFI_UNSUPPORTED) ipcp.State = PppStateReqSent;
      break;
    }
    case PppConfigureAck:
      if (state == PppStateReqSent) ipcp.State = PppStateAckRcvd;
      if (state == PppStateAckRcvd) RequestThen(ppp, kIpcp, PppStateReqSent);
      if (state == PppStateAckSent) {
        DebugPrint(kNetTraceLevel, "IPCP Current State = OPENED\n");
        ipcp.State = PppStateOpened;
      }
      break;
    case PppConfigureNak: {
      const EFI_STATUS status = NcpNakCheck(ppp, packet);
      if (status != EFI_SUCCESS) break;
      if (state == PppStateAckRcvd) {
        RequestThen(ppp, kIpcp, PppStateReqSent);
      } else {
        NCP_IP_Send_Config_Req(ppp);
      }
      break;
    }
    case PppConfigureReject: {
      const EFI_STATUS status = NCP_IP_Configure_Reject_Check(ppp, packet);
      if (status == EFI_UNSUPPORTED) {
        IpcpStop(ppp);
      } else if (status == EFI_SUCCESS) {
        // The request again without what was refused.
        RequestThen(ppp, kIpcp, state == PppStateAckRcvd ? static_cast<UINT8>(PppStateReqSent) : state);
      }
      break;
    }
    case PppTerminateRequest:
      if (!EFI_ERROR(SendTerminateAck(ppp, packet)) && state != PppStateReqSent) ipcp.State = PppStateReqSent;
      break;
    case PppTerminateAck:
      if (state == PppStateAckRcvd) ipcp.State = PppStateReqSent;
      break;
    default:
      SendCodeReject(ppp, packet);
      break;
  }
}

void IpcpOpened(PPP_SERVICE *ppp, const PPP_PACKET &packet) {
  IPCP_SERVICE &ipcp = ppp->Ipcp;
  if (OpenedCommon(ppp, packet, kIpcp)) return;
  switch (packet.Code) {
    case PppConfigureReject:
      if (NCP_IP_Configure_Reject_Check(ppp, packet) == EFI_UNSUPPORTED &&
          !EFI_ERROR(SendTerminateRequest(ppp, kPppProtocolIpcp)))
        ipcp.State = PppStateStopping;
      break;
    default:
      SendCodeReject(ppp, packet);
      break;
  }
}

constexpr STATE_ROW kIpcpStateTable[] = {
    {PppStateStopping, IpcpStopping},   {PppStateReqSent, IpcpNegotiating}, {PppStateAckRcvd, IpcpNegotiating},
    {PppStateAckSent, IpcpNegotiating}, {PppStateOpened, IpcpOpened},       {kEndOfTable, nullptr},
};

void PPP_NCP_IP_Interpret(PPP_SERVICE *ppp, const PPP_PACKET &packet) {
  DebugPrint(kNetTraceLevel, "PPP NCP IP Interpret\n");
  ppp->Lcp.ReceivedProtocol = ppp->CurrentProtocol;
  ppp->Lcp.ReceivedIdentifier = packet.Identifier;
  ppp->Lcp.ReceivedLength = packet.Length;
  RunStateTable(kIpcpStateTable, ppp->Ipcp.State, ppp, packet);
}

void CopyAccountField(UINT8 *to, UINT8 *length, const CHAR8 *from, UINT8 declared) {
  UINTN size = declared;
  if (size > kAuthFieldSize - 1) size = kAuthFieldSize - 1;
  std::memcpy(to, from, size);
  *length = static_cast<UINT8>(size);
}

}  // namespace

UINT16 IpcpRequestLength(const IPCP_SERVICE &ipcp) {
  return static_cast<UINT16>(kIpcpRequestLengthAddressOnly + (ipcp.AskPrimaryDns ? kIpcpAddressOptionLength : 0) +
                             (ipcp.AskSecondaryDns ? kIpcpAddressOptionLength : 0));
}

EFI_STATUS PppEnvironmentInit(PPP_SERVICE *ppp, const PPPOE_CONFIG *config) {
  DebugPrint(kNetTraceLevel, "PPP Environment Init\n");
  LCP_SERVICE &lcp = ppp->Lcp;
  lcp = {};
  lcp.Mru = config->MruOption && config->MRU != 0 ? config->MRU : kPppDefaultMru;
  lcp.RequestProtocol = config->FirstProtocol;
  lcp.RequestLength = config->RequestLength;
  lcp.Own.AccmFlag = config->AccmOption;
  lcp.Own.MruFlag = config->MruOption;
  lcp.Own.MagicFlag = 1;
  lcp.Own.MagicNumber = NetRandomValue();
  lcp.Own.AuthProtocol = kPppProtocolPap;

  ppp->Pap = {};
  CopyAccountField(ppp->Pap.Name, &ppp->Pap.NameLength, config->Login_Name, config->LoginNameLength);
  CopyAccountField(ppp->Pap.Password, &ppp->Pap.PasswordLength, config->Login_Password, config->PasswordLength);
  ppp->Chap = {};
  UINT8 length = 0;
  CopyAccountField(ppp->Chap.Name, &length, config->Login_Name, config->LoginNameLength);
  ppp->Chap.NameLength = length;
  CopyAccountField(ppp->Chap.Password, &length, config->Login_Password, config->PasswordLength);
  ppp->Chap.PasswordLength = length;

  ppp->Ipcp = {};
  ppp->Ipcp.AskPrimaryDns = 1;
  ppp->Ipcp.AskSecondaryDns = 1;
  ppp->Ipcp.PeerAddress = config->PeerAddress;
  ppp->Ipcp.PrimaryDns = config->PrimaryDns;
  ppp->Ipcp.SecondaryDns = config->SecondaryDns;
  ppp->Phase = 0;
  ppp->Started = 0;
  ppp->AuthChoice = AuthChoiceNone;
  return EFI_SUCCESS;
}

void PppForgetPassword(PPP_SERVICE *ppp) {
  // volatile stores, so that the wipe is not dropped as dead.
  volatile UINT8 *pap = ppp->Pap.Password;
  volatile UINT8 *chap = ppp->Chap.Password;
  for (UINTN i = 0; i < kAuthFieldSize; ++i) {
    pap[i] = 0;
    chap[i] = 0;
  }
}

void PppDispatch(PPP_SERVICE *ppp, const UINT8 *frame, UINTN frameLength) {
  if (frameLength < kPppProtocolAt + 2) return;
  // A one-byte (compressed) IPv4 protocol field.
  if (frame[kPppProtocolAt] == kPppProtocolIpv4) {
    ppp->CurrentProtocol = kPppProtocolIpv4;
    return;
  }
  const UINT16 protocol = GetBe16(frame + kPppProtocolAt);
  ppp->CurrentProtocol = protocol;
  if (protocol == kPppProtocolIpv4) return;
  const bool known = protocol == kPppProtocolIpcp || protocol == kPppProtocolLcp || protocol == kPppProtocolPap ||
                     protocol == kPppProtocolChap;
  if (!known) {
    SendProtocolReject(ppp, frame, frameLength);
    return;
  }
  // The packet's own length must cover its header and lie inside what arrived.
  if (frameLength < kPppDataAt) return;
  const UINT16 length = GetBe16(frame + kPppLengthAt);
  if (length < kPppPacketHeaderSize || length > frameLength - kPppCodeAt || length > kPppMaxPacketSize) {
    DebugPrint(kNetTraceLevel, "PPP packet length is invalid\n");
    return;
  }
  const PPP_PACKET packet = {
      frame[kPppCodeAt],  frame[kPppIdentifierAt], length,
      frame + kPppCodeAt, frame + kPppDataAt,      static_cast<UINT16>(length - kPppPacketHeaderSize)};
  switch (protocol) {
    case kPppProtocolIpcp:
      PPP_NCP_IP_Interpret(ppp, packet);
      break;
    case kPppProtocolLcp:
      PPP_LCP_Interpret(ppp, packet);
      break;
    case kPppProtocolPap:
      PPP_PAP_Interpret(ppp, packet);
      break;
    default:
      PPP_CHAP_Interpret(ppp, packet);
      break;
  }
}

EFI_STATUS CheckPppOutput(PPP_SERVICE *ppp, UINT16 kind) {
  DebugPrint(kNetTraceLevel, "Check PPP Output\n");
  const UINT16 lcpState = ppp->Lcp.State;
  auto lcpRequest = [&]() -> EFI_STATUS {
    if (kind != 1) return EFI_SUCCESS;
    DebugPrint(kNetTraceLevel, "PPP LCP Configure Request\n");
    return LcpSendConfigureRequest(ppp);
  };
  switch (ppp->Phase) {
    case PppPhaseLcp: {
      EFI_STATUS status = EFI_SUCCESS;
      if (lcpState == PppStateClosed || lcpState == PppStateOpened) status = lcpRequest();
      if (ppp->Started == 1) status = lcpRequest();
      return status;
    }
    case PppPhasePap: {
      if (lcpState != PppStateOpened) return EFI_INVALID_PARAMETER;
      const EFI_STATUS status = PapSendRequest(ppp);
      ppp->Pap.Status = PapStatusSent;
      return status;
    }
    case PppPhaseChap:
      return lcpState == PppStateOpened ? EFI_SUCCESS : EFI_INVALID_PARAMETER;
    case PppPhaseIpcp:
      return lcpState == PppStateOpened ? NCP_IP_Send_Config_Req(ppp) : EFI_INVALID_PARAMETER;
    default:
      return EFI_INVALID_PARAMETER;
  }
}
