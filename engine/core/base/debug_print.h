// Debug output of the driver: a formatted ASCII line, reported as a debug status code through the status-code runtime
// protocol. The platform's status-code sinks print it (the reference board's writes it to the debug console).
#pragma once

#include <cstddef>

#include "uefi/base.h"
#include "uefi/status_code.h"

// The formatted text, terminator included, is at most this long.
constexpr UINTN kDebugBufferSize = 2008;
// What a line too long for the buffer ends with.
constexpr CHAR8 kDebugOverflowMarker[] = "... DEBUG BUFFER OVERFLOW!!!\n";
// The status code every line is reported with, as type EFI_DEBUG_CODE.
constexpr EFI_STATUS_CODE_VALUE kDebugStatusCodeValue = 0x03000000;
// Argument slots of the debug data layout. The text is formatted already, so they are always zero; they are there
// because sinks that read this layout find the text behind them.
constexpr UINTN kDebugArgumentSlots = 12;

// The data of a debug status code: the common header (type EFI_STATUS_CODE_DATA_TYPE_DEBUG_GUID), the error level,
// the argument slots and the finished text. Sinks print the text as it stands; it is not a format.
struct DEBUG_STATUS_CODE_RECORD {
  EFI_STATUS_CODE_DATA Header;
  EFI_DEBUG_INFO Info;
  UINT64 Arguments[kDebugArgumentSlots];
  CHAR8 Text[kDebugBufferSize];
};
static_assert(offsetof(DEBUG_STATUS_CODE_RECORD, Info) == 20);
static_assert(offsetof(DEBUG_STATUS_CODE_RECORD, Arguments) == 24);
static_assert(offsetof(DEBUG_STATUS_CODE_RECORD, Text) == 120);

// Formats Format and its arguments (the directives of VSPrint, with an ASCII format) and reports the line. ErrorLevel
// is not used for filtering: every line is reported.
void DebugPrint(UINTN ErrorLevel, const CHAR8 *Format, ...);

// Makes the runtime's fatal stops (VornAbort) a debug line too, so the log says why the machine halted. The line
// is built on the stack, as every DebugPrint line is: a stop for an exhausted pool still reaches the log.
void RouteFatalStopsToDebugOutput();

// For sinks: the text of a debug status code's data, or NULL when Data is not a well-formed debug record (a wrong
// type, a size that does not cover the text, a text without its terminator).
const CHAR8 *DebugStatusCodeText(const EFI_STATUS_CODE_DATA *Data);
