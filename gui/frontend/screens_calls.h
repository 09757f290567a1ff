// What the pop-ups and their actions call of the front-end's pre-built screens (the Advanced Mode
// frame, the QV Mode, Start, Boot and BBS pages, DFan and My Favorite), declared here until those
// screens' own headers take over (then this file goes). Weak: a screen this build lacks has a NULL
// root and NULL operations, and every caller says what it does without it.
#pragma once

#include "uefi/base.h"

struct ITEM_NODE;
struct ITEM_DESCRIPTOR;

#define VORN_SCREEN_NEIGHBOUR __attribute__((weak))

// Roots of the pre-built screens.
VORN_SCREEN_NEIGHBOUR extern ITEM_NODE *gAdvancedFrameRoot;
VORN_SCREEN_NEIGHBOUR extern ITEM_NODE *gQvModePageRoot;
VORN_SCREEN_NEIGHBOUR extern ITEM_NODE *gStartPageRoot;
VORN_SCREEN_NEIGHBOUR extern ITEM_NODE *gBootPageRoot;
VORN_SCREEN_NEIGHBOUR extern ITEM_NODE *gBbsPageRoot;
VORN_SCREEN_NEIGHBOUR extern ITEM_NODE *gDFanPageRoot;
VORN_SCREEN_NEIGHBOUR extern ITEM_NODE *gMyFavoriteRoot;
// The item the Advanced Mode frame focuses when it is shown again: the last activated item of its
// navigation (advanced_pages.h).
VORN_SCREEN_NEIGHBOUR extern ITEM_DESCRIPTOR *gLastActivatedItem;

// The Boot page's working boot order: 16-bit option numbers, its size in bytes (NULL: none).
VORN_SCREEN_NEIGHBOUR extern UINT16 *gBootPageOrder;
VORN_SCREEN_NEIGHBOUR extern UINTN gBootPageOrderSize;
// The favourites of My Favorite: count entries of 6 bytes (NULL: none).
VORN_SCREEN_NEIGHBOUR extern UINT8 *gFavoriteEntries;
VORN_SCREEN_NEIGHBOUR extern UINTN gFavoriteCount;

// Start page: its order goes to "FPLayoutOrder".
VORN_SCREEN_NEIGHBOUR void SaveStartPageOrder();
// QV Mode page: its working boot priorities into the working cache (and dropped once committed),
// its selected tuning profile into the settings, and its refresh after defaults were loaded.
VORN_SCREEN_NEIGHBOUR void WriteBootOrderToCache();
VORN_SCREEN_NEIGHBOUR void CommitTuningProfile();
VORN_SCREEN_NEIGHBOUR void RefreshQvModeAfterDefaults();
// Remembers the overclocking profile after defaults were loaded.
VORN_SCREEN_NEIGHBOUR void RememberOcProfile();
