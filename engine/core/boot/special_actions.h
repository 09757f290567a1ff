// Setup questions that are commands rather than settings: boot this device now, launch a shell,
// run one of the front-end's exit actions, tell a driver, pick a legacy group, refresh a drive's
// security state or a driver's health. The setup data marks such a question by a condition on a
// variable listed among the special controls; the value it compares with is the command's
// argument.
#pragma once

#include "setup_data.h"
#include "uefi/base.h"

// A path list entry is at most this long (the record's text field holds 39 characters).
inline constexpr UINTN kSpecialPathChars = 39;

// TRUE when the action ends the current question handling (a boot, a launch, a front-end action,
// or the save and reset that replaced them); FALSE otherwise and for an ordinary question.
BOOLEAN ProcessSpecialAction(CONTROL_INFO *control);
// The same for a question whose special record and compared value are known; `saved` is the text
// screen to put back when a launch fails (taken over, may be NULL).
// The commands that the text-mode setup and the graphical one carry out alike: tell a driver that
// a question changed, choose a legacy group, refresh a drive's security record or a driver's health.
// FALSE, since none of them ends the question's handling; kinds 1 and 2 are not among them.
BOOLEAN RunQuestionCommand(CONTROL_INFO *control, const SPECIAL_CONTROL_INFO *record, UINT16 value);
struct SCREEN_BUFFER;
BOOLEAN RunSpecialAction(CONTROL_INFO *control, const SPECIAL_CONTROL_INFO *record, UINT16 value, SCREEN_BUFFER *saved);
