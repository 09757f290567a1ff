// The Password pop-up: sets, changes or clears an engine password question (the setup passwords and
// the drive passwords). The item event handler opens it for an activated password question and hands
// it the typed keys; its Ok checks the three fields and stores, or shows one of three confirmations.
#pragma once

#include "uefi/base.h"

struct ITEM_NODE;
struct ITEM_DESCRIPTOR;

extern ITEM_NODE *gPasswordPopupRoot;

// Builds the pop-up; the old tree (widgets, records, typed texts) goes first.
void BuildPasswordPopup();
// Builds the pop-up for the question of `question` (an engine value descriptor) and shows it with the
// root focused. Every opening starts with empty fields.
void OpenPasswordPopup(ITEM_DESCRIPTOR *question);
// Binds the three password boxes to the question and shows the current-password row only when the
// question holds a password.
void PreparePasswordPopup(ITEM_NODE *root, ITEM_DESCRIPTOR *question);
// One typed key for the box whose descriptor is `field` (each box has its own copy of the
// question's descriptor): Backspace (action 12) or a character.
void PasswordPopupKeyInput(ITEM_NODE *root, ITEM_DESCRIPTOR *field, CHAR16 key, UINT32 action);
// The Ok decision: 1 stored, 2 ask to clear, 3 invalid, 4 current password wrong, 0 nothing done.
UINT64 CheckPasswordPopup(ITEM_NODE *root);
// Wipes and frees the typed texts, the edit boxes' texts too.
void FreePasswordTexts(ITEM_NODE *root);

// The actions of the confirmations it opens: clear the question's password (Ok of "Clear Old
// Password"), and open the pop-up again for the same question.
void ClearPopupPassword();
void ReopenPasswordPopup();

// Ok and Cancel of the pop-up.
EFI_STATUS PasswordPopupOk(ITEM_DESCRIPTOR *descriptor);
EFI_STATUS PasswordPopupCancel(ITEM_DESCRIPTOR *descriptor);

// After the engine re-parsed the setup data the pop-up's question follows its record; when the
// question is gone, so is the pop-up (its texts wiped), and the page is shown.
void RebindPasswordPopupQuestion();
void ReleasePasswordPopup();
