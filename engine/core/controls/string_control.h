// The string control of STRING questions and the password control of PASSWORD questions. The
// string control shows the prompt and the current text and edits it in the edit popup within the
// question's length limits; the password control runs the dialogue that sets, changes or clears a
// password and hands the accepted text to its frame, which scrambles and stores it.
#pragma once

#include "engine/core/controls/control.h"

struct STRING_CONTROL_OBJECT : CONTROL_OBJECT {
  UINT8 EmptyForeground;
  UINT8 EmptyBackground;
  CHAR16 *Text;    // MaxChars + 1 characters
  CHAR16 *Backup;  // the same size
  UINT8 LabelWidth;
  UINT16 MaxChars;
  UINT16 VisibleChars;
  UINT8 FocusForeground;
  UINT8 NormalForeground;
  UINT8 RefreshCountdown;
};

struct PASSWORD_CONTROL_OBJECT : CONTROL_OBJECT {
  UINT8 SelectedForeground;
  UINT8 SelectedBackground;
  CHAR16 *PasswordText;  // the last accepted text; wiped whenever it is replaced or freed
};

extern CONTROL_METHODS gStringControlMethods;
extern CONTROL_METHODS gPasswordControlMethods;

// The password dialogue and its pieces.
void EditPassword(CONTROL_OBJECT *Control);
BOOLEAN CheckCurrentPassword(CONTROL_OBJECT *Control, const CHAR16 *Typed);
// One masked text in the edit popup titled with the engine string TitleToken, within the
// question's length limits: EFI_SUCCESS and *Text a pool copy (wiped by the caller), or
// EFI_UNSUPPORTED when cancelled.
EFI_STATUS PromptForPasswordText(CONTROL_OBJECT *Control, UINT16 TitleToken, CHAR16 **Text);
// The first Count characters from 'a' to 'z' become upper case.
void UpcaseAsciiLetters(CHAR16 *String, UINTN Count);

// Engine strings of the dialogue.
inline constexpr UINT16 kStrEnterCurrentPassword = 67;
inline constexpr UINT16 kStrCreateNewPassword = 68;
inline constexpr UINT16 kStrConfirmNewPassword = 69;
