// The popup classes of the text-mode dialogs: the popup base (a centred window with an optional
// title, frame, shadow and legend), the edit popup (a one-field text editor, also the field class
// of the multi-field text entry) and the message-box control (a memo for the text and a row of
// buttons or a progress bar). Each window is kept inside the screen whatever size it is given.
#pragma once

#include "engine/core/controls/control.h"
#include "engine/core/screen/screen_buffer.h"

struct POPUP_OBJECT : CONTROL_OBJECT {
  CHAR16 *Title;  // owned, or NULL
  UINT8 Initialised;
  UINT8 Border;      // 1 draws a frame
  UINT8 EditFlag;    // set by the edit popup's Initialize
  UINT16 Sectioned;  // not 0: title box, body and legend box
  CHAR16 *Legend;    // owned lines, or NULL
  VOID *Owned1;      // freed on destruction
  VOID *Owned2;
};

struct EDIT_POPUP_OBJECT : POPUP_OBJECT {
  SCREEN_BUFFER *SavedScreen;
  UINT8 Hidden;  // 1 for password entry
  UINT16 VisibleLines;
  CHAR16 *BlankLine;  // Width - 2 blanks
  UINT16 MaxLength;   // characters
  CHAR16 *Text;       // MaxLength + 1 characters
  CHAR16 *Backup;     // the value before the first change of this edit
  CHAR16 MaskChar;    // '*' when hidden, else 0
};

struct MSGBOX_OBJECT : POPUP_OBJECT {
  SCREEN_BUFFER *SavedScreen;
  CONTROL_OBJECT *Memo;
  UINT8 Type;  // MSGBOX_TYPE_* in the low four bits, the text alignment in the high four
  UINT8 Selected;
  UINT8 FirstButtonWidth;
  UINT8 SecondButtonWidth;
  CHAR16 *MessageLegend;  // owned, or NULL
  UINT32 ColorStyle;
  UINT16 *ButtonTokens;  // owned
  UINT16 ButtonCount;
  UINT64 Percent;       // progress, shown capped at 100
  UINT8 *PseudoOpcode;  // the memo's text opcode
};

extern CONTROL_METHODS gPopupMethods;
extern CONTROL_METHODS gEditPopupMethods;
extern CONTROL_METHODS gMessageBoxMethods;

// Popup base slots for derived classes.
EFI_STATUS PopupCreate(CONTROL_OBJECT **Object);
EFI_STATUS PopupDestroy(CONTROL_OBJECT *Object, BOOLEAN FreeObject);
EFI_STATUS PopupInitialize(CONTROL_OBJECT *Object, VOID *Data);
EFI_STATUS PopupDraw(CONTROL_OBJECT *Object);

// Where Draw puts a window of the popup's size: centred, the size first limited to the screen
// (a width wider than the screen becomes columns - 10, as the text-mode layout leaves room for
// the shadow), the origin never above or left of the screen.
struct POPUP_PLACE {
  UINT16 Left;
  UINT16 Top;
  UINT16 Width;
  UINT16 Height;
};
POPUP_PLACE PlacePopup(UINT16 Width, UINT16 Height);
// Stores the placement in the object's Left/Top (and a limited Width/Height).
void PlacePopupObject(CONTROL_OBJECT *Object);

// Edit popup extras (slots 11 and 12).
EFI_STATUS EditPopupSetHidden(CONTROL_OBJECT *Object, UINTN Hidden);
EFI_STATUS EditPopupSetText(CONTROL_OBJECT *Object, UINTN String);
// Where the edit popup's Draw leaves the text cursor.
struct TEXT_CURSOR {
  UINT16 Column;
  UINT16 Row;
};
extern TEXT_CURSOR gEditCursor;
inline constexpr CHAR16 kPasswordMask = u'*';

// Message-box extras (slot 11).
EFI_STATUS MessageBoxSetType(CONTROL_OBJECT *Object, UINTN Type);
// The length of a progress bar in a box of that width: the largest value up to Width - 2 that
// divides 100, 99 or 98 (Width - 2 itself from 100 on).
UINT16 ProgressBarLength(UINT16 Width);

// String ids of the buttons.
inline constexpr UINT16 kStrOk = 56;
inline constexpr UINT16 kStrCancel = 57;
inline constexpr UINT16 kStrYes = 58;
inline constexpr UINT16 kStrNo = 59;

// The widest message box.
inline constexpr UINT16 kMaxMessageBoxWidth = 45;
// The attribute of a highlighted button or entry.
inline constexpr UINT8 kAttributeHighlight = 0x0F;
