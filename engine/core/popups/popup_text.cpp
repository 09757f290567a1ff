// Text helpers of the popups.
#include "engine/core/popups/popup_text.h"

#include "engine/core/base/pool.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/screen/text_utils.h"

namespace {
constexpr CHAR16 kEllipsis[] = u"...";
constexpr UINTN kEllipsisLength = 3;

CHAR16 *CopyPrefix(const CHAR16 *text, UINTN count, const CHAR16 *tail, UINTN tailLength) {
  auto *copy = static_cast<CHAR16 *>(EfiLibAllocateZeroPool((count + tailLength + 1) * sizeof(CHAR16)));
  if (copy == nullptr) return nullptr;
  for (UINTN i = 0; i < count; ++i) copy[i] = text[i];
  for (UINTN i = 0; i < tailLength; ++i) copy[count + i] = tail[i];
  return copy;
}
}  // namespace

CHAR16 *CutWithEllipsis(const CHAR16 *Text, UINTN LimitCells, UINTN KeepCells) {
  if (Text == nullptr) return nullptr;
  if (StringCells(Text) <= LimitCells) return StrDuplicate(Text);
  return CopyPrefix(Text, GetFittingCharCount(Text, KeepCells), kEllipsis, kEllipsisLength);
}

CHAR16 *CutToCells(const CHAR16 *Text, UINTN Cells) {
  if (Text == nullptr) return nullptr;
  return CopyPrefix(Text, GetFittingCharCount(Text, Cells), nullptr, 0);
}

CHAR16 *JoinText(const CHAR16 *A, const CHAR16 *B, const CHAR16 *C) {
  const UINTN a = StrLen(A);
  const UINTN b = StrLen(B);
  const UINTN c = StrLen(C);
  auto *joined = static_cast<CHAR16 *>(EfiLibAllocateZeroPool((a + b + c + 1) * sizeof(CHAR16)));
  if (joined == nullptr) return nullptr;
  StrCpy(joined, A);
  StrCpy(joined + a, B);
  StrCpy(joined + a + b, C);
  return joined;
}

CHAR16 *SplitLine(CHAR16 *Line) {
  if (Line == nullptr) return nullptr;
  while (*Line != 0 && *Line != u'\r' && *Line != u'\n') ++Line;
  if (*Line == 0) return nullptr;
  const bool crlf = Line[0] == u'\r' && Line[1] == u'\n';
  *Line = 0;
  return Line + (crlf ? 2 : 1);
}

UINTN WidestLineCells(const CHAR16 *Text) {
  CHAR16 *copy = StrDuplicate(Text);
  UINTN widest = 0;
  for (CHAR16 *line = copy; line != nullptr;) {
    CHAR16 *next = SplitLine(line);
    const UINTN cells = StringCells(line);
    if (cells > widest) widest = cells;
    line = next;
  }
  FreePoolAndNull(&copy);
  return widest;
}

void SetMemZero(VOID *Buffer, UINTN Size) {
  volatile UINT8 *bytes = static_cast<volatile UINT8 *>(Buffer);
  for (UINTN i = 0; i < Size; ++i) bytes[i] = 0;
}
