// PPPoE frames as the client holds them: complete Ethernet frames (destination, source, EtherType, then the PPPoE
// header and payload, multi-byte fields big-endian). Small functions over a buffer and its length: the tag helpers,
// the header check, and the parsing of a discovery offer or confirmation. Every received frame is outside input,
// so nothing here reads past the length it was given.
#pragma once

#include "uefi/base.h"

inline constexpr UINT16 kEtherTypeDiscovery = 0x8863;
inline constexpr UINT16 kEtherTypeSession = 0x8864;
inline constexpr UINT8 kPppoeVersionType = 0x11;

enum PPPOE_CODE : UINT8 {
  PppoeCodeSession = 0x00,
  PppoeCodePado = 0x07,
  PppoeCodePadi = 0x09,
  PppoeCodePadr = 0x19,
  PppoeCodePads = 0x65,
  PppoeCodePadt = 0xA7,
};

enum PPPOE_TAG_TYPE : UINT16 {
  PppoeTagEndOfList = 0x0000,
  PppoeTagServiceName = 0x0101,
  PppoeTagAcName = 0x0102,
  PppoeTagHostUniq = 0x0103,
  PppoeTagAcCookie = 0x0104,
  PppoeTagServiceNameError = 0x0201,
  PppoeTagAcSystemError = 0x0202,
  PppoeTagGenericError = 0x0203,
};

// Frame layout.
inline constexpr UINTN kMacSize = 6;
inline constexpr UINTN kEthDestination = 0;
inline constexpr UINTN kEthSource = 6;
inline constexpr UINTN kEthType = 12;
inline constexpr UINTN kEthHeaderSize = 14;
inline constexpr UINTN kPppoeVerTypeAt = 14;
inline constexpr UINTN kPppoeCodeAt = 15;
inline constexpr UINTN kPppoeSessionIdAt = 16;
inline constexpr UINTN kPppoeLengthAt = 18;
inline constexpr UINTN kPppoeHeaderSize = 20;  // Ethernet and PPPoE headers: the payload starts here
inline constexpr UINTN kPppoeMaxTagBytes = 1484;
inline constexpr UINTN kPppoeMaxFrameSize = kPppoeHeaderSize + kPppoeMaxTagBytes;
// The most LENGTH can say: an Ethernet payload of 1500 bytes less the 6-byte PPPoE header. A session frame
// carries the 2-byte PPP protocol and a packet of up to the 1492-byte MRU, so it may reach this.
inline constexpr UINTN kPppoeMaxPayload = 1494;
// Session payload: the PPP protocol, then the packet (code, identifier, length, data).
inline constexpr UINTN kPppProtocolAt = 20;
inline constexpr UINTN kPppCodeAt = 22;
inline constexpr UINTN kPppIdentifierAt = 23;
inline constexpr UINTN kPppLengthAt = 24;
inline constexpr UINTN kPppDataAt = 26;
inline constexpr UINTN kPppPacketHeaderSize = 4;  // code, identifier, length

inline UINT16 GetBe16(const UINT8 *p) {
  return static_cast<UINT16>((p[0] << 8) | p[1]);
}
inline void PutBe16(UINT8 *p, UINT16 value) {
  p[0] = static_cast<UINT8>(value >> 8);
  p[1] = static_cast<UINT8>(value);
}
inline UINT16 PppoeLength(const UINT8 *frame) {
  return GetBe16(frame + kPppoeLengthAt);
}

// One tag of a discovery payload.
struct PPPOE_TAG {
  UINT16 Type;
  UINT16 Length;
  const UINT8 *Value;
  UINTN Offset;  // of the tag's header from the start of the frame
};

// Appends one tag behind those in the frame (which has room for kPppoeMaxFrameSize bytes) and updates LENGTH;
// EFI_ABORTED, with nothing appended, when the tags would exceed kPppoeMaxTagBytes.
EFI_STATUS AppendTag(UINT8 *frame, UINT16 type, const UINT8 *value, UINT16 length);
// Walk the tags of a frame whose tags passed CheckDiscoveryTags; EFI_ABORTED when there is no (further) tag.
EFI_STATUS FirstTag(const UINT8 *frame, PPPOE_TAG *tag);
EFI_STATUS NextTag(const UINT8 *frame, PPPOE_TAG *tag);

// VER/TYPE must be 0x11 and LENGTH must fit in what arrived; traces the reason for a refusal.
EFI_STATUS CheckPppoeHeader(const UINT8 *frame, UINTN frameLength);
// Each tag's header and value lie inside the payload; a tag of type 0 has length 0 and ends the list.
bool CheckDiscoveryTags(const UINT8 *frame);

// What an offer (PADO) or a confirmation (PADS) says, from tags that passed CheckDiscoveryTags. Pointers are into
// the frame.
struct PPPOE_DISCOVERY_TAGS {
  bool AnyTag;
  bool ServiceNameMatched;  // some Service-Name equals the configured one
  UINT32 ServiceNameCount;
  const UINT8 *ServiceName;  // the last Service-Name
  UINT16 ServiceNameLength;
  const UINT8 *AcName;
  UINT16 AcNameLength;
  bool HaveAcName;
  const UINT8 *AcCookie;
  UINT16 AcCookieLength;
  bool HaveAcCookie;
  bool HaveHostUniq;
  bool HostUniqWrongLength;
  UINT16 HostUniqLength;
  UINT8 HostUniq;   // its first byte
  UINT16 ErrorTag;  // 0, or the last error tag's type
};
void ParseDiscoveryTags(const UINT8 *frame, const UINT8 *configuredName, UINT32 configuredLength,
                        PPPOE_DISCOVERY_TAGS *tags);
// "Service-Name-Error" and the like, for traces.
const CHAR8 *DiscoveryErrorName(UINT16 tagType);
