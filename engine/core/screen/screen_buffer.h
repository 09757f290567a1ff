// The engine's character screen. Every text-mode picture is drawn into the active screen buffer,
// never straight to the console; drawing marks the rows it touched, and a flush sends ConOut only
// the cells that differ from what it was sent last (the flushed copy). ConOut calls are slow, so
// the flush skips unchanged rows and long unchanged runs and positions the cursor only when the
// output does not continue where it stands.
#pragma once

#include "engine/core/engine_globals.h"  // TextRows, TextColumns, SetTextSize
#include "uefi/base.h"

inline constexpr UINT32 kScreenActiveSignature = EfiSignature32("SACT");
inline constexpr UINT32 kScreenSavedSignature = EfiSignature32("SSAV");
inline constexpr UINTN kScreenCells = 3100;  // 100 columns by 31 rows at most

// Row-major cells at the current column count as stride. A glyph two cells wide keeps its
// character in its first cell; the second cell keeps whatever it held.
struct SCREEN_BUFFER {
  UINT32 Signature;
  UINT8 Attributes[kScreenCells];
  CHAR16 Characters[kScreenCells];
};
static_assert(sizeof(SCREEN_BUFFER) == 9304);
static_assert(offsetof(SCREEN_BUFFER, Attributes) == 4 && offsetof(SCREEN_BUFFER, Characters) == 3104);

// Text attributes the engine uses by name.
inline constexpr UINT8 kAttributePlain = 0x07;       // light grey on black
inline constexpr UINT8 kAttributeBrightChar = 0x0F;  // what PutCharAt writes
inline constexpr UINT8 kAttributeKeep = 0x00;        // DrawString: the cells keep their attributes

// The value of a dirty-range bound that marks no row.
inline constexpr UINT64 kNoDirtyRow = 0xFFFF;

// The text size the engine falls back to when the console's mode is unknown or cannot be set.
inline constexpr UINT64 kFallbackTextRows = 24;
inline constexpr UINT64 kFallbackTextColumns = 80;

// The active buffer and the flushed copy; NULL until AllocateScreenBuffers succeeded.
SCREEN_BUFFER *ActiveScreen();
SCREEN_BUFFER *FlushedScreen();

// Frees both buffers when present, allocates them again (the flushed copy zero-filled) and resets
// the active one. EFI_OUT_OF_RESOURCES when either allocation fails.
EFI_STATUS AllocateScreenBuffers();
// Frees both buffers (a driver entry that gives up); drawing then does nothing.
void FreeScreenBuffers();
// Signature "SACT", every attribute 7 and every character a blank, over the whole capacity.
void ResetScreenBuffer();
// ResetScreenBuffer; with ConOut: cursor off, attribute 7, clear; marks every row. The flushed
// copy is zeroed, since the console no longer shows it.
void ClearScreen();
// A new pool copy of the active buffer signed "SSAV"; NULL when out of memory.
SCREEN_BUFFER *SaveScreen();
// Puts a saved copy back, redraws the whole screen and frees the copy. Anything not signed
// "SSAV" (NULL included) is left alone.
void RestoreScreen(SCREEN_BUFFER *Saved);
// Widens the dirty range to cover rows First to Last.
void MarkScreenRowsDirty(UINT64 First, UINT64 Last);
// The dirty range; both kNoDirtyRow when nothing is marked.
void GetDirtyRows(UINT64 *First, UINT64 *Last);
// Sends the marked rows' changed cells to ConOut and empties the range.
void FlushScreenBuffer();
// The fallback flush, one character at a time, for when the line buffer cannot be allocated.
void FlushScreenLines(UINT64 First, UINT64 Last);
// Forgets what the console was sent, so that the next flush sends every marked row: for whenever
// the console is cleared or reset behind the buffer's back.
void ForgetFlushedScreen();
// ConOut Reset, then the first mode of exactly the current text size; 80 x 24 and mode 0 when
// there is none or it cannot be set.
void SelectTextMode();
// With a graphics output: the whole current mode black.
void ClearGraphicsScreen();
