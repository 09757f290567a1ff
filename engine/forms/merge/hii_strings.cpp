// String helpers of the dialogs and pages: display widths and strings set in every language.
#include "engine/core/base/pool.h"
#include "engine/core/boot/language_list_calls.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/forms/merge/formset_merge.h"

namespace {

constexpr UINT16 kNoToken = 0xFFFF;
constexpr UINTN kPixelsPerCellRow = 19;  // GetStringDisplayWidth's unit

UINTN CellWidth(const CHAR16 *text, UINTN length) {
  // GetStringDisplayWidth measures a terminated string: measure the line in a copy.
  auto *line = static_cast<CHAR16 *>(EfiLibAllocateZeroPool((length + 1) * sizeof(CHAR16)));
  if (line == nullptr) return 0;
  for (UINTN at = 0; at < length; ++at) line[at] = text[at];
  const UINTN width = GetStringDisplayWidth(line) / kPixelsPerCellRow;
  FreePoolAndNull(&line);
  return width;
}

}  // namespace

UINTN GetHiiStringCellWidth(EFI_HII_HANDLE HiiHandle, UINT16 Token) {
  if (Token == kNoToken) return 0;
  CHAR16 *text = HiiGetString(HiiHandle, Token, nullptr);
  if (text == nullptr) return 0;
  const UINTN width = GetStringDisplayWidth(text) / kPixelsPerCellRow;
  FreePoolAndNull(&text);
  return width;
}

UINTN GetHiiStringMaxLineWidth(EFI_HII_HANDLE HiiHandle, UINT16 Token) {
  if (Token == kNoToken) return 0;
  CHAR16 *text = HiiGetString(HiiHandle, Token, nullptr);
  if (text == nullptr) return 0;
  UINTN widest = 0;
  UINTN start = 0;
  for (UINTN at = 0;; ++at) {
    const bool lineBreak = text[at] == u'\r' && text[at + 1] == u'\n';
    if (text[at] != 0 && !lineBreak) continue;
    const UINTN width = CellWidth(text + start, at - start);
    if (width > widest) widest = width;
    if (text[at] == 0) break;
    start = at + 2;
    ++at;
  }
  FreePoolAndNull(&text);
  return widest;
}

UINT16 SetStringInAllLanguages(EFI_HII_HANDLE HiiHandle, UINT16 Token, const CHAR16 *String) {
  UINTN count = 0;
  const LANGUAGE_INFO *languages = LinkedLanguageList(&count);
  for (UINTN at = 0; at < count; ++at) {
    const UINT16 result = HiiSetStringForLanguage(HiiHandle, Token, languages[at].UnicodeCode, String);
    // A language that fails keeps the token made before.
    if (result != kNoToken && Token == 0) Token = result;
  }
  return Token;
}
