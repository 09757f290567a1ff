// The values the item event handler stores into the front-end's own buffers: a field of the
// date-and-time pop-up's time, an octet of the network page's addresses, an edit kind's text. Each
// correction keeps the buffer a value the clock or the network can take.
#pragma once

#include "uefi/base.h"

namespace item_events {

// Item kinds of the date-and-time pop-up's six fields, in EFI_TIME order.
inline constexpr UINT32 kKindYear = 0x10020;
inline constexpr UINT32 kKindMonth = 0x10021;
inline constexpr UINT32 kKindDay = 0x10022;
inline constexpr UINT32 kKindHour = 0x10023;
inline constexpr UINT32 kKindMinute = 0x10024;
inline constexpr UINT32 kKindSecond = 0x10025;

// The octets of the network page: four addresses of four octets.
inline constexpr UINT32 kKindFirstOctet = 0x1003B;
inline constexpr UINT32 kKindLastOctet = 0x1004A;

inline constexpr UINT16 kFirstYear = 1998;
inline constexpr UINT16 kLastYear = 2097;

UINT8 DaysInMonth(UINT16 year, UINT8 month);
// Stores the value into the field of the kind and corrects it: the year within 1998-2097, the month
// within 1-12, the day within the month (also after a month or year change), an hour above 23 and
// a minute or second above 59 become 0. False for a kind that is no field.
bool SetDateTimeField(EFI_TIME *time, UINT32 kind, UINT16 value);

// The octet of an address field: the first octet of the IP address, the gateway and the DNS server
// is at most 223, every other at most 255.
UINT8 LimitAddressOctet(UINT32 kind, UINT16 value);

// Copies a text, terminator included, never more than capacity characters (the last one is then
// the terminator). The characters copied, terminator excluded.
UINTN CopyTextBounded(CHAR16 *destination, UINTN capacity, const CHAR16 *source);

}  // namespace item_events
