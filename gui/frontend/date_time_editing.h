// The date/time editing override: installed when the front-end starts, it replaces methods of the
// engine's text-mode date, time and numeric classes, so that the date and time controls take keys
// field by field the front-end's way, and those controls and the numeric edit controls draw nothing
// of their own while the graphical front-end shows them.
#pragma once

#include "uefi/base.h"

struct CONTROL_OBJECT;
struct ACTION_OBJECT;

// The override of the setup-data-ready hook: writes the five method slots.
void InstallDateTimeEditing();

// The replaced HandleAction methods: EFI_SUCCESS when they handled the action, else EFI_UNSUPPORTED.
EFI_STATUS TimeControlAction(CONTROL_OBJECT *Control, ACTION_OBJECT *Action);
EFI_STATUS DateControlAction(CONTROL_OBJECT *Control, ACTION_OBJECT *Action);
EFI_STATUS EditControlTimedRefresh(CONTROL_OBJECT *Control, ACTION_OBJECT *Action);

// Stores a time control's typed digits into its current field (also called by the engine's time
// control itself); nothing outside typing mode.
void CommitTimeFieldEdit(CONTROL_OBJECT *Time);
