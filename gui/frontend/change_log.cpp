// The change log: reviewed questions compared with their setup-entry values, the pending log and
// the "BiosEventLog" variable.
#include "gui/frontend/change_log.h"

#include <cstring>

#include "engine/core/base/pool.h"
#include "engine/core/base/print.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/base/variable.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/screen/text_utils.h"
#include "engine/forms/cache/variable_cache.h"
#include "engine/forms/conditions/conditions.h"
#include "engine/forms/ifr/ifr_accessors.h"
#include "engine/forms/setup_data_lists.h"
#include "engine/forms/storage/question.h"
#include "protocols/post_manager.h"
#include "runtime/services.h"
#include "uefi/ifr.h"

namespace {

constexpr EFI_GUID kReviewedFormSets[] = {gMainFormSetGuid, gReviewedExtraFormSetGuid};
// Forms whose settings are the board's own business (monitor, tools, profiles): never reviewed. The
// list is kept as it was made, duplicate included.
constexpr UINT16 kUnreviewedFormIds[] = {10076, 10005, 10075, 10039, 10025, 10022, 10023, 10024, 10255, 10271, 10271};
// The extra formset's top form hangs under the default parent yet is reviewed.
constexpr UINT16 kExtraFormSetTopForm = 0x7000;

constexpr UINT16 kNoChangesToken = 782;
constexpr const CHAR16 kNoChangesFallback[] = u"You have not made any changes to the BIOS settings.";
constexpr UINTN kNumberChars = 21;
constexpr UINTN kMaxValueBytes = 8;
constexpr UINTN kNumericFlagsOffset = 13;
// A password question is reviewed by whether it is set, never by its bytes, which are a password.
constexpr UINTN kMaxPasswordBytes = 128;
constexpr UINT16 kStrPasswordInstalled = 1980;
constexpr UINT16 kStrPasswordNotInstalled = 1981;
constexpr UINT16 kStrPasswordChanged = 1982;

struct ChangeLines {
  CHAR16 *Lines[kMaxChangeLines] = {};
  UINTN Count = 0;
};

ChangeLines gChanges;

// The pending log, counted in characters while it grows; converted to bytes for the write.
CHAR16 *gPendingLog = nullptr;
UINTN gPendingLength = 0;
BOOLEAN gPendingHasChanges = TRUE;

bool IsReviewedFormSet(const GUID_INFO *info) {
  if (info == nullptr) return false;
  for (const EFI_GUID &guid : kReviewedFormSets) {
    if (GuidBytesEqual(&info->FormSetGuid, &guid)) return true;
  }
  return false;
}

bool IsUnreviewedForm(UINT16 formId) {
  for (UINT16 id : kUnreviewedFormIds) {
    if (id == formId) return true;
  }
  return false;
}

bool IsReviewedPage(const PAGE_INFO *page) {
  if (!PageHasFormSet(page) || page->FormId == 0) return false;
  if ((page->Flags & kPageFlagDefaultParent) != 0 && page->FormId != kExtraFormSetTopForm) return false;
  return IsReviewedFormSet(GetGuidInfo(page->GuidInfoIndex)) && !IsUnreviewedForm(page->FormId);
}

// A password question is reviewed by whether it is set (its bytes are never shown): shown or grayed,
// and no wider than the review's copy of it.
bool IsReviewedPassword(const CONTROL_INFO *control) {
  if (control->ControlType != kControlTypePassword || control->QuestionOpcode == nullptr) return false;
  if (GetControlStorageWidth(const_cast<CONTROL_INFO *>(control)) > kMaxPasswordBytes) return false;
  if (control->ConditionOpcode != nullptr) {
    const UINT8 condition = EvaluateControlCondition(control);
    if (condition != COND_NONE && condition != COND_GRAYOUT) return false;
  }
  return true;
}

// The prompt in the current language without its outer blanks; NULL when it has none.
CHAR16 *TrimmedPrompt(const CONTROL_INFO *control) {
  CHAR16 *prompt = HiiGetString(control->HiiHandle, GetIfrPromptToken(control->QuestionOpcode), nullptr);
  if (prompt == nullptr) return nullptr;
  UINTN length = StrLen(prompt);
  while (length > 0 && prompt[length - 1] == u' ') prompt[--length] = 0;
  TrimLeadingSpaces(prompt, length);
  return prompt;
}

UINT64 LittleEndian(const UINT8 *bytes, UINTN width) {
  UINT64 value = 0;
  for (UINTN i = 0; i < width && i < kMaxValueBytes; ++i) value |= static_cast<UINT64>(bytes[i]) << (8 * i);
  return value;
}

// A question's value now and at setup entry, at most 8 bytes, zero-extended.
struct ValuePair {
  UINT64 Now = 0;
  UINT64 Entry = 0;
  bool HaveNow = false;
  bool HaveEntry = false;
};

ValuePair ReadNumbers(CONTROL_INFO *control) {
  ValuePair pair;
  const UINT16 width = GetControlStorageWidth(control);
  if (width == 0) return pair;
  const UINTN read = width < kMaxValueBytes ? width : kMaxValueBytes;
  const UINT32 offset = GetControlStorageOffset(control);
  UINT8 bytes[kMaxValueBytes] = {};
  pair.HaveNow = !EFI_ERROR(GetCachedValue(control->VarIndex, offset, read, bytes));
  pair.Now = LittleEndian(bytes, read);
  std::memset(bytes, 0, sizeof(bytes));
  pair.HaveEntry = !EFI_ERROR(CopyCacheBytes(kCacheRead, gSetupEntryCache, control->VarIndex, offset, read, bytes));
  pair.Entry = LittleEndian(bytes, read);
  return pair;
}

struct ValueTexts {
  CHAR16 *Entry = nullptr;
  CHAR16 *Now = nullptr;
  ~ValueTexts() {
    FreePoolAndNull(&Entry);
    FreePoolAndNull(&Now);
  }
};

// One-of and check box: the option texts of both values (an absent value reads as the first option).
void OptionTexts(CONTROL_INFO *control, ValueTexts *texts) {
  EFI_HII_HANDLE handle = control->HiiHandle;
  UINT16 *tokens = nullptr;
  UINT64 *values = nullptr;
  UINT16 count = 0;
  GetOptionList(control, &handle, &tokens, &values, &count, nullptr, nullptr);
  if (control->ControlType == kControlTypeCheckbox) handle = kEngineHiiHandleValue;
  if (tokens != nullptr && values != nullptr && count > 0) {
    const ValuePair pair = ReadNumbers(control);
    const UINTN now = pair.HaveNow ? FindOptionIndex(pair.Now, values, count) : 0;
    const UINTN entry = pair.HaveEntry ? FindOptionIndex(pair.Entry, values, count) : 0;
    texts->Now = HiiGetString(handle, tokens[now], nullptr);
    texts->Entry = HiiGetString(handle, tokens[entry], nullptr);
  }
  FreePoolAndNull(&tokens);
  FreePoolAndNull(&values);
}

bool IsHexNumeric(const CONTROL_INFO *control) {
  const UINT8 *opcode = control->QuestionOpcode;
  const auto *header = reinterpret_cast<const EFI_IFR_OP_HEADER *>(opcode);
  // Anything but a whole numeric opcode is shown in hexadecimal, as its value widget shows it.
  if (header->OpCode != EFI_IFR_NUMERIC_OP || header->Length <= kNumericFlagsOffset) return true;
  return (opcode[kNumericFlagsOffset] & EFI_IFR_DISPLAY) == EFI_IFR_DISPLAY_UINT_HEX;
}

void NumberTexts(CONTROL_INFO *control, ValueTexts *texts) {
  const ValuePair pair = ReadNumbers(control);
  const UINTN base = IsHexNumeric(control) ? 16 : 10;
  texts->Now = FormatNumber(base, pair.Now);
  texts->Entry = FormatNumber(base, pair.Entry);
}

// A string question's bytes as text: a zeroed buffer one character longer than the storage holds.
CHAR16 *ReadStringValue(CONTROL_INFO *control, VARIABLE_CACHE_ENTRY *cache) {
  const UINT16 width = GetControlStorageWidth(control);
  const UINTN bytes = (static_cast<UINTN>(width) / 2) * 2;
  auto *text = static_cast<CHAR16 *>(EfiLibAllocateZeroPool(bytes + sizeof(CHAR16)));
  if (text == nullptr || bytes == 0) return text;
  const UINT32 offset = GetControlStorageOffset(control);
  if (cache == nullptr) {
    GetCachedValue(control->VarIndex, offset, bytes, text);
  } else {
    CopyCacheBytes(kCacheRead, cache, control->VarIndex, offset, bytes, text);
  }
  text[bytes / 2] = 0;
  return text;
}

void StringTexts(CONTROL_INFO *control, ValueTexts *texts) {
  texts->Now = ReadStringValue(control, nullptr);
  texts->Entry = ReadStringValue(control, gSetupEntryCache);
}

CHAR16 *EngineText(UINT16 token, const CHAR16 *fallback) {
  CHAR16 *text = HiiGetString(kEngineHiiHandleValue, token, nullptr);
  return text != nullptr ? text : StrDuplicate(fallback);
}

// Through a volatile pointer, so that the stores are kept though the buffer dies right after.
void WipePasswordBytes(UINT8 *bytes, UINTN count) {
  volatile UINT8 *at = bytes;
  for (UINTN i = 0; i < count; ++i) at[i] = 0;
}

bool AnyByteSet(const UINT8 *bytes, UINTN count) {
  for (UINTN i = 0; i < count; ++i) {
    if (bytes[i] != 0) return true;
  }
  return false;
}

// Whether the password was set at setup entry and is now, and whether it changed; its bytes are wiped
// again before the texts are made, so no copy of a password outlives the review.
void PasswordTexts(CONTROL_INFO *control, ValueTexts *texts) {
  const UINT16 width = GetControlStorageWidth(control);
  const UINT32 offset = GetControlStorageOffset(control);
  UINT8 now[kMaxPasswordBytes] = {};
  UINT8 entry[kMaxPasswordBytes] = {};
  GetCachedValue(control->VarIndex, offset, width, now);
  CopyCacheBytes(kCacheRead, gSetupEntryCache, control->VarIndex, offset, width, entry);
  const bool wasSet = AnyByteSet(entry, width);
  const bool isSet = AnyByteSet(now, width);
  const bool changed = std::memcmp(now, entry, width) != 0;
  WipePasswordBytes(now, sizeof(now));
  WipePasswordBytes(entry, sizeof(entry));
  const CHAR16 *installed = u"Installed";
  const CHAR16 *notInstalled = u"Not Installed";
  texts->Entry =
      wasSet ? EngineText(kStrPasswordInstalled, installed) : EngineText(kStrPasswordNotInstalled, notInstalled);
  if (!changed) {
    texts->Now = StrDuplicate(texts->Entry);
  } else if (!isSet) {
    texts->Now = EngineText(kStrPasswordNotInstalled, notInstalled);
  } else {
    texts->Now = wasSet ? EngineText(kStrPasswordChanged, u"Changed") : EngineText(kStrPasswordInstalled, installed);
  }
}

void AddChangeLine(const CHAR16 *line) {
  if (gChanges.Count >= kMaxChangeLines || IsChangeLineListed(line)) return;
  const UINTN bytes = (StrLen(line) + 1) * sizeof(CHAR16);
  auto *copy = static_cast<CHAR16 *>(EfiLibAllocatePool(bytes));
  if (copy == nullptr) return;
  std::memcpy(copy, line, bytes);
  gChanges.Lines[gChanges.Count++] = copy;
}

void ReviewQuestion(CONTROL_INFO *control) {
  if (!IsValueQuestion(control) && !IsReviewedPassword(control)) return;
  CHAR16 *prompt = TrimmedPrompt(control);
  ValueTexts texts;
  switch (control->ControlType) {
    case kControlTypeOneOf:
    case kControlTypeCheckbox:
      OptionTexts(control, &texts);
      break;
    case kControlTypeNumeric:
      NumberTexts(control, &texts);
      break;
    case kControlTypePassword:
      PasswordTexts(control, &texts);
      break;
    default:
      StringTexts(control, &texts);
      break;
  }
  if (texts.Now != nullptr && texts.Entry != nullptr && StrCmp(texts.Now, texts.Entry) != 0) {
    CHAR16 *entry = StripEscapeSequences(texts.Entry);
    CHAR16 *now = StripEscapeSequences(texts.Now);
    CHAR16 line[kChangeLineChars];
    SPrint(line, kChangeLineChars, u"%s [%s]->[%s]", prompt != nullptr ? prompt : u"", entry != nullptr ? entry : u"",
           now != nullptr ? now : u"");
    AddChangeLine(line);
    FreePoolAndNull(&entry);
    FreePoolAndNull(&now);
  }
  FreePoolAndNull(&prompt);
}

void ReviewPages() {
  const UINT32 pages = GetPageCount();
  for (UINT32 index = 0; index < pages; ++index) {
    PAGE_INFO *page = nullptr;
    if (EFI_ERROR(GetPageInfo(index, &page)) || !IsReviewedPage(page)) continue;
    for (UINT32 i = 0; i < page->ControlCount; ++i) {
      CONTROL_INFO *control = nullptr;
      if (!EFI_ERROR(GetPageControl(index, i, &control)) && control != nullptr) ReviewQuestion(control);
    }
  }
}

// Appends text with its terminator to the pending log; FALSE when the pool is exhausted.
bool AppendToPendingLog(const CHAR16 *text) {
  const UINTN added = StrLen(text) + 1;
  const UINTN oldBytes = gPendingLength * sizeof(CHAR16);
  auto *grown = static_cast<CHAR16 *>(ReallocateZeroPool(gPendingLog, oldBytes, oldBytes + added * sizeof(CHAR16)));
  if (grown == nullptr) return false;
  std::memcpy(grown + gPendingLength, text, added * sizeof(CHAR16));
  gPendingLog = grown;
  gPendingLength += added;
  return true;
}

void AppendTimeLine() {
  EFI_TIME time = {};
  // A clock that cannot be read leaves every field 0.
  if (EFI_ERROR(gRT->GetTime(&time, nullptr))) time = EFI_TIME{};
  CHAR16 line[kTimeLineChars];
  SPrint(line, kTimeLineChars, u"[%02d/%02d/%02d %02d:%02d:%02d]", time.Year, time.Month, time.Day, time.Hour,
         time.Minute, time.Second);
  AppendToPendingLog(line);
}

}  // namespace

bool IsValueQuestion(const CONTROL_INFO *control) {
  switch (control->ControlType) {
    case kControlTypeOneOf:
    case kControlTypeCheckbox:
    case kControlTypeNumeric:
    case kControlTypeString:
      break;
    default:
      return false;
  }
  if (control->QuestionOpcode == nullptr) return false;
  // Grayed questions can still have been changed before they were grayed; hidden ones are left out.
  if (control->ConditionOpcode != nullptr) {
    const UINT8 condition = EvaluateControlCondition(control);
    if (condition != COND_NONE && condition != COND_GRAYOUT) return false;
  }
  SPECIAL_CONTROL_INFO *record = nullptr;
  return GetSpecialControlValue(control, &record) == kNotSpecialControl;
}

void TrimLeadingSpaces(CHAR16 *text, UINTN length) {
  if (text == nullptr) return;
  UINTN blanks = 0;
  while (blanks < length && text[blanks] == u' ') ++blanks;
  if (blanks == 0) return;
  std::memmove(text, text + blanks, (length - blanks) * sizeof(CHAR16));
  text[length - blanks] = 0;
}

UINTN FindOptionIndex(UINT64 value, const UINT64 *values, UINTN count) {
  for (UINTN i = 0; values != nullptr && i < count; ++i) {
    if (values[i] == value) return i;
  }
  return 0;
}

CHAR16 *FormatNumber(UINTN base, UINT64 value) {
  auto *text = static_cast<CHAR16 *>(EfiLibAllocateZeroPool(kNumberChars * sizeof(CHAR16)));
  if (text == nullptr) return nullptr;
  // Written backwards from the end: 64 bits need at most 20 decimal digits.
  CHAR16 digits[kNumberChars] = {};
  UINTN at = kNumberChars - 1;
  const UINT64 radix = base == 16 ? 16 : 10;
  do {
    const UINT64 digit = value % radix;
    digits[--at] = static_cast<CHAR16>(digit < 10 ? u'0' + digit : u'a' + digit - 10);
    value /= radix;
  } while (value != 0 && at > 0);
  std::memcpy(text, digits + at, (kNumberChars - 1 - at) * sizeof(CHAR16));
  return text;
}

void BuildChangeLog() {
  ClearChangeLines();
  ClearPendingLog();
  ExtendSetupEntryCache();
  ReviewPages();
  if (gChanges.Count > 0) {
    AppendTimeLine();
    for (UINTN i = 0; i < gChanges.Count; ++i) AppendToPendingLog(gChanges.Lines[i]);
  }
  if (gPendingLength == 0) {
    CHAR16 *text = HiiGetString(kEngineHiiHandleValue, kNoChangesToken, nullptr);
    AppendToPendingLog(text != nullptr ? text : kNoChangesFallback);
    FreePoolAndNull(&text);
    gPendingHasChanges = FALSE;
  }
}

UINTN ChangeLineCount() {
  return gChanges.Count;
}

const CHAR16 *ChangeLine(UINTN index) {
  return index < gChanges.Count ? gChanges.Lines[index] : nullptr;
}

BOOLEAN IsChangeLineListed(const CHAR16 *line) {
  for (UINTN i = 0; line != nullptr && i < gChanges.Count; ++i) {
    if (StrCmp(gChanges.Lines[i], line) == 0) return TRUE;
  }
  return FALSE;
}

void ClearChangeLines() {
  for (UINTN i = 0; i < gChanges.Count; ++i) FreePoolAndNull(&gChanges.Lines[i]);
  gChanges.Count = 0;
}

BOOLEAN HasLoggableChanges() {
  return gPendingLength > 0 && gPendingHasChanges;
}

void WritePendingLog() {
  if (HasLoggableChanges()) {
    // The write's result is not reported: the save goes on either way.
    gRT->SetVariable(const_cast<CHAR16 *>(kBiosEventLogName), const_cast<EFI_GUID *>(&gBiosEventLogGuid),
                     kBiosEventLogAttributes, gPendingLength * sizeof(CHAR16), gPendingLog);
  }
  ClearPendingLog();
}

void ClearPendingLog() {
  FreePoolAndNull(&gPendingLog);
  gPendingLength = 0;
  gPendingHasChanges = TRUE;
}

CHAR16 **ReadLastModifiedLog(UINTN *count) {
  *count = 0;
  auto **lines = static_cast<CHAR16 **>(EfiLibAllocateZeroPool(kMaxChangeLines * sizeof(CHAR16 *)));
  if (lines == nullptr) return nullptr;
  UINTN size = 0;
  auto *data = static_cast<CHAR16 *>(GetVariableAlloc(kBiosEventLogName, &gBiosEventLogGuid, nullptr, &size));
  // The variable is outside data: only whole strings that end inside its size are taken.
  const UINTN chars = data != nullptr ? size / sizeof(CHAR16) : 0;
  UINTN start = 0;
  for (UINTN i = 0; i < chars && *count < kMaxChangeLines; ++i) {
    if (data[i] != 0) continue;
    const UINTN bytes = (i - start + 1) * sizeof(CHAR16);
    auto *line = static_cast<CHAR16 *>(EfiLibAllocatePool(bytes));
    if (line == nullptr) break;
    std::memcpy(line, data + start, bytes);
    lines[(*count)++] = line;
    start = i + 1;
  }
  FreePoolAndNull(&data);
  return lines;
}

void ReleaseChangeLog() {
  ClearChangeLines();
  ClearPendingLog();
}
