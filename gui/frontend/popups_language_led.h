// The Language and LED pop-ups of the Advanced-mode frame's and the QV Mode page's top bars: a small
// list over the current screen, rebuilt at every opening. Choosing a row applies it at once (the
// setup language through the engine's language question; the board's lighting through the
// "SetupLedData" bytes of the working cache, saved with the other settings) and shows the screen
// underneath again.
#pragma once

#include "uefi/base.h"

struct ITEM_NODE;
struct ITEM_DESCRIPTOR;

// The pop-ups' roots; null while closed or before the first opening.
extern ITEM_NODE *gLanguagePopupRoot;
extern ITEM_NODE *gLedPopupRoot;

// Builds the pop-up afresh and shows it; its root, so that the caller can place it (null when it
// could not be built).
ITEM_NODE *OpenLanguagePopup();
ITEM_NODE *OpenLedPopup();
// F4: the LED pop-up below the lighting button of the frame or the QV Mode page.
void LedHotKey();

// The lists' handlers: a value of -1 fills the list, a row index applies that row.
void LanguageListHandler(ITEM_DESCRIPTOR *descriptor, void *value);
void LedListHandler(ITEM_DESCRIPTOR *descriptor, void *value);

// "SetupLedData": byte 0 is the lighting while the system runs, byte 3 in sleep; both follow the choice.
inline constexpr UINTN kLedDataSize = 4;
inline constexpr UINTN kLedRunByte = 0;
inline constexpr UINTN kLedSleepByte = 3;

void ReleaseLanguageLedPopups();
