#include "tests/fake_uefi/time_math.h"

namespace fake_uefi {

namespace {

constexpr UINT32 kCrcPolynomial = 0xEDB88320;  // IEEE 802.3, bit-reversed
constexpr INT16 kMaxTimeZone = 1440;
constexpr UINT8 kDaylightBits = EFI_TIME_ADJUST_DAYLIGHT | EFI_TIME_IN_DAYLIGHT;
constexpr INT64 kSecondsPerDay = 86400;
// Days from 0000-03-01 to 1900-01-01 in the proleptic Gregorian calendar.
constexpr INT64 kDaysTo1900 = 693901;

bool IsLeap(UINT32 year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

UINT8 DaysInMonth(UINT32 year, UINT8 month) {
  static constexpr UINT8 kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Days since 0000-03-01 of a civil date; the year starts in March so that the leap day comes last.
INT64 DaysFromCivil(INT64 year, UINT32 month, UINT32 day) {
  year -= month <= 2;
  const INT64 era = year / 400;
  const INT64 yearOfEra = year - era * 400;
  const INT64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const INT64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra;
}

}  // namespace

UINT32 Crc32(const void *data, UINTN size) {
  const auto *bytes = static_cast<const UINT8 *>(data);
  UINT32 crc = 0xFFFFFFFF;
  for (UINTN i = 0; i < size; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (kCrcPolynomial & (0u - (crc & 1)));
  }
  return ~crc;
}

bool IsValidTime(const EFI_TIME &time) {
  if (time.Year < 1900 || time.Year > 9999 || time.Month < 1 || time.Month > 12) return false;
  if (time.Day < 1 || time.Day > DaysInMonth(time.Year, time.Month)) return false;
  if (time.Hour > 23 || time.Minute > 59 || time.Second > 59 || time.Nanosecond > 999999999) return false;
  if (time.TimeZone != EFI_UNSPECIFIED_TIMEZONE && (time.TimeZone < -kMaxTimeZone || time.TimeZone > kMaxTimeZone)) {
    return false;
  }
  return (time.Daylight & ~kDaylightBits) == 0;
}

INT64 TimeToSeconds(const EFI_TIME &time) {
  const INT64 days = DaysFromCivil(time.Year, time.Month, time.Day) - kDaysTo1900;
  return days * kSecondsPerDay + time.Hour * 3600 + time.Minute * 60 + time.Second;
}

EFI_TIME SecondsToTime(INT64 seconds) {
  INT64 days = seconds / kSecondsPerDay + kDaysTo1900;
  INT64 rest = seconds % kSecondsPerDay;
  const INT64 era = days / 146097;
  const INT64 dayOfEra = days - era * 146097;
  const INT64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const INT64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const INT64 monthIndex = (5 * dayOfYear + 2) / 153;
  const UINT32 day = static_cast<UINT32>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  const UINT32 month = static_cast<UINT32>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  const INT64 year = yearOfEra + era * 400 + (month <= 2);
  EFI_TIME time{};
  time.Year = static_cast<UINT16>(year);
  time.Month = static_cast<UINT8>(month);
  time.Day = static_cast<UINT8>(day);
  time.Hour = static_cast<UINT8>(rest / 3600);
  time.Minute = static_cast<UINT8>(rest / 60 % 60);
  time.Second = static_cast<UINT8>(rest % 60);
  return time;
}

}  // namespace fake_uefi
