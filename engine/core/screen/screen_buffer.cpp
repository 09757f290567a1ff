// The active screen buffer, the flushed copy, the dirty rows and the flush to ConOut.
#include "engine/core/screen/screen_buffer.h"

#include "engine/core/base/pool.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/engine_globals.h"
#include "engine/core/screen/text_utils.h"
#include "protocols/post_manager.h"
#include "runtime/services.h"
#include "uefi/console.h"

namespace {

SCREEN_BUFFER *gActive = nullptr;
SCREEN_BUFFER *gFlushed = nullptr;
UINT64 gDirtyFirst = kNoDirtyRow;
UINT64 gDirtyLast = kNoDirtyRow;

// Runs this short or shorter are always sent whole: positioning the cursor costs more than a few
// characters, so trimming them gains nothing.
constexpr UINT64 kShortRun = 10;

EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *ConOut() {
  return gST != nullptr ? gST->ConOut : nullptr;
}

bool SameCells(UINT64 start, UINT64 count) {
  return EfiCompareMem(&gActive->Attributes[start], &gFlushed->Attributes[start], count) == 0 &&
         EfiCompareMem(&gActive->Characters[start], &gFlushed->Characters[start], count * sizeof(CHAR16)) == 0;
}

// The cell after the glyph that starts at `cell`, never beyond `end`.
UINT64 NextGlyph(const CHAR16 *characters, UINT64 cell, UINT64 end) {
  const UINT64 next = cell + (IsWideChar(characters[cell]) ? 2 : 1);
  return next < end ? next : end;
}

// One flush: what the console was last sent and where its cursor stands.
class RowWriter {
 public:
  RowWriter(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out, CHAR16 *line, UINT64 columns)
      : out_(out), line_(line), columns_(columns) {}

  // Sends cells [start, end) of `row`, which share one attribute.
  void Write(UINT64 row, UINT64 start, UINT64 end) {
    const UINT64 rowStart = row * columns_;
    const UINT8 attribute = gActive->Attributes[start];
    if (attribute != sentAttribute_) {
      out_->SetAttribute(out_, attribute);
      sentAttribute_ = attribute;
    }
    const UINT64 column = start - rowStart;
    if (!wrote_ || cursorRow_ != row || cursorColumn_ != column) {
      out_->SetCursorPosition(out_, column, row);
    }
    wrote_ = true;
    cursorColumn_ = column + (end - start);
    cursorRow_ = row;
    if (cursorColumn_ >= columns_) {
      cursorColumn_ = 0;
      cursorRow_ = row + 1;
    }
    Send(start, end);
  }

 private:
  // The console gives each character of a string one cell of room and clips a glyph that does not fit, so
  // a wide glyph goes out on its own with a blank after it: the two characters make its two cells, and the
  // blank, left without room, is not drawn. Narrow stretches go out whole.
  void Send(UINT64 start, UINT64 end) {
    UINTN length = 0;
    for (UINT64 cell = start; cell < end; cell = NextGlyph(gActive->Characters, cell, end)) {
      const CHAR16 c = gActive->Characters[cell];
      if (!IsWideChar(c) || cell + 1 >= end) {
        line_[length++] = c;
        continue;
      }
      if (length != 0) {
        line_[length] = 0;
        out_->OutputString(out_, line_);
        length = 0;
      }
      CHAR16 wide[3] = {c, u' ', 0};
      out_->OutputString(out_, wide);
    }
    line_[length] = 0;
    if (length != 0) out_->OutputString(out_, line_);
  }

  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out_;
  CHAR16 *line_;
  UINT64 columns_;
  UINT8 sentAttribute_ = 0;
  bool wrote_ = false;
  UINT64 cursorRow_ = 0;
  UINT64 cursorColumn_ = 0;
};

// Where an unchanged stretch of a run of one attribute lets the flush save output.
struct RunChange {
  UINT64 FirstChanged;  // offset of the first changed character in the run
  UINT64 LastChanged;   // offset of the last cell that must be sent, inside the run
};

RunChange FindChangedCharacters(UINT64 start, UINT64 end) {
  const CHAR16 *now = gActive->Characters;
  const CHAR16 *was = gFlushed->Characters;
  RunChange change = {kNoDirtyRow, 0};
  for (UINT64 cell = start; cell < end; cell = NextGlyph(now, cell, end)) {
    if (now[cell] == was[cell]) continue;
    if (change.FirstChanged == kNoDirtyRow) change.FirstChanged = cell - start;
    change.LastChanged = cell - start;
  }
  // A wide glyph that the console shows loses its right half only when that cell is written too.
  const UINT64 k = start + change.LastChanged;
  if (!IsWideChar(now[k])) {
    if (IsWideChar(was[k]) && k + 1 < end) change.LastChanged += 1;
  } else if (k + 1 < end && IsWideChar(was[k + 1]) && k + 2 < end) {
    change.LastChanged += 2;
  }
  return change;
}

// Sends the changed part of one row, run by run.
void FlushRow(RowWriter &writer, UINT64 row, UINT64 rowStart, UINT64 rowEnd) {
  const UINT8 *attributes = gActive->Attributes;
  UINT64 cell = rowStart;
  while (cell < rowEnd) {
    const UINT64 start = cell;
    while (cell < rowEnd && attributes[cell] == attributes[start]) cell = NextGlyph(gActive->Characters, cell, rowEnd);
    const UINT64 end = cell;
    const UINT64 length = end - start;
    if (length <= kShortRun || EfiCompareMem(&attributes[start], &gFlushed->Attributes[start], length) != 0) {
      writer.Write(row, start, end);
      continue;
    }
    if (SameCells(start, length)) continue;
    const RunChange change = FindChangedCharacters(start, end);
    if (change.FirstChanged > kShortRun) {
      cell = start + change.FirstChanged;  // the unchanged lead is not sent
      continue;
    }
    if (length - change.LastChanged > kShortRun) {
      UINT64 cut = start + change.LastChanged;
      cut = NextGlyph(gActive->Characters, cut, end);
      writer.Write(row, start, cut);
      cell = cut;
      continue;
    }
    writer.Write(row, start, end);
  }
}

}  // namespace

UINT64 TextRows() {
  return gScreenInfoProtocol.Rows;
}

UINT64 TextColumns() {
  return gScreenInfoProtocol.Columns;
}

void SetTextSize(UINT64 rows, UINT64 columns) {
  // The buffers hold 100 x 31 cells; no console mode the engine takes is larger.
  gScreenInfoProtocol.Rows = rows < kMaxTextRows ? rows : kMaxTextRows;
  gScreenInfoProtocol.Columns = columns < kMaxTextColumns ? columns : kMaxTextColumns;
}

SCREEN_BUFFER *ActiveScreen() {
  return gActive;
}

SCREEN_BUFFER *FlushedScreen() {
  return gFlushed;
}

EFI_STATUS AllocateScreenBuffers() {
  FreeScreenBuffers();
  gFlushed = static_cast<SCREEN_BUFFER *>(EfiLibAllocateZeroPool(sizeof(SCREEN_BUFFER)));
  gActive = static_cast<SCREEN_BUFFER *>(EfiLibAllocatePool(sizeof(SCREEN_BUFFER)));
  if (gFlushed == nullptr || gActive == nullptr) {
    FreeScreenBuffers();
    return EFI_OUT_OF_RESOURCES;
  }
  ResetScreenBuffer();
  return EFI_SUCCESS;
}

void FreeScreenBuffers() {
  FreePoolAndNull(&gFlushed);
  FreePoolAndNull(&gActive);
  gDirtyFirst = gDirtyLast = kNoDirtyRow;
}

void ResetScreenBuffer() {
  if (gActive == nullptr) return;
  gActive->Signature = kScreenActiveSignature;
  for (UINTN i = 0; i < kScreenCells; ++i) {
    gActive->Attributes[i] = kAttributePlain;
    gActive->Characters[i] = u' ';
  }
}

void ForgetFlushedScreen() {
  if (gFlushed != nullptr) __builtin_memset(gFlushed, 0, sizeof(SCREEN_BUFFER));
}

void ClearScreen() {
  ResetScreenBuffer();
  if (EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out = ConOut()) {
    out->EnableCursor(out, FALSE);
    out->SetAttribute(out, kAttributePlain);
    out->ClearScreen(out);
    ForgetFlushedScreen();
  }
  MarkScreenRowsDirty(0, TextRows() - 1);
}

SCREEN_BUFFER *SaveScreen() {
  if (gActive == nullptr) return nullptr;
  auto *copy = static_cast<SCREEN_BUFFER *>(EfiLibAllocatePool(sizeof(SCREEN_BUFFER)));
  if (copy == nullptr) return nullptr;
  __builtin_memcpy(copy, gActive, sizeof(SCREEN_BUFFER));
  copy->Signature = kScreenSavedSignature;
  return copy;
}

void RestoreScreen(SCREEN_BUFFER *Saved) {
  if (Saved == nullptr || Saved->Signature != kScreenSavedSignature) return;
  // A copy is freed even when there is no screen left to put it back on.
  if (gActive != nullptr) {
    __builtin_memcpy(gActive, Saved, sizeof(SCREEN_BUFFER));
    gActive->Signature = kScreenActiveSignature;
    ForgetFlushedScreen();
    MarkScreenRowsDirty(0, TextRows() - 1);
    FlushScreenBuffer();
  }
  FreePoolAndNull(&Saved);
}

void MarkScreenRowsDirty(UINT64 First, UINT64 Last) {
  if (gDirtyFirst == kNoDirtyRow || First < gDirtyFirst) gDirtyFirst = First;
  if (gDirtyLast == kNoDirtyRow || Last > gDirtyLast) gDirtyLast = Last;
}

void GetDirtyRows(UINT64 *First, UINT64 *Last) {
  *First = gDirtyFirst;
  *Last = gDirtyLast;
}

void FlushScreenBuffer() {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out = ConOut();
  if (gDirtyFirst == kNoDirtyRow || gDirtyLast == kNoDirtyRow || out == nullptr || gActive == nullptr) return;
  const UINT64 rows = TextRows();
  const UINT64 columns = TextColumns();
  UINT64 first = gDirtyFirst;
  UINT64 last = gDirtyLast;
  if (first > last) {
    const UINT64 swap = first;
    first = last;
    last = swap;
  }
  if (first >= rows) return;
  if (last > rows - 1) last = rows - 1;

  auto *line = static_cast<CHAR16 *>(EfiLibAllocatePool((columns + 1) * sizeof(CHAR16)));
  if (line == nullptr) {
    FlushScreenLines(first, last);
    return;
  }
  RowWriter writer(out, line, columns);
  for (UINT64 row = first; row <= last; ++row) {
    const UINT64 rowStart = row * columns;
    if (SameCells(rowStart, columns)) continue;
    // The bottom-right cell is never written: the console would scroll the whole screen up.
    const UINT64 rowEnd = row == rows - 1 ? rowStart + columns - 1 : rowStart + columns;
    out->EnableCursor(out, FALSE);
    out->SetCursorPosition(out, 0, row);
    FlushRow(writer, row, rowStart, rowEnd);
  }
  const UINT64 start = first * columns;
  const UINT64 count = (last - first + 1) * columns;
  __builtin_memcpy(&gFlushed->Attributes[start], &gActive->Attributes[start], count);
  __builtin_memcpy(&gFlushed->Characters[start], &gActive->Characters[start], count * sizeof(CHAR16));
  gDirtyFirst = gDirtyLast = kNoDirtyRow;
  FreePoolAndNull(&line);
}

void FlushScreenLines(UINT64 First, UINT64 Last) {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out = ConOut();
  if (out == nullptr || gActive == nullptr) return;
  const UINT64 rows = TextRows();
  const UINT64 columns = TextColumns();
  if (First >= rows) return;
  if (Last >= rows) Last = rows - 1;
  out->SetCursorPosition(out, 0, First);
  bool sent = false;
  UINT8 attribute = 0;
  for (UINT64 cell = First * columns; cell < (Last + 1) * columns; ++cell) {
    if (!sent || gActive->Attributes[cell] != attribute) {
      attribute = gActive->Attributes[cell];
      out->SetAttribute(out, attribute);
      sent = true;
    }
    const CHAR16 text[2] = {gActive->Characters[cell], 0};
    out->OutputString(out, text);
  }
}

void SelectTextMode() {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out = ConOut();
  if (out == nullptr) return;
  out->Reset(out, FALSE);
  ForgetFlushedScreen();
  const INT32 modes = out->Mode != nullptr ? out->Mode->MaxMode : 0;
  for (INT32 mode = 0; mode < modes; ++mode) {
    UINTN columns = 0;
    UINTN rows = 0;
    if (EFI_ERROR(out->QueryMode(out, mode, &columns, &rows))) continue;
    if (columns != TextColumns() || rows != TextRows()) continue;
    if (!EFI_ERROR(out->SetMode(out, mode))) return;
    break;
  }
  SetTextSize(kFallbackTextRows, kFallbackTextColumns);
  out->SetMode(out, 0);
}

void ClearGraphicsScreen() {
  EFI_GRAPHICS_OUTPUT_PROTOCOL *gop = gGraphicsOutput;
  if (gop == nullptr || gop->Mode == nullptr || gop->Mode->Info == nullptr) return;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL black = {0, 0, 0, 0};
  gop->Blt(gop, &black, EfiBltVideoFill, 0, 0, 0, 0, gop->Mode->Info->HorizontalResolution,
           gop->Mode->Info->VerticalResolution, 0);
}
