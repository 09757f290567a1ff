// The change log behind the save review: which settings of the reviewed formsets differ from what
// they were when setup was entered, as one "prompt [old]->[new]" line each, and the log of the last
// confirmed save kept in the "BiosEventLog" variable, which Last Modified shows.
#pragma once

#include "setup_data.h"
#include "uefi/base.h"

inline constexpr EFI_GUID gBiosEventLogGuid = EfiGuid("4034591C-48EA-4CDC-864F-E7CB61CFD0F2");
inline constexpr const CHAR16 kBiosEventLogName[] = u"BiosEventLog";
inline constexpr UINT32 kBiosEventLogAttributes = 0x7;  // non-volatile, boot-service and run-time access

// The second formset that the review covers; it arrives at run time with its top form 0x7000.
inline constexpr EFI_GUID gReviewedExtraFormSetGuid = EfiGuid("B04535E3-3004-4946-9EB7-149428983053");

// A list and the variable hold at most this many lines; the rest are left out.
inline constexpr UINTN kMaxChangeLines = 255;
// One change line, terminator included; longer lines are cut.
inline constexpr UINTN kChangeLineChars = 100;
// The time line "[yyyy/mm/dd hh:mm:ss]", terminator included.
inline constexpr UINTN kTimeLineChars = 49;

// Compares every reviewed question with its value at setup entry and rebuilds the change lines and
// the pending log from them (the pending log holds the time line and the change lines; when there
// are none it holds the no-changes text and HasLoggableChanges() is FALSE).
void BuildChangeLog();
UINTN ChangeLineCount();
const CHAR16 *ChangeLine(UINTN index);
// TRUE when an equal line is already among the change lines.
BOOLEAN IsChangeLineListed(const CHAR16 *line);
void ClearChangeLines();

BOOLEAN HasLoggableChanges();
// Writes "BiosEventLog" from the pending log when it has changes; the pending log is emptied.
void WritePendingLog();
void ClearPendingLog();

// The strings of "BiosEventLog" in order (the time line first), at most kMaxChangeLines; an empty
// list when the variable is absent, empty or unreadable. The caller frees each string and the array.
CHAR16 **ReadLastModifiedLog(UINTN *count);

// A question whose value a change line or a settings-list line shows: a one-of, check box, numeric
// or string question with its opcode, shown or grayed (a grayed one can have been changed before it
// was grayed), and no special control.
bool IsValueQuestion(const CONTROL_INFO *control);

// Removes leading spaces of the first `length` characters of text, in place (the terminator moves
// with the text).
void TrimLeadingSpaces(CHAR16 *text, UINTN length);
// The position of value among count option values; 0 when absent.
UINTN FindOptionIndex(UINT64 value, const UINT64 *values, UINTN count);
// value as lower-case hexadecimal for base 16, else as unsigned decimal, all 64 bits (a pool string
// of at most 21 characters; NULL when the pool is exhausted).
CHAR16 *FormatNumber(UINTN base, UINT64 value);

// Frees the change lines and the pending log, and sets the pending log's flag again (end of a run).
void ReleaseChangeLog();
