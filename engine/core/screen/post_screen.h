// The screen the user sees during POST, once the consoles have arrived: the quiet-boot logo screen
// (graphics, drawn by the board's logo hook) or the text POST screen (an optional picture at the
// top, then the scrolling area of POST messages). Also the periodic POST key timer, and the
// version line's digits patched before setup starts.
#pragma once

#include "engine/core/engine_globals.h"  // POST_MESSAGE_AREA, gPostMessageArea
#include "uefi/base.h"
#include "uefi/console_control.h"

// The periodic POST key timer; NULL while none runs.
extern EFI_EVENT gPostKeyTimer;

// The POST key timer's period: 0.5 s in 100 ns units.
inline constexpr UINT64 kPostKeyPeriod = 5000000;
// Each text cell is this many pixels on a graphics console.
inline constexpr UINT64 kCellWidthPixels = 8;
inline constexpr UINT64 kCellHeightPixels = 19;

// The quiet-boot byte of the engine's setup variable: non-zero selects the logo screen.
UINT8 ReadQuietBootFlag();

// Once the graphics output, console control and ConOut have arrived.
void InitPostScreen();
// Once after that, when ConIn is there too: the hot-key list, the POST password, the key timer.
void InitPostGraphics();
// Called by a password prompt of the POST password hook before it draws: the first call while InitPostGraphics runs
// that hook saves the whole graphics screen, which InitPostGraphics puts back once the prompt is done. The save is
// taken only then, not for every start, because reading the whole screen back costs 15 to 25 ms under emulation
// and most starts show no prompt.
void SaveScreenBeforePrompt();
void StartPostKeyTimer();
// Redraws the text POST screen.
void RefreshPostScreen();
// Prints a message: AreaMode scrolls the message area and starts each message on a fresh row;
// otherwise it goes on from the cursor. Always EFI_SUCCESS.
EFI_STATUS PrintPostMessageText(const CHAR16 *Text, BOOLEAN AreaMode);
void ScrollPostMessageArea();
void SetupPostMessageArea(UINT64 PictureRows);
void RepackScreenColumns(UINT64 NewColumns);
void UpdateVersionStringDigits();
