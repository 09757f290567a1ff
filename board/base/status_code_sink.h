// The status-code sink: registers with the firmware's status-code router and writes the text of every debug status
// code to the debug console. Text arrives in pieces of any size; it goes out as whole lines, so a line of the
// setup driver ("vorn: idle") is never split by another writer.
#pragma once

#include <optional>
#include <string_view>

#include "uefi/status_code.h"

namespace board {

EFI_STATUS StartStatusCodeSink();

// The callback the router calls (public for tests).
EFI_STATUS EFIAPI StatusCodeSinkCallback(EFI_STATUS_CODE_TYPE type, EFI_STATUS_CODE_VALUE value, UINT32 instance,
                                         const EFI_GUID *callerId, const EFI_STATUS_CODE_DATA *data);

// The ASCII text of a debug record (debug-information or string data), bounded by the record's own sizes; none for
// other records, for a text without its terminator and for a record whose sizes do not hold together.
std::optional<std::string_view> DebugRecordText(const EFI_STATUS_CODE_DATA *data);

// A line too long for this is written in pieces of this length.
inline constexpr size_t kSinkLineCapacity = 2048;

}  // namespace board
