// What the boot modules and the POST core call of the order-list module (boot, driver and legacy
// order lists, the language list), declared here until that module's own header takes over (then
// this file goes). Weak: each caller says what it does without that module.
#pragma once

#include "uefi/base.h"

#define VORN_ORDER_LIST_CALL __attribute__((weak))

// Whether boot menu item `index` counts as disabled: over the options in array order or over the
// cached boot order (inBootOrder); by the option's active bit and the legacy group's markers, or
// (checkOrder) by its place in the cached orders.
VORN_ORDER_LIST_CALL BOOLEAN IsBootMenuItemDisabled(UINT16 index, UINT8 ignored, BOOLEAN inBootOrder,
                                                    BOOLEAN checkOrder);
VORN_ORDER_LIST_CALL void BuildLanguageList();
// The engine's language list, built by BuildLanguageList: its count and each entry's ASCII code.
VORN_ORDER_LIST_CALL UINTN GetLanguageCount();
VORN_ORDER_LIST_CALL const CHAR8 *GetLanguageCode(UINTN index);
