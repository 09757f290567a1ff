// DNS on the wire: the one query the client sends (type A, class IN, recursion desired) and the check of the
// server's answer. The answer is outside input: every read is bounded by the datagram, and only a record of type A,
// class IN with four bytes of data is taken as an address.
#pragma once

#include <span>

#include "uefi/base.h"

inline constexpr UINT16 kDnsServerPort = 53;
inline constexpr UINTN kDnsHeaderSize = 12;
inline constexpr UINTN kDnsQueryBufferSize = 128;
inline constexpr UINTN kDnsMaxLabelLength = 31;
// The largest answer the client keeps; a classic DNS datagram is at most 512 bytes.
inline constexpr UINTN kDnsMaxAnswerSize = 512;

struct DnsQuery {
  UINT8 Bytes[kDnsQueryBufferSize];
  UINTN Length;      // bytes to send
  UINTN NameLength;  // the encoded labels without the terminating zero
};

// Encodes `name` as a query with `id`. False when the name does not fit the client's buffer: an empty name or label,
// a label over kDnsMaxLabelLength characters, or a query longer than kDnsQueryBufferSize.
bool BuildDnsQuery(const CHAR8 *name, UINT16 id, DnsQuery *query);

// Checks `answer` against `query`. True with the address of the first acceptable record; false after tracing why
// the answer was refused.
bool CheckDnsAnswer(const DnsQuery &query, std::span<const UINT8> answer, EFI_IPv4_ADDRESS *address);
