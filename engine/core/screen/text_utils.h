// Text utilities that the drawing code and the rest of the engine share: word wrapping and cell
// widths, colour-escape handling, string copies and conversions, a string added to every language,
// timers and the bounded formatter.
#pragma once

#include "uefi/base.h"
#include "uefi/boot_services.h"
#include "uefi/hii.h"

inline constexpr CHAR16 kEscape = 0x1B;
inline constexpr CHAR16 kHiiNarrowMarker = 0xFFF0;
inline constexpr CHAR16 kHiiWideMarker = 0xFFF1;

// The buffer ExtractLastColorEscape fills: 24 bytes, room for the longest escape DrawString knows
// (ESC '[', eight characters, 'm') and its terminator.
inline constexpr UINTN kColorEscapeBufferChars = 12;

// A cell's height in pixels, by which GetStringDisplayWidth scales its result.
inline constexpr UINTN kGlyphHeight = 19;

// A copy of String broken into lines of at most Width cells, each ending with U+000A: at the last
// blank that fits, else after as many characters as fit (at least one). Colour escapes carry over
// to the next line. *LineCount (may be NULL) gets the number of lines. NULL when out of memory.
CHAR16 *WordWrapString(const CHAR16 *String, UINT64 Width, UINT16 *LineCount);
// The number of leading characters whose cells add up to at most Width.
UINT16 GetFittingCharCount(const CHAR16 *String, UINT64 Width);
// TRUE for a glyph two cells wide.
BOOLEAN IsWideChar(CHAR16 Character);
// The string's display width in cells.
UINT64 StringCells(const CHAR16 *String);

// A copy without colour escapes, whether written with the escape character or as the text "\x1b[";
// NULL gives NULL.
CHAR16 *StripEscapeSequences(const CHAR16 *String);
// Leaves in Buffer (kColorEscapeBufferChars characters) the last complete colour escape of String;
// Buffer is cleared at each escape start, so one without its 'm', or too long to fit, leaves it
// empty.
void ExtractLastColorEscape(const CHAR16 *String, CHAR16 *Buffer);

// Pool copies; NULL in gives NULL.
CHAR16 *StrDuplicate(const CHAR16 *String);
CHAR8 *AsciiStrDuplicate(const CHAR8 *String);
// Each byte widened; each character's low byte.
CHAR16 *AsciiToUnicodeDuplicate(const CHAR8 *String);
CHAR8 *UnicodeToAsciiDuplicate(const CHAR16 *String);

// Base 10, 16, or 32 (decimal that a leading '-' negates); any other base gives 0. Stops at the first
// character that is not a digit of the base; no overflow check.
UINT64 StringToNumber(const CHAR16 *String, UINT8 Base);
// "%d" for numbers above 9, else "0%d", into Buffer (10 characters); returns Buffer.
CHAR16 *FormatTwoDigits(UINTN Number, CHAR16 *Buffer);

// Adds String under one new token in every language of the engine's language list; 0xFFFF on
// failure.
UINT16 AddStringAllLanguages(EFI_HII_HANDLE Handle, const CHAR16 *String);

// Timer type of CreateTimer.
inline constexpr UINTN kTimerPeriodic = 1;
inline constexpr UINTN kTimerRelative = 2;
// A timer event (with a notify function when one is given) set to fire after TriggerTime (100 ns
// units); when SetTimer fails the event is closed again and that status returned.
EFI_STATUS CreateTimer(EFI_EVENT *Event, EFI_EVENT_NOTIFY Notify, VOID *Context, UINTN TimerType, UINT64 TriggerTime,
                       EFI_TPL Tpl);
// Cancels and closes *Event and clears it; nothing for a NULL pointer or event.
void CloseTimer(EFI_EVENT *Event);
