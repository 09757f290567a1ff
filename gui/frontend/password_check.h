// The checks behind the Password pop-up: the three typed texts (current, new, confirmation) of one
// engine password question, whether the question holds a password now, the decision what Ok does,
// and the store. Typed passwords are secrets: every buffer is wiped before it is freed or emptied.
#pragma once

#include "setup_data.h"
#include "uefi/base.h"

inline constexpr UINTN kPasswordFieldCurrent = 0;
inline constexpr UINTN kPasswordFieldNew = 1;
inline constexpr UINTN kPasswordFieldConfirm = 2;
inline constexpr UINTN kPasswordFieldCount = 3;

// What Ok of the Password pop-up leads to.
inline constexpr UINT64 kPasswordNothingDone = 0;  // the store failed: the pop-up stays
inline constexpr UINT64 kPasswordStored = 1;
inline constexpr UINT64 kPasswordAskClear = 2;
inline constexpr UINT64 kPasswordInvalid = 3;
inline constexpr UINT64 kPasswordWrongCurrent = 4;

// One typed text: a pool buffer of Capacity characters (the question's storage width plus one
// character), created on the first key.
struct PASSWORD_TEXT {
  CHAR16 *Text;
  UINTN Length;
  UINTN Capacity;
};

struct PASSWORD_TEXTS {
  PASSWORD_TEXT Field[kPasswordFieldCount];
};

// Backspace in the key handling of the pop-up's edit boxes.
inline constexpr UINT32 kPasswordActionBackspace = 12;

// Applies one key to a field of a question whose storage is `widthBytes` wide: Backspace removes the
// last character, any other key appends its character while the field holds fewer than
// widthBytes / 2 characters. FALSE when the buffer cannot be made.
BOOLEAN PasswordTextKey(PASSWORD_TEXT *field, UINTN widthBytes, UINT32 action, CHAR16 character);
// Wipes and frees the three texts.
void WipePasswordTexts(PASSWORD_TEXTS *texts);

// Whether the question holds a password now: for the drive-security record the drive says so, for
// any other a stored first character that is not 0.
BOOLEAN PasswordExists(CONTROL_INFO *question);

// The Ok decision over the typed texts (upper-cased first for the engine's own password
// variables); stores the new password when the texts allow it. The texts are wiped in every case.
UINT64 CheckPasswordTexts(CONTROL_INFO *question, PASSWORD_TEXTS *texts);

// Stores `password` (empty clears) into the question: through the drive for the drive-security
// record, else encoded when the engine's encoding applies and written into the working cache; then
// the driver callback of an interactive question. A refused store is an error and stores nothing.
EFI_STATUS StorePassword(CONTROL_INFO *question, const CHAR16 *password);
