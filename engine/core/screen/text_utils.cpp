// Text utilities of the screen layer.
#include "engine/core/screen/text_utils.h"

#include "engine/core/base/pool.h"
#include "engine/core/base/print.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/boot/language_list.h"
#include "engine/core/hii/engine_strings.h"
#include "runtime/services.h"

namespace {

constexpr UINTN kCellWidthScale = kGlyphHeight;  // GetStringDisplayWidth counts 19 per cell
constexpr UINTN kTwoDigitsBufferChars = 10;

UINT64 CharCells(CHAR16 character) {
  const CHAR16 text[2] = {character, 0};
  return GetStringDisplayWidth(text) / kCellWidthScale;
}

bool IsLineEnd(CHAR16 c) {
  return c == u'\r' || c == u'\n';
}

// Length of the line end at `text` (CR LF counts as one): 0 when none stands there.
UINTN LineEndLength(const CHAR16 *text) {
  if (text[0] == u'\r' && text[1] == u'\n') return 2;
  return IsLineEnd(text[0]) ? 1 : 0;
}

bool StartsEscape(const CHAR16 *text) {
  return text[0] == kEscape && text[1] == u'[';
}

// "\x1b[" written out as text, as some string files carry the escape.
constexpr CHAR16 kTextEscape[] = u"\\x1b[";
constexpr UINTN kTextEscapeLength = 5;

bool StartsTextEscape(const CHAR16 *text) {
  return StrnCmp(text, kTextEscape, kTextEscapeLength) == 0;
}

// The length of the escape at `text` up to and including its 'm' (the introducer is `lead`
// characters long); 0 when no 'm' comes before the terminator.
UINTN EscapeLength(const CHAR16 *text, UINTN lead) {
  for (UINTN i = lead; text[i] != 0; ++i) {
    if (text[i] == u'm') return i + 1;
  }
  return 0;
}

// ExtractLastColorEscape over the first `count` characters of `text`: an escape must end inside them.
void ExtractLastEscape(const CHAR16 *text, UINTN count, CHAR16 *buffer) {
  for (UINTN i = 0; i < count && text[i] != 0; ++i) {
    if (!StartsEscape(text + i)) continue;
    for (UINTN j = 0; j < kColorEscapeBufferChars; ++j) buffer[j] = 0;
    const UINTN length = EscapeLength(text + i, 2);
    // Longer than any escape the screen draws: it cannot carry a colour, and must not overrun.
    if (length != 0 && i + length <= count && length < kColorEscapeBufferChars) StrnCpy(buffer, text + i, length);
  }
}

// Appends characters to the wrap result, or only counts them on the sizing pass.
class Output {
 public:
  explicit Output(CHAR16 *buffer) : buffer_(buffer) {}
  void Put(CHAR16 c) {
    if (buffer_ != nullptr) buffer_[length_] = c;
    ++length_;
  }
  void Put(const CHAR16 *text, UINTN count) {
    for (UINTN i = 0; i < count; ++i) Put(text[i]);
  }
  UINTN Length() const { return length_; }

 private:
  CHAR16 *buffer_;
  UINTN length_ = 0;
};

// Cells of the first `count` characters.
UINT64 PrefixCells(const CHAR16 *text, UINTN count) {
  UINT64 cells = 0;
  for (UINTN i = 0; i < count; ++i) cells += CharCells(text[i]);
  return cells;
}

// One wrap pass over `text`: writes into `out` (or only measures) and counts lines.
void WrapInto(const CHAR16 *text, UINT64 width, Output &out, UINT16 *lines) {
  CHAR16 carried[kColorEscapeBufferChars] = {};
  UINT16 count = 0;
  const CHAR16 *line = text;
  while (*line != 0) {
    UINTN lineLength = 0;
    while (line[lineLength] != 0 && !IsLineEnd(line[lineLength])) ++lineLength;
    const CHAR16 *next = line + lineLength + LineEndLength(line + lineLength);

    // Break this source line into pieces of at most `width` cells.
    const CHAR16 *rest = line;
    UINTN restLength = lineLength;
    do {
      UINTN take = restLength;
      UINTN skip = 0;
      if (PrefixCells(rest, restLength) > width) {
        UINTN fitting = 0;
        UINT64 cells = 0;
        while (fitting < restLength && cells + CharCells(rest[fitting]) <= width) cells += CharCells(rest[fitting++]);
        if (fitting == 0) fitting = 1;  // a piece takes at least one character
        take = fitting;
        for (UINTN b = fitting - 1; b >= 1; --b) {
          if (rest[b] == u' ') {
            take = b;
            skip = 1;
            break;
          }
        }
      }
      if (count > 0 && carried[0] != 0 && !StartsEscape(rest)) {
        for (UINTN i = 0; carried[i] != 0; ++i) out.Put(carried[i]);
      }
      out.Put(rest, take);
      out.Put(u'\n');
      ++count;
      // The last colour of this piece goes on in front of the next.
      ExtractLastEscape(rest, take, carried);
      rest += take + skip;
      restLength -= take + skip;
    } while (restLength > 0);
    line = next;
  }
  *lines = count;
}

}  // namespace

UINT64 StringCells(const CHAR16 *String) {
  return GetStringDisplayWidth(String) / kCellWidthScale;
}

BOOLEAN IsWideChar(CHAR16 Character) {
  return CharCells(Character) == 2;
}

UINT16 GetFittingCharCount(const CHAR16 *String, UINT64 Width) {
  if (String == nullptr) return 0;
  UINT64 cells = 0;
  UINT16 count = 0;
  for (; String[count] != 0 && count < 0xFFFF; ++count) {
    cells += CharCells(String[count]);
    if (cells > Width) break;
  }
  return count;
}

CHAR16 *WordWrapString(const CHAR16 *String, UINT64 Width, UINT16 *LineCount) {
  UINT16 lines = 0;
  if (LineCount != nullptr) *LineCount = 0;
  if (String == nullptr) return nullptr;
  Output measure(nullptr);
  WrapInto(String, Width, measure, &lines);
  auto *result = static_cast<CHAR16 *>(EfiLibAllocateZeroPool((measure.Length() + 1) * sizeof(CHAR16)));
  if (result == nullptr) return nullptr;
  Output write(result);
  WrapInto(String, Width, write, &lines);
  result[write.Length()] = 0;
  if (LineCount != nullptr) *LineCount = lines;
  return result;
}

CHAR16 *StripEscapeSequences(const CHAR16 *String) {
  if (String == nullptr) return nullptr;
  CHAR16 *copy = StrDuplicate(String);
  if (copy == nullptr) return nullptr;
  UINTN out = 0;
  for (UINTN in = 0; String[in] != 0;) {
    UINTN length = 0;
    if (StartsEscape(String + in)) {
      length = EscapeLength(String + in, 2);
    } else if (StartsTextEscape(String + in)) {
      length = EscapeLength(String + in, kTextEscapeLength);
    }
    if (length != 0) {
      in += length;
    } else {
      copy[out++] = String[in++];
    }
  }
  copy[out] = 0;
  return copy;
}

void ExtractLastColorEscape(const CHAR16 *String, CHAR16 *Buffer) {
  if (String == nullptr || Buffer == nullptr) return;
  ExtractLastEscape(String, StrLen(String), Buffer);
}

CHAR16 *StrDuplicate(const CHAR16 *String) {
  if (String == nullptr) return nullptr;
  const UINTN size = (StrLen(String) + 1) * sizeof(CHAR16);
  auto *copy = static_cast<CHAR16 *>(EfiLibAllocatePool(size));
  if (copy != nullptr) __builtin_memcpy(copy, String, size);
  return copy;
}

CHAR8 *AsciiStrDuplicate(const CHAR8 *String) {
  if (String == nullptr) return nullptr;
  const UINTN size = __builtin_strlen(String) + 1;
  auto *copy = static_cast<CHAR8 *>(EfiLibAllocatePool(size));
  if (copy != nullptr) __builtin_memcpy(copy, String, size);
  return copy;
}

CHAR16 *AsciiToUnicodeDuplicate(const CHAR8 *String) {
  if (String == nullptr) return nullptr;
  const UINTN length = __builtin_strlen(String);
  auto *copy = static_cast<CHAR16 *>(EfiLibAllocatePool((length + 1) * sizeof(CHAR16)));
  if (copy == nullptr) return nullptr;
  for (UINTN i = 0; i <= length; ++i) copy[i] = static_cast<UINT8>(String[i]);
  return copy;
}

CHAR8 *UnicodeToAsciiDuplicate(const CHAR16 *String) {
  if (String == nullptr) return nullptr;
  const UINTN length = StrLen(String);
  auto *copy = static_cast<CHAR8 *>(EfiLibAllocatePool(length + 1));
  if (copy == nullptr) return nullptr;
  for (UINTN i = 0; i <= length; ++i) copy[i] = static_cast<CHAR8>(String[i] & 0xFF);
  return copy;
}

UINT64 StringToNumber(const CHAR16 *String, UINT8 Base) {
  if (String == nullptr || (Base != 10 && Base != 16 && Base != 32)) return 0;
  bool negative = false;
  if (Base == 32 && *String == u'-') {
    negative = true;
    ++String;
  }
  UINT64 value = 0;
  for (; *String != 0; ++String) {
    const CHAR16 c = *String;
    UINT64 digit;
    if (c >= u'0' && c <= u'9') {
      digit = c - u'0';
    } else if (Base == 16 && c >= u'a' && c <= u'f') {
      digit = c - u'a' + 10;
    } else if (Base == 16 && c >= u'A' && c <= u'F') {
      digit = c - u'A' + 10;
    } else {
      break;
    }
    value = value * (Base == 16 ? 16 : 10) + digit;
  }
  return negative ? ~value + 1 : value;
}

CHAR16 *FormatTwoDigits(UINTN Number, CHAR16 *Buffer) {
  SPrint(Buffer, kTwoDigitsBufferChars, Number > 9 ? u"%d" : u"0%d", static_cast<UINT32>(Number));
  return Buffer;
}

UINT16 AddStringAllLanguages(EFI_HII_HANDLE Handle, const CHAR16 *String) {
  UINTN count = 0;
  const LANGUAGE_INFO *languages = EngineLanguages != nullptr ? EngineLanguages(&count) : nullptr;
  if (languages == nullptr || count == 0) return kHiiStringFailed;
  const UINT16 first = HiiSetStringForLanguage(Handle, 0, languages[0].UnicodeCode, String);
  if (first == kHiiStringFailed) return kHiiStringFailed;
  UINT16 token = first;
  UINTN madeIn = 0;  // the language whose NewString gave `token`
  // Each restart takes a token made in a language that refused the previous one, so the walk
  // restarts at most once per language.
  for (UINTN restarts = 0; restarts <= count; ++restarts) {
    UINTN failed = count;
    for (UINTN i = 0; i < count; ++i) {
      if (i == madeIn) continue;
      if (HiiSetStringForLanguage(Handle, token, languages[i].UnicodeCode, String) == kHiiStringFailed) {
        failed = i;
        break;
      }
    }
    if (failed == count) return token;
    const UINT16 fresh = HiiSetStringForLanguage(Handle, 0, languages[failed].UnicodeCode, String);
    if (fresh == kHiiStringFailed) return first;
    token = fresh;
    madeIn = failed;
  }
  return first;
}

EFI_STATUS CreateTimer(EFI_EVENT *Event, EFI_EVENT_NOTIFY Notify, VOID *Context, UINTN TimerType, UINT64 TriggerTime,
                       EFI_TPL Tpl) {
  const UINT32 type = EVT_TIMER | (Notify != nullptr ? EVT_NOTIFY_SIGNAL : 0);
  EFI_STATUS status = gBS->CreateEvent(type, Tpl, Notify, Context, Event);
  if (EFI_ERROR(status)) return status;
  status = gBS->SetTimer(*Event, static_cast<EFI_TIMER_DELAY>(TimerType), TriggerTime);
  if (EFI_ERROR(status)) {
    gBS->CloseEvent(*Event);
    *Event = nullptr;
  }
  return status;
}

void CloseTimer(EFI_EVENT *Event) {
  if (Event == nullptr || *Event == nullptr) return;
  gBS->SetTimer(*Event, TimerCancel, 0);
  gBS->CloseEvent(*Event);
  *Event = nullptr;
}
