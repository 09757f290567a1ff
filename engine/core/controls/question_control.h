// What every text-mode question control shares, written once: the colour scheme positions, the
// condition rule of Draw, the prompt and value drawing (cut on one row, wrapped over several),
// the refresh countdown, the focus rule, the storage coordinates of a question and the
// "Invalid Input Range" refusal. The classes of the question rows and the string and password
// controls are built from these.
#pragma once

#include "engine/core/controls/control.h"
#include "uefi/base.h"

struct ACTION_OBJECT;

// The positions of the board's colour scheme (1-based), named by what the text-mode controls paint
// with them; backgrounds are attribute bytes with the colour in the high nibble. Position 9 is
// offered to boards and read by no control.
enum ColorSchemePosition : UINTN {
  kSchemePageBackground = 1,        // text lines and selections at rest
  kSchemeSelectionForeground = 2,   // a selection's value at rest
  kSchemeTabBackground = 3,         // the menu bar's current tab
  kSchemeTabForeground = 4,         // that tab's text, and a date or time control's own colour
  kSchemeHighlightBackground = 5,   // a focused row, a selected field, an empty string
  kSchemeHighlightForeground = 6,   // their text
  kSchemeRowBackground = 7,         // a question row at rest
  kSchemeRowForeground = 8,         // its text and value
  kSchemeFocusedPrompt = 10,        // a focused row's prompt and a submenu under the focus
  kSchemePrompt = 11,               // a prompt at rest
  kSchemeFieldBackground = 12,      // an in-place edit field
  kSchemeFieldEditForeground = 13,  // its text while it is edited
  kSchemeMenuForeground = 14,       // the menu bar's other tabs
  kSchemeMenuBackground = 15,
};
inline constexpr UINTN kSchemePositions = 15;

// The bytes of the colour scheme, position p at index p - 1.
struct COLOR_SCHEME {
  UINT8 Byte[kSchemePositions];
  UINT8 At(UINTN position) const { return position >= 1 && position <= kSchemePositions ? Byte[position - 1] : 0; }
};
COLOR_SCHEME ReadColorScheme();

inline constexpr UINT8 kGrayedForeground = 0x08;

// The condition rule of Draw: EFI_SUCCESS to draw normally, kConditionGrayed to draw grayed (then
// *Foreground, when given, becomes dark grey), EFI_UNSUPPORTED to draw nothing.
EFI_STATUS QuestionDrawState(CONTROL_OBJECT *Object, UINT8 *Foreground);

// The question's prompt, help and option strings.
CHAR16 *QuestionPrompt(const CONTROL_OBJECT *Object);
UINT16 QuestionPromptToken(const CONTROL_OBJECT *Object);
// The help token of the opcode into the ControlInfo copy.
void ResolveHelpToken(CONTROL_OBJECT *Object);

// Draws Text at (Column, Row) in Cells cells: on one row (Height below 2) cut to fit, with "..."
// at the cut when Ellipsis; on several rows word-wrapped over Height rows. A NULL text draws a
// blank. Marks the rows.
void DrawQuestionText(UINT16 Column, UINT16 Row, UINT16 Cells, UINT16 Height, const CHAR16 *Text, UINT8 Attribute,
                      BOOLEAN Ellipsis);
// The row of a label, an action or a reset button: the prompt (a blank when missing) cut to the
// width, in the focused pair while focused; the condition rule applies.
EFI_STATUS DrawPromptRow(CONTROL_OBJECT *Object, UINT8 FocusForeground, UINT8 FocusBackground);
// The lines Text takes wrapped at Width cells; at least 1.
UINT16 WrappedLineCount(const CHAR16 *Text, INTN Width);

// The refresh interval of the question's flags.
UINT8 QuestionRefreshInterval(const CONTROL_OBJECT *Object);
// Counts *Countdown down; TRUE at expiry (then reloaded). FALSE when the interval is 0.
BOOLEAN CountRefresh(const CONTROL_OBJECT *Object, UINT8 *Countdown);
// A timer action while the page is not being edited: counts down and re-reads the question at
// expiry. EFI_SUCCESS at expiry, else EFI_UNSUPPORTED.
EFI_STATUS RefreshOnTimer(CONTROL_OBJECT *Object, UINT8 *Countdown);

// The question's storage offset and width in its variable.
UINT32 QuestionStorageOffset(const CONTROL_OBJECT *Object);
UINT32 QuestionStorageWidth(const CONTROL_OBJECT *Object);
// The opcode's code (0 without opcode).
UINT8 QuestionOpcodeCode(const CONTROL_OBJECT *Object);

BOOLEAN IsReadOnlyQuestion(const CONTROL_OBJECT *Object);
BOOLEAN IsInteractiveQuestion(const CONTROL_OBJECT *Object);

// Key action 9, or a pointer action that maps to 9 inside the control.
BOOLEAN IsSelectAction(const CONTROL_OBJECT *Object, const ACTION_OBJECT *Action);

// Zeroes Size bytes in a way the compiler keeps even right before a free (typed passwords).
void WipeBytes(VOID *Buffer, UINTN Size);

// The "ERROR" / "Invalid Input Range" box.
void ShowInvalidInputRange();
// The "ERROR" / "Invalid Password" box.
void ShowInvalidPassword();

// Shared slots of the question classes.
EFI_STATUS QuestionSetFocus(CONTROL_OBJECT *Object, BOOLEAN Focus);  // the focus rule
EFI_STATUS QuestionSetCallback(CONTROL_OBJECT *Object, VOID *Container, CONTROL_CALLBACK Callback, VOID *Cookie);
// The label height: the prompt wrapped at the frame's Width - 2.
EFI_STATUS LabelHeight(CONTROL_OBJECT *Object, VOID *Frame, UINT16 *Height);

// Opens the engine's edit popup modally for a string or password question, pre-filled with
// Initial, titled with TitleToken of the engine's strings (0: the question's own prompt), masked
// when Hidden, with the question's length limits. Accepted: EFI_SUCCESS and *Text a new pool copy.
// Cancelled: EFI_ABORTED. Input comes from the running page's action object, or one made for it.
EFI_STATUS RunQuestionEditPopup(CONTROL_OBJECT *Question, UINT16 TitleToken, BOOLEAN Hidden, const CHAR16 *Initial,
                                CHAR16 **Text);
