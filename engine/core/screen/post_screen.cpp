// The POST screen and the POST message area. Positions here come from other drivers (a cursor set
// through the post manager, a message of any length, a picture of any height), so every row and
// column is clamped to the screen before anything is moved or written.
#include "engine/core/screen/post_screen.h"

#include "engine/core/base/pool.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/base/variable.h"
#include "engine/core/boot/language_list.h"
#include "engine/core/engine_globals.h"
#include "engine/core/screen/graphics_screen.h"
#include "engine/core/screen/screen_buffer.h"
#include "engine/core/screen/screen_draw.h"
#include "engine/core/screen/text_utils.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/boot/boot_support.h"
#include "hooks.h"
#include "protocols/post_manager.h"
#include "protocols/version_text.h"
#include "runtime/services.h"
#include "uefi/console.h"
#include "uefi/firmware_volume.h"

EFI_EVENT gPostKeyTimer = nullptr;

namespace {

// The screen a POST password prompt covers: armed while InitPostGraphics runs the password hook, taken by the
// first prompt.
struct CoveredScreen {
  bool Armed = false;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Pixels = nullptr;
  UINT64 Width = 0;
  UINT64 Height = 0;
};
CoveredScreen gCoveredScreen;

// The engine's setup variable whose last byte chooses the POST screen.
constexpr CHAR16 kQuietBootVariable[] = u"ZYMQRXSetup";
constexpr EFI_GUID kQuietBootVariableGuid = EfiGuid("C811FA38-42C8-4579-A9BB-60E94EDDFB34");
constexpr UINTN kQuietBootVariableSize = 81;
constexpr UINTN kQuietBootByte = 80;
// The small picture at the top of the text POST screen.
constexpr EFI_GUID kTextScreenPictureFile = EfiGuid("63819805-67BB-46EF-AA8D-1524A19A01E4");
// The version line (string 4) and the positions of its digits.
constexpr UINT16 kVersionStringId = 4;
constexpr UINTN kVersionSourcePositions[] = {0, 2, 3, 5, 6, 7, 8, 10, 11, 12, 13};
constexpr UINTN kVersionLinePositions[] = {8, 10, 11, 13, 14, 15, 16, 33, 34, 35, 36};
constexpr UINTN kVersionLineMinLength = 37;

EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *ConOut() {
  return gST != nullptr ? gST->ConOut : nullptr;
}

// The console's current mode size; false when it cannot be queried.
bool CurrentConsoleSize(UINT64 *rows, UINT64 *columns) {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out = ConOut();
  UINTN c = 0, r = 0;
  if (out == nullptr || out->Mode == nullptr || EFI_ERROR(out->QueryMode(out, out->Mode->Mode, &c, &r))) return false;
  *rows = r;
  *columns = c;
  return true;
}

VOID EFIAPI PostKeyTimerNotify(EFI_EVENT Event, VOID *Context) {
  HookProcessPostKeys(reinterpret_cast<UINTN>(Event), reinterpret_cast<UINTN>(Context));
}

// Reads a raw firmware file from every firmware volume.
VOID *ReadPicture(const EFI_GUID &file, UINTN *size) {
  VOID *buffer = nullptr;
  if (EFI_ERROR(ReadRawFileFromVolumes(&file, &buffer, size))) {
    FreePoolAndNull(&buffer);
    return nullptr;
  }
  return buffer;
}

// Draws the text-screen picture centred over the text area; the rows of text it covers.
UINT64 DrawTextScreenPicture() {
  UINT64 width = 0, height = 0;
  if (EFI_ERROR(GetScreenResolution(&width, &height))) return 0;
  UINTN size = 0;
  VOID *picture = ReadPicture(kTextScreenPictureFile, &size);
  if (picture == nullptr) return 0;
  const INT64 x = (static_cast<INT64>(width) - static_cast<INT64>(TextColumns() * kCellWidthPixels)) / 2;
  const INT64 y = (static_cast<INT64>(height) - static_cast<INT64>(TextRows() * kCellHeightPixels)) / 2;
  UINT64 pictureWidth = 0, pictureHeight = 0;
  DrawImage(picture, size, kPlaceAt, x, y, FALSE, &pictureWidth, &pictureHeight);
  FreePoolAndNull(&picture);
  ClearBootLogoStatus();
  return (pictureHeight + kCellHeightPixels - 1) / kCellHeightPixels;
}

UINT64 Min(UINT64 a, UINT64 b) {
  return a < b ? a : b;
}

// Copies cells of one row to another, columns [left, right).
void CopyRowCells(SCREEN_BUFFER *screen, UINT64 to, UINT64 from, UINT64 left, UINT64 right) {
  const UINT64 columns = TextColumns();
  for (UINT64 c = left; c < right; ++c) {
    screen->Attributes[to * columns + c] = screen->Attributes[from * columns + c];
    screen->Characters[to * columns + c] = screen->Characters[from * columns + c];
  }
}

// Moves rows [first, last) by `shift` rows (either way) and blanks what they leave behind; rows
// that would land off the screen are dropped.
void ShiftRows(UINT64 first, UINT64 last, INT64 shift) {
  SCREEN_BUFFER *screen = ActiveScreen();
  const INT64 rows = static_cast<INT64>(TextRows());
  const UINT64 columns = TextColumns();
  if (screen == nullptr || shift == 0 || first >= last) return;
  auto move = [&](INT64 row) {
    const INT64 to = row + shift;
    if (to >= 0 && to < rows) CopyRowCells(screen, to, row, 0, columns);
  };
  if (shift > 0) {
    for (INT64 row = static_cast<INT64>(last) - 1; row >= static_cast<INT64>(first); --row) move(row);
  } else {
    for (INT64 row = static_cast<INT64>(first); row < static_cast<INT64>(last); ++row) move(row);
  }
  // Cells that no moved row covers become blanks.
  for (INT64 row = static_cast<INT64>(first); row < static_cast<INT64>(last) && row < rows; ++row) {
    const INT64 from = row - shift;
    if (from >= static_cast<INT64>(first) && from < static_cast<INT64>(last)) continue;
    for (UINT64 c = 0; c < columns; ++c) {
      screen->Characters[row * columns + c] = u' ';
      screen->Attributes[row * columns + c] = kAttributePlain;
    }
  }
}

}  // namespace

UINT8 ReadQuietBootFlag() {
  UINTN size = 0;
  auto *bytes = static_cast<UINT8 *>(GetVariableAlloc(kQuietBootVariable, &kQuietBootVariableGuid, nullptr, &size));
  const UINT8 flag = bytes != nullptr && size >= kQuietBootVariableSize ? bytes[kQuietBootByte] : 0;
  FreePoolAndNull(&bytes);
  return flag;
}

void InitPostScreen() {
  VOID *control = nullptr;
  if (!EFI_ERROR(gBS->LocateProtocol(const_cast<EFI_GUID *>(&gEfiConsoleControlProtocolGuid), nullptr, &control))) {
    gConsoleControl = static_cast<EFI_CONSOLE_CONTROL_PROTOCOL *>(control);
  }
  if (BuildLanguageList != nullptr) BuildLanguageList();
  const bool quietBoot = ReadQuietBootFlag() != 0;
  gLogoState.QuietBoot = quietBoot;

  if (ConOut() != nullptr) {
    UINT64 rows = kFallbackTextRows, columns = kFallbackTextColumns;
    if (!CurrentConsoleSize(&rows, &columns)) {
      SetTextSize(kFallbackTextRows, kFallbackTextColumns);
    } else if (rows < TextRows() && columns < TextColumns()) {
      RepackScreenColumns(columns);
      SetTextSize(rows, columns);
    } else if (rows > TextRows() && columns > TextColumns() && !quietBoot) {
      SelectTextMode();
    }
  }

  if (gGraphicsOutput != nullptr && quietBoot) {
    gPostStatus = POST_STATUS_LOGO_SCREEN;
    if (gConsoleControl != nullptr) gConsoleControl->SetMode(gConsoleControl, EfiConsoleControlScreenGraphics);
    RunHook(HOOK_DRAW_POST_LOGO, HookEmpty);
    if (gProgressBar != nullptr) {
      gProgressBar->DrawnOnLogo = TRUE;
      if (gProgressBar->Initialised && gPostManagerProtocol.AdvanceProgressBar != nullptr) {
        gPostManagerProtocol.AdvanceProgressBar();
      }
    }
  }
  if (ConOut() == nullptr) return;
  if (!quietBoot || gGraphicsOutput == nullptr) {
    ClearGraphicsScreen();
    ClearBootLogoStatus();
    RefreshPostScreen();
  }
  RunHook(HOOK_POST_SCREEN_READY, HookEmpty);
}

void InitPostGraphics() {
  BuildKeyOptionList();
  gCoveredScreen = CoveredScreen{};
  gCoveredScreen.Armed = true;
  const BOOLEAN covered = HookCheckPostPassword();
  gCoveredScreen.Armed = false;
  if (covered) {
    RestoreGraphicsScreen(gCoveredScreen.Pixels, gCoveredScreen.Width, gCoveredScreen.Height);  // frees the copy
  } else {
    FreePoolAndNull(&gCoveredScreen.Pixels);
  }
  gCoveredScreen = CoveredScreen{};
  StartPostKeyTimer();
}

void SaveScreenBeforePrompt() {
  if (!gCoveredScreen.Armed || gCoveredScreen.Pixels != nullptr || gGraphicsOutput == nullptr) return;
  gCoveredScreen.Pixels = SaveGraphicsScreen(&gCoveredScreen.Width, &gCoveredScreen.Height);
}

void StartPostKeyTimer() {
  if (gPostKeyTimer != nullptr) return;
  // Failing quietly: the POST flow then polls the hot keys itself.
  if (EFI_ERROR(
          CreateTimer(&gPostKeyTimer, PostKeyTimerNotify, nullptr, kTimerPeriodic, kPostKeyPeriod, TPL_CALLBACK))) {
    gPostKeyTimer = nullptr;
    return;
  }
  gBS->SignalEvent(gPostKeyTimer);  // the first poll at once
}

void RefreshPostScreen() {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out = ConOut();
  if (out == nullptr) return;
  if (gPostStatus <= POST_STATUS_GUI_SETUP) gPostStatus = POST_STATUS_TEXT_SCREEN;
  if (gConsoleControl != nullptr) gConsoleControl->SetMode(gConsoleControl, EfiConsoleControlScreenText);
  UINT64 rows = 0, columns = 0;
  if (!CurrentConsoleSize(&rows, &columns)) {
    SetTextSize(kFallbackTextRows, kFallbackTextColumns);
  } else if (rows > TextRows() && columns > TextColumns()) {
    SelectTextMode();
  }
  out->EnableCursor(out, FALSE);
  out->SetAttribute(out, kAttributePlain);
  out->ClearScreen(out);
  ForgetFlushedScreen();
  if (gPostStatus == POST_STATUS_SETUP_BY_HOT_KEY || gPostStatus == POST_STATUS_BOOTING) {
    ClearBootLogoStatus();
    return;
  }
  const UINT64 pictureRows = DrawTextScreenPicture();
  // Clearing again would wipe the picture just drawn.
  if (pictureRows == 0) {
    out->ClearScreen(out);
    out->EnableCursor(out, FALSE);
  }
  SetupPostMessageArea(pictureRows);
  RunHook(HOOK_POST_SCREEN_REFRESH, HookEmpty);
}

EFI_STATUS PrintPostMessageText(const CHAR16 *Text, BOOLEAN AreaMode) {
  POST_MESSAGE_AREA &area = gPostMessageArea;
  const UINT64 rows = TextRows();
  const UINT64 columns = TextColumns();
  if (Text == nullptr) return EFI_SUCCESS;
  if (AreaMode && area.CursorRow > area.BottomRow) {
    ScrollPostMessageArea();
    area.CursorRow = area.BottomRow;
    area.CursorColumn = area.LeftColumn;
  }
  const UINT64 limit = AreaMode ? Min(area.RightColumn, columns) : columns;
  CHAR16 *piece = StrDuplicate(Text);
  if (piece == nullptr) return EFI_SUCCESS;
  UINT64 start = area.CursorColumn;
  UINT64 advanced = 0;
  const CHAR16 *p = Text;
  for (;;) {
    UINTN length = 0;
    while (p[length] != 0 && p[length] != u'\r' && p[length] != u'\n') ++length;
    StrnCpy(piece, p, length);
    UINTN take = GetFittingCharCount(piece, limit > start ? limit - start : 0);
    if (take == 0 && start == 0 && length > 0) take = 1;  // a piece moves on by one character at least
    if (AreaMode && area.CursorRow + advanced >= rows) {
      ScrollPostMessageArea();
      area.CursorRow = rows > advanced ? rows - advanced - 1 : 0;
    }
    const bool cut = take < length;
    piece[take] = 0;
    DrawString(start, area.CursorRow + advanced, piece, gPostMessageArea.Attribute);
    area.CursorColumn = start + take;
    if (cut) {
      p += take;
    } else if (p[length] == 0) {
      break;
    } else {
      p += length;
    }
    area.CursorColumn = 0;
    start = 0;
    if (cut || *p == u'\n') {
      ++advanced;
    } else if (p[0] == u'\r' && p[1] == u'\n') {
      ++advanced;
      ++p;
    }
    if (!cut) ++p;  // the line end itself
    if (*p == 0) break;
  }
  FreePoolAndNull(&piece);
  if (area.SetUp) {
    MarkScreenRowsDirty(area.TopRow, Min(area.CursorRow + advanced, rows - 1));
    FlushScreenBuffer();
  }
  if (AreaMode) {
    area.CursorColumn = area.LeftColumn;
    area.CursorRow = Min(area.CursorRow + advanced + 1, rows);
  } else {
    if (columns > 0 && area.CursorColumn > columns) area.CursorColumn %= columns;
    area.CursorRow += advanced;
    if (area.CursorRow > area.BottomRow) {
      ScrollPostMessageArea();
      area.CursorRow = area.BottomRow;
    }
  }
  return EFI_SUCCESS;
}

void ScrollPostMessageArea() {
  const POST_MESSAGE_AREA &area = gPostMessageArea;
  SCREEN_BUFFER *screen = ActiveScreen();
  const UINT64 bottom = Min(area.BottomRow, TextRows() - 1);
  const UINT64 right = Min(area.RightColumn, TextColumns());
  if (screen == nullptr || area.TopRow >= bottom) return;
  for (UINT64 row = area.TopRow; row < bottom; ++row) CopyRowCells(screen, row, row + 1, area.LeftColumn, right);
  for (UINT64 c = area.LeftColumn; c < right; ++c) screen->Characters[bottom * TextColumns() + c] = u' ';
}

void SetupPostMessageArea(UINT64 PictureRows) {
  POST_MESSAGE_AREA &area = gPostMessageArea;
  const UINT64 rows = TextRows();
  if (!area.SetUp) {
    if (PictureRows >= rows) PictureRows = rows - 1;  // a picture taller than the screen leaves one row
    const UINT64 printed = area.CursorRow > area.TopRow ? area.CursorRow - area.TopRow : 0;
    // More printed than fits below the picture: only the last rows stay.
    if (printed >= rows - PictureRows) area.TopRow = area.CursorRow - (rows - PictureRows);
    const INT64 shift = static_cast<INT64>(PictureRows) - static_cast<INT64>(area.TopRow);
    if (shift != 0) {
      ShiftRows(area.TopRow, Min(area.CursorRow, rows), shift);
      area.CursorRow = static_cast<UINT64>(static_cast<INT64>(area.CursorRow) + shift);
      area.TopRow = PictureRows;
    }
    area.BottomRow = Min(area.BottomRow, rows - 1);
    area.RightColumn = Min(area.RightColumn, TextColumns());
  }
  area.SetUp = TRUE;
  if (area.CursorRow > area.TopRow) {
    MarkScreenRowsDirty(area.TopRow, Min(area.CursorRow - 1, rows - 1));
    FlushScreenBuffer();
  }
}

void RepackScreenColumns(UINT64 NewColumns) {
  SCREEN_BUFFER *screen = ActiveScreen();
  const UINT64 columns = TextColumns();
  if (screen == nullptr || NewColumns >= columns) return;
  const UINT64 rows = Min(gPostMessageArea.CursorRow, TextRows());
  for (UINT64 row = 1; row < rows; ++row) {
    __builtin_memmove(&screen->Attributes[row * NewColumns], &screen->Attributes[row * columns], NewColumns);
    __builtin_memmove(&screen->Characters[row * NewColumns], &screen->Characters[row * columns],
                      NewColumns * sizeof(CHAR16));
  }
  const UINT64 end = Min(rows * NewColumns + (columns - NewColumns) * rows, kScreenCells);
  for (UINT64 cell = rows * NewColumns; cell < end; ++cell) screen->Characters[cell] = u' ';
}

void UpdateVersionStringDigits() {
  UINTN count = 0;
  const LANGUAGE_INFO *languages = EngineLanguages != nullptr ? EngineLanguages(&count) : nullptr;
  VERSION_TEXT_PROTOCOL *version = nullptr;
  CHAR8 text[kVersionTextLength] = {};
  UINT8 flag = 0;
  VOID *interface = nullptr;
  if (!EFI_ERROR(gBS->LocateProtocol(const_cast<EFI_GUID *>(&gVersionTextProtocolGuid), nullptr, &interface))) {
    version = static_cast<VERSION_TEXT_PROTOCOL *>(interface);
  }
  const bool haveDigits = version != nullptr && version->GetText != nullptr &&
                          !EFI_ERROR(version->GetText(version, kVersionTextRequest, text, &flag));
  for (UINTN i = 0; i < count; ++i) {
    CHAR16 *line = HiiGetString(kEngineHiiHandleValue, kVersionStringId, languages[i].UnicodeCode);
    if (line == nullptr) break;
    if (haveDigits && StrLen(line) >= kVersionLineMinLength) {
      for (UINTN d = 0; d < sizeof(kVersionSourcePositions) / sizeof(kVersionSourcePositions[0]); ++d) {
        line[kVersionLinePositions[d]] = static_cast<UINT8>(text[kVersionSourcePositions[d]]);
      }
      HiiSetStringForLanguage(kEngineHiiHandleValue, kVersionStringId, languages[i].UnicodeCode, line);
    }
    FreePoolAndNull(&line);
  }
}
