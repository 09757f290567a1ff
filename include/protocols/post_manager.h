// The post manager protocol that the engine installs: the platform's boot manager calls its
// first slot to run the whole POST flow, and any driver may use the others to print POST
// messages, draw on the logo screen, drive a progress bar and open the engine's dialogs. Beside
// it: the screen-information and POST hot-key protocols, the records the dialogs take, and the
// optional popup provider of another driver that may take the dialogs over.
#pragma once

#include "uefi/base.h"
#include "uefi/graphics_output.h"
#include "uefi/hii.h"

inline constexpr EFI_GUID gPostManagerProtocolGuid = EfiGuid("8A91B1E1-56C7-4ADC-ABEB-1C2CA1729EFF");
inline constexpr EFI_GUID gScreenInfoProtocolGuid = EfiGuid("73905351-EB4D-4637-A83B-D1BF6C1C48EB");
inline constexpr EFI_GUID gPostHotKeyProtocolGuid = EfiGuid("42544F90-B0C2-42F2-884D-2769AE6599C5");
inline constexpr EFI_GUID gPopupProviderProtocolGuid = EfiGuid("113FD31A-BE8B-418B-B034-7EAFE5C60C99");

// The HII handle value that stands for the engine's own string package.
inline const EFI_HII_HANDLE kEngineHiiHandleValue = reinterpret_cast<EFI_HII_HANDLE>(~0ULL);

// ---------------------------------------------------------------------------------------------
// POST status word values (the word itself is gPostStatus, engine/core/engine_globals.h).
inline constexpr UINT64 POST_STATUS_STARTING = 0;
inline constexpr UINT64 POST_STATUS_TEXT_SCREEN = 1;
inline constexpr UINT64 POST_STATUS_LOGO_SCREEN = 2;
inline constexpr UINT64 POST_STATUS_READY = 3;  // boot options and languages enumerated
inline constexpr UINT64 POST_STATUS_SETUP = 4;
inline constexpr UINT64 POST_STATUS_GUI_SETUP = 5;
inline constexpr UINT64 POST_STATUS_SETUP_BY_HOT_KEY = 6;  // the graphical setup opens the boot menu first
inline constexpr UINT64 POST_STATUS_BOOTING = 7;

// ---------------------------------------------------------------------------------------------
// Dialog records.

// A build-time message-box template. The title token is always looked up in the engine's own
// package, the message token in Handle (kEngineHiiHandleValue: the engine's own).
struct MSGBOX_TEMPLATE {
  UINT16 Reserved;
  UINT16 TitleToken;  // 0: no title
  EFI_HII_HANDLE Handle;
  UINT16 MessageToken;
};
static_assert(sizeof(MSGBOX_TEMPLATE) == 24);
static_assert(offsetof(MSGBOX_TEMPLATE, TitleToken) == 2 && offsetof(MSGBOX_TEMPLATE, Handle) == 8);
static_assert(offsetof(MSGBOX_TEMPLATE, MessageToken) == 16);

// Message-box type byte: the low four bits choose the buttons, the high four the alignment of the
// message text.
inline constexpr UINT8 MSGBOX_TYPE_NONE = 0;
inline constexpr UINT8 MSGBOX_TYPE_OK = 1;
inline constexpr UINT8 MSGBOX_TYPE_OK_CANCEL = 2;
inline constexpr UINT8 MSGBOX_TYPE_YES_NO = 3;
inline constexpr UINT8 MSGBOX_TYPE_CUSTOM = 4;  // the caller's button list
inline constexpr UINT8 MSGBOX_TYPE_PROGRESS = 5;
// The same types under the names the forms layer uses.
inline constexpr UINT8 kMessageBoxNoButtons = MSGBOX_TYPE_NONE;
inline constexpr UINT8 kMessageBoxOk = MSGBOX_TYPE_OK;
inline constexpr UINT8 kMessageBoxOkCancel = MSGBOX_TYPE_OK_CANCEL;
inline constexpr UINT8 kMessageBoxYesNo = MSGBOX_TYPE_YES_NO;
inline constexpr UINT8 kMsgBoxButtonMask = 0x0F;
inline constexpr UINT8 kMsgBoxResultNone = 0xFF;

// A key that closes a dialog, or the key a dialog hands back.
struct POPUP_KEY {
  UINT16 ScanCode;
  CHAR16 UnicodeChar;
  UINT32 ShiftState;
};
static_assert(sizeof(POPUP_KEY) == 8);

// Called when an option-list item is chosen: (its context, the list control, the position of the
// chosen item, the action).
typedef EFI_STATUS(EFIAPI *POPUP_MENU_CALLBACK)(UINT64 Context, VOID *ListControl, UINT16 *Position, UINTN Action);

// Attribute of an option-list item.
inline constexpr UINT8 POPUP_ITEM_NORMAL = 0;
inline constexpr UINT8 POPUP_ITEM_NOT_SELECTABLE = 1;
inline constexpr UINT8 POPUP_ITEM_HIDDEN = 2;
inline constexpr UINT8 POPUP_ITEM_HIDDEN_HOT_KEY = 3;
// An item token of 1 marks an unusable entry, which the list hides.
inline constexpr UINT16 kPopupUnusableItemToken = 1;

struct POPUP_MENU_ITEM {
  UINT16 ItemToken;
  UINT16 ScanCode;  // the item's hot key
  CHAR16 UnicodeChar;
  UINT32 ShiftState;
  POPUP_MENU_CALLBACK Callback;  // may be NULL
  UINT64 Context;
  UINT8 Attribute;  // POPUP_ITEM_*
};
static_assert(sizeof(POPUP_MENU_ITEM) == 40);
static_assert(offsetof(POPUP_MENU_ITEM, ScanCode) == 2 && offsetof(POPUP_MENU_ITEM, UnicodeChar) == 4);
static_assert(offsetof(POPUP_MENU_ITEM, ShiftState) == 8 && offsetof(POPUP_MENU_ITEM, Callback) == 16);
static_assert(offsetof(POPUP_MENU_ITEM, Context) == 24 && offsetof(POPUP_MENU_ITEM, Attribute) == 32);

// The option-list request, laid out alike for the engine's list box and the front-end's list
// popup. Items are in list order: the visible ones in the caller's order, then the hidden ones.
struct POPUP_LIST_DATA {
  UINT16 TitleToken;
  UINT16 ItemCount;
  POPUP_MENU_ITEM *Items;
  UINT16 LegendToken;
  VOID *ControlData;  // 64 bytes; only its HII handle and flag bit 0 are set
  UINT16 HiddenCount;
};
static_assert(sizeof(POPUP_LIST_DATA) == 40);
static_assert(offsetof(POPUP_LIST_DATA, Items) == 8 && offsetof(POPUP_LIST_DATA, LegendToken) == 16);
static_assert(offsetof(POPUP_LIST_DATA, ControlData) == 24 && offsetof(POPUP_LIST_DATA, HiddenCount) == 32);

// Filter of a text-entry field: TRUE accepts the character.
typedef BOOLEAN(EFIAPI *TEXT_ENTRY_FILTER)(UINT16 FieldIndex, CHAR16 Character, CHAR16 *CurrentText);

inline constexpr UINT8 TEXT_FILTER_DIGITS = 1;
inline constexpr UINT8 TEXT_FILTER_LETTERS = 2;
inline constexpr UINT8 TEXT_FILTER_LETTERS_DIGITS = 3;
inline constexpr UINT8 TEXT_FILTER_CALLER = 4;

// One field of the filtered text entry.
struct TEXT_INPUT_ITEM {
  UINT16 PromptToken;
  UINT8 MaxLength;   // characters
  UINT8 FilterType;  // TEXT_FILTER_*, any other value: no filter
  UINT8 Hidden;      // 1: a password field, shown as '*'
  CHAR16 *Value;     // initial text in, result out; at least MaxLength + 1 characters
};
static_assert(sizeof(TEXT_INPUT_ITEM) == 16 && offsetof(TEXT_INPUT_ITEM, Value) == 8);

// Progress-box actions.
inline constexpr UINT8 PROGRESS_BOX_OPEN = 1;
inline constexpr UINT8 PROGRESS_BOX_UPDATE = 2;
inline constexpr UINT8 PROGRESS_BOX_CLOSE = 3;

// The POST progress bar of slots 8 and 9 (pixels).
struct PROGRESS_BAR_INFO {
  UINT64 X;
  UINT64 Y;
  UINT64 Width;
  UINT64 Height;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Background;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Border;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Fill;
  UINT64 Step;  // pixels per step
  UINT64 FilledWidth;
  BOOLEAN DrawnOnLogo;
  BOOLEAN Initialised;
};
static_assert(offsetof(PROGRESS_BAR_INFO, Background) == 32 && offsetof(PROGRESS_BAR_INFO, Step) == 56);
static_assert(offsetof(PROGRESS_BAR_INFO, DrawnOnLogo) == 72 && offsetof(PROGRESS_BAR_INFO, Initialised) == 73);

// ---------------------------------------------------------------------------------------------
// The protocol: 18 slots in this order.
typedef EFI_STATUS(EFIAPI *POST_RUN_POST_FLOW)();
typedef EFI_STATUS(EFIAPI *POST_PRINT_MESSAGE)(CHAR16 *Message);
typedef EFI_STATUS(EFIAPI *POST_PRINT_MESSAGE_EX)(CHAR16 *Message, UINTN Attribute);
typedef EFI_STATUS(EFIAPI *POST_DRAW_LOGO_STRING)(CHAR16 *String, UINTN X, UINTN Y, UINTN Placement, UINT32 Foreground,
                                                  UINT32 Background);
typedef EFI_STATUS(EFIAPI *POST_SHOW_MESSAGE_BOX)(CHAR16 *Title, CHAR16 *Message, UINT8 Type, UINT8 *Result);
typedef EFI_STATUS(EFIAPI *POST_LEAVE_LOGO_SCREEN)();
typedef EFI_STATUS(EFIAPI *POST_SET_CURSOR)(UINTN Column, UINTN Row);
typedef EFI_STATUS(EFIAPI *POST_GET_CURSOR)(UINTN *Column, UINTN *Row);
typedef EFI_STATUS(EFIAPI *POST_INIT_PROGRESS_BAR)(UINTN X, UINTN Y, UINTN Width, UINTN Height, UINTN Steps);
typedef EFI_STATUS(EFIAPI *POST_ADVANCE_PROGRESS_BAR)();
typedef UINT32(EFIAPI *POST_GET_POST_STATUS)();
typedef EFI_STATUS(EFIAPI *POST_SHOW_INFO_BOX)(CHAR16 *Title, CHAR16 *Message, UINTN Timeout, EFI_EVENT *TimerEvent);
typedef EFI_STATUS(EFIAPI *POST_SET_MESSAGE_ATTRIBUTE)(UINT8 Attribute);
typedef EFI_STATUS(EFIAPI *POST_SHOW_OPTIONS_LIST)(EFI_HII_HANDLE Handle, UINT16 TitleToken, UINT16 LegendToken,
                                                   POPUP_MENU_ITEM *Items, UINT16 Count, UINT16 *Selection);
typedef EFI_STATUS(EFIAPI *POST_SHOW_MESSAGE_BOX_EX)(CHAR16 *Title, CHAR16 *Message, CHAR16 *Legend, UINT32 ColorStyle,
                                                     UINT8 Type, UINT16 *ButtonTokens, UINT16 ButtonCount,
                                                     POPUP_KEY *ClosingKeys, UINT16 KeyCount, UINT8 *Result,
                                                     POPUP_KEY *KeyOut);
typedef EFI_STATUS(EFIAPI *POST_SHOW_PROGRESS_BOX)(UINT8 Action, CHAR16 *Title, CHAR16 *Message, CHAR16 *Legend,
                                                   UINTN Percent, VOID **Handle, POPUP_KEY *KeyOut);
typedef EFI_STATUS(EFIAPI *POST_GET_MESSAGE_ATTRIBUTE)(UINT8 *Attribute);
typedef EFI_STATUS(EFIAPI *POST_SHOW_FILTERED_TEXT_ENTRY)(EFI_HII_HANDLE Handle, UINT16 TitleToken,
                                                          TEXT_INPUT_ITEM *Items, UINT16 Count,
                                                          TEXT_ENTRY_FILTER Filter);

// Colour style bit of the extended message box: clear the screen first.
inline constexpr UINT32 kMsgBoxStyleClearScreen = 0x1000;

struct POST_MANAGER_PROTOCOL {
  POST_RUN_POST_FLOW RunPostFlow;                          // 0
  POST_PRINT_MESSAGE PrintPostMessage;                     // 1
  POST_PRINT_MESSAGE_EX PrintPostMessageEx;                // 2
  POST_DRAW_LOGO_STRING DrawLogoString;                    // 3
  POST_SHOW_MESSAGE_BOX ShowMessageBox;                    // 4
  POST_LEAVE_LOGO_SCREEN LeaveLogoScreen;                  // 5
  POST_SET_CURSOR SetPostCursor;                           // 6
  POST_GET_CURSOR GetPostCursor;                           // 7
  POST_INIT_PROGRESS_BAR InitProgressBar;                  // 8
  POST_ADVANCE_PROGRESS_BAR AdvanceProgressBar;            // 9
  POST_GET_POST_STATUS GetPostStatus;                      // 10
  POST_SHOW_INFO_BOX ShowInfoBox;                          // 11
  POST_SET_MESSAGE_ATTRIBUTE SetPostMessageAttribute;      // 12
  POST_SHOW_OPTIONS_LIST ShowOptionsList;                  // 13
  POST_SHOW_MESSAGE_BOX_EX ShowMessageBoxEx;               // 14
  POST_SHOW_PROGRESS_BOX ShowProgressBox;                  // 15
  POST_GET_MESSAGE_ATTRIBUTE GetPostMessageAttribute;      // 16
  POST_SHOW_FILTERED_TEXT_ENTRY ShowFilteredTextEntryBox;  // 17
};
static_assert(sizeof(POST_MANAGER_PROTOCOL) == 18 * sizeof(VOID *));
static_assert(offsetof(POST_MANAGER_PROTOCOL, ShowMessageBox) == 4 * 8);
static_assert(offsetof(POST_MANAGER_PROTOCOL, InitProgressBar) == 8 * 8);
static_assert(offsetof(POST_MANAGER_PROTOCOL, ShowOptionsList) == 13 * 8);
static_assert(offsetof(POST_MANAGER_PROTOCOL, ShowProgressBox) == 15 * 8);
static_assert(offsetof(POST_MANAGER_PROTOCOL, ShowFilteredTextEntryBox) == 17 * 8);

// The table the engine installs. The graphical setup writes its own functions over slots 4, 8, 9,
// 13 and 15 while it runs and puts these back at the end.
extern POST_MANAGER_PROTOCOL gPostManagerProtocol;

// ---------------------------------------------------------------------------------------------
// Screen information: marks the boot logo as gone, and the engine's current text size.
typedef EFI_STATUS(EFIAPI *SCREEN_INFO_CLEAR_LOGO_STATUS)();

struct SCREEN_INFO_PROTOCOL {
  SCREEN_INFO_CLEAR_LOGO_STATUS ClearLogoStatus;
  UINT64 Rows;
  UINT64 Columns;
};
static_assert(sizeof(SCREEN_INFO_PROTOCOL) == 24 && offsetof(SCREEN_INFO_PROTOCOL, Rows) == 8);

// The installed interface; Rows and Columns always hold the engine's current text size.
extern SCREEN_INFO_PROTOCOL gScreenInfoProtocol;

// ---------------------------------------------------------------------------------------------
// POST hot keys: check the keys now, stop the key timer, freeze the drives' security settings.
typedef EFI_STATUS(EFIAPI *POST_HOTKEY_CHECK)(BOOLEAN *SetupRequested, UINT32 *BootFlow);
typedef EFI_STATUS(EFIAPI *POST_HOTKEY_CANCEL_TIMER)();
typedef EFI_STATUS(EFIAPI *POST_HOTKEY_FREEZE_DRIVE_SECURITY)();

struct POST_HOTKEY_PROTOCOL {
  POST_HOTKEY_CHECK CheckPostHotKeys;
  POST_HOTKEY_CANCEL_TIMER CancelPostKeyTimer;
  POST_HOTKEY_FREEZE_DRIVE_SECURITY FreezeDriveSecurity;
};
static_assert(sizeof(POST_HOTKEY_PROTOCOL) == 24);

// ---------------------------------------------------------------------------------------------
// Popup provider: another driver's dialogs. Slots 0-8 take exactly the arguments of the post
// manager slot that forwards to them; the engine calls no slot not named here.
typedef EFI_STATUS(EFIAPI *POPUP_PROVIDER_INIT)(EFI_HANDLE ImageHandle, VOID *SystemTable);
typedef EFI_STATUS(EFIAPI *POPUP_PROVIDER_DATA_EXCHANGE)(UINTN Id, UINT8 Direction, VOID *In, VOID *Out);
// The password prompt: mode 0 at POST, 1 at setup entry; the result is the login level.
typedef UINTN(EFIAPI *POPUP_PROVIDER_PASSWORD_PROMPT)(UINTN Mode, UINTN *Tries);

struct POPUP_PROVIDER_PROTOCOL {
  POST_SHOW_MESSAGE_BOX MessageBox;                 // 0
  POST_INIT_PROGRESS_BAR InitProgressBar;           // 1
  POST_ADVANCE_PROGRESS_BAR AdvanceProgressBar;     // 2
  VOID *Slot3;                                      // 3
  POST_SHOW_INFO_BOX InfoBox;                       // 4
  POST_SHOW_OPTIONS_LIST OptionsList;               // 5
  POST_SHOW_MESSAGE_BOX_EX MessageBoxEx;            // 6
  POST_SHOW_PROGRESS_BOX ProgressBox;               // 7
  POST_SHOW_FILTERED_TEXT_ENTRY FilteredTextEntry;  // 8
  VOID *Slot9;                                      // 9
  VOID *Slot10;                                     // 10
  VOID *Slot11;                                     // 11
  POPUP_PROVIDER_INIT Init;                         // 12
  VOID *Slot13;                                     // 13
  POPUP_PROVIDER_DATA_EXCHANGE DataExchange;        // 14
  POPUP_PROVIDER_PASSWORD_PROMPT PasswordPrompt;    // 15
};
static_assert(offsetof(POPUP_PROVIDER_PROTOCOL, Init) == 12 * 8);
static_assert(offsetof(POPUP_PROVIDER_PROTOCOL, DataExchange) == 14 * 8);
static_assert(offsetof(POPUP_PROVIDER_PROTOCOL, PasswordPrompt) == 15 * 8);

// Hand-over items the engine sends before each forwarded call (DataExchange, direction 1).
inline constexpr UINT8 kPopupExchangeToProvider = 1;
inline constexpr UINTN POPUP_EXCHANGE_HII_HANDLE = 0;
inline constexpr UINTN POPUP_EXCHANGE_LANGUAGES = 3;
inline constexpr UINTN POPUP_EXCHANGE_GRAPHICS_OUTPUT = 4;
inline constexpr UINTN POPUP_EXCHANGE_POST_STATUS = 5;
inline constexpr UINTN POPUP_EXCHANGE_LOGO_SCREEN_FLAG = 6;
inline constexpr UINTN POPUP_EXCHANGE_PROVIDER_WORD = 7;
inline constexpr UINTN POPUP_EXCHANGE_BOOT_DISABLED_MARKER = 8;
inline constexpr UINTN POPUP_EXCHANGE_DRIVER_DISABLED_MARKER = 9;
inline constexpr UINTN POPUP_EXCHANGE_BOOT_LOGO_TABLE = 12;
inline constexpr UINTN POPUP_EXCHANGE_BOOT_LOGO_TABLE_KEY = 13;

// ---------------------------------------------------------------------------------------------
// Engine operations behind the slots that other engine modules call directly.

// Finds the popup provider (cached) and re-sends every hand-over item and Init. A failure means
// that no provider is present.
EFI_STATUS LocatePopupProvider();
// Marks the boot logo as no longer displayed and re-publishes the boot graphics table so.
void ClearBootLogoStatus();
// Uninstalls the boot graphics table and frees it with its image.
void RemoveBootLogoTable();
// The HOOK_ENTRY_COMPLETE override that installs the POST hot-key protocol.
EFI_STATUS InstallPostHotKeyProtocol();
