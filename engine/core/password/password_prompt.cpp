// The text-mode password prompt and its pieces: the box, the one-line message and the starred entry field. Every
// buffer that held typed text is zeroed before it is freed, on every way out.
#include <cstring>

#include "engine/core/base/debug_print.h"
#include "engine/core/base/named_event.h"
#include "engine/core/base/pool.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/password/password.h"
#include "engine/core/screen/screen_buffer.h"
#include "engine/core/screen/screen_draw.h"
#include "engine/core/screen/text_utils.h"
#include "hooks.h"
#include "protocols/keycode_input.h"
#include "protocols/post_manager.h"
#include "runtime/services.h"
#include "uefi/console.h"
#include "uefi/console_control.h"
#include "uefi/status_code.h"
#include "uefi/system_table.h"

namespace {

const EFI_HII_HANDLE kEnginePackage = reinterpret_cast<EFI_HII_HANDLE>(~static_cast<UINTN>(0));
constexpr UINT16 kNoTitle = 0xFFFF;
constexpr UINTN kMinimumFieldWidth = 20;
constexpr UINTN kBoxPadding = 4;       // frame and a blank on each side of the field
constexpr UINTN kTitlePadding = 6;     // frame, blanks and room around the title on the top line
constexpr UINTN kBoxFixedRows = 4;     // frame lines, the field row and the message row
constexpr UINT8 kBoxAttribute = 0x1F;  // white on blue
constexpr UINT8 kFieldAttribute = 0x71;
constexpr UINTN kKeyPollMicroseconds = 10000;

constexpr CHAR16 kEnter = 0x0D;
constexpr CHAR16 kBackspace = 0x08;
constexpr CHAR16 kFirstPrintable = 0x20;
constexpr CHAR16 kLastPrintable = 0x7E;

// The provider's prompt pieces, slots 9, 10 and 11.
typedef EFI_STATUS(EFIAPI *PROVIDER_READ_FIELD)(CHAR16 *Buffer, UINTN MaxChars, UINTN Column, UINTN Row);
typedef EFI_STATUS(EFIAPI *PROVIDER_DRAW_BOX)(UINT16 TitleToken, UINTN FieldWidth, UINTN *Column, UINTN *Row);
typedef EFI_STATUS(EFIAPI *PROVIDER_SHOW_MESSAGE)(UINTN Width, UINT16 Token, UINTN Column, UINTN Row,
                                                  BOOLEAN WaitForEnter);

template <typename Slot>
Slot ProviderSlot(VOID *POPUP_PROVIDER_PROTOCOL::*slot) {
  if (EFI_ERROR(LocatePopupProvider()) || gPopupProvider == nullptr) return nullptr;
  return reinterpret_cast<Slot>(gPopupProvider->*slot);
}

void ReportCode(UINT32 type, UINT32 value) {
  VOID *interface = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(const_cast<EFI_GUID *>(&gEfiStatusCodeRuntimeProtocolGuid), nullptr, &interface))) {
    return;
  }
  static_cast<EFI_STATUS_CODE_PROTOCOL *>(interface)->ReportStatusCode(type, value, 0, nullptr, nullptr);
}

UINTN StringTokenCells(UINT16 token) {
  CHAR16 *text = HiiGetString(kEnginePackage, token, nullptr);
  const UINTN cells = text != nullptr ? StringCells(text) : 0;
  FreePoolAndNull(&text);
  return cells;
}

void ResetConIn() {
  if (gST->ConIn != nullptr) gST->ConIn->Reset(gST->ConIn, FALSE);
}

// One key, waiting for it by polling: the prompt runs at callback priority, where waiting on an event is refused.
// The key-code protocol of the console-in handle is preferred; without it the plain text input serves. A record
// that reports only a change of shift or toggle keys is no key.
EFI_INPUT_KEY ReadOneKey() {
  KEYCODE_INPUT_PROTOCOL *keycode = nullptr;
  if (gST->ConsoleInHandle != nullptr) {
    gBS->HandleProtocol(gST->ConsoleInHandle, const_cast<EFI_GUID *>(&gKeycodeInputProtocolGuid),
                        reinterpret_cast<VOID **>(&keycode));
  }
  for (;;) {
    if (keycode != nullptr) {
      KEYCODE_KEY_DATA data = {};
      if (!EFI_ERROR(keycode->ReadKey(keycode, &data))) {
        const bool stateOnly = (data.KeyState.KeyToggleState & EFI_KEY_STATE_EXPOSED) != 0 && data.Key.ScanCode == 0 &&
                               data.Key.UnicodeChar == 0;
        if (!stateOnly) return data.Key;
        continue;
      }
    } else if (gST->ConIn != nullptr) {
      EFI_INPUT_KEY key = {};
      if (!EFI_ERROR(gST->ConIn->ReadKeyStroke(gST->ConIn, &key))) return key;
    }
    gBS->Stall(kKeyPollMicroseconds);
  }
}

void WaitForEnterKey() {
  for (;;) {
    if (ReadOneKey().UnicodeChar == kEnter) return;
  }
}

void DrawField(const CHAR16 *buffer, UINTN maxChars, UINTN column, UINTN row) {
  const UINTN typed = StrLen(buffer);
  for (UINTN i = 0; i < maxChars; ++i) {
    const CHAR16 cell[2] = {i < typed ? u'*' : u' ', 0};
    DrawString(column + i, row, cell, kAttributeKeep);
  }
  MarkScreenRowsDirty(row, row);
  FlushScreenBuffer();
  if (gST->ConOut != nullptr) {
    const UINTN cursor = typed < maxChars ? typed : (maxChars > 0 ? maxChars - 1 : 0);
    gST->ConOut->SetCursorPosition(gST->ConOut, column + cursor, row);
  }
}

// The matching level of one entry against the records now stored, limited to the passwords that are set.
UINT8 CheckEntry(CHAR16 *typed, UINT8 state) {
  UINT8 *variable = ReadEnginePasswordVariable();
  if (variable == nullptr) return 0;
  const UINT8 result = MatchTypedPassword(typed, variable) & state;
  WipeSecret(variable, kEnginePasswordVariableBytes);
  FreePoolAndNull(&variable);
  return result;
}

}  // namespace

EFI_STATUS DrawPasswordBox(UINT16 TitleToken, UINTN FieldWidth, UINTN *Column, UINTN *Row) {
  if (auto slot = ProviderSlot<PROVIDER_DRAW_BOX>(&POPUP_PROVIDER_PROTOCOL::Slot10); slot != nullptr) {
    return slot(TitleToken, FieldWidth, Column, Row);
  }
  if (Column == nullptr || Row == nullptr) return EFI_INVALID_PARAMETER;
  if (gConsoleControl != nullptr) gConsoleControl->SetMode(gConsoleControl, EfiConsoleControlScreenText);
  UINTN modeColumns = 0;
  UINTN modeRows = 0;
  if (gST->ConOut == nullptr || gST->ConOut->Mode == nullptr ||
      EFI_ERROR(
          gST->ConOut->QueryMode(gST->ConOut, static_cast<UINTN>(gST->ConOut->Mode->Mode), &modeColumns, &modeRows))) {
    SetTextSize(kFallbackTextRows, kFallbackTextColumns);
  } else if (modeColumns != TextColumns() || modeRows != TextRows()) {
    SelectTextMode();
  }
  const UINTN columns = TextColumns();
  const UINTN rows = TextRows();

  CHAR16 *title = TitleToken != kNoTitle ? HiiGetString(kEnginePackage, TitleToken, nullptr) : nullptr;
  const UINTN titleCells = title != nullptr ? StringCells(title) : 0;
  UINTN width = FieldWidth + kBoxPadding;
  if (titleCells + kTitlePadding > width) width = titleCells + kTitlePadding;
  UINTN titleLines = 1;
  if (columns > 2 && width >= columns - 2) {
    titleLines = (width + columns - 3) / (columns - 2);
    width = columns - 2;
  }
  const UINTN top = rows > kBoxFixedRows + 1 ? (rows - kBoxFixedRows - 1) / 2 : 0;
  const UINTN left = columns > width + 2 ? (columns - width - 2) / 2 : 0;
  ClearTextArea(left, top, width, titleLines + kBoxFixedRows, kBoxAttribute);
  DrawBoxFrame(left, top, width, titleLines + kBoxFixedRows);
  if (title != nullptr) DrawWrappedString(left + 2, top, width - 3, titleLines, title, kAttributeKeep);
  FreePoolAndNull(&title);

  *Column = (columns > width ? (columns - width) / 2 : 0) + 1;
  *Row = top + titleLines + 1;
  MarkScreenRowsDirty(top, top + titleLines + kBoxFixedRows - 1);
  FlushScreenBuffer();
  return EFI_SUCCESS;
}

EFI_STATUS ShowPasswordMessage(UINTN Width, UINT16 Token, UINTN Column, UINTN Row, BOOLEAN WaitForEnter) {
  if (auto slot = ProviderSlot<PROVIDER_SHOW_MESSAGE>(&POPUP_PROVIDER_PROTOCOL::Slot11); slot != nullptr) {
    return slot(Width, Token, Column, Row, WaitForEnter);
  }
  ClearTextArea(Column, Row, Width, 1, kBoxAttribute);
  CHAR16 *text = HiiGetString(kEnginePackage, Token, nullptr);
  if (text != nullptr) DrawString(Column, Row, text, kAttributeKeep);
  const UINT64 first = Row >= 2 ? Row - 2 : 0;
  MarkScreenRowsDirty(first, Row + 2);
  FlushScreenBuffer();
  if (WaitForEnter) {
    DebugPrint(0, "vorn: idle\n");
    WaitForEnterKey();
    const UINTN cells = text != nullptr ? StringCells(text) : 0;
    for (UINTN i = 0; i < cells; ++i) DrawString(Column + i, Row, u" ", kAttributeKeep);
    MarkScreenRowsDirty(first, Row + 2);
    FlushScreenBuffer();
  }
  FreePoolAndNull(&text);
  return EFI_SUCCESS;
}

EFI_STATUS ReadPasswordField(CHAR16 *Buffer, UINTN MaxChars, UINTN Column, UINTN Row) {
  if (auto slot = ProviderSlot<PROVIDER_READ_FIELD>(&POPUP_PROVIDER_PROTOCOL::Slot9); slot != nullptr) {
    return slot(Buffer, MaxChars, Column, Row);
  }
  if (Buffer == nullptr) return EFI_INVALID_PARAMETER;
  WipeSecret(Buffer, (MaxChars + 1) * sizeof(CHAR16));
  ClearTextArea(Column, Row, MaxChars, 1, kFieldAttribute);
  if (gST->ConOut != nullptr) gST->ConOut->EnableCursor(gST->ConOut, TRUE);
  DrawField(Buffer, MaxChars, Column, Row);
  // The field is drawn and takes keys; what is typed is never logged.
  DebugPrint(0, "vorn: idle\n");
  UINTN typed = 0;
  for (;;) {
    EFI_INPUT_KEY key = ReadOneKey();
    if (key.ScanCode == SCAN_ESC && key.UnicodeChar == 0) {
      ResetConIn();
      WipeSecret(Buffer, (MaxChars + 1) * sizeof(CHAR16));
      WipeSecret(&key, sizeof(key));
      return EFI_ABORTED;
    }
    if (key.UnicodeChar == 0 && key.ScanCode == 0) {
      RunHook(HOOK_INVALID_KEY, HookEmpty);
    } else if (key.UnicodeChar == kBackspace) {
      if (typed > 0) Buffer[--typed] = 0;
    } else if (key.UnicodeChar == kEnter) {
      ResetConIn();
      return EFI_SUCCESS;
    } else if (key.UnicodeChar >= kFirstPrintable && key.UnicodeChar <= kLastPrintable && typed < MaxChars) {
      Buffer[typed++] = key.UnicodeChar;
    }
    WipeSecret(&key, sizeof(key));
    DrawField(Buffer, MaxChars, Column, Row);
  }
}

UINT32 PromptForPassword(UINTN, UINTN *Tries) {
  if (Tries == nullptr) return 0;
  DebugPrint(0, "Password prompt: asking\n");
  EfiNamedEventSignal(&gPasswordPromptStartEvent);
  ReportCode(EFI_PROGRESS_CODE, kPasswordPromptProgressCode);
  HookProcessPostKeys(0, 0);
  ResetConIn();
  SCREEN_BUFFER *saved = SaveScreen();

  UINTN fieldWidth = StringTokenCells(kStrInvalidPassword);
  if (fieldWidth < kMinimumFieldWidth) fieldWidth = kMinimumFieldWidth;
  UINTN column = 0;
  UINTN row = 0;
  DrawPasswordBox(kStrEnterPassword, fieldWidth, &column, &row);
  const UINT8 state = GetPasswordState();

  // Room for the field's characters, its terminator and the scramble's own padding.
  constexpr UINTN kTypedBytes = (kPasswordChars + 1) * sizeof(CHAR16);
  auto *typed = static_cast<CHAR16 *>(EfiLibAllocateZeroPool(kTypedBytes));
  UINT8 result = 0;
  while (typed != nullptr && *Tries != 0) {
    if (ReadPasswordField(typed, kPasswordChars, column, row) == EFI_ABORTED) continue;
    result = CheckEntry(typed, state);
    WipeSecret(typed, kTypedBytes);
    if (result != 0) break;
    ShowPasswordMessage(kMinimumFieldWidth, kStrInvalidPassword, column, row, *Tries > 1 ? TRUE : FALSE);
    --*Tries;
  }

  UINT32 level = kLoginNone;
  if (result != 0) {
    ClearScreen();
    FlushScreenBuffer();
    level = (state & kPasswordStateAdministrator) != 0
                ? (result == kPasswordStateAdministrator ? kLoginAdministrator : kLoginUser)
                : kLoginAdministrator;
    SetLoginLevel(level);
    DebugPrint(0, "Password prompt: login level %d\n", static_cast<int>(level));
    EfiNamedEventSignal(level == kLoginAdministrator ? &gPasswordAdministratorLoginEvent : &gPasswordUserLoginEvent);
  } else {
    DebugPrint(0, "Password prompt: every try failed\n");
    EfiNamedEventSignal(&gPasswordFailedEvent);
    ReportCode(kErrorCodeMajor, kPasswordFailedErrorCode);
    ShowPasswordMessage(kMinimumFieldWidth, kStrInvalidPassword, column, row, FALSE);
  }

  if (typed != nullptr) WipeSecret(typed, kTypedBytes);
  FreePoolAndNull(&typed);
  EfiNamedEventSignal(&gPasswordPromptEndEvent);
  if (saved != nullptr) {
    // The saved copy goes back into the active buffer; the next flush shows it.
    SCREEN_BUFFER *active = ActiveScreen();
    if (active != nullptr) {
      std::memcpy(active, saved, sizeof(SCREEN_BUFFER));
      active->Signature = kScreenActiveSignature;
    }
    FreePoolAndNull(&saved);
  }
  if (gST->ConOut != nullptr) gST->ConOut->EnableCursor(gST->ConOut, FALSE);
  return level;
}

UINT8 PromptPostPassword(UINT8 Mode, UINTN *Tries) {
  return static_cast<UINT8>(PromptForPassword(Mode, Tries));
}
