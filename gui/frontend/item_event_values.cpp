#include "gui/frontend/item_event_values.h"

namespace item_events {
namespace {

constexpr UINT8 kLastMonth = 12;
constexpr UINT8 kLastHour = 23;
constexpr UINT8 kLastMinute = 59;
constexpr UINT8 kUnicastOctetLimit = 223;  // above it the first octet is multicast or reserved
constexpr UINT8 kOctetLimit = 255;
// Within each address of four octets, the first ones that are limited to unicast: the IP address
// (0), the gateway (8) and the DNS server (12); the mask (4) is not.
constexpr UINT32 kUnicastFirstOctets[] = {kKindFirstOctet, kKindFirstOctet + 8, kKindFirstOctet + 12};

bool IsLeapYear(UINT16 year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

void CorrectDay(EFI_TIME *time) {
  const UINT8 last = DaysInMonth(time->Year, time->Month);
  if (time->Day > last) time->Day = last;
  if (time->Day == 0) time->Day = 1;
}

}  // namespace

UINT8 DaysInMonth(UINT16 year, UINT8 month) {
  switch (month) {
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    case 2:
      return IsLeapYear(year) ? 29 : 28;
    default:
      return 31;
  }
}

bool SetDateTimeField(EFI_TIME *time, UINT32 kind, UINT16 value) {
  switch (kind) {
    case kKindYear:
      time->Year = value > kLastYear ? kLastYear : (value < kFirstYear ? kFirstYear : value);
      // 29 February of a leap year is no day of a common one.
      CorrectDay(time);
      return true;
    case kKindMonth:
      time->Month = value == 0 ? 1 : static_cast<UINT8>(value > kLastMonth ? kLastMonth : value);
      CorrectDay(time);
      return true;
    case kKindDay: {
      const UINT8 last = DaysInMonth(time->Year, time->Month);
      time->Day = value > last ? last : (value == 0 ? 1 : static_cast<UINT8>(value));
      return true;
    }
    case kKindHour:
      time->Hour = value > kLastHour ? 0 : static_cast<UINT8>(value);
      return true;
    case kKindMinute:
      time->Minute = value > kLastMinute ? 0 : static_cast<UINT8>(value);
      return true;
    case kKindSecond:
      time->Second = value > kLastMinute ? 0 : static_cast<UINT8>(value);
      return true;
    default:
      return false;
  }
}

UINT8 LimitAddressOctet(UINT32 kind, UINT16 value) {
  UINT8 limit = kOctetLimit;
  for (UINT32 first : kUnicastFirstOctets) {
    if (kind == first) limit = kUnicastOctetLimit;
  }
  return value > limit ? limit : static_cast<UINT8>(value);
}

UINTN CopyTextBounded(CHAR16 *destination, UINTN capacity, const CHAR16 *source) {
  if (destination == nullptr || capacity == 0) return 0;
  UINTN i = 0;
  if (source != nullptr) {
    for (; i + 1 < capacity && source[i] != 0; ++i) destination[i] = source[i];
  }
  destination[i] = 0;
  return i;
}

}  // namespace item_events
