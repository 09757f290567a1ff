// The option lists of PPP configuration packets (LCP and IPCP), judged without state: what a peer's request
// asks for, what its Nak proposes, what its Reject refuses. The engine decides what to send from the verdicts.
// Options come from the peer, so a list whose option lengths do not add up to the packet is refused whole.
#pragma once

#include "uefi/base.h"

inline constexpr UINT16 kPppProtocolIpv4 = 0x0021;
inline constexpr UINT16 kPppProtocolIpcp = 0x8021;
inline constexpr UINT16 kPppProtocolLcp = 0xC021;
inline constexpr UINT16 kPppProtocolPap = 0xC023;
inline constexpr UINT16 kPppProtocolChap = 0xC223;
inline constexpr UINT8 kChapAlgorithmMd5 = 5;

enum LCP_OPTION : UINT8 {
  LcpOptionMru = 1,
  LcpOptionAccm = 2,
  LcpOptionAuthProtocol = 3,
  LcpOptionQualityProtocol = 4,
  LcpOptionMagicNumber = 5,
  LcpOptionPfc = 7,
  LcpOptionAcfc = 8,
};
enum IPCP_OPTION : UINT8 {
  IpcpOptionIpAddress = 3,
  IpcpOptionPrimaryDns = 129,
  IpcpOptionSecondaryDns = 131,
};

// The largest PPP packet the engine takes (the session MRU) and so the largest answer it builds.
inline constexpr UINTN kPppMaxPacketSize = 1492;

enum AUTH_CHOICE : UINT8 { AuthChoiceNone = 0, AuthChoiceChap = 1, AuthChoicePap = 2 };

// An answer under construction: the options to Nak or Reject.
struct PPP_OPTION_LIST {
  UINT8 Bytes[kPppMaxPacketSize];
  UINT16 Length;
};

// A list of options is well formed when each has a length of at least 2 and the lengths add up to `length`.
bool PppOptionsWellFormed(const UINT8 *options, UINTN length);

// The peer's LCP Configure-Request. `freshMagic` supplies a new magic number for a looped-back link.
struct LCP_REQUEST_VERDICT {
  bool HavePeerMru;
  UINT16 PeerMru;
  UINT8 AuthChoice;  // AUTH_CHOICE
  PPP_OPTION_LIST Nak;
  PPP_OPTION_LIST Reject;
};
bool CheckLcpRequest(const UINT8 *options, UINTN length, UINT32 ownMagic, UINT32 freshMagic,
                     LCP_REQUEST_VERDICT *verdict);

// The peer's Nak or Reject of our LCP request: whether it says our magic number loops back, and which of our
// options it refuses (bit n set for option type n).
bool LcpNakSaysLoopedBack(const UINT8 *options, UINTN length, UINT32 ownMagic, bool *loopedBack);
bool LcpRejectedOptions(const UINT8 *options, UINTN length, UINT32 *rejectedMask);

// The peer's IPCP Configure-Request: its address and name servers, and what is rejected.
struct IPCP_REQUEST_VERDICT {
  EFI_IPv4_ADDRESS PeerProposal;  // option 3 (0.0.0.0 when absent or zero)
  bool HavePrimaryDns, HaveSecondaryDns;
  EFI_IPv4_ADDRESS PrimaryDns, SecondaryDns;
  PPP_OPTION_LIST Reject;
};
bool CheckIpcpRequest(const UINT8 *options, UINTN length, IPCP_REQUEST_VERDICT *verdict);

// The peer's Nak of our IPCP request: the values it proposes, and options of other types to reject.
struct IPCP_NAK_VERDICT {
  bool HaveAddress, HavePrimaryDns, HaveSecondaryDns;
  EFI_IPv4_ADDRESS Address, PrimaryDns, SecondaryDns;
  PPP_OPTION_LIST Reject;
};
bool CheckIpcpNak(const UINT8 *options, UINTN length, IPCP_NAK_VERDICT *verdict);

// The peer's Reject of our IPCP request.
struct IPCP_REJECT_VERDICT {
  bool AddressRejected, PrimaryDnsRejected, SecondaryDnsRejected;
};
bool CheckIpcpReject(const UINT8 *options, UINTN length, IPCP_REJECT_VERDICT *verdict);
