// The readable list of the current settings that Ctrl+F2 writes: one "prompt [value]" line per question.
#include <cstring>

#include "engine/core/base/pool.h"
#include "engine/core/base/print.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/screen/text_utils.h"
#include "engine/forms/cache/variable_cache.h"
#include "engine/forms/conditions/conditions.h"
#include "engine/forms/ifr/ifr_accessors.h"
#include "engine/forms/setup_data_lists.h"
#include "engine/forms/storage/question.h"
#include "gui/frontend/change_log.h"
#include "gui/frontend/profiles/user_profile.h"
#include "protocols/post_manager.h"
#include "runtime/services.h"
#include "uefi/ifr.h"

namespace {

// The board's own forms (monitor, tools, profiles) are no settings of the list.
constexpr UINT16 kExcludedFormIds[] = {10076, 10005, 10075, 10039, 10025, 10022, 10023,
                                       10024, 10255, 10271, 10026, 10027, 10484};
// Also the size of the pointer array, which is allocated once and never grows; AddLine refuses
// further lines.
constexpr UINTN kMaxLines = 4096;
// A line holds at most 99 characters before its CR LF.
constexpr UINTN kLineChars = 100;
constexpr UINTN kMaxValueBytes = 8;
// A numeric opcode starts with a 2-byte opcode header, a 4-byte statement header (prompt and help)
// and 7 more bytes of question header, so its flags byte is at 2 + 4 + 7 = 13.
constexpr UINTN kNumericFlagsOffset = 13;
constexpr CHAR16 kByteOrderMark = 0xFEFF;

// Only forms of the main form set with a nonzero id pass; pages flagged as default parent and the
// ids listed above are left out.
bool IsListedPage(const PAGE_INFO *page) {
  if (!PageHasFormSet(page) || page->FormId == 0 || (page->Flags & kPageFlagDefaultParent) != 0) return false;
  const GUID_INFO *info = GetGuidInfo(page->GuidInfoIndex);
  if (info == nullptr || !GuidBytesEqual(&info->FormSetGuid, &gMainFormSetGuid)) return false;
  for (UINT16 id : kExcludedFormIds) {
    if (id == page->FormId) return false;
  }
  return true;
}

// Assembles the value from its lowest byte up: a 2-byte question holding 34 12 gives 0x1234.
// Storage wider than 8 bytes is read only up to 8, and a zero width or a failed read gives 0.
UINT64 CurrentNumber(CONTROL_INFO *control) {
  const UINT16 width = GetControlStorageWidth(control);
  const UINTN read = width < kMaxValueBytes ? width : kMaxValueBytes;
  UINT8 bytes[kMaxValueBytes] = {};
  if (read == 0 || EFI_ERROR(GetCachedValue(control->VarIndex, GetControlStorageOffset(control), read, bytes))) {
    return 0;
  }
  UINT64 value = 0;
  for (UINTN i = 0; i < read; ++i) value |= static_cast<UINT64>(bytes[i]) << (8 * i);
  return value;
}

CHAR16 *OptionText(CONTROL_INFO *control) {
  EFI_HII_HANDLE handle = control->HiiHandle;
  UINT16 *tokens = nullptr;
  UINT64 *values = nullptr;
  UINT16 count = 0;
  // Called before the check box test because it is handed the address of handle; the other order
  // could lose the driver's handle. Both arrays are freed below, while the returned text is the
  // caller's to free, or null when there are no options.
  GetOptionList(control, &handle, &tokens, &values, &count, nullptr, nullptr);
  // Check boxes take "Enabled" and "Disabled" from the driver's own strings.
  if (control->ControlType == kControlTypeCheckbox) handle = kEngineHiiHandleValue;
  CHAR16 *text = nullptr;
  if (tokens != nullptr && values != nullptr && count > 0) {
    text = HiiGetString(handle, tokens[FindOptionIndex(CurrentNumber(control), values, count)], nullptr);
  }
  FreePoolAndNull(&tokens);
  FreePoolAndNull(&values);
  return text;
}

bool IsDecimalNumeric(const CONTROL_INFO *control) {
  const UINT8 *opcode = control->QuestionOpcode;
  const auto *header = reinterpret_cast<const EFI_IFR_OP_HEADER *>(opcode);
  // The length test keeps the read of byte 13 inside the opcode, which must therefore be at least
  // 14 bytes long.
  if (header->OpCode != EFI_IFR_NUMERIC_OP || header->Length <= kNumericFlagsOffset) return false;
  // Only the two decimal displays are decimal; the hexadecimal one and an undefined one are not.
  const UINT8 display = opcode[kNumericFlagsOffset] & EFI_IFR_DISPLAY;
  return display == EFI_IFR_DISPLAY_INT_DEC || display == EFI_IFR_DISPLAY_UINT_DEC;
}

// An odd width is rounded down to whole characters: 7 bytes become 6, the buffer gets 8, and the
// terminator goes to index 3. With no width the result is just the zeroed terminator. The caller
// frees the text.
CHAR16 *StringText(CONTROL_INFO *control) {
  const UINTN bytes = (static_cast<UINTN>(GetControlStorageWidth(control)) / 2) * 2;
  auto *text = static_cast<CHAR16 *>(EfiLibAllocateZeroPool(bytes + sizeof(CHAR16)));
  if (text == nullptr || bytes == 0) return text;
  GetCachedValue(control->VarIndex, GetControlStorageOffset(control), bytes, text);
  text[bytes / 2] = 0;
  return text;
}

CHAR16 *ValueText(CONTROL_INFO *control) {
  switch (control->ControlType) {
    case kControlTypeOneOf:
    case kControlTypeCheckbox:
      return OptionText(control);
    case kControlTypeNumeric:
      return FormatNumber(IsDecimalNumeric(control) ? 10 : 16, CurrentNumber(control));
    // Every type not named above is read as a string.
    default:
      return StringText(control);
  }
}

CHAR16 *TrimmedPrompt(const CONTROL_INFO *control) {
  CHAR16 *prompt = HiiGetString(control->HiiHandle, GetIfrPromptToken(control->QuestionOpcode), nullptr);
  if (prompt != nullptr) TrimLeadingSpaces(prompt, StrLen(prompt));
  return prompt;
}

// Returns false when the list is full or no line can be allocated. A missing prompt or value still
// gives a line, with nothing in its place, as in "Prompt []". The list owns the line; the three
// texts behind it are freed here.
bool AddLine(SETTINGS_LIST *list, CONTROL_INFO *control) {
  if (list->Count >= kMaxLines) return false;
  CHAR16 *prompt = TrimmedPrompt(control);
  CHAR16 *value = ValueText(control);
  CHAR16 *plain = value != nullptr ? StripEscapeSequences(value) : nullptr;
  auto *line = static_cast<CHAR16 *>(EfiLibAllocateZeroPool(kLineChars * sizeof(CHAR16)));
  if (line != nullptr) {
    SPrint(line, kLineChars, u"%s [%s]", prompt != nullptr ? prompt : u"", plain != nullptr ? plain : u"");
    list->Lines[list->Count++] = line;
  }
  FreePoolAndNull(&prompt);
  FreePoolAndNull(&value);
  FreePoolAndNull(&plain);
  return line != nullptr;
}

// The file image: the byte-order mark, the time line, then every line, each ended by CR LF; no terminator.
void BuildFileImage(SETTINGS_LIST *list) {
  EFI_TIME now = {};
  gRT->GetTime(&now, nullptr);
  CHAR16 header[kLineChars] = {};
  SPrint(header, kLineChars, u"[%02d/%02d/%02d %02d:%02d:%02d]", now.Year, now.Month, now.Day, now.Hour, now.Minute,
         now.Second);
  // Counts exactly what append writes, which has no bounds check of its own. With a 21-character
  // header and one 10-character line: 1 + 21 + 2 + 10 + 2 = 36 characters, or 72 bytes. Any change
  // to the format must be made in both places.
  UINTN chars = 1 + StrLen(header) + 2;
  for (UINTN i = 0; i < list->Count; ++i) chars += StrLen(list->Lines[i]) + 2;
  auto *file = static_cast<CHAR16 *>(EfiLibAllocateZeroPool(chars * sizeof(CHAR16)));
  // The lines stay in the list, but no file image is set.
  if (file == nullptr) return;
  UINTN at = 0;
  auto append = [&](const CHAR16 *text) {
    const UINTN length = StrLen(text);
    std::memcpy(file + at, text, length * sizeof(CHAR16));
    at += length;
    file[at++] = u'\r';
    file[at++] = u'\n';
  };
  file[at++] = kByteOrderMark;
  append(header);
  for (UINTN i = 0; i < list->Count; ++i) append(list->Lines[i]);
  list->File = reinterpret_cast<UINT8 *>(file);
  // In bytes, not characters.
  list->FileSize = at * sizeof(CHAR16);
}

}  // namespace

// Walks the questions of each listed page, turns them into lines through AddLine and joins these
// into the file image at the end. The list must be zeroed or already built once, because its old
// contents are freed first. The caller releases the result with FreeSettingsList.
void BuildSettingsList(SETTINGS_LIST *list) {
  FreeSettingsList(list);
  list->Lines = static_cast<CHAR16 **>(EfiLibAllocateZeroPool(kMaxLines * sizeof(CHAR16 *)));
  if (list->Lines == nullptr) return;
  const UINT32 pages = GetPageCount();
  for (UINT32 index = 0; index < pages; ++index) {
    PAGE_INFO *page = nullptr;
    if (EFI_ERROR(GetPageInfo(index, &page)) || page == nullptr || page->HiiHandle == nullptr || !IsListedPage(page)) {
      continue;
    }
    for (UINT32 i = 0; i < page->ControlCount; ++i) {
      CONTROL_INFO *control = nullptr;
      if (EFI_ERROR(GetPageControl(index, i, &control)) || control == nullptr || !IsValueQuestion(control)) continue;
      // Leaves this page only. Once the list is full, the first question of each later page fails
      // the same way, so nothing more is added.
      if (!AddLine(list, control)) break;
    }
  }
  // Without a single line there is no image, and File and FileSize stay as FreeSettingsList left
  // them.
  if (list->Count > 0) BuildFileImage(list);
}

void FreeSettingsList(SETTINGS_LIST *list) {
  if (list->Lines != nullptr) {
    // Lines are freed before the array that holds their pointers; Count is reset only afterwards
    // because it bounds this loop.
    for (UINTN i = 0; i < list->Count; ++i) FreePoolAndNull(&list->Lines[i]);
  }
  FreePoolAndNull(&list->Lines);
  FreePoolAndNull(&list->File);
  list->Count = 0;
  list->FileSize = 0;
}
