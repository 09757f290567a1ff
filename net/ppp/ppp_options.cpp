#include "net/ppp/ppp_options.h"

#include <cstring>

namespace {

constexpr UINT8 kAddressOptionLength = 6;  // type, length, four address bytes

bool Append(PPP_OPTION_LIST *list, const UINT8 *bytes, UINTN length) {
  if (list->Length + length > sizeof(list->Bytes)) return false;
  std::memcpy(list->Bytes + list->Length, bytes, length);
  list->Length = static_cast<UINT16>(list->Length + length);
  return true;
}

UINT32 MagicAt(const UINT8 *value) {
  UINT32 magic = 0;  // kept in the machine's byte order, as it is sent
  std::memcpy(&magic, value, sizeof(magic));
  return magic;
}

EFI_IPv4_ADDRESS AddressAt(const UINT8 *value) {
  EFI_IPv4_ADDRESS address;
  std::memcpy(address.Addr, value, 4);
  return address;
}

bool IsZero(const EFI_IPv4_ADDRESS &address) {
  return (address.Addr[0] | address.Addr[1] | address.Addr[2] | address.Addr[3]) == 0;
}

}  // namespace

bool PppOptionsWellFormed(const UINT8 *options, UINTN length) {
  UINTN at = 0;
  while (at < length) {
    if (at + 2 > length) return false;
    const UINT8 optionLength = options[at + 1];
    // A length below 2 would not advance the walk; one past the end reads another packet's bytes.
    if (optionLength < 2 || at + optionLength > length) return false;
    at += optionLength;
  }
  return true;
}

bool CheckLcpRequest(const UINT8 *options, UINTN length, UINT32 ownMagic, UINT32 freshMagic,
                     LCP_REQUEST_VERDICT *verdict) {
  verdict->HavePeerMru = false;
  verdict->PeerMru = 0;
  verdict->AuthChoice = AuthChoiceNone;
  verdict->Nak.Length = 0;
  verdict->Reject.Length = 0;
  if (!PppOptionsWellFormed(options, length)) return false;
  for (UINTN at = 0; at < length; at += options[at + 1]) {
    const UINT8 type = options[at];
    const UINT8 size = options[at + 1];
    const UINT8 *value = options + at + 2;
    switch (type) {
      case LcpOptionMru:
        if (size != 4) return false;
        verdict->HavePeerMru = true;
        verdict->PeerMru = static_cast<UINT16>((value[0] << 8) | value[1]);
        break;
      case LcpOptionAccm:
        if (size != 6) return false;
        break;
      case LcpOptionAuthProtocol: {
        if (size < 4) return false;
        const UINT16 protocol = static_cast<UINT16>((value[0] << 8) | value[1]);
        if (protocol == kPppProtocolPap && size == 4) {
          verdict->AuthChoice = AuthChoicePap;
        } else if (protocol == kPppProtocolChap && size == 5 && value[2] == kChapAlgorithmMd5) {
          verdict->AuthChoice = AuthChoiceChap;
        } else {
          // Only PAP and CHAP with MD5 are spoken: propose PAP instead.
          static constexpr UINT8 kProposePap[] = {LcpOptionAuthProtocol, 4, 0xC0, 0x23};
          if (!Append(&verdict->Nak, kProposePap, sizeof(kProposePap))) return false;
        }
        break;
      }
      case LcpOptionMagicNumber:
        if (size != 6) return false;
        if (MagicAt(value) == ownMagic) {
          // Our own number came back: the link is looped. Suggest another.
          UINT8 nak[6] = {LcpOptionMagicNumber, 6};
          std::memcpy(nak + 2, &freshMagic, sizeof(freshMagic));
          if (!Append(&verdict->Nak, nak, sizeof(nak))) return false;
        }
        break;
      case LcpOptionPfc:
      case LcpOptionAcfc:
      case 9:
        break;
      default:
        if (!Append(&verdict->Reject, options + at, size)) return false;
        break;
    }
  }
  return true;
}

bool LcpNakSaysLoopedBack(const UINT8 *options, UINTN length, UINT32 ownMagic, bool *loopedBack) {
  *loopedBack = false;
  if (!PppOptionsWellFormed(options, length)) return false;
  for (UINTN at = 0; at < length; at += options[at + 1]) {
    if (options[at] == LcpOptionMagicNumber && options[at + 1] == 6 && MagicAt(options + at + 2) == ownMagic)
      *loopedBack = true;
  }
  return true;
}

bool LcpRejectedOptions(const UINT8 *options, UINTN length, UINT32 *rejectedMask) {
  *rejectedMask = 0;
  if (!PppOptionsWellFormed(options, length)) return false;
  for (UINTN at = 0; at < length; at += options[at + 1]) {
    if (options[at] < 32) *rejectedMask |= 1u << options[at];
  }
  return true;
}

bool CheckIpcpRequest(const UINT8 *options, UINTN length, IPCP_REQUEST_VERDICT *verdict) {
  std::memset(verdict, 0, sizeof(*verdict));
  if (!PppOptionsWellFormed(options, length)) return false;
  for (UINTN at = 0; at < length; at += options[at + 1]) {
    const UINT8 type = options[at];
    const UINT8 size = options[at + 1];
    const bool addressOption =
        type == IpcpOptionIpAddress || type == IpcpOptionPrimaryDns || type == IpcpOptionSecondaryDns;
    if (addressOption && size != kAddressOptionLength) return false;
    if (!addressOption) {
      if (!Append(&verdict->Reject, options + at, size)) return false;
      continue;
    }
    const EFI_IPv4_ADDRESS address = AddressAt(options + at + 2);
    if (type == IpcpOptionIpAddress) {
      verdict->PeerProposal = address;
    } else if (IsZero(address)) {
      // A peer that asks us for its name servers gets none: we have none to give.
      if (!Append(&verdict->Reject, options + at, size)) return false;
    } else if (type == IpcpOptionPrimaryDns) {
      verdict->HavePrimaryDns = true;
      verdict->PrimaryDns = address;
    } else {
      verdict->HaveSecondaryDns = true;
      verdict->SecondaryDns = address;
    }
  }
  return true;
}

bool CheckIpcpNak(const UINT8 *options, UINTN length, IPCP_NAK_VERDICT *verdict) {
  std::memset(verdict, 0, sizeof(*verdict));
  if (!PppOptionsWellFormed(options, length)) return false;
  for (UINTN at = 0; at < length; at += options[at + 1]) {
    const UINT8 type = options[at];
    const UINT8 size = options[at + 1];
    const bool addressOption =
        type == IpcpOptionIpAddress || type == IpcpOptionPrimaryDns || type == IpcpOptionSecondaryDns;
    if (addressOption && size != kAddressOptionLength) return false;
    const EFI_IPv4_ADDRESS address = addressOption ? AddressAt(options + at + 2) : EFI_IPv4_ADDRESS{};
    if (type == IpcpOptionIpAddress) {
      verdict->HaveAddress = true;
      verdict->Address = address;
    } else if (type == IpcpOptionPrimaryDns) {
      verdict->HavePrimaryDns = true;
      verdict->PrimaryDns = address;
    } else if (type == IpcpOptionSecondaryDns) {
      verdict->HaveSecondaryDns = true;
      verdict->SecondaryDns = address;
    } else if (!Append(&verdict->Reject, options + at, size)) {
      return false;
    }
  }
  return true;
}

bool CheckIpcpReject(const UINT8 *options, UINTN length, IPCP_REJECT_VERDICT *verdict) {
  *verdict = {};
  if (!PppOptionsWellFormed(options, length)) return false;
  for (UINTN at = 0; at < length; at += options[at + 1]) {
    if (options[at] == IpcpOptionIpAddress) verdict->AddressRejected = true;
    if (options[at] == IpcpOptionPrimaryDns) verdict->PrimaryDnsRejected = true;
    if (options[at] == IpcpOptionSecondaryDns) verdict->SecondaryDnsRejected = true;
  }
  return true;
}
