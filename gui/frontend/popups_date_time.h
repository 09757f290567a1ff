// The Date and time pop-up, opened from the clock of the QV Mode page and the Advanced Mode frame: it
// follows the real-time clock until the user starts typing, takes month, day, year, hour, minute
// and second in six fields, and Save sets the clock.
#pragma once

#include "uefi/base.h"

struct ITEM_NODE;
struct ITEM_DESCRIPTOR;

extern ITEM_NODE *gDateTimePopupRoot;

// The clock rows' handler: reads the clock, builds the pop-up afresh and shows it.
void OpenDateTimePopup(ITEM_DESCRIPTOR *descriptor, void *value);
// The same for callers without an item (the frame's clock).
void OpenDateTimePopup();
void BuildDateTimePopup();
// The root's page tick: while the pop-up follows the clock, the fields show it anew.
void DateTimePopupTick(ITEM_DESCRIPTOR *descriptor, void *value);
// The fields' handler: a value (editing starts) stops following the clock; none (a typed value was
// taken into the pop-up's time) shows the fields anew.
void DateTimeFieldHandler(ITEM_DESCRIPTOR *descriptor, void *value);
// Save sets the clock and closes; a clock that refuses the time leaves the pop-up open.
void SaveDateTimePopup(ITEM_DESCRIPTOR *descriptor, void *value);
void CloseDateTimePopup(ITEM_DESCRIPTOR *descriptor, void *value);

// Whether the fields follow the clock now.
BOOLEAN DateTimePopupFollowsClock();

void ReleaseDateTimePopup();
