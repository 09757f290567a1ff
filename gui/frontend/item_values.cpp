// What a widget is given for its item: the value it shows, its condition state, its edit-style
// record and whether it takes the focus, for the engine's questions and for the front-end's own
// item kinds; and the breadcrumb of engine pages on the back buttons of sub-pages.
#include <cstring>

#include "engine/core/base/ucs2_string.h"
#include "engine/core/boot/boot_options.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/screen/text_utils.h"
#include "engine/forms/cache/variable_cache.h"
#include "engine/forms/conditions/conditions.h"
#include "engine/forms/ifr/ifr_accessors.h"
#include "engine/forms/setup_data_lists.h"
#include "engine/forms/storage/question.h"
#include "frontend.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/item_questions.h"
#include "gui/toolkit/edit_data.h"
#include "protocols/post_manager.h"
#include "uefi/ifr.h"

EFI_TIME *gDateTimePopupTime = nullptr;
UINT16 *gStartOrderList = nullptr;
UINT16 gStartOrderCount = 0;
const CHAR16 *gMessageBoxText = nullptr;
const UINT16 *gListPopupStringIds = nullptr;
UINT16 gListPopupCount = 0;
EFI_HII_HANDLE gListPopupHiiHandle = nullptr;
UINT8 gNetworkAddressOctets[16] = {};
UINT32 gPagePathDepth = 0;
BOOLEAN gFavoritesNavigation = FALSE;
UINT32 gFavoritesDepth = 0;
READOUT_CELL_TEXT_SOURCE gReadoutCellTextSource = nullptr;

namespace {

// The four edit kinds' text buffers, in the order 0x1001F, 0x10039, 0x1003A, 0x1004B.
ITEM_TEXT_BUFFER gTextBuffers[4] = {};

// Condition results of the forms layer.
constexpr UINT8 kConditionVisible = 0;
constexpr UINT8 kConditionSuppressed = 1;
constexpr UINT8 kConditionSuppressedToo = 2;
constexpr UINT8 kConditionGrayed = 3;

constexpr UINT32 kVarDeleteBootOption = 9;
constexpr UINT32 kVarDeleteDriverOption = 25;
constexpr UINT16 kNoOptionText = 0xFFFF;
constexpr UINT16 kFavoritesFormId = 10003;
constexpr UINTN kMaxPagePathDepth = 16;  // deeper parent chains are taken as broken

// Date-and-time pop-up limits.
constexpr UINT16 kPopupFirstYear = 1970;
constexpr UINT16 kPopupLastYear = 2999;
// Address octets: the first of the IP address, the gateway and the DNS server stay below the
// multicast range.
constexpr UINT16 kFirstOctetLimit = 223;
constexpr UINT16 kOctetLimit = 255;

int TextBufferSlot(UINT32 kind) {
  switch (kind) {
    case ITEM_KIND_EDIT_TEXT:
      return 0;
    case ITEM_KIND_EDIT_TEXT_2:
      return 1;
    case ITEM_KIND_EDIT_TEXT_3:
      return 2;
    case ITEM_KIND_EDIT_TEXT_4:
      return 3;
    default:
      return -1;
  }
}

CONTROL_INFO *QuestionOf(const ITEM_DESCRIPTOR *descriptor) {
  return static_cast<CONTROL_INFO *>(descriptor->Data);
}

bool IsEngine(const ITEM_DESCRIPTOR *descriptor) {
  return descriptor->Origin == ITEM_ORIGIN_ENGINE;
}

bool IsReadOnly(const CONTROL_INFO *question) {
  return (question->Flags & kControlFlagReadOnly) != 0;
}

UINT8 OpcodeOf(const CONTROL_INFO *question) {
  return question->QuestionOpcode != nullptr ? question->QuestionOpcode[0] : 0;
}

// A text as a value: the UCS-2 characters and their terminator.
PoolBuffer TextValue(const CHAR16 *text) {
  if (text == nullptr) return PoolBuffer();
  const UINTN bytes = (StrLen(text) + 1) * sizeof(CHAR16);
  PoolBuffer value = PoolBuffer::Allocate(bytes);
  if (value) std::memcpy(value.Data(), text, bytes);
  return value;
}

// An HII string as a value; the pool copy the HII layer made becomes the value.
PoolBuffer HiiTextValue(EFI_HII_HANDLE handle, UINT16 token) {
  if (token == 0) return PoolBuffer();
  CHAR16 *text = HiiGetString(handle, token, nullptr);
  if (text == nullptr) return PoolBuffer();
  return PoolBuffer::Adopt(text, (StrLen(text) + 1) * sizeof(CHAR16));
}

PoolBuffer EngineTextValue(UINT64 token) {
  return HiiTextValue(kEngineHiiHandleValue, static_cast<UINT16>(token));
}

PoolBuffer NumberValue(const void *number, UINTN size) {
  PoolBuffer value = PoolBuffer::Allocate(size);
  if (value) std::memcpy(value.Data(), number, size);
  return value;
}

PoolBuffer Word(UINT16 word) {
  return NumberValue(&word, sizeof(word));
}

// Reads a question's stored bytes (at most 8) into a 64-bit number.
bool ReadStoredNumber(CONTROL_INFO *question, UINT16 width, UINT64 *number) {
  *number = 0;
  if (width == 0 || width > sizeof(*number)) return false;
  return !EFI_ERROR(GetCachedValue(question->VarIndex, GetControlStorageOffset(question), width, number));
}

bool WriteStoredNumber(CONTROL_INFO *question, UINT16 width, UINT64 number) {
  return !EFI_ERROR(SetCachedValue(question->VarIndex, GetControlStorageOffset(question), width, &number));
}

// The question's standard default, which follows the manufacturing default in the record.
bool ReadDefault(const CONTROL_INFO *question, UINT16 width, UINT64 *number) {
  *number = 0;
  if (question->DataWidth == 0 || width > sizeof(*number)) return false;
  const auto *defaults = reinterpret_cast<const UINT8 *>(question + 1);
  std::memcpy(number, defaults + question->DataWidth, width < question->DataWidth ? width : question->DataWidth);
  return true;
}

INTN FindOption(const OPTION_VECTOR *options, UINT64 value) {
  if (options == nullptr) return -1;
  for (UINT16 i = 0; i < options->Count; ++i) {
    if (options->Entries[i].Value == value) return i;
  }
  return -1;
}

// The option shown by a one-of question, repairing a stored value that no option has. The repair
// writes the whole storage width, so the stored value and the shown option agree.
PoolBuffer OneOfValue(ITEM_DESCRIPTOR *descriptor) {
  CONTROL_INFO *question = QuestionOf(descriptor);
  const UINT8 condition = EvaluateControlCondition(question);
  if (condition != kConditionVisible && condition != kConditionGrayed) return PoolBuffer();
  UINT64 index = 0;
  if (question->VarIndex == kVarDeleteBootOption || question->VarIndex == kVarDeleteDriverOption) {
    return NumberValue(&index, sizeof(index));
  }
  const UINT16 width = GetControlStorageWidth(question);
  UINT64 stored = 0;
  ReadStoredNumber(question, width, &stored);
  BuildOneOfOptionVector(descriptor);
  const OPTION_VECTOR *options = descriptor->Options;
  INTN found = FindOption(options, stored);
  if (found < 0 && question->VarIndex != kVarBootOrder && question->VarIndex != kVarDriverOrder) {
    UINT64 fallback = 0;
    if (ReadDefault(question, width, &fallback)) {
      found = FindOption(options, fallback);
      if (found >= 0 && !WriteStoredNumber(question, width, fallback)) found = -1;
    }
    if (found < 0 && options != nullptr && options->Count != 0) {
      UINT16 smallest = 0;
      for (UINT16 i = 1; i < options->Count; ++i) {
        if (options->Entries[i].Value < options->Entries[smallest].Value) smallest = i;
      }
      // The smallest option is shown even when its write fails: the cache keeps what it had, as with
      // every other unreported write of this repair.
      WriteStoredNumber(question, width, options->Entries[smallest].Value);
      found = smallest;
    }
  }
  index = found >= 0 ? static_cast<UINT64>(found) : 0;
  return NumberValue(&index, sizeof(index));
}

// A string question's stored characters, always terminated: a string that fills its storage gets
// one more character.
PoolBuffer StringValue(CONTROL_INFO *question) {
  const UINT16 width = GetControlStorageWidth(question);
  PoolBuffer value = PoolBuffer::Allocate(static_cast<UINTN>(width) + sizeof(CHAR16));
  if (!value || width == 0) return value;
  if (EFI_ERROR(GetCachedValue(question->VarIndex, GetControlStorageOffset(question), width, value.Data()))) {
    return PoolBuffer();
  }
  return value;
}

PoolBuffer StoredBytes(CONTROL_INFO *question) {
  const UINT16 width = GetControlStorageWidth(question);
  if (width == 0) return PoolBuffer();
  PoolBuffer value = PoolBuffer::Allocate(width);
  if (!value) return value;
  if (EFI_ERROR(GetCachedValue(question->VarIndex, GetControlStorageOffset(question), width, value.Data()))) {
    return PoolBuffer();
  }
  return value;
}

UINT16 PageFormIdShownNow() {
  PAGE_INFO *page = nullptr;
  if (EFI_ERROR(GetPageInfo(gCurrentPageIndex, &page)) || page == nullptr) return 0;
  return page->FormId;
}

PoolBuffer EngineItemValue(ITEM_DESCRIPTOR *descriptor) {
  if (descriptor->Kind == ITEM_KIND_READOUT_CELL) {
    const auto *cell = static_cast<const READOUT_CELL_DATA *>(descriptor->Data);
    if (cell == nullptr || gReadoutCellTextSource == nullptr || cell->FormId != PageFormIdShownNow()) {
      return PoolBuffer();
    }
    CHAR16 *text = gReadoutCellTextSource(cell->PromptToken, cell->CellIndex);
    if (text == nullptr) return PoolBuffer();
    return PoolBuffer::Adopt(text, (StrLen(text) + 1) * sizeof(CHAR16));
  }
  CONTROL_INFO *question = QuestionOf(descriptor);
  if (question == nullptr) return PoolBuffer();
  switch (descriptor->Kind) {
    case ITEM_KIND_PROMPT: {
      if (question->ControlType == kControlTypeSubtitle)
        return HiiTextValue(question->HiiHandle, question->PromptToken);
      // A statement without a question header (a text row) has its prompt only in the record.
      const UINT16 token = GetIfrPromptToken(question->QuestionOpcode);
      return HiiTextValue(question->HiiHandle, token != 0 ? token : question->PromptToken);
    }
    case ITEM_KIND_HELP:
      return HiiTextValue(question->HiiHandle, question->HelpToken);
    case ITEM_KIND_VALUE:
      break;
    default:
      return PoolBuffer();
  }
  switch (question->ControlType) {
    case kControlTypeText: {
      if (OpcodeOf(question) != EFI_IFR_TEXT_OP) return PoolBuffer();
      EFI_IFR_TEXT text;
      std::memcpy(&text, question->QuestionOpcode, sizeof(text));
      return HiiTextValue(question->HiiHandle, text.TextTwo);
    }
    case kControlTypeDate:
    case kControlTypeTime: {
      // Through the question's own storage: the clock, the wake-up time or a variable.
      EFI_TIME time = {};
      if (EFI_ERROR(GetDateTimeValue(question, &time))) return PoolBuffer();
      return NumberValue(&time, sizeof(time));
    }
    case kControlTypeOneOf:
      return OneOfValue(descriptor);
    case kControlTypeCheckbox:
    case kControlTypeNumeric:
      return StoredBytes(question);
    case kControlTypeString:
      return StringValue(question);
    case kControlTypePassword:
      // A password is never shown.
      return PoolBuffer::Allocate(GetControlStorageWidth(question));
    default:
      return PoolBuffer();
  }
}

// An order list value: the record and its entries in one block, its size as the entries' bytes.
PoolBuffer OrderListValue(const UINT16 *entries, UINT32 count, UINTN sizeGiven) {
  const UINTN bytes = sizeof(ORDER_LIST_VALUE) + static_cast<UINTN>(count) * sizeof(UINT16);
  auto *record = static_cast<ORDER_LIST_VALUE *>(AllocateItemRecord(bytes));
  if (record == nullptr) return PoolBuffer();
  record->Kind = EDIT_STYLE_OPTION_LIST;
  record->Count = count;
  record->Entries = reinterpret_cast<UINT16 *>(record + 1);
  if (count != 0 && entries != nullptr) std::memcpy(record->Entries, entries, count * sizeof(UINT16));
  return PoolBuffer::Adopt(record, sizeGiven);
}

PoolBuffer BootOrderValue() {
  UINTN size = 0;
  auto *order = static_cast<UINT16 *>(CopyCachedVariable(kVarBootOrder, &size));
  if (order == nullptr) return PoolBuffer();
  const auto count = static_cast<UINT32>(size / sizeof(UINT16));
  PoolBuffer value = OrderListValue(order, count, size);
  VornPoolFree(order);
  return value;
}

PoolBuffer DateTimeFieldValue(UINT32 kind) {
  if (gDateTimePopupTime == nullptr) return PoolBuffer();
  const EFI_TIME &time = *gDateTimePopupTime;
  switch (kind) {
    case ITEM_KIND_YEAR:
      return Word(time.Year);
    case ITEM_KIND_MONTH:
      return Word(time.Month);
    case ITEM_KIND_DAY:
      return Word(time.Day);
    case ITEM_KIND_HOUR:
      return Word(time.Hour);
    case ITEM_KIND_MINUTE:
      return Word(time.Minute);
    default:
      return Word(time.Second);
  }
}

PoolBuffer PageLinkValue(const ACTION_ITEM_DATA *link) {
  PAGE_INFO *page = link != nullptr ? FindPageForLink(link) : nullptr;
  if (page == nullptr) return PoolBuffer();
  return HiiTextValue(page->HiiHandle, page->TitleToken);
}

PoolBuffer BootPriorityValue(const ACTION_ITEM_DATA *record) {
  if (record == nullptr) return PoolBuffer();
  BOOT_OPTION_INFO *option = FindBootOption(static_cast<UINT16>(record->StringId));
  return option != nullptr ? TextValue(GetBootOptionName(option)) : PoolBuffer();
}

// A question item's text without its colour escapes.
PoolBuffer QuestionItemValue(const QUESTION_ITEM_DATA *record) {
  if (record == nullptr || record->Question == nullptr) return PoolBuffer();
  PoolBuffer text = HiiTextValue(record->Question->HiiHandle, record->StringId);
  if (!text) return text;
  CHAR16 *plain = StripEscapeSequences(reinterpret_cast<const CHAR16 *>(text.Data()));
  if (plain == nullptr) return PoolBuffer();
  return PoolBuffer::Adopt(plain, (StrLen(plain) + 1) * sizeof(CHAR16));
}

PoolBuffer FrontEndItemValue(ITEM_DESCRIPTOR *descriptor) {
  const UINT32 kind = descriptor->Kind;
  void *data = descriptor->Data;
  switch (kind) {
    case ITEM_KIND_PAGE_LINK:
      return PageLinkValue(static_cast<const ACTION_ITEM_DATA *>(data));
    case ITEM_KIND_TEXT:
    case ITEM_KIND_POPUP_TEXT:
      return data != nullptr ? EngineTextValue(static_cast<TEXT_ITEM_DATA *>(data)->StringId) : PoolBuffer();
    case ITEM_KIND_BUTTON:
    case ITEM_KIND_FOCUS_BUTTON:
    case ITEM_KIND_HOVER_BUTTON:
      return data != nullptr ? EngineTextValue(static_cast<ACTION_ITEM_DATA *>(data)->StringId) : PoolBuffer();
    case ITEM_KIND_BOOT_ITEM:
      return data != nullptr ? EngineTextValue(static_cast<BOOT_ITEM_DATA *>(data)->StringId) : PoolBuffer();
    case ITEM_KIND_NO_VALUE:
    case ITEM_KIND_NO_TEXT:
      return PoolBuffer();
    case ITEM_KIND_BACK_BUTTON: {
      if (data == nullptr) return PoolBuffer();
      gPagePathDepth = 0;
      PoolPtr<CHAR16> path = BuildPagePathTitle(static_cast<PAGE_LINK_DATA *>(data)->PageIndex);
      return TextValue(path.get());
    }
    case ITEM_KIND_LIST:
    case ITEM_KIND_LIST_2:
      return TextValue(u"");
    case ITEM_KIND_LIST_SELECTED: {
      auto *list = static_cast<LIST_ITEM_DATA *>(data);
      if (list == nullptr) return PoolBuffer();
      UINT32 ask = 0xFFFFFFFF;
      if (list->ValueHandler != nullptr) list->ValueHandler(descriptor, &ask);
      return Word(list->Selected);
    }
    case ITEM_KIND_ORDER_LIST:
      if (gStartOrderList == nullptr) return PoolBuffer();
      return OrderListValue(gStartOrderList, gStartOrderCount, 2u * gStartOrderCount);
    case ITEM_KIND_BOOT_ORDER_LIST:
      return BootOrderValue();
    case ITEM_KIND_BOOT_PRIORITY:
      return BootPriorityValue(static_cast<const ACTION_ITEM_DATA *>(data));
    case ITEM_KIND_FIXED_SETUP:
      return TextValue(u"Setup");
    case ITEM_KIND_FIXED_BOOT:
      return TextValue(u"Boot ");
    case ITEM_KIND_FIXED_BOOT_ORDER:
      return TextValue(u"Boot Order");
    case ITEM_KIND_FIXED_BBS_PRIORITIES:
      return TextValue(u"BBS Priorities");
    case ITEM_KIND_MESSAGE_TEXT:
      // The message box's progress bar reads a number: it gets its percent, not the message, which
      // it would show as 0. Without the bar's record the widget gets a copy of the message text.
      if (data != nullptr) {
        const UINT32 percent = static_cast<const PERCENT_ITEM_DATA *>(data)->Percent;
        return NumberValue(&percent, sizeof(percent));
      }
      return TextValue(gMessageBoxText);
    case ITEM_KIND_QUESTION_ITEM:
      return QuestionItemValue(static_cast<const QUESTION_ITEM_DATA *>(data));
    case ITEM_KIND_CHOICE: {
      if (data == nullptr) return PoolBuffer();
      const UINT64 selected = static_cast<CHOICE_ITEM_DATA *>(data)->Selected;
      return NumberValue(&selected, sizeof(selected));
    }
    case ITEM_KIND_TOGGLE:
    case ITEM_KIND_TOGGLE_2: {
      if (data == nullptr) return PoolBuffer();
      const auto on = static_cast<UINT8>(static_cast<TOGGLE_ITEM_DATA *>(data)->Value);
      return NumberValue(&on, sizeof(on));
    }
    default:
      break;
  }
  if (const int slot = TextBufferSlot(kind); slot >= 0) {
    const ITEM_TEXT_BUFFER &buffer = gTextBuffers[slot];
    if (buffer.Text == nullptr || buffer.CharLimit == 0) return PoolBuffer();
    PoolBuffer value = PoolBuffer::Allocate(buffer.CharLimit * sizeof(CHAR16));
    if (value) std::memcpy(value.Data(), buffer.Text, (buffer.CharLimit - 1) * sizeof(CHAR16));
    return value;
  }
  if (kind >= ITEM_KIND_YEAR && kind <= ITEM_KIND_SECOND) return DateTimeFieldValue(kind);
  if (kind >= ITEM_KIND_ADDRESS_OCTET && kind <= ITEM_KIND_ADDRESS_OCTET_LAST) {
    return Word(gNetworkAddressOctets[kind - ITEM_KIND_ADDRESS_OCTET]);
  }
  // Any other front-end kind with a display style shows its text record's string.
  if (data != nullptr && FrontEndRecordSize(kind) == sizeof(TEXT_ITEM_DATA) && !IsActionKind(kind)) {
    return EngineTextValue(static_cast<TEXT_ITEM_DATA *>(data)->StringId);
  }
  return PoolBuffer();
}

// ---------------------------------------------------------------------------------------------
// Edit-style records.

// An option list: the record, and one block with the entries, the title and the texts.
EDIT_OPTION_LIST_DATA *NewOptionList(const CHAR16 *const *texts, UINT32 count, const CHAR16 *title) {
  UINTN textBytes = 0;
  for (UINT32 i = 0; i < count; ++i) {
    if (texts[i] != nullptr) textBytes += (StrLen(texts[i]) + 1) * sizeof(CHAR16);
  }
  const UINTN titleBytes = title != nullptr ? (StrLen(title) + 1) * sizeof(CHAR16) : 0;
  auto *list = AllocateItemRecord<EDIT_OPTION_LIST_DATA>();
  if (list == nullptr) return nullptr;
  auto *entries = static_cast<EDIT_OPTION_ENTRY *>(
      AllocateItemRecord(static_cast<UINTN>(count) * sizeof(EDIT_OPTION_ENTRY) + titleBytes + textBytes));
  if (entries == nullptr) {
    FreeItemRecord(list);
    return nullptr;
  }
  auto *cursor = reinterpret_cast<CHAR16 *>(entries + count);
  list->Style = EDIT_STYLE_OPTION_LIST;
  list->Count = count;
  list->Entries = entries;
  if (title != nullptr) {
    list->Title = cursor;
    StrCpy(cursor, title);
    cursor += StrLen(title) + 1;
  }
  for (UINT32 i = 0; i < count; ++i) {
    entries[i].Style = EDIT_STYLE_OPTION_ENTRY;
    entries[i].DisplayStyle = DISPLAY_STYLE_TEXT;
    if (texts[i] == nullptr) continue;
    entries[i].Text = cursor;
    StrCpy(cursor, texts[i]);
    cursor += StrLen(texts[i]) + 1;
  }
  return list;
}

// Texts of HII string ids, each a pool copy (null for a missing string or the no-text id).
struct HiiTexts {
  PoolPtr<CHAR16 *> texts;
  UINT32 count = 0;
  ~HiiTexts() {
    for (UINT32 i = 0; texts && i < count; ++i) VornPoolFree(texts.get()[i]);
  }
};

bool ReadHiiTexts(EFI_HII_HANDLE handle, const UINT16 *ids, UINT32 count, HiiTexts *out) {
  out->texts = AllocateZeroed<CHAR16 *>((count == 0 ? 1 : count) * sizeof(CHAR16 *));
  if (!out->texts) return false;
  out->count = count;
  for (UINT32 i = 0; i < count; ++i) {
    if (ids[i] != kNoOptionText && ids[i] != 0) out->texts.get()[i] = HiiGetString(handle, ids[i], nullptr);
  }
  return true;
}

void *OneOfOptionList(ITEM_DESCRIPTOR *descriptor) {
  if (!BuildOneOfOptionVector(descriptor)) return nullptr;
  const OPTION_VECTOR *options = descriptor->Options;
  PoolPtr<UINT16> ids = AllocateZeroed<UINT16>((options->Count + 1u) * sizeof(UINT16));
  if (!ids) return nullptr;
  for (UINT16 i = 0; i < options->Count; ++i) ids.get()[i] = options->Entries[i].StringId;
  HiiTexts texts;
  if (!ReadHiiTexts(options->HiiHandle, ids.get(), options->Count, &texts)) return nullptr;
  return NewOptionList(texts.texts.get(), options->Count, nullptr);
}

template <typename T>
void *NumberRecord(UINT32 style, const CONTROL_INFO *question, UINT8 format) {
  auto *record = AllocateItemRecord<EDIT_NUMBER_DATA<T>>();
  if (record == nullptr) return nullptr;
  record->Style = style;
  record->Minimum = static_cast<T>(GetIfrMinimum(question->QuestionOpcode));
  record->Maximum = static_cast<T>(GetIfrMaximum(question->QuestionOpcode));
  record->Step = static_cast<T>(GetIfrStep(question->QuestionOpcode));
  record->Format = format;
  return record;
}

UINT8 NumericDisplayFlags(const CONTROL_INFO *question) {
  if (OpcodeOf(question) != EFI_IFR_NUMERIC_OP) return EFI_IFR_DISPLAY_UINT_HEX;
  return question->QuestionOpcode[offsetof(EFI_IFR_NUMERIC, Flags)] & EFI_IFR_DISPLAY;
}

void *NumericRecord(CONTROL_INFO *question) {
  if (question->QuestionOpcode == nullptr) return nullptr;
  const UINT8 display = NumericDisplayFlags(question);
  const bool isSigned = display == EFI_IFR_DISPLAY_INT_DEC;
  const UINT8 format = isSigned                              ? kNumberFormatSignedDecimal
                       : display == EFI_IFR_DISPLAY_UINT_HEX ? kNumberFormatHex
                                                             : kNumberFormatUnsignedDecimal;
  const UINT32 base = isSigned ? EDIT_STYLE_INT8 : EDIT_STYLE_UINT8;
  switch (GetControlStorageWidth(question)) {
    case 1:
      return NumberRecord<UINT8>(base, question, format);
    case 2:
      return NumberRecord<UINT16>(base + 1, question, format);
    case 4:
      return NumberRecord<UINT32>(base + 2, question, format);
    case 8:
      return NumberRecord<UINT64>(base + 3, question, format);
    default:
      return nullptr;
  }
}

void *RangeRecord(UINT16 minimum, UINT16 maximum) {
  auto *record = AllocateItemRecord<EDIT_RANGE_DATA>();
  if (record == nullptr) return nullptr;
  record->Style = EDIT_STYLE_PLAIN;
  record->Minimum = minimum;
  record->Maximum = maximum;
  return record;
}

void *WordRecord(UINT16 minimum, UINT16 maximum) {
  auto *record = AllocateItemRecord<EDIT_NUMBER16_DATA>();
  if (record == nullptr) return nullptr;
  record->Style = EDIT_STYLE_INT16;
  record->Minimum = minimum;
  record->Maximum = maximum;
  record->Step = 1;
  record->Format = kNumberFormatSignedDecimal;
  return record;
}

bool IsLeapYear(UINT16 year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

UINT16 DaysInMonth(UINT16 year, UINT8 month) {
  static constexpr UINT8 kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 31;
  if (month == 2 && IsLeapYear(year)) return 29;
  return kDays[month - 1];
}

void *DateTimeFieldRecord(UINT32 kind) {
  switch (kind) {
    case ITEM_KIND_YEAR:
      return WordRecord(kPopupFirstYear, kPopupLastYear);
    case ITEM_KIND_MONTH:
      return WordRecord(1, 12);
    case ITEM_KIND_DAY: {
      const EFI_TIME *time = gDateTimePopupTime;
      return WordRecord(1, time != nullptr ? DaysInMonth(time->Year, time->Month) : 31);
    }
    case ITEM_KIND_HOUR:
      return WordRecord(0, 23);
    default:
      return WordRecord(0, 59);
  }
}

void *OctetRecord(UINT32 kind) {
  const UINT32 octet = kind - ITEM_KIND_ADDRESS_OCTET;
  // Addresses in the order IP, mask, gateway, DNS: the first octet of all but the mask is limited.
  const bool limitedFirst = octet % 4 == 0 && octet / 4 != 1;
  return WordRecord(0, limitedFirst ? kFirstOctetLimit : kOctetLimit);
}

void *ListPopupRecord() {
  if (gListPopupStringIds == nullptr) return NewOptionList(nullptr, 0, nullptr);
  HiiTexts texts;
  if (!ReadHiiTexts(gListPopupHiiHandle, gListPopupStringIds, gListPopupCount, &texts)) return nullptr;
  return NewOptionList(texts.texts.get(), gListPopupCount, nullptr);
}

void *ChoiceRecord(CHOICE_ITEM_DATA *choice) {
  if (choice == nullptr) return nullptr;
  if (choice->TitleId == 0 && choice->StringIds == nullptr) {
    return NewOptionList(choice->Strings, choice->Strings != nullptr ? choice->Count : 0, choice->Title);
  }
  HiiTexts texts;
  const UINT32 count = choice->StringIds != nullptr ? choice->Count : 0;
  if (!ReadHiiTexts(kEngineHiiHandleValue, choice->StringIds, count, &texts)) return nullptr;
  PoolPtr<CHAR16> title(choice->TitleId != 0 ? HiiGetString(kEngineHiiHandleValue, choice->TitleId, nullptr) : nullptr);
  return NewOptionList(texts.texts.get(), count, title ? title.get() : choice->Title);
}

void *FrontEndListRecord(ITEM_DESCRIPTOR *descriptor) {
  auto *list = static_cast<LIST_ITEM_DATA *>(descriptor->Data);
  if (list == nullptr) return nullptr;
  UINT32 ask = 0xFFFFFFFF;
  if (list->ValueHandler != nullptr) list->ValueHandler(descriptor, &ask);
  return NewOptionList(list->Strings, list->Strings != nullptr ? list->Count : 0, nullptr);
}

void *EngineEditRecord(ITEM_DESCRIPTOR *descriptor) {
  CONTROL_INFO *question = QuestionOf(descriptor);
  if (question == nullptr) return nullptr;
  const UINT16 type = question->ControlType;
  if (descriptor->Kind == ITEM_KIND_VALUE) {
    if (type == kControlTypeOneOf) return OneOfOptionList(descriptor);
    if (type == kControlTypeNumeric) return NumericRecord(question);
  }
  const bool textLimits =
      (descriptor->Kind == ITEM_KIND_VALUE && (type == kControlTypePassword || type == kControlTypeString)) ||
      (descriptor->Kind == ITEM_KIND_PROMPT && type == kControlTypePassword);
  if (textLimits && question->QuestionOpcode != nullptr) {
    return RangeRecord(static_cast<UINT16>(GetIfrMinimum(question->QuestionOpcode)),
                       static_cast<UINT16>(GetIfrMaximum(question->QuestionOpcode)));
  }
  return nullptr;
}

bool IsFocusableWidget(UINT32 controlType) {
  switch (controlType) {
    case kWidgetButton:
    case kWidgetCheckBox:
    case kWidgetListBox:
    case kWidgetEditBox:
    case kWidgetDropDown:
    case kWidgetListItem:
    case kWidgetClock:
    case kWidgetToggleSwitch:
    case kWidgetIconTextItem:
    case kWidgetTreeNode:
      return true;
    default:
      return false;
  }
}

// Appends the text to a path being built; the old path is freed.
PoolPtr<CHAR16> AppendText(PoolPtr<CHAR16> path, const CHAR16 *text) {
  const UINTN have = path ? StrLen(path.get()) : 0;
  const UINTN add = text != nullptr ? StrLen(text) : 0;
  PoolPtr<CHAR16> joined = AllocateZeroed<CHAR16>((have + add + 1) * sizeof(CHAR16));
  if (!joined) return path;
  if (have != 0) std::memcpy(joined.get(), path.get(), have * sizeof(CHAR16));
  if (add != 0) std::memcpy(joined.get() + have, text, add * sizeof(CHAR16));
  return joined;
}

PAGE_INFO *FavoritesPage() {
  return FindSetupPageByFormId(kFavoritesFormId);
}

PoolPtr<CHAR16> PagePath(UINT16 pageIndex, UINTN level) {
  PAGE_INFO *page = nullptr;
  if (pageIndex == 0 || level > kMaxPagePathDepth || EFI_ERROR(GetPageInfo(pageIndex, &page)) || page == nullptr) {
    return PoolPtr<CHAR16>();
  }
  PoolPtr<CHAR16> path;
  if (page->ParentPage > 1) {
    ++gPagePathDepth;
    path = PagePath(page->ParentPage, level + 1);
    if (gFavoritesNavigation && gPagePathDepth > gFavoritesDepth) {
      --gPagePathDepth;
      return path;
    }
    path = AppendText(static_cast<PoolPtr<CHAR16> &&>(path), u"\\");
  } else if (gFavoritesNavigation) {
    if (PAGE_INFO *favorites = FavoritesPage()) page = favorites;
  }
  PoolPtr<CHAR16> title(page->HiiHandle != nullptr ? HiiGetString(page->HiiHandle, page->TitleToken, nullptr)
                                                   : nullptr);
  return AppendText(static_cast<PoolPtr<CHAR16> &&>(path), title.get());
}

}  // namespace

// ---------------------------------------------------------------------------------------------

ITEM_TEXT_BUFFER ItemTextBuffer(UINT32 kind) {
  const int slot = TextBufferSlot(kind);
  return slot >= 0 ? gTextBuffers[slot] : ITEM_TEXT_BUFFER{};
}

void SetItemTextBuffer(UINT32 kind, CHAR16 *text, UINT16 charLimit) {
  if (const int slot = TextBufferSlot(kind); slot >= 0) gTextBuffers[slot] = {text, charLimit};
}

PoolBuffer GetItemValue(ITEM_DESCRIPTOR *descriptor) {
  if (descriptor == nullptr || descriptor == kNoDescriptor) return PoolBuffer();
  return IsEngine(descriptor) ? EngineItemValue(descriptor) : FrontEndItemValue(descriptor);
}

UINT8 GetItemConditionState(ITEM_DESCRIPTOR *descriptor) {
  if (descriptor == nullptr || descriptor == kNoDescriptor || descriptor->Data == nullptr) return kConditionNormal;
  const CONTROL_INFO *question = nullptr;
  const bool frontEndQuestion = !IsEngine(descriptor) && descriptor->Kind == ITEM_KIND_QUESTION_ITEM;
  if (IsEngine(descriptor)) {
    switch (descriptor->Kind) {
      case ITEM_KIND_PROMPT:
      case ITEM_KIND_HELP:
      case ITEM_KIND_VALUE:
      case ITEM_KIND_QUESTION_ROW:
        question = QuestionOf(descriptor);
        break;
      case ITEM_KIND_READOUT_CELL:
        question = static_cast<const READOUT_CELL_DATA *>(descriptor->Data)->Question;
        break;
      default:
        break;
    }
  } else if (frontEndQuestion) {
    question = static_cast<const QUESTION_ITEM_DATA *>(descriptor->Data)->Question;
  }
  if (question == nullptr) return kConditionNormal;
  switch (EvaluateControlCondition(question)) {
    case kConditionSuppressed:
    case kConditionSuppressedToo:
      return kConditionHidden;
    case kConditionGrayed:
      return kConditionDisabled;
    case kConditionVisible:
      return !frontEndQuestion && IsReadOnly(question) ? kConditionDisabled : kConditionNormal;
    default:
      return kConditionNormal;
  }
}

void *BuildEditStyleData(ITEM_NODE *node) {
  ITEM_DESCRIPTOR *descriptor = NodeDescriptor(node);
  if (node->EditStyle == EDIT_STYLE_OPTION_LIST && node->RowId == kListPopupListRowId) return ListPopupRecord();
  if (descriptor == nullptr) return nullptr;
  if (IsEngine(descriptor)) return EngineEditRecord(descriptor);
  const UINT32 kind = descriptor->Kind;
  switch (kind) {
    case ITEM_KIND_CHOICE:
      return ChoiceRecord(static_cast<CHOICE_ITEM_DATA *>(descriptor->Data));
    case ITEM_KIND_LIST:
    case ITEM_KIND_LIST_2:
    case ITEM_KIND_LIST_SELECTED:
      return node->EditStyle == EDIT_STYLE_OPTION_LIST ? FrontEndListRecord(descriptor) : nullptr;
    default:
      break;
  }
  if (TextBufferSlot(kind) >= 0) return RangeRecord(0, ItemTextBuffer(kind).CharLimit);
  // The date-and-time pop-up's fields and the network page's octets are two-byte numbers.
  if (node->DisplayStyle == DISPLAY_STYLE_INT16) {
    if (kind >= ITEM_KIND_YEAR && kind <= ITEM_KIND_SECOND) return DateTimeFieldRecord(kind);
    if (kind >= ITEM_KIND_ADDRESS_OCTET && kind <= ITEM_KIND_ADDRESS_OCTET_LAST) return OctetRecord(kind);
  }
  return nullptr;
}

bool IsNodeFocusable(const ITEM_NODE *node) {
  const ITEM_DESCRIPTOR *descriptor = NodeDescriptor(node);
  if (descriptor == nullptr || !IsEngine(descriptor)) {
    if (descriptor != nullptr &&
        (descriptor->Kind == ITEM_KIND_NO_VALUE || descriptor->Kind == ITEM_KIND_NEVER_FOCUSED_BUTTON)) {
      return false;
    }
    return IsFocusableWidget(node->ControlType);
  }
  // Only prompts and values carry a question; other engine records (a readout cell's) are smaller.
  if (descriptor->Kind != ITEM_KIND_PROMPT && descriptor->Kind != ITEM_KIND_VALUE) return false;
  const CONTROL_INFO *question = QuestionOf(descriptor);
  if (question == nullptr) return false;
  // A picture takes no key: a submenu's arrow that held the focus would swallow the Enter meant
  // for the submenu's button beside it.
  if (node->ControlType == kWidgetImage) return false;
  const UINT16 type = question->ControlType;
  if (descriptor->Kind == ITEM_KIND_PROMPT) {
    return !IsReadOnly(question) &&
           (type == kControlTypeRef || type == kControlTypePassword || type == kControlTypeAction);
  }
  if (descriptor->Kind == ITEM_KIND_VALUE) {
    return !(IsReadOnly(question) || type == kControlTypeText || type == kControlTypeDate || type == kControlTypeTime ||
             type == kControlTypeSubtitle || type == kControlTypeAction);
  }
  return false;
}

PoolPtr<CHAR16> BuildPagePathTitle(UINT16 pageIndex) {
  return PagePath(pageIndex, 0);
}
