// The PPP engine inside a PPPoE session: LCP, PAP, CHAP and IPCP records, the dispatcher that hands each session
// frame to them, and the senders. The engine is always the side that is authenticated. Everything here runs in
// the receive notify function at TPL_CALLBACK, except the requests Session sends through CheckPppOutput.
#pragma once

#include "net/ppp/ppp_options.h"
#include "protocols/network_clients.h"

// RFC 1661 state numbers, shared by LCP and IPCP.
enum PPP_STATE : UINT16 {
  PppStateInitial = 0,
  PppStateStarting = 1,
  PppStateClosed = 2,
  PppStateStopped = 3,
  PppStateClosing = 4,
  PppStateStopping = 5,
  PppStateReqSent = 6,
  PppStateAckRcvd = 7,
  PppStateAckSent = 8,
  PppStateOpened = 9,
};

enum PPP_CODE : UINT8 {
  PppConfigureRequest = 1,
  PppConfigureAck = 2,
  PppConfigureNak = 3,
  PppConfigureReject = 4,
  PppTerminateRequest = 5,
  PppTerminateAck = 6,
  PppCodeReject = 7,
  PppProtocolReject = 8,
  PppEchoRequest = 9,
  PppEchoReply = 10,
  PppDiscardRequest = 11,
};

enum PPP_PHASE : UINT16 { PppPhaseLcp = 1, PppPhasePap = 2, PppPhaseChap = 3, PppPhaseIpcp = 4 };

inline constexpr UINT16 kPppDefaultMru = 1492;
inline constexpr UINT16 kLcpDefaultRequestLength = 14;  // MRU and magic number
inline constexpr UINT16 kIpcpRequestLengthAddressOnly = 10;
inline constexpr UINT16 kIpcpAddressOptionLength = 6;
inline constexpr UINTN kAuthFieldSize = kPppoeLoginFieldSize;  // the 40 characters the page allows

struct LCP_OPTIONS {
  UINT32 MagicNumber;
  UINT32 Accm;
  UINT16 AuthProtocol;
  UINT8 PfcFlag, AcfcFlag, AccmFlag, MruFlag;
  UINT8 MagicFlag;  // cleared when the peer rejects the option
};

struct LCP_SERVICE {
  UINT8 AnswerFlags;
  volatile UINT16 State;
  UINT16 Mru;
  UINT16 NakLength, RejectLength;
  UINT16 RequestProtocol;
  UINT16 RequestLength;
  UINT16 PeerMru;
  UINT16 ReceivedProtocol;
  UINT16 ReceivedLength;
  UINT8 ReceivedIdentifier;
  LCP_OPTIONS Own;
  LCP_OPTIONS Peer;  // examined in the peer's requests, not stored
  UINT32 DiscardedCount;
};

enum PAP_STATUS : UINT8 { PapStatusNone = 0, PapStatusSent = 1, PapStatusRefused = 3 };
enum CHAP_STATUS : UINT16 { ChapStatusNone = 0, ChapStatusSucceeded = 3, ChapStatusFailed = 4 };

// The account, copied from the configuration; the password copy is wiped when authentication is over.
struct PAP_SERVICE {
  volatile UINT8 Status;
  UINT8 NameLength;
  UINT8 PasswordLength;
  UINT16 RequestLength;
  UINT16 Protocol;
  UINT8 Name[kAuthFieldSize];
  UINT8 Password[kAuthFieldSize];
};

struct CHAP_SERVICE {
  volatile UINT16 Status;  // latched: a success stays seen though IPCP moves on
  UINT16 NameLength;
  UINT16 PasswordLength;
  UINT8 Name[kAuthFieldSize];
  UINT8 Password[kAuthFieldSize];
};

struct IPCP_SERVICE {
  UINT8 AnswerFlags;
  UINT8 AskPrimaryDns;
  UINT8 AskSecondaryDns;
  volatile UINT8 State;
  EFI_IPv4_ADDRESS OwnAddress;
  EFI_IPv4_ADDRESS PeerAddress;
  EFI_IPv4_ADDRESS PrimaryDns;
  EFI_IPv4_ADDRESS SecondaryDns;
  bool AddressAssigned;  // by the peer's Nak: a later request of the peer does not replace it
  UINT32 DiscardedCount;
};

struct PPP_SERVICE {
  volatile UINT16 Phase;  // PPP_PHASE
  volatile UINT16 Started;
  UINT16 CurrentProtocol;
  PPPOE_ADDRESS *Address;
  PPPOE_SERVICE *Pppoe;
  LCP_SERVICE Lcp;
  PAP_SERVICE Pap;
  CHAP_SERVICE Chap;
  IPCP_SERVICE Ipcp;
  UINT8 Identifier;           // of the last request we originated
  volatile UINT8 AuthChoice;  // AUTH_CHOICE, from the peer's LCP request
};

// Builds the engine's records from the configuration (PPPOEInit's step after the environment).
EFI_STATUS PppEnvironmentInit(PPP_SERVICE *ppp, const PPPOE_CONFIG *config);
// Wipes the copies of the password.
void PppForgetPassword(PPP_SERVICE *ppp);
// A validated session frame of `frameLength` bytes (LENGTH + 20).
void PppDispatch(PPP_SERVICE *ppp, const UINT8 *frame, UINTN frameLength);
// Sends the request of the current phase; EFI_INVALID_PARAMETER when the phase cannot send yet.
EFI_STATUS CheckPppOutput(PPP_SERVICE *ppp, UINT16 kind);
// The IPCP request length for what is asked for.
UINT16 IpcpRequestLength(const IPCP_SERVICE &ipcp);

// From the PPPoE layer: a zero-filled session frame for `payloadLength` bytes of PPP packet, and the one sender.
UINT8 *NewPppFrame(PPP_SERVICE *ppp, UINTN payloadLength, UINT16 protocol);
void PPPOE_Send_Frame(PPPOE_SERVICE *service, UINT8 *frame);
