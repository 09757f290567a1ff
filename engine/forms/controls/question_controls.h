// The text-mode question controls that the control registry makes for the records of a setup
// page: label, submenu entry and text line; date and time; the numeric control on its in-place
// edit field; the popup selection of one-of and checkbox questions and the ordered list; the menu
// bar, the action button and the reset button. Their method tables are writable: the graphical
// front-end replaces slots of the date, time and numeric classes when it starts.
#pragma once

#include "engine/core/controls/control.h"
#include "uefi/base.h"
#include "uefi/runtime_services.h"

struct LABEL_OBJECT : CONTROL_OBJECT {
  VOID *Reserved;  // the one extra buffer of the shared destroy
};

struct SUBMENU_OBJECT : CONTROL_OBJECT {
  UINT8 RefreshCountdown;
  UINT8 LabelWidth;
  UINT8 FocusForeground;  // kSchemeFocusedPrompt
  UINT8 FocusBackground;  // kSchemeHighlightBackground
};

struct TEXT_CONTROL_OBJECT : CONTROL_OBJECT {
  CHAR16 *First;   // the prompt
  CHAR16 *Second;  // TextTwo
  UINT8 LabelWidth;
  UINT8 RefreshCountdown;
};

struct DATE_TIME_OBJECT : CONTROL_OBJECT {
  UINT8 PromptFocusColour;
  UINT8 PromptColour;
  UINT8 LabelWidth;
  UINT8 SelectedField;  // time: 0 hour, 1 minute, 2 second; date: 0 month, 1 day, 2 year
  UINT8 SelectedForeground;
  UINT8 SelectedBackground;
  UINT8 ValueForeground;
  UINT8 RefreshCountdown;
  EFI_TIME *Value;  // time only: the last value read
};

struct EDIT_FIELD_OBJECT : CONTROL_OBJECT {
  CHAR16 *Text;    // MaxChars + 1
  CHAR16 *Backup;  // the text before the current edit
  UINT8 LabelWidth;
  UINT16 MaxChars;
  UINT16 VisibleChars;
  UINT8 PromptFocusColour;
  UINT8 PromptColour;
  UINT8 FieldIdleForeground;
  UINT8 FieldBackground;
  UINT8 FieldEditForeground;
};

struct NUMERIC_OBJECT : EDIT_FIELD_OBJECT {
  UINT8 DisplayBase;  // kBaseHex, kBaseUnsigned or kBaseSigned
  INT64 Minimum;
  INT64 Maximum;
  UINT64 Value;
  UINT64 Step;
  UINT8 RefreshCountdown;
};
inline constexpr UINT8 kBaseHex = 16;
inline constexpr UINT8 kBaseUnsigned = 10;
inline constexpr UINT8 kBaseSigned = 32;

struct SELECTION_ITEM {
  UINT16 Token;
  UINT64 Value;
};

struct SELECTION_OBJECT : CONTROL_OBJECT {
  UINT16 PromptToken;
  UINT8 PromptFocusColour;
  UINT8 PromptColour;
  UINT8 LabelWidth;
  UINT8 SelectedForeground;
  UINT8 SelectedBackground;
  UINT8 ValueForeground;
  CONTROL_OBJECT *ListBox;  // the open list box, NULL when closed
  UINT8 ListClosed;         // set by the list box's callback
  UINT16 ListChoice;        // the index chosen, or kNoChoice
  EFI_HII_HANDLE Handle;
  UINT16 Selected;
  UINT16 ItemCount;
  UINT8 Interactive;
  UINT16 QuestionId;
  SELECTION_ITEM *Items;
  UINT8 RefreshCountdown;
};
inline constexpr UINT16 kNoChoice = 0xFFFF;

struct MENU_TAB {
  EFI_HII_HANDLE Handle;
  UINT16 PageId;
  UINT16 TitleToken;
};

struct MENU_BAR_OBJECT : CONTROL_OBJECT {
  UINT8 SelectedColour;
  UINT16 TabCount;
  UINT16 CurrentTab;
  UINT8 SubPage;
  UINT8 RowWidth;
  UINT16 FirstTab;
  UINT16 WindowIndex;
  UINT16 WindowCount;
  UINT16 TabsInWindow;
  MENU_TAB *Tabs;
};

struct BUTTON_OBJECT : CONTROL_OBJECT {
  UINT8 RefreshCountdown;
  UINT8 FocusBackground;  // the scheme's highlight, then its row pair
  UINT8 FocusForeground;
  UINT8 NormalBackground;
  UINT8 NormalForeground;
};

extern CONTROL_METHODS gLabelMethods;
extern CONTROL_METHODS gSubmenuMethods;
extern CONTROL_METHODS gTextControlMethods;
extern CONTROL_METHODS gDateMethods;
extern CONTROL_METHODS gTimeMethods;
extern CONTROL_METHODS gEditFieldMethods;
extern CONTROL_METHODS gNumericMethods;
extern CONTROL_METHODS gPopupSelectionMethods;
extern CONTROL_METHODS gOrderedListMethods;
extern CONTROL_METHODS gMenuBarMethods;
extern CONTROL_METHODS gActionButtonMethods;
extern CONTROL_METHODS gResetButtonMethods;

// Day of the week from year, month and day: 0 Sunday to 6 Saturday.
UINT8 GetDayOfWeek(const EFI_TIME *Time);
// The stepping of the selected field, stored at once (the front-end's editors use them too).
void TimeControlDecrement(CONTROL_OBJECT *Time);
void TimeControlIncrement(CONTROL_OBJECT *Time);
void DateControlDecrement(CONTROL_OBJECT *Date);
void DateControlIncrement(CONTROL_OBJECT *Date);
// Stores the typed digits of the date control's selected field.
void CommitDateFieldEdit(CONTROL_OBJECT *Date);
// The digits being typed into a time or date field.
extern CHAR16 gTimeEditBuffer[6];
extern CHAR16 gDateEditBuffer[5];

// A number as the numeric control shows it: hexadecimal, unsigned, or signed at the storage
// width (Width 1, 2, 4 or 8 bytes).
void FormatNumericValue(UINT64 Value, UINT8 Base, UINT16 Width, CHAR16 *Buffer, UINTN BufferChars);
// TRUE when Value lies in Minimum..Maximum as the display base and width compare it.
BOOLEAN NumericInRange(UINT64 Value, INT64 Minimum, INT64 Maximum, UINT8 Base, UINT16 Width);

// Engine strings of the question controls.
inline constexpr UINT16 kStrFirstDayName = 60;  // "Sunday", then Monday to Saturday
