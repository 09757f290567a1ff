// The buttons that the Advanced frame's bars and the QV Mode page's bars share: each shows its tooltip while the
// pointer rests on it and opens its pop-up or page when activated. A screen passes its own tree: a tooltip comes
// up only while that screen is in front, never over what the button opened, and a pop-up opens just below the
// screen's own button.
#pragma once

#include "gui/frontend/item_tree.h"
#include "uefi/base.h"

// The handlers are called with no value when the item is activated, else with the pointer event.
inline constexpr UINT32 kPointerEntered = 0;
inline constexpr UINT32 kPointerLeft = 1;

// Where a tooltip goes for a pointer at (x, y) on a screen of that size: fitted at the right edge
// (Hot Keys, Search), and above the pointer where it has no room below, or only shown when it fits
// (the others). FALSE: no tooltip.
BOOLEAN PlaceBarTooltip(INT32 x, INT32 y, INT32 screenWidth, INT32 screenHeight, BOOLEAN fitAtEdge, INT32 *tipX,
                        INT32 *tipY);

// Enter shows the string's tooltip at the pointer while the screen is in front, leave puts it away; FALSE when
// the call was an activation, which the caller then carries out.
BOOLEAN BarButtonHover(ITEM_NODE *screen, void *event, UINT32 stringId, BOOLEAN fitAtEdge);
void HideBarTooltip();

// The shared buttons of a screen whose tree is `screen`.
void BarSearchButton(ITEM_NODE *screen, void *event);
void BarLanguageButton(ITEM_NODE *screen, ITEM_DESCRIPTOR *item, void *event);
void BarLightingButton(ITEM_NODE *screen, ITEM_DESCRIPTOR *item, void *event);
void BarDFanButton(ITEM_NODE *screen, ITEM_DESCRIPTOR *item, void *event);
// The FAQ pop-up `faq` stays over the screen while the screen keeps the keyboard, with the button focused.
void BarFaqButton(ITEM_NODE *screen, ITEM_NODE *faq, ITEM_DESCRIPTOR *item, void *event);
