#include "tests/fake_uefi/collation.h"

#include <string>

namespace fake_uefi {

namespace {

char gCollationLanguages[] = "en";
// Characters a FAT short name may hold besides letters and digits.
constexpr char16_t kFatSpecials[] = u"$%'-_@~`!(){}^#&";

// Upper and lower case of ASCII and Latin-1, the characters this collation knows.
CHAR16 Upper(CHAR16 c) {
  if (c >= u'a' && c <= u'z') return static_cast<CHAR16>(c - 0x20);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<CHAR16>(c - 0x20);
  return c;
}
CHAR16 Lower(CHAR16 c) {
  if (c >= u'A' && c <= u'Z') return static_cast<CHAR16>(c + 0x20);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<CHAR16>(c + 0x20);
  return c;
}

INTN EFIAPI StriColl(EFI_UNICODE_COLLATION_PROTOCOL *, CHAR16 *a, CHAR16 *b) {
  while (*a != 0 && Upper(*a) == Upper(*b)) {
    ++a;
    ++b;
  }
  return static_cast<INTN>(Upper(*a)) - static_cast<INTN>(Upper(*b));
}

// One '[...]' set at `pattern` (just after the '['); advances past the ']' and says whether `c` is in it. A set
// without its ']' matches nothing.
bool MatchSet(const CHAR16 *&pattern, CHAR16 c, bool *wellFormed) {
  bool found = false;
  CHAR16 previous = 0;
  while (*pattern != u']') {
    if (*pattern == 0) {
      *wellFormed = false;
      return false;
    }
    if (*pattern == u'-' && previous != 0 && pattern[1] != u']' && pattern[1] != 0) {
      // A range from the previous character to the next.
      if (Upper(c) >= Upper(previous) && Upper(c) <= Upper(pattern[1])) found = true;
      pattern += 2;
      previous = 0;
      continue;
    }
    if (Upper(*pattern) == Upper(c)) found = true;
    previous = *pattern++;
  }
  ++pattern;
  return found;
}

bool Match(const CHAR16 *string, const CHAR16 *pattern) {
  for (;;) {
    const CHAR16 p = *pattern++;
    switch (p) {
      case 0:
        return *string == 0;
      case u'*':
        // Try every length for the star, shortest first.
        for (;;) {
          if (Match(string, pattern)) return true;
          if (*string == 0) return false;
          ++string;
        }
      case u'?':
        if (*string == 0) return false;
        ++string;
        break;
      case u'[': {
        if (*string == 0) return false;
        bool wellFormed = true;
        if (!MatchSet(pattern, *string, &wellFormed) || !wellFormed) return false;
        ++string;
        break;
      }
      default:
        if (Upper(p) != Upper(*string)) return false;
        ++string;
    }
  }
}

BOOLEAN EFIAPI MetaiMatch(EFI_UNICODE_COLLATION_PROTOCOL *, CHAR16 *string, CHAR16 *pattern) {
  return Match(string, pattern) ? TRUE : FALSE;
}

VOID EFIAPI StrLwr(EFI_UNICODE_COLLATION_PROTOCOL *, CHAR16 *text) {
  for (; *text != 0; ++text) *text = Lower(*text);
}

VOID EFIAPI StrUpr(EFI_UNICODE_COLLATION_PROTOCOL *, CHAR16 *text) {
  for (; *text != 0; ++text) *text = Upper(*text);
}

VOID EFIAPI FatToStr(EFI_UNICODE_COLLATION_PROTOCOL *, UINTN size, CHAR8 *fat, CHAR16 *text) {
  for (UINTN i = 0; i < size && fat[i] != 0; ++i) *text++ = static_cast<UINT8>(fat[i]);
  *text = 0;
}

BOOLEAN EFIAPI StrToFat(EFI_UNICODE_COLLATION_PROTOCOL *, CHAR16 *text, UINTN size, CHAR8 *fat) {
  bool substituted = false;
  for (; *text != 0 && size != 0; ++text) {
    // Dots and blanks are not part of the name's characters.
    if (*text == u'.' || *text == u' ') continue;
    const CHAR16 c = Upper(*text);
    const bool allowed = (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                         std::char_traits<char16_t>::find(kFatSpecials, sizeof(kFatSpecials) / 2 - 1, c) != nullptr;
    *fat++ = allowed ? static_cast<CHAR8>(c) : '_';
    substituted |= !allowed;
    --size;
  }
  return substituted ? TRUE : FALSE;
}

EFI_UNICODE_COLLATION_PROTOCOL gCollation = {StriColl, MetaiMatch,         StrLwr, StrUpr, FatToStr,
                                             StrToFat, gCollationLanguages};

}  // namespace

EFI_UNICODE_COLLATION_PROTOCOL *EnglishCollation() {
  return &gCollation;
}

}  // namespace fake_uefi
