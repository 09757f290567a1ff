// Engine questions as items: the value widget of each question type, question rows, the
// per-position rows of expanded questions, page lookups, the timed refresh on the page tick, and
// re-pointing items to the records of a re-merged formset.
#include "gui/frontend/item_questions.h"

#include <cstring>

#include "engine/core/base/ucs2_string.h"
#include "engine/core/boot/boot_options.h"
#include "engine/core/boot/order_lists_calls.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/screen/text_utils.h"
#include "engine/forms/cache/variable_cache.h"
#include "engine/forms/callbacks/callbacks.h"
#include "engine/forms/conditions/conditions.h"
#include "engine/forms/ifr/ifr_accessors.h"
#include "engine/forms/ifr/ifr_walk.h"
#include "engine/forms/merge/formset_merge.h"
#include "engine/forms/setup_data_lists.h"
#include "engine/forms/storage/question.h"
#include "frontend.h"
#include "gui/frontend/frontend_calls.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/order_list_calls.h"
#include "gui/toolkit/control.h"
#include "gui/toolkit/element.h"
#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/value_text.h"
#include "gui/toolkit/widgets/screen_state.h"
#include "protocols/pointer_input.h"
#include "protocols/post_manager.h"
#include "string_ids.h"
#include "uefi/ifr.h"

BOOLEAN gRowsRebuilt = FALSE;
BOOLEAN gDeleteOptionPage = FALSE;
ITEM_HANDLER gQuestionRowCallback = nullptr;
const ATTRIBUTE_ROW *gQuestionRowAttributes = nullptr;

namespace {

constexpr UINT32 kVarDriveSecurityEntries = 4;
constexpr UINT32 kVarDeleteBootOption = 9;
constexpr UINT32 kVarDeleteBootOptionAlt = 10;
constexpr UINT32 kVarDriverOptionCount = 22;
constexpr UINT32 kVarDeleteDriverOptionAlt = 24;
constexpr UINT32 kVarDeleteDriverOption = 25;
constexpr UINT16 kSuppressIfQuestionTimedAction = 11;
constexpr UINT16 kMonitorFormId = 10013;
constexpr UINT16 kNotifyBeforeExpandValue = 0xFFFE;
constexpr UINTN kCopyTrailBytes = 256;  // the question's option children follow it
constexpr UINTN kPromptChars = 128;
constexpr UINTN kControlCallbackChanging = 1;
// Ticks of the page clock: date and time intervals count in fifths, others in tenths.
constexpr UINT32 kDateTimeTickDivisor = 5;
constexpr UINT32 kTickDivisor = 10;

// BBS device types and the titles of their priority groups.
struct LegacyGroupTitle {
  UINT16 DeviceType;
  UINT16 StringId;
};
constexpr LegacyGroupTitle kLegacyGroupTitles[] = {
    {1, 108}, {2, 106}, {3, 107}, {4, 112}, {5, 111}, {6, 109}, {0x80, 110},
};
constexpr UINT16 kUnknownLegacyGroupTitle = 113;
constexpr UINT16 kBbsHardDisk = 2;
constexpr UINT16 kBbsUsb = 5;

// ---------------------------------------------------------------------------------------------
// Per-position question copies: the record (header and defaults) and its opcode bytes in one
// block, listed so that a row's release knows which question records it owns.
struct QuestionCopy {
  QuestionCopy *Next;
  UINT8 *OpcodeStart;  // the copied bytes, so that a later clone of the opcodes is told apart
  UINTN OpcodeBytes;
  // The CONTROL_INFO follows, aligned.
};
QuestionCopy *gQuestionCopies = nullptr;

UINTN CopiedRecordSize(const CONTROL_INFO *question) {
  return ControlRecordSize(question->DataWidth, question->DefaultCount);
}

CONTROL_INFO *CopyControl(QuestionCopy *copy) {
  return reinterpret_cast<CONTROL_INFO *>(copy + 1);
}

QuestionCopy *FindCopy(const CONTROL_INFO *question) {
  for (QuestionCopy *copy = gQuestionCopies; copy != nullptr; copy = copy->Next) {
    if (CopyControl(copy) == question) return copy;
  }
  return nullptr;
}

// The bytes a copy may take: from the condition (or the question) to 256 bytes past the question,
// never past the end of the formset's forms package.
bool CopyBounds(const CONTROL_INFO *question, const UINT8 **start, UINTN *bytes) {
  const UINT8 *opcode = question->QuestionOpcode;
  if (opcode == nullptr || IfrLength(opcode) < sizeof(EFI_IFR_OP_HEADER)) return false;
  UINTN packageSize = 0;
  const UINT8 *package = FindFormSetPackage(question->HiiHandle, &packageSize);
  if (package == nullptr || opcode < package || opcode >= package + packageSize) {
    // Outside a kept package only the question opcode itself is known to be whole.
    *start = opcode;
    *bytes = IfrLength(opcode);
    return true;
  }
  const UINT8 *end = package + packageSize;
  const UINT8 *from = question->ConditionOpcode;
  if (from == nullptr || from < package || from > opcode) from = opcode;
  const UINT8 *to = opcode + kCopyTrailBytes;
  if (to > end || to < opcode) to = end;
  *start = from;
  *bytes = static_cast<UINTN>(to - from);
  return true;
}

CONTROL_INFO *NewQuestionCopy(const CONTROL_INFO *question) {
  const UINT8 *start = nullptr;
  UINTN bytes = 0;
  if (!CopyBounds(question, &start, &bytes)) return nullptr;
  const UINTN recordSize = (CopiedRecordSize(question) + 7) & ~static_cast<UINTN>(7);
  // The copy is zero-filled, so bytes past the package end read as zero.
  auto *copy = static_cast<QuestionCopy *>(
      AllocateItemRecord(sizeof(QuestionCopy) + recordSize + kCopyTrailBytes + (bytes > kCopyTrailBytes ? bytes : 0)));
  if (copy == nullptr) return nullptr;
  CONTROL_INFO *record = CopyControl(copy);
  std::memcpy(record, question, CopiedRecordSize(question));
  UINT8 *opcodes = reinterpret_cast<UINT8 *>(record) + recordSize;
  std::memcpy(opcodes, start, bytes);
  record->QuestionOpcode = opcodes + (question->QuestionOpcode - start);
  record->ConditionOpcode =
      question->ConditionOpcode != nullptr && start != question->QuestionOpcode ? opcodes : nullptr;
  copy->OpcodeStart = opcodes;
  copy->OpcodeBytes = bytes;
  copy->Next = gQuestionCopies;
  gQuestionCopies = copy;
  return record;
}

bool InsideCopy(const QuestionCopy *copy, const UINT8 *at, UINTN size) {
  return at >= copy->OpcodeStart && at + size <= copy->OpcodeStart + copy->OpcodeBytes;
}

// The same question: its two identity words, question id and page. Not its HII handle: a copy may
// take another package's (the language list moves into the engine's, a driver entry into its
// driver's), and its earlier rows must still be found when they are rebuilt.
bool SameQuestion(const CONTROL_INFO *a, const CONTROL_INFO *b) {
  return a->ScanCount == b->ScanCount && a->SecondIdentityWord == b->SecondIdentityWord &&
         a->QuestionId == b->QuestionId && a->PageIndex == b->PageIndex;
}

// ---------------------------------------------------------------------------------------------

UINT8 OpcodeOf(const CONTROL_INFO *question) {
  return question->QuestionOpcode != nullptr ? question->QuestionOpcode[0] : 0;
}

UINT32 IndexForWidth(UINT16 width) {
  switch (width) {
    case 1:
      return 0;
    case 2:
      return 1;
    case 4:
      return 2;
    case 8:
      return 3;
    default:
      return 4;
  }
}

ITEM_NODE *NewEngineNode(UINT32 kind, CONTROL_INFO *question) {
  auto *node = AllocateItemRecord<ITEM_NODE>();
  if (node == nullptr) return nullptr;
  node->Descriptor = NewItemDescriptor(ITEM_ORIGIN_ENGINE, kind, question);
  if (node->Descriptor == nullptr) {
    FreeItemRecord(node);
    return nullptr;
  }
  node->State = kNodeStateEditData;
  return node;
}

void FreeEngineNode(ITEM_NODE *node) {
  if (node == nullptr) return;
  ITEM_DESCRIPTOR *descriptor = NodeDescriptor(node);
  if (descriptor != nullptr) {
    FreeItemRecord(descriptor->ValueText);
    if (descriptor->Options != nullptr) {
      FreeItemRecord(descriptor->Options->Entries);
      FreeItemRecord(descriptor->Options);
    }
    FreeItemRecord(descriptor);
  }
  FreeNodeAttributeList(&node->Attributes);
  FreeItemRecord(node);
}

// Writes the position into the special condition of the copy (EQ_ID_VAL's value, or the first
// value of EQ_ID_VAL_LIST); false when the condition is not inside the copy.
bool SetConditionPosition(CONTROL_INFO *copy, UINT16 position) {
  QuestionCopy *owner = FindCopy(copy);
  UINT32 varIndex = 0;
  SPECIAL_CONTROL_INFO *record = nullptr;
  auto *condition = const_cast<UINT8 *>(FindSpecialCondition(copy, &varIndex, &record));
  if (owner == nullptr || condition == nullptr) return false;
  const UINTN at = IfrOpCode(condition) == EFI_IFR_EQ_ID_VAL_LIST_OP ? offsetof(EFI_IFR_EQ_ID_VAL_LIST, ValueList)
                                                                     : offsetof(EFI_IFR_EQ_ID_VAL, Value);
  if (!InsideCopy(owner, condition + at, sizeof(UINT16))) return false;
  std::memcpy(condition + at, &position, sizeof(position));
  return true;
}

// The prompt of a position: the format's one number conversion (%d, %x, %X, %u with an optional
// width, zero-padded when the width starts with 0) is filled in; everything else is copied as
// text, within the buffer.
}  // namespace

void FormatPositionPrompt(const CHAR16 *format, UINTN number, CHAR16 *out, UINTN outChars) {
  UINTN o = 0;
  bool filled = false;
  for (UINTN i = 0; format[i] != 0 && o + 1 < outChars; ++i) {
    if (format[i] == u'%' && !filled) {
      UINTN j = i + 1;
      // A leading zero pads with zeros ("%02d" gives "01"), as the print format means it.
      const bool zeroPad = format[j] == u'0';
      UINTN width = 0;
      while (format[j] >= u'0' && format[j] <= u'9' && width < 100) width = width * 10 + (format[j++] - u'0');
      const CHAR16 conversion = format[j];
      if (conversion == u'd' || conversion == u'u' || conversion == u'x' || conversion == u'X') {
        const UINTN base = conversion == u'x' || conversion == u'X' ? 16 : 10;
        CHAR16 digits[24];
        UINTN n = 0;
        UINTN value = number;
        do {
          const UINTN digit = value % base;
          digits[n++] =
              static_cast<CHAR16>(digit < 10 ? u'0' + digit : (conversion == u'x' ? u'a' : u'A') + digit - 10);
          value /= base;
        } while (value != 0 && n < 24);
        for (UINTN pad = n; pad < width && o + 1 < outChars; ++pad) out[o++] = zeroPad ? u'0' : u' ';
        while (n > 0 && o + 1 < outChars) out[o++] = digits[--n];
        filled = true;
        i = j;
        continue;
      }
    }
    out[o++] = format[i];
  }
  out[o] = 0;
}

namespace {

void SetCopyPrompt(CONTROL_INFO *copy, UINT16 token) {
  QuestionCopy *owner = FindCopy(copy);
  UINT8 *at = copy->QuestionOpcode + offsetof(EFI_IFR_QUESTION_HEADER, Header) + sizeof(EFI_IFR_OP_HEADER);
  if (owner != nullptr && InsideCopy(owner, at, sizeof(UINT16))) std::memcpy(at, &token, sizeof(token));
}

void SetCopyStorageOffset(CONTROL_INFO *copy, UINT16 offset) {
  QuestionCopy *owner = FindCopy(copy);
  UINT8 *at = copy->QuestionOpcode + sizeof(EFI_IFR_OP_HEADER) + offsetof(EFI_IFR_QUESTION_HEADER, VarStoreInfo);
  if (owner != nullptr && InsideCopy(owner, at, sizeof(UINT16))) std::memcpy(at, &offset, sizeof(offset));
}

bool IsNamedLanguageCodes(UINT32 varIndex) {
  const VARIABLE_INFO *variable = GetVariableInfo(varIndex);
  return variable != nullptr && StrCmp(variable->Name, u"PlatformLangCodes") == 0;
}

UINT16 PositionCount(UINT32 varIndex) {
  if (IsNamedLanguageCodes(varIndex)) return 1;
  UINT16 count = 0;
  if (EFI_ERROR(GetCachedValue(varIndex, 0, sizeof(count), &count))) return 0;
  return count;
}

bool IsHiddenOption(UINT32 varIndex, UINT16 position) {
  if (varIndex == kVarBootOptionCount || varIndex == kVarBootOverrideCount) {
    return position < gBootOptionCount && (gBootOptions[position].Attributes & kLoadOptionHidden) != 0;
  }
  return position < gDriverOptionCount && (gDriverOptions[position].Attributes & kLoadOptionHidden) != 0;
}

void BuildPositionOptions(CONTROL_INFO *copy, const CONTROL_INFO *question, UINT32 kind, UINT16 position) {
  if (kind == kSpecialKindBootPriority && question->VarIndex == kVarBootOrder) {
    if (&BuildBootOrderOptions != nullptr) BuildBootOrderOptions(copy, position);
  } else if (kind == kSpecialKindLanguage) {
    if (&BuildLanguageOptions != nullptr && &GetLanguageCount != nullptr && GetLanguageCount() != 0) {
      BuildLanguageOptions(copy);
    }
  } else if (kind == kSpecialKindLegacyDevice) {
    if (&BuildLegacyDevOrderOptions != nullptr) BuildLegacyDevOrderOptions(copy, position);
  } else if (kind == kSpecialKindDriverManager && question->VarIndex == kVarDriverOrder) {
    if (&BuildDriverOrderOptions != nullptr) BuildDriverOrderOptions(copy, position);
  } else if (kind == kSpecialKindBootPriority && question->VarIndex == kVarDeleteBootOption) {
    if (&BuildDeleteBootOptionList != nullptr) BuildDeleteBootOptionList(copy);
  } else if (kind == kSpecialKindDriverManager && question->VarIndex == kVarDeleteDriverOption) {
    if (&BuildDeleteDriverOptionList != nullptr) BuildDeleteDriverOptionList(copy);
  }
}

// The row that follows a run of rows of the same expanded question.
ITEM_NODE *SkipRowsOf(ITEM_NODE *row, const CONTROL_INFO *question) {
  while (row != nullptr) {
    const ITEM_DESCRIPTOR *descriptor = NodeDescriptor(row);
    if (descriptor == nullptr || descriptor->Kind != ITEM_KIND_QUESTION_ROW) break;
    const auto *shown = static_cast<const CONTROL_INFO *>(descriptor->Data);
    if (shown == nullptr || !IsQuestionCopy(shown) || !SameQuestion(shown, question)) break;
    row = row->Next;
  }
  return row;
}

}  // namespace

void RepointQuestionRow(ITEM_NODE *row, CONTROL_INFO *question) {
  ITEM_DESCRIPTOR *rowDescriptor = row != nullptr ? NodeDescriptor(row) : nullptr;
  if (rowDescriptor == nullptr) return;
  auto *old = static_cast<CONTROL_INFO *>(rowDescriptor->Data);
  rowDescriptor->Data = question;
  for (ITEM_NODE *child = row->FirstChild; child != nullptr; child = child->Next) {
    ITEM_DESCRIPTOR *descriptor = NodeDescriptor(child);
    if (descriptor == nullptr || descriptor->Origin != ITEM_ORIGIN_ENGINE) continue;
    if (descriptor->Data == old) {
      descriptor->Data = question;
    } else if (descriptor->Kind == ITEM_KIND_READOUT_CELL && descriptor->Data != nullptr) {
      // A readout cell keeps a record of its own that names the question whose condition rules it;
      // the question records move when a formset is parsed in.
      auto *cell = static_cast<READOUT_CELL_DATA *>(descriptor->Data);
      if (cell->Question == old) cell->Question = question;
    }
  }
  // The rows own their copies: the replaced one goes.
  if (old != nullptr && old != question && IsQuestionCopy(old)) ReleaseQuestionCopy(old);
}

// ---------------------------------------------------------------------------------------------

bool IsQuestionCopy(const CONTROL_INFO *question) {
  return question != nullptr && FindCopy(question) != nullptr;
}

void ReleaseQuestionCopy(CONTROL_INFO *question) {
  for (QuestionCopy **link = &gQuestionCopies; *link != nullptr; link = &(*link)->Next) {
    QuestionCopy *copy = *link;
    if (CopyControl(copy) != question) continue;
    *link = copy->Next;
    // An option list rebuilt into a fresh clone of the opcodes belongs to the copy too.
    UINT8 *clone = question->ConditionOpcode != nullptr ? question->ConditionOpcode : question->QuestionOpcode;
    const bool ownBytes = clone >= copy->OpcodeStart && clone < copy->OpcodeStart + copy->OpcodeBytes;
    if (clone != nullptr && !ownBytes) VornPoolFree(clone);
    FreeItemRecord(copy);
    return;
  }
}

void FreeQuestionRow(ITEM_NODE *row) {
  if (row == nullptr) return;
  ITEM_DESCRIPTOR *descriptor = NodeDescriptor(row);
  auto *question = descriptor != nullptr ? static_cast<CONTROL_INFO *>(descriptor->Data) : nullptr;
  ITEM_NODE *child = row->FirstChild;
  while (child != nullptr) {
    ITEM_NODE *next = child->Next;
    FreeEngineNode(child);
    child = next;
  }
  FreeEngineNode(row);
  if (question != nullptr && IsQuestionCopy(question)) ReleaseQuestionCopy(question);
}

UINT8 QuestionRefreshTicks(const ITEM_DESCRIPTOR *descriptor) {
  const auto *question = static_cast<const CONTROL_INFO *>(descriptor->Data);
  if (question == nullptr) return 0;
  const UINT32 interval = ControlRefreshInterval(question->Flags);
  UINT32 ticks = 0;
  switch (question->ControlType) {
    case kControlTypeDate:
    case kControlTypeTime:
      ticks = interval / kDateTimeTickDivisor;
      break;
    case kControlTypeAction:
      ticks = interval;
      break;
    default:
      ticks = descriptor->RefreshReload != 0 ? descriptor->RefreshReload : interval / kTickDivisor;
      break;
  }
  // A question that asks to be refreshed at all is refreshed at least every tick.
  if (ticks == 0 && interval != 0) ticks = 1;
  return static_cast<UINT8>(ticks > 0xFF ? 0xFF : ticks);
}

void MapQuestionControl(ITEM_NODE *valueNode, const CONTROL_INFO *question) {
  struct Mapping {
    UINT32 DisplayStyle, EditStyle, Widget, Key;
    bool Interactive, EditData;
  };
  Mapping m{};
  switch (question->ControlType) {
    case kControlTypeRef:
    case kControlTypeAction:
      m = {DISPLAY_STYLE_TEXT, EDIT_STYLE_PLAIN, kWidgetStaticText, kKeyPromptButton, true, false};
      break;
    case kControlTypeLabel:
      m = {DISPLAY_STYLE_TEXT, EDIT_STYLE_PLAIN, kWidgetStaticText, kKeyPromptPlain, false, false};
      break;
    case kControlTypeText:
      m = {DISPLAY_STYLE_TEXT, 0, kWidgetStaticText, kKeyValueText, false, false};
      break;
    case kControlTypeDate:
      m = {DISPLAY_STYLE_DATE, EDIT_STYLE_PLAIN, kWidgetDateEditor, kKeyValueDate, false, false};
      break;
    case kControlTypeTime:
      m = {DISPLAY_STYLE_TIME, EDIT_STYLE_PLAIN, kWidgetTimeEditor, kKeyValueTime, false, false};
      break;
    case kControlTypeOneOf:
      m = {DISPLAY_STYLE_OPTION, EDIT_STYLE_OPTION_LIST, kWidgetDropDown, kKeyValueOneOf, true, true};
      break;
    case kControlTypeCheckbox:
      m = {DISPLAY_STYLE_CHECK, 0, kWidgetCheckBox, kKeyValueCheckBox, true, true};
      break;
    case kControlTypePassword:
      m = {DISPLAY_STYLE_PASSWORD, EDIT_STYLE_PLAIN, kWidgetEditBox, kKeyValuePassword, true, false};
      break;
    case kControlTypeString:
      m = {DISPLAY_STYLE_TEXT, EDIT_STYLE_PLAIN, kWidgetEditBox, kKeyValueEdit, true, false};
      break;
    case kControlTypeNumeric: {
      const UINT32 slot = IndexForWidth(GetControlStorageWidth(const_cast<CONTROL_INFO *>(question)));
      m = {valueNode->DisplayStyle, valueNode->EditStyle, kWidgetEditBox, kKeyValueEdit, true, false};
      if (slot < 4) {
        const bool isSigned =
            OpcodeOf(question) == EFI_IFR_NUMERIC_OP &&
            (question->QuestionOpcode[offsetof(EFI_IFR_NUMERIC, Flags)] & EFI_IFR_DISPLAY) == EFI_IFR_DISPLAY_INT_DEC;
        m.DisplayStyle = (isSigned ? DISPLAY_STYLE_INT8 : DISPLAY_STYLE_UINT8) + slot;
        m.EditStyle = (isSigned ? EDIT_STYLE_INT8 : EDIT_STYLE_UINT8) + slot;
      }
      break;
    }
    default:
      return;
  }
  valueNode->DisplayStyle = m.DisplayStyle;
  valueNode->EditStyle = m.EditStyle;
  valueNode->ControlType = m.Widget;
  valueNode->ItemKey = m.Key;
  if (m.Interactive) valueNode->Interactive = 1;
  if (m.EditData) valueNode->State = kNodeStateEditData;
  if (question->ControlType == kControlTypeOneOf) {
    if (ITEM_DESCRIPTOR *descriptor = NodeDescriptor(valueNode)) BuildOneOfOptionVector(descriptor);
  }
}

bool BuildOneOfOptionVector(ITEM_DESCRIPTOR *descriptor) {
  auto *question = static_cast<CONTROL_INFO *>(descriptor->Data);
  if (descriptor->Options != nullptr) {
    FreeItemRecord(descriptor->Options->Entries);
    FreeItemRecord(descriptor->Options);
    descriptor->Options = nullptr;
  }
  if (question == nullptr) return false;
  // A one-of's option texts are in its own package; the engine's check-box texts name theirs.
  EFI_HII_HANDLE handle = question->HiiHandle;
  UINT16 *tokens = nullptr;
  UINT64 *values = nullptr;
  UINT16 count = 0;
  if (EFI_ERROR(GetOptionList(question, &handle, &tokens, &values, &count, nullptr, nullptr))) return false;
  auto *vector = AllocateItemRecord<OPTION_VECTOR>();
  auto *entries = static_cast<OPTION_VECTOR_ENTRY *>(AllocateItemRecord((count + 1u) * sizeof(OPTION_VECTOR_ENTRY)));
  const bool made = vector != nullptr && entries != nullptr;
  if (made) {
    for (UINT16 i = 0; i < count; ++i) {
      entries[i].StringId = tokens != nullptr ? tokens[i] : 0;
      entries[i].Value = values != nullptr ? values[i] : i;
    }
    vector->Count = count;
    vector->Entries = entries;
    vector->HiiHandle = handle;
    descriptor->Options = vector;
  } else {
    FreeItemRecord(vector);
    FreeItemRecord(entries);
  }
  if (tokens != nullptr) VornPoolFree(tokens);
  if (values != nullptr) VornPoolFree(values);
  return made;
}

ITEM_NODE *BuildQuestionRow(ITEM_NODE *parent, CONTROL_INFO *question) {
  ITEM_NODE *row = NewEngineNode(ITEM_KIND_QUESTION_ROW, question);
  ITEM_NODE *prompt = NewEngineNode(ITEM_KIND_PROMPT, question);
  const bool subtitle = OpcodeOf(question) == EFI_IFR_SUBTITLE_OP;
  const bool submenu = question->ControlType == kControlTypeRef;
  ITEM_NODE *value = subtitle || submenu ? nullptr : NewEngineNode(ITEM_KIND_VALUE, question);
  if (row == nullptr || prompt == nullptr || (!subtitle && !submenu && value == nullptr)) {
    FreeEngineNode(row);
    FreeEngineNode(prompt);
    FreeEngineNode(value);
    return nullptr;
  }
  row->ControlType = kWidgetFlowContainer;
  row->Interactive = 1;
  row->ItemKey = kKeyQuestionRow;
  row->Descriptor->RowCallback = gQuestionRowCallback;
  if (parent != nullptr) AppendChildNode(parent, row);

  prompt->DisplayStyle = DISPLAY_STYLE_TEXT;
  prompt->EditStyle = EDIT_STYLE_PLAIN;
  prompt->ControlType = kWidgetStaticText;
  if (submenu) {
    prompt->ControlType = kWidgetButton;
    prompt->ItemKey = kKeyPromptButton;
    prompt->Interactive = 1;
  } else if (subtitle) {
    prompt->ItemKey = kKeyPromptSubtitle;
  } else if (question->ControlType == kControlTypeText) {
    prompt->ItemKey = kKeyPromptText;
  } else if (question->ControlType == kControlTypeCheckbox) {
    prompt->ItemKey = kKeyPromptCheckBox;
  } else if (question->ControlType == kControlTypeOneOf) {
    prompt->ItemKey = kKeyPromptOneOf;
  } else {
    prompt->ItemKey = kKeyPromptPlain;
  }
  AppendChildNode(row, prompt);
  if (value != nullptr) {
    MapQuestionControl(value, question);
    value->State = kNodeStateEditData;
    AppendChildNode(row, value);
  }
  return row;
}

namespace {
PAGE_INFO *DriverPage(UINT16 ordinal);
}  // namespace

void ExpandSpecialQuestion(ITEM_NODE **cursor, CONTROL_INFO *question, SPECIAL_CONTROL_INFO *special, bool build) {
  if (cursor == nullptr || question == nullptr || special == nullptr) return;
  if ((special->SpecialFlags & kSpecialFlagNotifyBeforeExpand) != 0) {
    NotifyQuestionChanged(question->HiiHandle, kNotifyBeforeExpandValue, special->SpecialKind);
  }
  UINT32 varIndex = 0;
  SPECIAL_CONTROL_INFO *record = nullptr;
  if (FindSpecialCondition(question, &varIndex, &record) == nullptr) return;
  if (varIndex == kVarDriveSecurityEntries) RefreshCacheEntry(varIndex);
  UINT16 count = PositionCount(varIndex);
  if (question->QuestionOpcode == nullptr) return;
  const bool orderVariable =
      varIndex == kVarBootOptionCount || varIndex == kVarBootOverrideCount || varIndex == kVarDriverOptionCount;
  const bool deletion = question->VarIndex == kVarDeleteBootOption || question->VarIndex == kVarDeleteBootOptionAlt ||
                        question->VarIndex == kVarDeleteDriverOptionAlt || question->VarIndex == kVarDeleteDriverOption;
  const bool oneOf = OpcodeOf(question) == EFI_IFR_ONE_OF_OP;
  // A deletion one-of is one row that lists every option, there while any option is.
  if (deletion && oneOf && count > 1) count = 1;
  PoolPtr<CHAR16> format(HiiGetString(question->HiiHandle, GetIfrPromptToken(question->QuestionOpcode), nullptr));
  UINT16 hidden = 0;
  for (UINT16 i = 0; i < count; ++i) {
    if (!oneOf && (varIndex == kVarBootOptionCount || varIndex == kVarBootOverrideCount) &&
        &IsBootMenuItemDisabled != nullptr && IsBootMenuItemDisabled(i, 1, FALSE, TRUE)) {
      continue;
    }
    if (orderVariable && !deletion && IsHiddenOption(varIndex, i)) {
      ++hidden;
      continue;
    }
    // "DynamicPageCount" counts every formset parsed at run time, also those that hang no page
    // under the list (the board's own, a driver-health formset): such a position has no row.
    if (special->SpecialKind == kSpecialKindDynamicPages && DriverPage(i) == nullptr) continue;
    CONTROL_INFO *copy = NewQuestionCopy(question);
    if (copy == nullptr) continue;  // this position goes without a row
    const bool countsHidden = oneOf && (varIndex == kVarBootOptionCount || varIndex == kVarDriverOptionCount);
    const auto position = static_cast<UINT16>(countsHidden ? i - hidden : i);
    SetConditionPosition(copy, position);
    if (oneOf) {
      CHAR16 prompt[kPromptChars];
      FormatPositionPrompt(format ? format.get() : u" ", static_cast<UINTN>(i - hidden) + 1, prompt, kPromptChars);
      const UINT16 token = AddStringAllLanguages(question->HiiHandle, prompt);
      if (token != 0xFFFF) SetCopyPrompt(copy, token);
      SetCopyStorageOffset(copy, static_cast<UINT16>(2 * position));
      BuildPositionOptions(copy, question, special->SpecialKind, position);
      const bool orderKind = special->SpecialKind == kSpecialKindBootPriority ||
                             special->SpecialKind == kSpecialKindLegacyDevice ||
                             special->SpecialKind == kSpecialKindDriverManager;
      if (orderKind && i != 0) EvaluateControlCondition(copy);
    }
    SetSpecialItemPrompt(*cursor, copy, !build);
    if (build) {
      ITEM_NODE *row = BuildQuestionRow(*cursor, copy);
      if (row == nullptr) {
        ReleaseQuestionCopy(copy);
      } else if (copy->ControlType == kControlTypeRef) {
        row->ItemKey = kKeyQuestionLinkRow;  // its prompt button is the row's focus mark
      }
      continue;
    }
    if (*cursor == nullptr) {
      ReleaseQuestionCopy(copy);
      continue;
    }
    RepointQuestionRow(*cursor, copy);
    *cursor = (*cursor)->Next;
  }
  // The option lists are built: the names they took stay cached for the next build, which a setting
  // changed before this one would otherwise make add every name to the package again.
  if (oneOf) gSetupModified = FALSE;
}

namespace {

PoolPtr<CHAR16> LegacyGroupTitleText(UINT16 ordinal) {
  const UINT16 id = LegacyGroupTitleId(ordinal);
  return PoolPtr<CHAR16>(id != 0 ? HiiGetString(kEngineHiiHandleValue, id, nullptr) : nullptr);
}

// The P-th page hung under the default parent (a driver's page), or null.
PAGE_INFO *DriverPage(UINT16 ordinal) {
  UINT16 seen = 0;
  const UINT32 count = GetPageCount();
  for (UINT32 i = 0; i < count; ++i) {
    PAGE_INFO *page = nullptr;
    if (EFI_ERROR(GetPageInfo(i, &page)) || !PageHasFormSet(page) || (page->Flags & kPageFlagDriverPage) == 0) continue;
    if (seen++ == ordinal) return page;
  }
  return nullptr;
}

// A driver page's entry: the title of its formset (and its help, when the formset has one), and the
// page as the entry's destination.
bool PointAtDriverPage(CONTROL_INFO *copy, UINT16 ordinal, PoolPtr<CHAR16> *title) {
  PAGE_INFO *page = DriverPage(ordinal);
  if (page == nullptr) return false;
  UINTN size = 0;
  const UINT8 *package = FindFormSetPackage(page->HiiHandle, &size);
  const UINT8 *formSet = package != nullptr ? package + sizeof(EFI_HII_PACKAGE_HEADER) : nullptr;
  if (formSet == nullptr || size < sizeof(EFI_HII_PACKAGE_HEADER) + offsetof(EFI_IFR_FORM_SET, Flags) ||
      IfrOpCode(formSet) != EFI_IFR_FORM_SET_OP) {
    return false;
  }
  copy->DestPage = page->PageId;
  title->reset(HiiGetString(page->HiiHandle, GetIfrTitleToken(formSet), nullptr));
  UINT16 help = 0;
  std::memcpy(&help, formSet + offsetof(EFI_IFR_FORM_SET, Help), sizeof(help));
  if (help != 0) {
    PoolPtr<CHAR16> helpText(HiiGetString(page->HiiHandle, help, nullptr));
    if (helpText) {
      const UINT16 token = AddStringAllLanguages(copy->HiiHandle, helpText.get());
      if (token != 0xFFFF) copy->HelpToken = token;
    }
  }
  return true;
}

}  // namespace

UINT16 LegacyGroupTitleId(UINT16 ordinal) {
  UINT16 seen = 0;
  for (UINTN i = 0; i < gBootOptionCount; ++i) {
    BOOT_OPTION_INFO *option = &gBootOptions[i];
    if ((option->Attributes & kLoadOptionHidden) != 0 || !IsBbsBootOption(option)) continue;
    if (seen++ != ordinal) continue;
    UINT16 type = BbsDeviceTypeOf(option);
    // A USB stick that the legacy BIOS reports as a hard disk carries the description "USB".
    if (type == kBbsHardDisk && option->Description != nullptr && StrCmp(option->Description, u"USB") == 0) {
      type = kBbsUsb;
    }
    for (const LegacyGroupTitle &title : kLegacyGroupTitles) {
      if (title.DeviceType == type) return title.StringId;
    }
    return kUnknownLegacyGroupTitle;
  }
  return 0;
}

// The engine joins a driver's or controller's name and its health status with five blanks; the
// last such run before a word is the joint (a name may hold blanks of its own).
void TabBeforeHealthStatus(CHAR16 *line) {
  constexpr UINTN kJoint = 5;
  const UINTN length = StrLen(line);
  for (UINTN at = length > kJoint ? length - kJoint : 0; at > 0; --at) {
    bool joint = line[at + kJoint] != 0 && line[at + kJoint] != u' ';
    for (UINTN i = 0; joint && i < kJoint; ++i) joint = line[at + i] == u' ';
    if (!joint) continue;
    line[at] = u'\t';
    std::memmove(line + at + 1, line + at + kJoint, (length - at - kJoint + 1) * sizeof(CHAR16));
    return;
  }
}

void SetSpecialItemPrompt(ITEM_NODE *row, CONTROL_INFO *copy, bool rebinding) {
  if (copy == nullptr || copy->ControlType != kControlTypeRef) return;
  if (rebinding) {
    const ITEM_DESCRIPTOR *descriptor = row != nullptr ? NodeDescriptor(row) : nullptr;
    if (descriptor == nullptr || descriptor->Origin != ITEM_ORIGIN_ENGINE) return;
  }
  SPECIAL_CONTROL_INFO *special = nullptr;
  const UINT16 position = GetSpecialControlValue(copy, &special);
  if (special == nullptr || position == kNotSpecialControl) return;
  PoolPtr<CHAR16> owned;
  const CHAR16 *text = nullptr;
  switch (special->SpecialKind) {
    case kSpecialKindBootPriority:
      text = GetBootMenuItemName(position, 1, FALSE);
      break;
    case kSpecialKindDriverEntries: {
      // Entries of {64-bit handle, prompt token, second token} after a 16-bit count.
      UINT16 entries = 0;
      if (EFI_ERROR(GetCachedValue(kVarDriveSecurityEntries, 0, sizeof(entries), &entries)) || position >= entries) {
        return;
      }
      struct {
        UINT64 Handle;
        UINT16 Prompt;
        UINT16 Second;
      } entry{};
      constexpr UINT32 kEntryBytes = 12;
      if (EFI_ERROR(GetCachedValue(kVarDriveSecurityEntries, 2 + position * kEntryBytes, kEntryBytes, &entry))) return;
      copy->HiiHandle = reinterpret_cast<EFI_HII_HANDLE>(entry.Handle);
      SetCopyPrompt(copy, entry.Prompt);
      copy->HelpToken = entry.Second;
      return;
    }
    case kSpecialKindLegacyDevice:
      owned = LegacyGroupTitleText(position);
      text = owned.get();
      break;
    case kSpecialKindDriveSecurity:
      if (&UpdateIdeSecDevVariable == nullptr) return;
      owned.reset(HiiGetString(kEngineHiiHandleValue, UpdateIdeSecDevVariable(position), nullptr));
      text = owned.get();
      break;
    case kSpecialKindDynamicPages:
      if (!PointAtDriverPage(copy, position, &owned)) return;
      text = owned.get();
      break;
    // Both texts are made for the caller, who frees them; the status goes into the value column.
    case kSpecialKindHealthDrivers:
      if (&GetDriverHealthItemText != nullptr) owned.reset(GetDriverHealthItemText(position));
      if (owned) TabBeforeHealthStatus(owned.get());
      text = owned.get();
      break;
    case kSpecialKindHealthControllers:
      if (&GetDriverHealthControllerText != nullptr) {
        owned.reset(GetDriverHealthControllerText(position));
      }
      if (owned) TabBeforeHealthStatus(owned.get());
      text = owned.get();
      break;
    default:
      return;
  }
  if (text == nullptr) return;
  const UINT16 token = AddStringAllLanguages(copy->HiiHandle, text);
  if (token != 0xFFFF) SetCopyPrompt(copy, token);
}

PAGE_INFO *FindSetupPageByFormId(UINT16 formId) {
  const UINT32 count = GetPageCount();
  for (UINT32 i = 0; i < count; ++i) {
    PAGE_INFO *page = nullptr;
    if (EFI_ERROR(GetPageInfo(i, &page)) || !PageHasFormSet(page) || page->FormId != formId) continue;
    const GUID_INFO *guid = GetGuidInfo(page->GuidInfoIndex);
    if (guid == nullptr || guid->FormSetGuid == kMainSetupFormSetGuid) return page;
  }
  return nullptr;
}

PAGE_INFO *FindPageForLink(const ACTION_ITEM_DATA *link) {
  const UINT32 count = GetPageCount();
  for (UINT32 i = 0; i < count; ++i) {
    PAGE_INFO *page = nullptr;
    if (EFI_ERROR(GetPageInfo(i, &page)) || !PageHasFormSet(page) || page->FormId != link->StringId) continue;
    const GUID_INFO *guid = GetGuidInfo(page->GuidInfoIndex);
    if (guid == nullptr || guid->FormSetGuid == link->FormSetGuid) return page;
  }
  return nullptr;
}

namespace {

// The question id that the innermost SUPPRESS_IF's EQ_ID_VAL before the question names; 0xFFFF.
UINT16 SuppressIfQuestionId(const CONTROL_INFO *question) {
  const UINT8 *at = question->ConditionOpcode;
  const UINT8 *end = question->QuestionOpcode;
  UINT16 id = 0xFFFF;
  bool inSuppress = false;
  while (at != nullptr && end != nullptr && at < end && IfrLength(at) >= sizeof(EFI_IFR_OP_HEADER)) {
    if (IfrOpCode(at) == EFI_IFR_SUPPRESS_IF_OP) {
      inSuppress = true;
      id = 0xFFFF;
    } else if (inSuppress && IfrOpCode(at) == EFI_IFR_EQ_ID_VAL_OP && id == 0xFFFF &&
               at + sizeof(EFI_IFR_EQ_ID_VAL) <= end) {
      EFI_IFR_EQ_ID_VAL eq;
      std::memcpy(&eq, at, sizeof(eq));
      id = eq.QuestionId;
    }
    at += IfrLength(at);
  }
  return id;
}

bool PointerBusy() {
  CPointerEventSource *source = CGuiManager::Instance().pointerSource;
  if (source == nullptr || source->Input == nullptr || source->Input->IsBusy == nullptr) return false;
  return source->Input->IsBusy(source) != FALSE;
}

bool ShowsPage(UINT16 formId) {
  PAGE_INFO *page = nullptr;
  return !EFI_ERROR(GetPageInfo(gCurrentPageIndex, &page)) && page != nullptr && page->FormId == formId;
}

bool IsFrameRootNode(const ITEM_NODE *node) {
  const ITEM_DESCRIPTOR *descriptor = node != nullptr ? NodeDescriptor(node) : nullptr;
  return descriptor != nullptr && descriptor->Origin == ITEM_ORIGIN_FRONTEND &&
         descriptor->Kind == ITEM_KIND_FRAME_ROOT;
}

// Runs the due action of one node; whether it succeeded and whether the values and rows are to be
// refreshed in full.
bool RunDueRefresh(ITEM_NODE *node, ITEM_DESCRIPTOR *descriptor, bool *full, bool *refreshed) {
  if (descriptor->Kind == ITEM_KIND_READOUT_CELL) {
    if (descriptor->RefreshReload == 0 || !gScreenSettled) return false;
    CElement *element = NodeElement(node);
    const bool visible = element != nullptr && element->IsOnScreen();
    if (CGuiManager::Instance().pointerSource == nullptr || (!PointerBusy() && visible)) {
      RaiseNodeState(node, kNodeStateValue);
      *refreshed = true;
    }
    return false;
  }
  auto *question = static_cast<CONTROL_INFO *>(descriptor->Data);
  if (question == nullptr) return false;
  const UINT16 type = question->ControlType;
  const bool interactive = (question->Flags & kControlFlagInteractive) != 0;
  if (type == kControlTypeAction && SuppressIfQuestionId(question) == kSuppressIfQuestionTimedAction) {
    if (interactive) InvokeActionCallback(question, question->QuestionId);
    // The row before shows what the action just changed.
    if (ITEM_NODE *before = node->Parent != nullptr ? node->Parent->Previous : nullptr) {
      for (ITEM_NODE *item = before->FirstChild; item != nullptr; item = item->Next) {
        RaiseNodeState(item, kNodeStateValue);
      }
    }
    RaiseNodeState(node, kNodeStateValue);
    *full = true;
    return true;
  }
  if ((type == kControlTypeOneOf || type == kControlTypeCheckbox || type == kControlTypeString) &&
      descriptor->RefreshReload != 0) {
    if (ShowsPage(kMonitorFormId) && PointerBusy()) return false;
    if (!gScreenSettled) return false;
    if (type != kControlTypeString && interactive) {
      SaveValueForCallback(nullptr);
      InvokeControlCallback(question, question->QuestionId, 0, kControlCallbackChanging);
    }
    *full = true;
    return true;
  }
  return !EFI_ERROR(RefreshQuestionValue(question));
}

void TickOne(ITEM_NODE *node, bool *refreshed) {
  ITEM_DESCRIPTOR *descriptor = NodeDescriptor(node);
  if (descriptor == nullptr || descriptor->RefreshCountdown == 0) return;
  if (--descriptor->RefreshCountdown != 0) return;
  descriptor->RefreshCountdown = descriptor->Kind == ITEM_KIND_READOUT_CELL
                                     ? (descriptor->RefreshReload != 0 ? descriptor->RefreshReload : 1)
                                     : QuestionRefreshTicks(descriptor);
  bool full = false;
  if (!RunDueRefresh(node, descriptor, &full, refreshed)) return;
  *refreshed = true;
  ITEM_NODE *row = node->Parent;
  if (gScreenSettled && full && IsFrameRootNode(gPageRootNode)) {
    RefreshQuestionRow(row, true);
    if (node->EditStyle != 0 && node->ItemKey == kKeyValueOneOf) RaiseNodeState(node, kNodeStateEditData);
    for (ITEM_NODE *child = node->FirstChild; child != nullptr; child = child->Next) MarkOneOfValues(child);
  } else {
    RefreshQuestionRow(row, full);
  }
}

}  // namespace

void TickQuestionRefresh(ITEM_NODE *node, bool *refreshed) {
  if (node == nullptr || refreshed == nullptr) return;
  for (ITEM_NODE *n = node; n != nullptr; n = NextInSubtree(n, node)) TickOne(n, refreshed);
}

// ---------------------------------------------------------------------------------------------
// Re-merged formsets.

namespace {

// The first row of a page body's questions: after the sub-page header row when there is one.
ITEM_NODE *FirstQuestionRow(ITEM_NODE *body, PAGE_INFO *page) {
  ITEM_NODE *first = body->FirstChild;
  if (first == nullptr || first->ItemKey != kKeySubPageHeader) return first;
  for (ITEM_NODE *item = first->FirstChild; item != nullptr; item = item->Next) {
    ITEM_DESCRIPTOR *descriptor = NodeDescriptor(item);
    if (descriptor != nullptr && descriptor->Kind == ITEM_KIND_BACK_BUTTON && descriptor->Data != nullptr && page) {
      static_cast<PAGE_LINK_DATA *>(descriptor->Data)->Page = page;
    }
  }
  return first->Next;
}

bool IsQuestionRowNode(const ITEM_NODE *node) {
  const ITEM_DESCRIPTOR *descriptor = NodeDescriptor(node);
  return descriptor != nullptr && descriptor->Kind == ITEM_KIND_QUESTION_ROW;
}

}  // namespace

QUESTION_PLACE PlaceOfQuestion(const CONTROL_INFO *question) {
  QUESTION_PLACE place = {};
  // A per-position copy is the row's own and goes when the row is re-pointed: it has no place.
  if (question == nullptr || IsQuestionCopy(question) || question->HiiHandle == nullptr) return place;
  UINT32 count = 0;
  if (EFI_ERROR(GetPageControlCount(question->PageIndex, &count))) return place;
  for (UINT32 slot = 0; slot < count; ++slot) {
    CONTROL_INFO *control = nullptr;
    if (EFI_ERROR(GetPageControl(question->PageIndex, slot, &control)) || control != question) continue;
    place = {question->HiiHandle, question->PageIndex, question->QuestionId, slot, true};
    break;
  }
  return place;
}

CONTROL_INFO *QuestionAtPlace(const QUESTION_PLACE &place) {
  if (!place.Known) return nullptr;
  CONTROL_INFO *control = nullptr;
  if (EFI_ERROR(GetPageControl(place.PageIndex, place.Slot, &control)) || control == nullptr) return nullptr;
  // A formset that went leaves its records without a handle; one that came may reuse the slot.
  if (control->HiiHandle != place.HiiHandle || control->QuestionId != place.QuestionId) return nullptr;
  return control;
}

void RebindAdvancedPageItems() {
  const UINT32 count = GetPageCount();
  for (UINT32 p = 0; p < count; ++p) {
    PAGE_INFO *page = nullptr;
    if (EFI_ERROR(GetPageInfo(p, &page)) || !PageHasFormSet(page)) continue;
    ITEM_NODE *pageNode = FindAdvancedPageNode(page->PageId);
    ITEM_DESCRIPTOR *pageDescriptor = pageNode != nullptr ? NodeDescriptor(pageNode) : nullptr;
    if (pageDescriptor == nullptr || pageDescriptor->FormId != page->FormId ||
        pageDescriptor->PageIndex != page->PageId) {
      continue;
    }
    pageDescriptor->Data = page;
    ITEM_NODE *body = FindPageBody(pageNode);
    if (body == nullptr) continue;
    if (ITEM_DESCRIPTOR *bodyDescriptor = NodeDescriptor(body); bodyDescriptor->Kind == ITEM_KIND_PAGE_BODY) {
      bodyDescriptor->Data = page;
    }
    ITEM_NODE *row = FirstQuestionRow(body, page);
    for (UINT32 j = 0; j < page->ControlCount && row != nullptr;) {
      if (!IsQuestionRowNode(row)) {
        row = row->Next;
        continue;
      }
      CONTROL_INFO *control = nullptr;
      if (EFI_ERROR(GetPageControl(p, j, &control)) || control == nullptr) break;
      SPECIAL_CONTROL_INFO *special = nullptr;
      if (GetSpecialControlValue(control, &special) == kSpecialExpanded && special != nullptr) {
        ExpandSpecialQuestion(&row, control, special, false);
      } else {
        RepointQuestionRow(row, control);
        row = row->Next;
      }
      ++j;
    }
  }
}

void RefreshSpecialRows(ITEM_NODE *pageNode, PAGE_INFO *page) {
  gRowsRebuilt = FALSE;
  ITEM_NODE *body = FindPageBody(pageNode);
  if (body == nullptr || page == nullptr) return;
  UINT32 pageIndex = page->PageId;
  // The page's deletion questions decide the mark, whichever of its controls they are.
  gDeleteOptionPage = FALSE;
  for (UINT32 j = 0; j < page->ControlCount; ++j) {
    CONTROL_INFO *control = nullptr;
    if (EFI_ERROR(GetPageControl(pageIndex, j, &control)) || control == nullptr) continue;
    if (control->VarIndex == kVarDeleteBootOption || control->VarIndex == kVarDeleteDriverOption) {
      gDeleteOptionPage = TRUE;
    }
  }
  ITEM_NODE *row = FirstQuestionRow(body, nullptr);
  bool rebuilt = false;
  for (UINT32 j = 0; j < page->ControlCount; ++j) {
    CONTROL_INFO *control = nullptr;
    if (EFI_ERROR(GetPageControl(pageIndex, j, &control)) || control == nullptr) continue;
    SPECIAL_CONTROL_INFO *special = nullptr;
    if (GetSpecialControlValue(control, &special) != kSpecialExpanded || special == nullptr) {
      if (row != nullptr) row = row->Next;
      continue;
    }
    if (!rebuilt) {
      // Rows about to go may hold the focus or the hover: their widgets leave first, so that no
      // later blur reaches a freed item.
      CGuiManager::Instance().ClearFocusChains();
      CGuiManager::Instance().ResetPointerHover();
      DetachItemWidgets(body);
      rebuilt = true;
    }
    // Release the run of the earlier expansion and keep what followed it.
    ITEM_NODE *after = SkipRowsOf(row, control);
    for (ITEM_NODE *old = row; old != nullptr && old != after;) {
      ITEM_NODE *next = old->Next;
      RemoveChildNode(body, old);
      FreeQuestionRow(old);
      old = next;
    }
    // Unlink the rows that follow, append the fresh rows, then put the followers back behind them.
    ITEM_NODE *tail = after;
    if (tail != nullptr) {
      if (tail->Previous != nullptr) {
        tail->Previous->Next = nullptr;
      } else {
        body->FirstChild = nullptr;
      }
      tail->Previous = nullptr;
    }
    ITEM_NODE *cursor = body;
    ExpandSpecialQuestion(&cursor, control, special, true);
    if (tail != nullptr) {
      ITEM_NODE *last = body->FirstChild;
      while (last != nullptr && last->Next != nullptr) last = last->Next;
      if (last == nullptr) {
        body->FirstChild = tail;
      } else {
        last->Next = tail;
        tail->Previous = last;
      }
    }
    row = tail;
  }
  if (!rebuilt) return;
  BindNodeAttributes(body, gQuestionRowAttributes);
  gRowsRebuilt = TRUE;
  RaiseNodeState(pageNode, kNodeStateRecreate);
}

// ---------------------------------------------------------------------------------------------
// Rows that ask before they act. Each is the row-shaped way into the exit handler of the same
// confirmation, so a row, a hot key and an exit-page question all open one and the same pop-up.

void OnLoadPreviousValuesRow(ITEM_DESCRIPTOR *, void *) {
  if (&ConfirmPreviousValues != nullptr) ConfirmPreviousValues();
}

void OnLoadOptimizedDefaultsRow(ITEM_DESCRIPTOR *, void *) {
  if (&ConfirmOptimizedDefaults != nullptr) ConfirmOptimizedDefaults();
}

void OnSaveAndExitRow(ITEM_DESCRIPTOR *, void *) {
  if (&ConfirmSaveAndExit != nullptr) ConfirmSaveAndExit();
}
