#include "net/dns_message.h"

#include <cstring>

#include "engine/core/base/debug_print.h"
#include "net/net_common.h"

namespace {

constexpr UINT8 kFlagsRecursionDesired = 0x01;
constexpr UINT8 kFlagsStandardQuery = 0x00;
constexpr UINT8 kTypeA = 1;
constexpr UINT8 kClassIn = 1;
// Answer flags: byte 2 holds QR (0x80) and RD (0x01), byte 3 holds RA (0x80).
constexpr UINT8 kAnswerQrOrRd = 0x81;
constexpr UINT8 kAnswerRecursionAvailable = 0x80;
// An answer record after its two-byte compressed name: type, class, TTL, data length, then the data.
constexpr UINTN kRecordHeaderSize = 12;
constexpr UINTN kRecordTypeLow = 3;
constexpr UINTN kRecordClassLow = 5;
constexpr UINTN kRecordDataLength = 10;
constexpr UINTN kIpv4Size = 4;
// Type and class after the question name's terminator.
constexpr UINTN kQuestionTail = 4;

bool Refuse(const CHAR8 *why) {
  DebugPrint(kNetTraceLevel, why);
  return false;
}

}  // namespace

bool BuildDnsQuery(const CHAR8 *name, UINT16 id, DnsQuery *query) {
  if (name == nullptr || query == nullptr || name[0] == '\0') return false;
  std::memset(query, 0, sizeof(*query));
  UINT8 *out = query->Bytes;
  out[0] = static_cast<UINT8>(id >> 8);
  out[1] = static_cast<UINT8>(id);
  out[2] = kFlagsRecursionDesired;
  out[3] = kFlagsStandardQuery;
  out[5] = 1;  // QDCOUNT 1; the other counts stay 0

  UINTN at = kDnsHeaderSize;
  const CHAR8 *label = name;
  for (;;) {
    const CHAR8 *end = label;
    while (*end != '\0' && *end != '.') ++end;
    const UINTN length = static_cast<UINTN>(end - label);
    if (length == 0 || length > kDnsMaxLabelLength) return false;
    // The label, then room for the terminator, type and class.
    if (at + 1 + length + 1 + kQuestionTail > kDnsQueryBufferSize) return false;
    out[at++] = static_cast<UINT8>(length);
    std::memcpy(out + at, label, length);
    at += length;
    if (*end == '\0') break;
    label = end + 1;
  }
  query->NameLength = at - kDnsHeaderSize;
  out[at++] = 0;
  out[at++] = 0;
  out[at++] = kTypeA;
  out[at++] = 0;
  out[at++] = kClassIn;
  query->Length = at;
  return true;
}

bool CheckDnsAnswer(const DnsQuery &query, std::span<const UINT8> answer, EFI_IPv4_ADDRESS *address) {
  const UINT8 *q = query.Bytes;
  const UINT8 *a = answer.data();
  const UINTN size = answer.size();
  if (size < kDnsHeaderSize) return Refuse("DNS answer too short\n");
  if (a[0] != q[0] || a[1] != q[1]) return Refuse("Transaction ID wrong!\n");
  if ((a[2] & kAnswerQrOrRd) == 0 || (a[3] & kAnswerRecursionAvailable) == 0)
    return Refuse("Query error: not standard query!\n");
  if (a[4] != q[4] || a[5] != q[5]) return Refuse("question count wrong!\n");
  // Only the low byte of ANCOUNT is read.
  const UINTN answerCount = a[7];

  const UINTN nameEnd = kDnsHeaderSize + query.NameLength;
  if (size < nameEnd + 1 + kQuestionTail || std::memcmp(a + kDnsHeaderSize, q + kDnsHeaderSize, query.NameLength) != 0)
    return Refuse("question query wrong!\n");
  const UINT8 *tail = a + nameEnd + 1;
  if (tail[1] != kTypeA && tail[3] != kClassIn) return Refuse("Not Type A,Class IN!\n");

  UINTN at = nameEnd + 1 + kQuestionTail;
  for (UINTN record = 0; record < answerCount; ++record) {
    if (size - at < kRecordHeaderSize) break;
    const UINT8 *r = a + at;
    const UINTN dataLength = (UINTN{r[kRecordDataLength]} << 8) | r[kRecordDataLength + 1];
    DebugPrint(kNetTraceLevel, "AnswerLen = %d\n", dataLength);
    if (r[kRecordTypeLow] == kTypeA && r[kRecordClassLow] == kClassIn && dataLength == kIpv4Size &&
        size - at - kRecordHeaderSize >= kIpv4Size) {
      std::memcpy(address->Addr, r + kRecordHeaderSize, kIpv4Size);
      DebugPrint(kNetTraceLevel, "RemoteIP = %d.%d.%d.%d\n", address->Addr[0], address->Addr[1], address->Addr[2],
                 address->Addr[3]);
      return true;
    }
    if (size - at - kRecordHeaderSize < dataLength) break;
    at += kRecordHeaderSize + dataLength;
  }
  return Refuse("no IP answer!\n");
}
