// The two helpers through which the front-end's pages put run-time texts (sensor values, board
// lines, breadcrumbs) into HII strings of a package, in every language at once, and read a string
// into one buffer that a page keeps and reuses.
#pragma once

#include "uefi/base.h"
#include "uefi/hii.h"

// The longest text FormatStringInAllLanguages stores, the terminator included; longer output is cut.
inline constexpr UINTN kFormattedStringChars = 1024;

// Formats the text (the engine's print directives) and stores it under StringId in every language
// of the package (handle -1: the engine's own). The string protocol's errors are returned; the
// languages are written in list order and the first failure stops the walk.
EFI_STATUS FormatStringInAllLanguages(EFI_HII_HANDLE HiiHandle, EFI_STRING_ID StringId, const CHAR16 *Format, ...);

// Stores Text under the engine's string StringId in every language for a label to show; a NULL or empty text
// becomes a single blank, since a label handed an empty text keeps its last one. Errors as
// FormatStringInAllLanguages.
EFI_STATUS SetLabelTextInAllLanguages(EFI_STRING_ID StringId, const CHAR16 *Text);

// Stores under StringId, in every language of the package, string PrefixId of that same language followed
// by Text, cut to kFormattedStringChars. Errors as FormatStringInAllLanguages.
EFI_STATUS SetPrefixedStringInAllLanguages(EFI_HII_HANDLE HiiHandle, EFI_STRING_ID StringId, EFI_STRING_ID PrefixId,
                                           const CHAR16 *Text);

// Stores under StringId, in every language of the package, string FirstId of that language, Between, and string
// SecondId of that language, cut to kFormattedStringChars: a line of two translated words with a colour escape
// between them. EFI_INVALID_PARAMETER without Between or SecondId; other errors as FormatStringInAllLanguages.
EFI_STATUS JoinStringsInAllLanguages(EFI_HII_HANDLE HiiHandle, EFI_STRING_ID StringId, EFI_STRING_ID FirstId,
                                     const CHAR16 *Between, EFI_STRING_ID SecondId);

// The mode line beside the mark, under the engine's StringId in every language: that language's "SETUP UTILITY",
// then its name of the mode (string ModeId) in the cyan of the labels' colour escapes. Errors as
// FormatStringInAllLanguages.
EFI_STATUS SetModeTitleInAllLanguages(EFI_STRING_ID StringId, EFI_STRING_ID ModeId);

// Stores under StringId, in every language of the package, string SourceId of that same language: a status word
// chosen at run time ("Disabled") then reads in a language chosen after it was set. Errors as
// FormatStringInAllLanguages.
EFI_STATUS CopyStringInAllLanguages(EFI_HII_HANDLE HiiHandle, EFI_STRING_ID StringId, EFI_STRING_ID SourceId);

// Reads string Id of the package (in the platform language, with the engine's fallbacks) into
// *Buffer, which holds *Size bytes and grows when the string needs more; *Size becomes the string's
// size. A NULL *Buffer counts as 0 bytes. EFI_OUT_OF_RESOURCES (with *Buffer NULL) when the larger
// buffer cannot be had, EFI_NOT_FOUND when the string does not exist.
EFI_STATUS HiiGetStringIntoBuffer(EFI_HII_HANDLE Handle, EFI_STRING_ID Id, UINTN *Size, CHAR16 **Buffer);

// A run-time text of the front-end: its engine string, and the English words that stand in when the package has
// no text for it.
struct FallbackText {
  EFI_STRING_ID Id;
  const CHAR16 *English;
};

// A pool copy of the text in the display language, or of its English words; null only when memory ran out. The
// caller frees it.
CHAR16 *LocalText(const FallbackText &Text);
