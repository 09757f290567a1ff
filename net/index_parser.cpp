#include "net/index_parser.h"

#include <cstring>

#include "engine/core/base/debug_print.h"
#include "net/net_common.h"

namespace {

constexpr CHAR8 kVersionTag[] = "<version>";
constexpr CHAR8 kDateTag[] = "<release-date>";
constexpr CHAR8 kPathTag[] = "<path>";
constexpr UINT32 kYearToByte = 48;  // (2000 + n + 48) mod 256 = n
constexpr UINTN kNotFound = ~UINTN{0};
constexpr UINTN kTraceLine = 46;

// A cursor over the index text: positions are offsets into it.
class Text {
 public:
  explicit Text(std::span<const UINT8> bytes) : text_(reinterpret_cast<const CHAR8 *>(bytes.data())) {
    const void *zero = bytes.empty() ? nullptr : std::memchr(bytes.data(), 0, bytes.size());
    size_ = zero != nullptr ? static_cast<UINTN>(static_cast<const UINT8 *>(zero) - bytes.data()) : bytes.size();
  }

  UINTN Size() const { return size_; }
  CHAR8 At(UINTN at) const { return at < size_ ? text_[at] : '\0'; }
  const CHAR8 *Data(UINTN at) const { return text_ + at; }

  UINTN Find(const CHAR8 *needle, UINTN from) const {
    const UINTN length = std::strlen(needle);
    for (UINTN at = from; at < size_ && size_ - at >= length; ++at)
      if (std::memcmp(text_ + at, needle, length) == 0) return at;
    return kNotFound;
  }
  UINTN FindChar(CHAR8 c, UINTN from, UINTN end) const {
    for (UINTN at = from; at < end; ++at)
      if (text_[at] == c) return at;
    return kNotFound;
  }
  UINTN SkipTabsAndSpaces(UINTN at) const {
    while (at < size_ && (text_[at] == ' ' || text_[at] == '\t')) ++at;
    return at;
  }

 private:
  const CHAR8 *text_;
  UINTN size_;
};

// Decimal digits at `at`: false when there are none or the value overflows.
bool ReadNumber(const Text &text, UINTN at, UINTN end, UINT64 *value) {
  *value = 0;
  UINTN digits = 0;
  for (; at < end && text.At(at) >= '0' && text.At(at) <= '9'; ++at, ++digits) {
    const UINT64 digit = static_cast<UINT64>(text.At(at) - '0');
    if (*value > (~UINT64{0} - digit) / 10) return false;
    *value = *value * 10 + digit;
  }
  return digits > 0;
}

bool ReadDate(const Text &text, UINTN at, UINTN lineEnd, IndexRecord *record) {
  const UINTN firstSlash = text.FindChar('/', at, lineEnd);
  const UINTN secondSlash = firstSlash == kNotFound ? kNotFound : text.FindChar('/', firstSlash + 1, lineEnd);
  if (secondSlash == kNotFound) return false;
  UINT64 day = 0;
  UINT64 month = 0;
  UINT64 year = 0;
  if (!ReadNumber(text, at, firstSlash, &day) || !ReadNumber(text, firstSlash + 1, secondSlash, &month) ||
      !ReadNumber(text, secondSlash + 1, lineEnd, &year))
    return false;
  DebugPrint(kNetTraceLevel, "Day=%ld    ", day);
  DebugPrint(kNetTraceLevel, "Month=%ld    ", month);
  DebugPrint(kNetTraceLevel, "Year=%ld\n", year);
  record->Day = static_cast<UINT8>(day);
  record->Month = static_cast<UINT8>(month);
  record->Year = static_cast<UINT8>(year + kYearToByte);
  return true;
}

// The path value runs from the first backslash of its line (or, without one, the first slash) to the line's end,
// a CR before the end dropped.
bool ReadPath(const Text &text, UINTN at, UINTN lineEnd, IndexRecord *record) {
  UINTN end = lineEnd;
  if (end > at && text.At(end - 1) == '\r') --end;
  CHAR8 separator = '\\';
  UINTN start = text.FindChar(separator, at, end);
  if (start == kNotFound) {
    separator = '/';
    start = text.FindChar(separator, at, end);
  }
  if (start == kNotFound) {
    DebugPrint(kNetTraceLevel, "GetPath: can't find symbol\n");
    return false;
  }
  if (end - start > kIdxMaxPathLength) {
    DebugPrint(kNetTraceLevel, "Index path too long\n");
    return false;
  }
  UINTN last = start;
  for (UINTN i = start; i < end; ++i) {
    const UINT8 c = static_cast<UINT8>(text.At(i));
    if (c <= ' ' || c == 0x7F) {
      DebugPrint(kNetTraceLevel, "Index path holds a blank or control character\n");
      return false;
    }
    if (text.At(i) == separator) last = i;
  }
  if (last + 1 == end) return false;  // a folder without a file
  record->Folder = std::span<const CHAR8>(text.Data(start), last - start);
  record->Name = std::span<const CHAR8>(text.Data(last + 1), end - last - 1);
  CHAR8 shown[kIdxMaxPathLength + 1] = {};
  std::memcpy(shown, record->Folder.data(), record->Folder.size());
  DebugPrint(kNetTraceLevel, "Rom path is %a\n", shown);
  std::memset(shown, 0, sizeof(shown));
  std::memcpy(shown, record->Name.data(), record->Name.size());
  DebugPrint(kNetTraceLevel, "Rom name is %a\n", shown);
  return true;
}

void TraceRule() {
  CHAR8 rule[kTraceLine + 1];
  std::memset(rule, '=', kTraceLine);
  rule[kTraceLine] = 0;
  DebugPrint(kNetTraceLevel, "%a\n", rule);
}

}  // namespace

void ParseIndex(std::span<const UINT8> bytes, ParsedIndex *index) {
  *index = {};
  TraceRule();
  DebugPrint(kNetTraceLevel, "AnalyzeIdx\n");
  TraceRule();
  const Text text(bytes);
  UINTN from = 0;
  for (UINTN i = 0; i < kIdxRecordCount; ++i) {
    const UINTN versionTag = text.Find(kVersionTag, from);
    if (versionTag == kNotFound) {
      DebugPrint(kNetTraceLevel, "can't find <version>\n");
      return;
    }
    const UINTN versionAt = text.SkipTabsAndSpaces(versionTag + sizeof(kVersionTag) - 1);
    const UINTN versionEnd = text.FindChar('\n', versionAt, text.Size());
    const UINTN dateTag = text.Find(kDateTag, versionTag);
    if (dateTag == kNotFound) {
      DebugPrint(kNetTraceLevel, "can't find <release-date>\n");
      return;
    }
    const UINTN dateAt = text.SkipTabsAndSpaces(dateTag + sizeof(kDateTag) - 1);
    const UINTN dateEnd = text.FindChar('\n', dateAt, text.Size());
    const UINTN pathTag = text.Find(kPathTag, dateTag);
    if (pathTag == kNotFound) {
      DebugPrint(kNetTraceLevel, "can't find <path>\n");
      return;
    }
    const UINTN pathAt = pathTag + sizeof(kPathTag) - 1;
    const UINTN pathEnd = text.FindChar('\n', pathAt, text.Size());
    // A value that does not end its line is cut off: the text has nothing complete after it either.
    if (versionEnd == kNotFound || dateEnd == kNotFound || pathEnd == kNotFound) return;
    from = pathEnd + 1;

    IndexRecord record = {};
    const bool versionOk = ReadNumber(text, versionAt, versionEnd, &record.Version);
    if (versionOk) DebugPrint(kNetTraceLevel, "Version=%04ld\n", record.Version);
    const bool complete =
        versionOk && ReadDate(text, dateAt, dateEnd, &record) && ReadPath(text, pathAt, pathEnd, &record);
    if (!complete) {
      DebugPrint(kNetTraceLevel, "Index record %d is incomplete\n", static_cast<UINT32>(i));
      continue;
    }
    const UINTN slot = index->Count++;
    index->Records[slot] = record;
    if (slot == 0 || record.Version >= index->Records[index->Newest].Version) {
      if (slot != 0 && record.Version > index->Records[index->Newest].Version)
        DebugPrint(kNetTraceLevel, "Now version is :%04ld\n", record.Version);
      index->Newest = slot;
    }
  }
}
