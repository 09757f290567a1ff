#include "engine/core/base/ucs2_string.h"

#include <cstring>

namespace {

constexpr CHAR16 kEmpty[] = u"";

const CHAR16 *OrEmpty(const CHAR16 *string) {
  return string != nullptr ? string : kEmpty;
}

INTN CharDifference(CHAR16 a, CHAR16 b) {
  return static_cast<INTN>(a) - static_cast<INTN>(b);
}

INTN ByteDifference(const UINT8 *a, const UINT8 *b) {
  return static_cast<INTN>(static_cast<INT8>(*a)) - static_cast<INTN>(static_cast<INT8>(*b));
}

constexpr UINTN kWord = sizeof(UINT64);

}  // namespace

UINTN StrLen(const CHAR16 *String) {
  UINTN length = 0;
  for (const CHAR16 *at = OrEmpty(String); *at != 0; ++at) ++length;
  return length;
}

void StrCpy(CHAR16 *Destination, const CHAR16 *Source) {
  if (Destination == nullptr) return;
  const CHAR16 *from = OrEmpty(Source);
  while ((*Destination++ = *from++) != 0) {
  }
}

void StrnCpy(CHAR16 *Destination, const CHAR16 *Source, UINTN Count) {
  if (Destination == nullptr) return;
  const CHAR16 *from = OrEmpty(Source);
  UINTN copied = 0;
  for (; copied < Count && from[copied] != 0; ++copied) Destination[copied] = from[copied];
  Destination[copied] = 0;
}

void StrCat(CHAR16 *Destination, const CHAR16 *Source) {
  if (Destination == nullptr) return;
  StrCpy(Destination + StrLen(Destination), Source);
}

INTN StrCmp(const CHAR16 *A, const CHAR16 *B) {
  return StrnCmp(A, B, ~static_cast<UINTN>(0));
}

INTN StrnCmp(const CHAR16 *A, const CHAR16 *B, UINTN N) {
  const CHAR16 *a = OrEmpty(A);
  const CHAR16 *b = OrEmpty(B);
  for (UINTN i = 0; i < N; ++i) {
    if (a[i] != b[i]) return CharDifference(a[i], b[i]);
    if (a[i] == 0) break;
  }
  return 0;
}

const CHAR16 *StrStr(const CHAR16 *String, const CHAR16 *Search) {
  if (String == nullptr || Search == nullptr) return nullptr;
  const UINTN searchLength = StrLen(Search);
  for (const CHAR16 *at = String;; ++at) {
    if (StrnCmp(at, Search, searchLength) == 0) return at;
    if (*at == 0) return nullptr;
  }
}

// Both pointers equally aligned: bytes up to the next 8-byte boundary, then whole words while they match. The word
// loads go through memcpy, which compiles to one aligned load and keeps the type rules.
INTN EfiCompareMem(const VOID *A, const VOID *B, UINTN Length) {
  const auto *a = static_cast<const UINT8 *>(A);
  const auto *b = static_cast<const UINT8 *>(B);
  if (Length == 0 || a == b) return 0;

  const auto addressA = reinterpret_cast<UINTN>(a);
  const auto addressB = reinterpret_cast<UINTN>(b);
  if (((addressA ^ addressB) & (kWord - 1)) == 0) {
    for (; Length > 0 && (reinterpret_cast<UINTN>(a) & (kWord - 1)) != 0; ++a, ++b, --Length) {
      if (*a != *b) return ByteDifference(a, b);
    }
    for (; Length >= kWord; a += kWord, b += kWord, Length -= kWord) {
      UINT64 wordA;
      UINT64 wordB;
      std::memcpy(&wordA, a, kWord);
      std::memcpy(&wordB, b, kWord);
      if (wordA != wordB) break;  // the byte loop below finds the first difference inside this word
    }
  }
  for (; Length > 0; ++a, ++b, --Length) {
    if (*a != *b) return ByteDifference(a, b);
  }
  return 0;
}
