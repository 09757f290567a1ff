// Small calculations the fake's services share: the CRC-32 of CalculateCrc32 and table headers, and the calendar
// arithmetic behind the RTC.
#pragma once

#include "uefi/base.h"

namespace fake_uefi {

UINT32 Crc32(const void *data, UINTN size);

// True when every field of `time` is in range (the day for its month and year, the zone, the daylight bits).
bool IsValidTime(const EFI_TIME &time);
// Seconds since 1900-01-01 00:00:00 of the wall-clock fields, and back.
INT64 TimeToSeconds(const EFI_TIME &time);
EFI_TIME SecondsToTime(INT64 seconds);

}  // namespace fake_uefi
