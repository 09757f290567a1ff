#include "engine/forms/expression/expression.h"

#include <cstring>

#include "engine/core/base/pool.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/screen/text_utils.h"
#include "engine/forms/cache/variable_cache.h"
#include "engine/forms/conditions/conditions.h"
#include "engine/forms/expression/expression_stack.h"
#include "engine/forms/expression/ifr_reader.h"
#include "engine/forms/ifr/ifr_accessors.h"
#include "engine/forms/setup_data_lists.h"
#include "engine/forms/storage/question.h"
#include "runtime/services.h"
#include "uefi/unicode_collation.h"

namespace {

constexpr UINT16 kVersionValue = 0x0231;
constexpr UINTN kMaxNumberText = 60;
constexpr UINTN kMaxNumberBytes = 8;
constexpr UINT64 kNotFoundPosition = ~0ULL;
constexpr UINT64 kLargestReference = 0xFFFF;
// A RULE_REF evaluates its rule on stacks of its own; a rule that refers to itself, directly or through others,
// would nest without end, so nesting stops here.
constexpr UINTN kMaxRuleNesting = 8;

constexpr UINTN kEqIdQuestionOffset = 2;
constexpr UINTN kEqIdValueOffset = 4;
constexpr UINTN kEqIdSecondQuestionOffset = 4;
constexpr UINTN kEqIdListLengthOffset = 4;
constexpr UINTN kEqIdListValuesOffset = 6;
constexpr UINTN kReferenceIdOffset = 2;  // QUESTION_REF1, STRING_REF1, RULE_REF, QUESTION_REF3's device path
constexpr UINTN kQuestionRef3GuidOffset = 4;
constexpr UINTN kFormatOffset = 2;  // TO_STRING, FIND, SPAN

ExpressionStack gValueStack{};
ExpressionStack gScopeStack{};
const UINT8 *gCurrentCheck = nullptr;
UINTN gRuleNesting = 0;
EFI_UNICODE_COLLATION_PROTOCOL *gCollation = nullptr;

// One evaluation: the control it is for and its value stack.
struct Evaluation {
  const CONTROL_INFO *Request;
  ExpressionStack *Values;
};

// A pool string owned by a scope.
struct OwnedString {
  CHAR16 *Text = nullptr;
  OwnedString() = default;
  OwnedString(const OwnedString &) = delete;
  OwnedString &operator=(const OwnedString &) = delete;
  ~OwnedString() { FreePoolAndNull(&Text); }
};

bool IsNumberType(UINT8 type) {
  return type <= EFI_IFR_TYPE_DATE;
}

IFR_VALUE BooleanValue(bool value) {
  return NumberValue(EFI_IFR_TYPE_BOOLEAN, value ? 1 : 0);
}
IFR_VALUE UndefinedValue() {
  return NumberValue(kValueUndefined, 0);
}
IFR_VALUE StringValue(EFI_STRING_ID id) {
  return NumberValue(EFI_IFR_TYPE_STRING, id);
}

EFI_STATUS LocateCollation() {
  if (gCollation != nullptr) return EFI_SUCCESS;
  return gBS->LocateProtocol(&gEfiUnicodeCollation2ProtocolGuid, nullptr, reinterpret_cast<VOID **>(&gCollation));
}

// Adds a string result to the control's package in every language.
EFI_STATUS PushNewString(Evaluation &e, const CHAR16 *text) {
  const UINT16 token = AddStringAllLanguages(e.Request->HiiHandle, text != nullptr ? text : u"");
  if (token == kHiiStringFailed) return EFI_OUT_OF_RESOURCES;
  return e.Values->Push(StringValue(token));
}

EFI_STATUS FetchString(const Evaluation &e, const IFR_VALUE &value, OwnedString *out) {
  if (value.Type != EFI_IFR_TYPE_STRING) return EFI_UNSUPPORTED;
  out->Text = HiiGetString(e.Request->HiiHandle, static_cast<UINT16>(ValueNumber(value)), nullptr);
  return out->Text != nullptr ? EFI_SUCCESS : EFI_NOT_FOUND;
}

// Pops a string operand into out.
EFI_STATUS PopString(Evaluation &e, OwnedString *out) {
  IFR_VALUE value;
  EFI_STATUS status = e.Values->Pop(&value);
  if (EFI_ERROR(status)) return status;
  return FetchString(e, value, out);
}

EFI_STATUS PopNumber(Evaluation &e, UINT64 *number, EFI_STATUS wrongType) {
  IFR_VALUE value;
  const EFI_STATUS status = e.Values->Pop(&value);
  if (EFI_ERROR(status)) return status;
  if (!IsNumberType(value.Type)) return wrongType;
  *number = ValueNumber(value);
  return EFI_SUCCESS;
}

CHAR16 UpperAscii(CHAR16 c) {
  return c >= u'a' && c <= u'z' ? static_cast<CHAR16>(c - u'a' + u'A') : c;
}

// --- Question lookups ----------------------------------------------------------------------------------------

bool IsCheck(const CONTROL_INFO *control) {
  return control->ControlType == kControlTypeInconsistentIf || control->ControlType == kControlTypeNoSubmitIf;
}

template <typename F>
void ForEachPageControl(UINT32 pageIndex, F &&visit) {
  UINT32 count = 0;
  if (EFI_ERROR(GetPageControlCount(pageIndex, &count))) return;
  for (UINT32 i = 0; i < count; ++i) {
    CONTROL_INFO *control = nullptr;
    if (EFI_ERROR(GetPageControl(pageIndex, i, &control)) || control == nullptr) continue;
    if (!visit(control, i)) return;
  }
}

CONTROL_INFO *FindOnPage(UINT32 pageIndex, UINT16 questionId) {
  CONTROL_INFO *found = nullptr;
  ForEachPageControl(pageIndex, [&](CONTROL_INFO *control, UINT32) {
    if (control->QuestionId != questionId) return true;
    const bool matches = gCurrentCheck == nullptr ? !IsCheck(control) : control->ConditionOpcode == gCurrentCheck;
    if (!matches) return true;
    found = control;
    return false;
  });
  return found;
}

// The request's page first; then every page of the same package list, whatever the control's type.
CONTROL_INFO *FindQuestion(UINT16 questionId, UINT32 pageIndex, EFI_HII_HANDLE handle) {
  CONTROL_INFO *found = FindOnPage(pageIndex, questionId);
  if (found != nullptr) return found;
  const UINT32 pages = GetPageCount();
  for (UINT32 page = 0; page < pages && found == nullptr; ++page) {
    PAGE_INFO *info = nullptr;
    if (EFI_ERROR(GetPageInfo(page, &info)) || !PageHasFormSet(info) || info->HiiHandle != handle) continue;
    ForEachPageControl(page, [&](CONTROL_INFO *control, UINT32) {
      if (control->QuestionId != questionId) return true;
      found = control;
      return false;
    });
  }
  return found;
}

bool ExpressionHoldsThis(const UINT8 *check) {
  const UINTN length = IfrScopeLength(check);
  for (const UINT8 *at = check; at < check + length; at += IfrLength(at)) {
    if (IfrOpCode(at) == EFI_IFR_THIS_OP) return true;
  }
  return false;
}

// The question a check belongs to: the nearest control before it on its page that is not a check.
CONTROL_INFO *QuestionOfCheck(const CONTROL_INFO *check) {
  CONTROL_INFO *nearest = nullptr;
  bool reached = false;
  ForEachPageControl(check->PageIndex, [&](CONTROL_INFO *control, UINT32) {
    if (control == check) {
      reached = true;
      return false;
    }
    if (!IsCheck(control)) nearest = control;
    return true;
  });
  return reached ? nearest : nullptr;
}

EFI_STATUS ReadNumber(const CONTROL_INFO *control, IFR_VALUE *out) {
  UINTN width = GetIfrStorageWidth(control->QuestionOpcode);
  if (width > kMaxNumberBytes) width = kMaxNumberBytes;
  UINT8 bytes[kMaxNumberBytes] = {};
  if (width != 0) {
    const UINT16 offset = GetIfrStorageOffset(control->QuestionOpcode, control);
    const EFI_STATUS status = GetCachedValue(control->VarIndex, offset, width, bytes);
    if (EFI_ERROR(status)) return status;
  }
  UINT64 number = 0;
  std::memcpy(&number, bytes, sizeof(number));
  *out = NumberValue(EFI_IFR_TYPE_NUM_SIZE_64, number);
  return EFI_SUCCESS;
}

EFI_STATUS ReadStringQuestion(Evaluation &e, const CONTROL_INFO *control, IFR_VALUE *out) {
  const UINTN width = GetIfrStorageWidth(control->QuestionOpcode);
  auto *text = static_cast<CHAR16 *>(EfiLibAllocateZeroPool(width + sizeof(CHAR16)));
  if (text == nullptr) return EFI_OUT_OF_RESOURCES;
  EFI_STATUS status = EFI_SUCCESS;
  if (width != 0) {
    status = GetCachedValue(control->VarIndex, GetIfrStorageOffset(control->QuestionOpcode, control), width, text);
  }
  if (!EFI_ERROR(status) && text[0] == 0) status = EFI_NOT_STARTED;
  if (!EFI_ERROR(status)) {
    const UINT16 token = AddStringAllLanguages(e.Request->HiiHandle, text);
    status = token == kHiiStringFailed ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
    *out = StringValue(token);
  }
  FreePoolAndNull(&text);
  return status;
}

EFI_STATUS ReadQuestion(Evaluation &e, const CONTROL_INFO *control, IFR_VALUE *out) {
  if (control->QuestionOpcode != nullptr) return ReadNumber(control, out);
  // A check stands for the question it belongs to, which its expression names with THIS.
  if (control->ConditionOpcode == nullptr || !ExpressionHoldsThis(control->ConditionOpcode)) return EFI_UNSUPPORTED;
  const CONTROL_INFO *question = QuestionOfCheck(control);
  if (question == nullptr || question->QuestionOpcode == nullptr) return EFI_NOT_FOUND;
  if (question->ControlType == kControlTypeString) return ReadStringQuestion(e, question, out);
  return ReadNumber(question, out);
}

EFI_STATUS QuestionValue(Evaluation &e, UINT16 questionId, IFR_VALUE *out) {
  const CONTROL_INFO *control = FindQuestion(questionId, e.Request->PageIndex, e.Request->HiiHandle);
  if (control == nullptr) return EFI_NOT_FOUND;
  return ReadQuestion(e, control, out);
}

EFI_STATUS PushQuestion(Evaluation &e, UINT16 questionId) {
  IFR_VALUE value;
  const EFI_STATUS status = QuestionValue(e, questionId, &value);
  if (EFI_ERROR(status)) return status;
  return e.Values->Push(value);
}

// QUESTION_REF3: a formset GUID names the page to search, or a device path the one page of its driver.
EFI_STATUS QuestionRef3(Evaluation &e, const UINT8 *opcode) {
  UINT64 id = 0;
  EFI_STATUS status = PopNumber(e, &id, EFI_NOT_FOUND);
  if (EFI_ERROR(status)) return status;
  if (id > kLargestReference) return EFI_NOT_FOUND;
  const auto questionId = static_cast<UINT16>(id);

  EFI_GUID guid{};
  if (IfrHasField(opcode, kQuestionRef3GuidOffset, sizeof(EFI_GUID))) {
    std::memcpy(&guid, opcode + kQuestionRef3GuidOffset, sizeof(guid));
  }
  if (!(guid == EFI_GUID{})) {
    UINT32 page = 0;
    if (EFI_ERROR(FindPageByFormSetGuid(&guid, &page))) return EFI_NOT_FOUND;
    const CONTROL_INFO *control = FindOnPage(page, questionId);
    if (control == nullptr) return EFI_NOT_FOUND;
    IFR_VALUE value;
    status = ReadQuestion(e, control, &value);
    return EFI_ERROR(status) ? status : e.Values->Push(value);
  }
  const UINT16 pathToken = IfrU16(opcode, kReferenceIdOffset);
  if (pathToken != 0) {
    OwnedString wanted;
    wanted.Text = HiiGetString(e.Request->HiiHandle, pathToken, nullptr);
    UINT32 matches = 0;
    UINT32 matchedPage = 0;
    const UINT32 pages = GetPageCount();
    for (UINT32 page = 0; wanted.Text != nullptr && page < pages; ++page) {
      PAGE_INFO *info = nullptr;
      if (EFI_ERROR(GetPageInfo(page, &info)) || !PageHasFormSet(info)) continue;
      EFI_DEVICE_PATH_PROTOCOL *path = nullptr;
      OwnedString text;
      if (EFI_ERROR(GetPackageListDevicePath(info->HiiHandle, &path)) ||
          EFI_ERROR(DevicePathToText(path, &text.Text)) || StrCmp(text.Text, wanted.Text) != 0) {
        continue;
      }
      ++matches;
      matchedPage = page;
    }
    if (matches > 1) return EFI_INVALID_PARAMETER;  // the path does not name one driver
    if (matches == 1) {
      const CONTROL_INFO *control = FindOnPage(matchedPage, questionId);
      if (control == nullptr) return EFI_NOT_FOUND;
      IFR_VALUE value;
      status = ReadQuestion(e, control, &value);
      return EFI_ERROR(status) ? status : e.Values->Push(value);
    }
  }
  return PushQuestion(e, questionId);
}

EFI_STATUS EvaluateRule(const CONTROL_INFO *rule, IFR_VALUE *result, UINTN *length);

EFI_STATUS RuleRef(Evaluation &e, const UINT8 *opcode) {
  const UINT8 ruleId = IfrU8(opcode, kReferenceIdOffset);
  const CONTROL_INFO *rule = nullptr;
  ForEachPageControl(e.Request->PageIndex, [&](CONTROL_INFO *control, UINT32) {
    if (control->ControlType != kControlTypeRule || control->QuestionId != ruleId) return true;
    rule = control;
    return false;
  });
  if (rule == nullptr) return EFI_NOT_FOUND;
  IFR_VALUE value;
  UINTN length = 0;
  const EFI_STATUS status = EvaluateRule(rule, &value, &length);
  return EFI_ERROR(status) ? status : e.Values->Push(value);
}

// --- Operators -------------------------------------------------------------------------------------------------

EFI_STATUS Compare(Evaluation &e, UINT8 op) {
  IFR_VALUE right;
  IFR_VALUE left;
  EFI_STATUS status = e.Values->Pop(&right);
  if (!EFI_ERROR(status)) status = e.Values->Pop(&left);
  if (EFI_ERROR(status)) return status;
  if (right.Type >= EFI_IFR_TYPE_TIME && right.Type != EFI_IFR_TYPE_STRING) return EFI_INVALID_PARAMETER;
  INTN order = 0;
  status = CompareValues(&left, &right, e.Request->HiiHandle, &order);
  if (EFI_ERROR(status)) return status;
  bool result = false;
  switch (op) {
    case EFI_IFR_EQUAL_OP:
      result = order == 0;
      break;
    case EFI_IFR_NOT_EQUAL_OP:
      result = order != 0;
      break;
    case EFI_IFR_GREATER_THAN_OP:
      result = order > 0;
      break;
    case EFI_IFR_GREATER_EQUAL_OP:
      result = order >= 0;
      break;
    case EFI_IFR_LESS_THAN_OP:
      result = order < 0;
      break;
    default:
      result = order <= 0;
      break;
  }
  return e.Values->Push(BooleanValue(result));
}

// Two numbers of types 0 to 6 into a UINT64.
EFI_STATUS Arithmetic(Evaluation &e, UINT8 op) {
  IFR_VALUE right;
  IFR_VALUE left;
  EFI_STATUS status = e.Values->Pop(&right);
  if (!EFI_ERROR(status)) status = e.Values->Pop(&left);
  if (EFI_ERROR(status)) return status;
  if (!IsNumberType(left.Type) || !IsNumberType(right.Type)) return EFI_INVALID_PARAMETER;
  UINT64 result = 0;
  // No quotient for a zero divisor: the expression fails.
  if (!BinaryNumberOp(op, ValueNumber(left), ValueNumber(right), &result)) return EFI_INVALID_PARAMETER;
  return e.Values->Push(NumberValue(EFI_IFR_TYPE_NUM_SIZE_64, result));
}

EFI_STATUS Logic(Evaluation &e, UINT8 op) {
  IFR_VALUE right;
  EFI_STATUS status = e.Values->Pop(&right);
  if (EFI_ERROR(status)) return status;
  if (right.Type != EFI_IFR_TYPE_BOOLEAN) return EFI_INVALID_PARAMETER;
  if (op == EFI_IFR_NOT_OP) return e.Values->Push(BooleanValue(ValueNumber(right) == 0));
  IFR_VALUE left;
  status = e.Values->Pop(&left);
  if (EFI_ERROR(status)) return status;
  if (left.Type != EFI_IFR_TYPE_BOOLEAN) return EFI_INVALID_PARAMETER;
  const bool a = ValueNumber(left) != 0;
  const bool b = ValueNumber(right) != 0;
  return e.Values->Push(BooleanValue(op == EFI_IFR_AND_OP ? (a && b) : (a || b)));
}

EFI_STATUS Conditional(Evaluation &e) {
  IFR_VALUE right;
  IFR_VALUE middle;
  IFR_VALUE condition;
  EFI_STATUS status = e.Values->Pop(&right);
  if (!EFI_ERROR(status)) status = e.Values->Pop(&middle);
  if (!EFI_ERROR(status)) status = e.Values->Pop(&condition);
  if (EFI_ERROR(status)) return status;
  if (condition.Type != EFI_IFR_TYPE_BOOLEAN) return EFI_INVALID_PARAMETER;
  return e.Values->Push(ValueNumber(condition) != 0 ? middle : right);
}

EFI_STATUS ToBoolean(Evaluation &e) {
  IFR_VALUE value;
  EFI_STATUS status = e.Values->Pop(&value);
  if (EFI_ERROR(status)) return status;
  if (IsNumberType(value.Type)) return e.Values->Push(BooleanValue(ValueNumber(value) != 0));
  if (value.Type == kValueUndefined) return e.Values->Push(UndefinedValue());
  OwnedString text;
  status = FetchString(e, value, &text);
  if (EFI_ERROR(status)) return status;
  if (StrCmp(text.Text, u"true") == 0) return e.Values->Push(BooleanValue(true));
  if (StrCmp(text.Text, u"false") == 0) return e.Values->Push(BooleanValue(false));
  return e.Values->Push(UndefinedValue());
}

// The hexadecimal digits after the first "0X" of the upper-cased text, at most 8 bytes of them; 0 without "0X".
UINT64 HexAfterPrefix(CHAR16 *text) {
  for (CHAR16 *at = text; *at != 0; ++at) *at = UpperAscii(*at);
  const CHAR16 *prefix = StrStr(text, u"0X");
  if (prefix == nullptr) return 0;
  UINT64 value = 0;
  UINTN digits = 0;
  for (const CHAR16 *at = prefix + 2; digits < 2 * kMaxNumberBytes; ++at, ++digits) {
    int digit = -1;
    if (*at >= u'0' && *at <= u'9') digit = *at - u'0';
    if (*at >= u'A' && *at <= u'F') digit = *at - u'A' + 10;
    if (digit < 0) break;
    value = value << 4 | static_cast<UINT64>(digit);
  }
  return value;
}

EFI_STATUS ToUint(Evaluation &e) {
  IFR_VALUE value;
  EFI_STATUS status = e.Values->Pop(&value);
  if (EFI_ERROR(status)) return status;
  if (IsNumberType(value.Type)) return e.Values->Push(NumberValue(EFI_IFR_TYPE_NUM_SIZE_64, ValueNumber(value)));
  OwnedString text;
  status = FetchString(e, value, &text);
  if (EFI_ERROR(status)) return status == EFI_NOT_FOUND ? status : EFI_UNSUPPORTED;
  return e.Values->Push(NumberValue(EFI_IFR_TYPE_NUM_SIZE_64, HexAfterPrefix(text.Text)));
}

// "%ld", "%lx" or "%lX" of a number, at most 60 characters.
void FormatNumber(UINT64 value, UINT8 format, CHAR16 *text) {
  CHAR16 digits[kMaxNumberText];
  UINTN count = 0;
  const bool hex = format == EFI_IFR_STRING_LOWERCASE_HEX || format == EFI_IFR_STRING_UPPERCASE_HEX;
  const CHAR16 *alphabet = format == EFI_IFR_STRING_UPPERCASE_HEX ? u"0123456789ABCDEF" : u"0123456789abcdef";
  const bool negative = !hex && static_cast<INT64>(value) < 0;
  UINT64 magnitude = negative ? 0 - value : value;
  do {
    digits[count++] = alphabet[hex ? (magnitude & 0xF) : (magnitude % 10)];
    magnitude = hex ? magnitude >> 4 : magnitude / 10;
  } while (magnitude != 0 && count < kMaxNumberText);
  UINTN at = 0;
  if (negative) text[at++] = u'-';
  while (count > 0) text[at++] = digits[--count];
  text[at] = 0;
}

EFI_STATUS ToString(Evaluation &e, const UINT8 *opcode) {
  IFR_VALUE value;
  EFI_STATUS status = e.Values->Pop(&value);
  if (EFI_ERROR(status)) return status;
  const UINT8 format = IfrU8(opcode, kFormatOffset);
  if (value.Type == EFI_IFR_TYPE_STRING) return e.Values->Push(value);
  if (value.Type == EFI_IFR_TYPE_BOOLEAN) return PushNewString(e, ValueNumber(value) != 0 ? u"True" : u"False");
  if (!IsNumberType(value.Type) || format > EFI_IFR_STRING_UPPERCASE_HEX) return EFI_UNSUPPORTED;
  CHAR16 text[kMaxNumberText + 2];
  FormatNumber(ValueNumber(value), format, text);
  return PushNewString(e, text);
}

EFI_STATUS ChangeCase(Evaluation &e, bool upper) {
  OwnedString text;
  EFI_STATUS status = PopString(e, &text);
  if (EFI_ERROR(status)) return status;
  status = LocateCollation();
  if (EFI_ERROR(status)) return status;
  if (upper) {
    gCollation->StrUpr(gCollation, text.Text);
  } else {
    gCollation->StrLwr(gCollation, text.Text);
  }
  return PushNewString(e, text.Text);
}

EFI_STATUS Catenate(Evaluation &e) {
  OwnedString right;
  OwnedString left;
  EFI_STATUS status = PopString(e, &right);
  if (!EFI_ERROR(status)) status = PopString(e, &left);
  if (EFI_ERROR(status)) return status;
  const UINTN a = StrLen(left.Text);
  const UINTN b = StrLen(right.Text);
  OwnedString joined;
  joined.Text = static_cast<CHAR16 *>(EfiLibAllocateZeroPool((a + b + 1) * sizeof(CHAR16)));
  if (joined.Text == nullptr) return EFI_OUT_OF_RESOURCES;
  StrCpy(joined.Text, left.Text);
  StrCpy(joined.Text + a, right.Text);
  return PushNewString(e, joined.Text);
}

EFI_STATUS Match(Evaluation &e) {
  OwnedString string;
  OwnedString pattern;
  EFI_STATUS status = PopString(e, &string);
  if (!EFI_ERROR(status)) status = PopString(e, &pattern);
  if (EFI_ERROR(status)) return status;
  status = LocateCollation();
  if (EFI_ERROR(status)) return status;
  return e.Values->Push(BooleanValue(gCollation->MetaiMatch(gCollation, string.Text, pattern.Text) != FALSE));
}

EFI_STATUS Length(Evaluation &e) {
  OwnedString text;
  const EFI_STATUS status = PopString(e, &text);
  if (status == EFI_NOT_FOUND) return EFI_INVALID_PARAMETER;
  if (EFI_ERROR(status)) return status;
  return e.Values->Push(NumberValue(EFI_IFR_TYPE_NUM_SIZE_64, StrLen(text.Text)));
}

// FIND, TOKEN and SPAN take an index, then two strings; MID a length, an index, then one string.
EFI_STATUS PopIndexAndTwoStrings(Evaluation &e, UINT64 *index, OwnedString *middle, OwnedString *left) {
  EFI_STATUS status = PopNumber(e, index, EFI_UNSUPPORTED);
  if (!EFI_ERROR(status)) status = PopString(e, middle);
  if (!EFI_ERROR(status)) status = PopString(e, left);
  return status;
}

EFI_STATUS Find(Evaluation &e, const UINT8 *opcode) {
  UINT64 index = 0;
  OwnedString needle;
  OwnedString haystack;
  EFI_STATUS status = PopIndexAndTwoStrings(e, &index, &needle, &haystack);
  if (EFI_ERROR(status)) return status;
  const UINT8 format = IfrU8(opcode, kFormatOffset);
  if (format != EFI_IFR_FF_CASE_SENSITIVE && format != EFI_IFR_FF_CASE_INSENSITIVE) return EFI_UNSUPPORTED;
  if (format == EFI_IFR_FF_CASE_INSENSITIVE) {
    for (CHAR16 *at = needle.Text; *at != 0; ++at) *at = UpperAscii(*at);
    for (CHAR16 *at = haystack.Text; *at != 0; ++at) *at = UpperAscii(*at);
  }
  const UINTN length = StrLen(haystack.Text);
  UINT64 position = kNotFoundPosition;
  if (length != 0 && index < length) {
    const CHAR16 *found = StrStr(haystack.Text + index, needle.Text);
    if (found != nullptr) position = static_cast<UINT64>(found - haystack.Text);
  }
  return e.Values->Push(NumberValue(EFI_IFR_TYPE_NUM_SIZE_64, position));
}

EFI_STATUS Mid(Evaluation &e) {
  UINT64 count = 0;
  UINT64 index = 0;
  OwnedString text;
  EFI_STATUS status = PopNumber(e, &count, EFI_UNSUPPORTED);
  if (!EFI_ERROR(status)) status = PopNumber(e, &index, EFI_UNSUPPORTED);
  if (!EFI_ERROR(status)) status = PopString(e, &text);
  if (EFI_ERROR(status)) return status;
  const UINTN length = StrLen(text.Text);
  if (count == 0 || length == 0 || index >= length) return PushNewString(e, u"");
  const UINTN available = length - static_cast<UINTN>(index);
  const UINTN take = count < available ? static_cast<UINTN>(count) : available;
  text.Text[index + take] = 0;
  return PushNewString(e, text.Text + index);
}

EFI_STATUS Token(Evaluation &e) {
  UINT64 index = 0;
  OwnedString delimiter;
  OwnedString text;
  EFI_STATUS status = PopIndexAndTwoStrings(e, &index, &delimiter, &text);
  if (EFI_ERROR(status)) return status;
  const UINTN delimiterLength = StrLen(delimiter.Text);
  CHAR16 *piece = text.Text;
  for (UINT64 i = 0; i < index; ++i) {
    CHAR16 *next = delimiterLength != 0 ? StrStr(piece, delimiter.Text) : nullptr;
    if (next == nullptr) return PushNewString(e, u"");  // fewer pieces than asked for
    piece = next + delimiterLength;
  }
  CHAR16 *stop = delimiterLength != 0 ? StrStr(piece, delimiter.Text) : nullptr;
  if (stop != nullptr) *stop = 0;
  return PushNewString(e, piece);
}

EFI_STATUS Span(Evaluation &e, const UINT8 *opcode) {
  UINT64 index = 0;
  OwnedString ranges;
  OwnedString text;
  EFI_STATUS status = PopIndexAndTwoStrings(e, &index, &ranges, &text);
  if (EFI_ERROR(status)) return status;
  const UINTN length = StrLen(text.Text);
  if (length == 0 || index >= length) return EFI_UNSUPPORTED;
  const UINT8 flags = IfrU8(opcode, kFormatOffset);
  if (flags != EFI_IFR_FLAGS_FIRST_MATCHING && flags != EFI_IFR_FLAGS_FIRST_NON_MATCHING) return EFI_UNSUPPORTED;
  const UINTN rangeCharacters = StrLen(ranges.Text);
  UINTN at = static_cast<UINTN>(index);
  for (; at < length; ++at) {
    bool inside = false;
    for (UINTN r = 0; r + 1 < rangeCharacters; r += 2) {
      if (text.Text[at] >= ranges.Text[r] && text.Text[at] <= ranges.Text[r + 1]) inside = true;
    }
    if (inside == (flags == EFI_IFR_FLAGS_FIRST_MATCHING)) break;
  }
  return e.Values->Push(NumberValue(EFI_IFR_TYPE_NUM_SIZE_64, at));
}

EFI_STATUS StringRef2(Evaluation &e) {
  UINT64 id = 0;
  EFI_STATUS status = PopNumber(e, &id, EFI_NOT_FOUND);
  if (EFI_ERROR(status)) return status;
  if (id > kLargestReference) return EFI_NOT_FOUND;
  OwnedString existing;
  existing.Text = HiiGetString(e.Request->HiiHandle, static_cast<UINT16>(id), nullptr);
  if (existing.Text != nullptr) return e.Values->Push(StringValue(static_cast<EFI_STRING_ID>(id)));
  return PushNewString(e, u"");
}

EFI_STATUS QuestionRef2(Evaluation &e) {
  UINT64 id = 0;
  EFI_STATUS status = PopNumber(e, &id, EFI_NOT_FOUND);
  if (EFI_ERROR(status)) return status;
  if (id > kLargestReference) return EFI_NOT_FOUND;
  return PushQuestion(e, static_cast<UINT16>(id));
}

EFI_STATUS EqIdValList(Evaluation &e, const UINT8 *opcode) {
  IFR_VALUE value;
  EFI_STATUS status = QuestionValue(e, IfrU16(opcode, kEqIdQuestionOffset), &value);
  if (EFI_ERROR(status)) return status;
  const UINT16 low = static_cast<UINT16>(ValueNumber(value));
  const UINT16 count = IfrU16(opcode, kEqIdListLengthOffset);
  bool found = false;
  // Only the values the opcode holds are compared, whatever ListLength says.
  for (UINTN i = 0; i < count && IfrHasField(opcode, kEqIdListValuesOffset + 2 * i, 2); ++i) {
    if (IfrU16(opcode, kEqIdListValuesOffset + 2 * i) == low) found = true;
  }
  return e.Values->Push(BooleanValue(found));
}

EFI_STATUS EqIdVal(Evaluation &e, const UINT8 *opcode) {
  IFR_VALUE question;
  EFI_STATUS status = QuestionValue(e, IfrU16(opcode, kEqIdQuestionOffset), &question);
  if (EFI_ERROR(status)) return status;
  const IFR_VALUE constant = NumberValue(EFI_IFR_TYPE_NUM_SIZE_16, IfrU16(opcode, kEqIdValueOffset));
  INTN order = 0;
  status = CompareValues(&question, &constant, e.Request->HiiHandle, &order);
  if (EFI_ERROR(status)) return status;
  return e.Values->Push(BooleanValue(order == 0));
}

EFI_STATUS EqIdId(Evaluation &e, const UINT8 *opcode) {
  IFR_VALUE first;
  IFR_VALUE second;
  EFI_STATUS status = QuestionValue(e, IfrU16(opcode, kEqIdQuestionOffset), &first);
  if (!EFI_ERROR(status)) status = QuestionValue(e, IfrU16(opcode, kEqIdSecondQuestionOffset), &second);
  if (EFI_ERROR(status)) return status;
  INTN order = 0;
  status = CompareValues(&first, &second, e.Request->HiiHandle, &order);
  if (EFI_ERROR(status)) return status;
  return e.Values->Push(BooleanValue(order == 0));
}

EFI_STATUS Constant(Evaluation &e, const UINT8 *opcode, UINT8 type, UINTN width) {
  if (!IfrHasField(opcode, 2, width)) return EFI_INVALID_PARAMETER;  // a constant the opcode does not hold
  return e.Values->Push(NumberValue(type, IfrNumber(opcode, 2, width)));
}

// Whether an opcode is an operand or operator of the table (its failures are failures, not scope ends).
bool IsOperandOrOperator(UINT8 op) {
  switch (op) {
    case EFI_IFR_EQ_ID_VAL_OP:
    case EFI_IFR_EQ_ID_ID_OP:
    case EFI_IFR_EQ_ID_VAL_LIST_OP:
    case EFI_IFR_AND_OP:
    case EFI_IFR_OR_OP:
    case EFI_IFR_NOT_OP:
    case EFI_IFR_EQUAL_OP:
    case EFI_IFR_NOT_EQUAL_OP:
    case EFI_IFR_GREATER_THAN_OP:
    case EFI_IFR_GREATER_EQUAL_OP:
    case EFI_IFR_LESS_THAN_OP:
    case EFI_IFR_LESS_EQUAL_OP:
    case EFI_IFR_BITWISE_AND_OP:
    case EFI_IFR_BITWISE_OR_OP:
    case EFI_IFR_SHIFT_LEFT_OP:
    case EFI_IFR_SHIFT_RIGHT_OP:
    case EFI_IFR_ADD_OP:
    case EFI_IFR_SUBTRACT_OP:
    case EFI_IFR_MULTIPLY_OP:
    case EFI_IFR_DIVIDE_OP:
    case EFI_IFR_MODULO_OP:
    case EFI_IFR_BITWISE_NOT_OP:
    case EFI_IFR_UINT8_OP:
    case EFI_IFR_UINT16_OP:
    case EFI_IFR_UINT32_OP:
    case EFI_IFR_UINT64_OP:
    case EFI_IFR_TRUE_OP:
    case EFI_IFR_FALSE_OP:
    case EFI_IFR_ONE_OP:
    case EFI_IFR_ZERO_OP:
    case EFI_IFR_ONES_OP:
    case EFI_IFR_UNDEFINED_OP:
    case EFI_IFR_VERSION_OP:
    case EFI_IFR_THIS_OP:
    case EFI_IFR_QUESTION_REF1_OP:
    case EFI_IFR_QUESTION_REF2_OP:
    case EFI_IFR_QUESTION_REF3_OP:
    case EFI_IFR_RULE_REF_OP:
    case EFI_IFR_STRING_REF1_OP:
    case EFI_IFR_STRING_REF2_OP:
    case EFI_IFR_LENGTH_OP:
    case EFI_IFR_DUP_OP:
    case EFI_IFR_CONDITIONAL_OP:
    case EFI_IFR_TO_BOOLEAN_OP:
    case EFI_IFR_TO_UINT_OP:
    case EFI_IFR_TO_STRING_OP:
    case EFI_IFR_TO_LOWER_OP:
    case EFI_IFR_TO_UPPER_OP:
    case EFI_IFR_CATENATE_OP:
    case EFI_IFR_MATCH_OP:
    case EFI_IFR_FIND_OP:
    case EFI_IFR_MID_OP:
    case EFI_IFR_TOKEN_OP:
    case EFI_IFR_SPAN_OP:
      return true;
    default:
      return false;
  }
}

// Runs one operand or operator.
EFI_STATUS Execute(Evaluation &e, const UINT8 *opcode) {
  const UINT8 op = IfrOpCode(opcode);
  switch (op) {
    case EFI_IFR_EQ_ID_VAL_OP:
      return EqIdVal(e, opcode);
    case EFI_IFR_EQ_ID_ID_OP:
      return EqIdId(e, opcode);
    case EFI_IFR_EQ_ID_VAL_LIST_OP:
      return EqIdValList(e, opcode);
    case EFI_IFR_AND_OP:
    case EFI_IFR_OR_OP:
    case EFI_IFR_NOT_OP:
      return Logic(e, op);
    case EFI_IFR_EQUAL_OP:
    case EFI_IFR_NOT_EQUAL_OP:
    case EFI_IFR_GREATER_THAN_OP:
    case EFI_IFR_GREATER_EQUAL_OP:
    case EFI_IFR_LESS_THAN_OP:
    case EFI_IFR_LESS_EQUAL_OP:
      return Compare(e, op);
    case EFI_IFR_BITWISE_AND_OP:
    case EFI_IFR_BITWISE_OR_OP:
    case EFI_IFR_SHIFT_LEFT_OP:
    case EFI_IFR_SHIFT_RIGHT_OP:
    case EFI_IFR_ADD_OP:
    case EFI_IFR_SUBTRACT_OP:
    case EFI_IFR_MULTIPLY_OP:
    case EFI_IFR_DIVIDE_OP:
    case EFI_IFR_MODULO_OP:
      return Arithmetic(e, op);
    case EFI_IFR_BITWISE_NOT_OP: {
      UINT64 value = 0;
      const EFI_STATUS status = PopNumber(e, &value, EFI_INVALID_PARAMETER);
      return EFI_ERROR(status) ? status : e.Values->Push(NumberValue(EFI_IFR_TYPE_NUM_SIZE_64, ~value));
    }
    case EFI_IFR_UINT8_OP:
      return Constant(e, opcode, EFI_IFR_TYPE_NUM_SIZE_8, 1);
    case EFI_IFR_UINT16_OP:
      return Constant(e, opcode, EFI_IFR_TYPE_NUM_SIZE_16, 2);
    case EFI_IFR_UINT32_OP:
      return Constant(e, opcode, EFI_IFR_TYPE_NUM_SIZE_32, 4);
    case EFI_IFR_UINT64_OP:
      return Constant(e, opcode, EFI_IFR_TYPE_NUM_SIZE_64, 8);
    case EFI_IFR_TRUE_OP:
      return e.Values->Push(BooleanValue(true));
    case EFI_IFR_FALSE_OP:
      return e.Values->Push(BooleanValue(false));
    case EFI_IFR_ONE_OP:
      return e.Values->Push(NumberValue(EFI_IFR_TYPE_NUM_SIZE_8, 1));
    case EFI_IFR_ZERO_OP:
      return e.Values->Push(NumberValue(EFI_IFR_TYPE_NUM_SIZE_8, 0));
    case EFI_IFR_ONES_OP:
      return e.Values->Push(NumberValue(EFI_IFR_TYPE_NUM_SIZE_64, ~0ULL));
    case EFI_IFR_UNDEFINED_OP:
      return e.Values->Push(UndefinedValue());
    case EFI_IFR_VERSION_OP:
      return e.Values->Push(NumberValue(EFI_IFR_TYPE_NUM_SIZE_16, kVersionValue));
    case EFI_IFR_THIS_OP:
      return PushQuestion(e, e.Request->QuestionId);
    case EFI_IFR_QUESTION_REF1_OP:
      return PushQuestion(e, IfrU16(opcode, kReferenceIdOffset));
    case EFI_IFR_QUESTION_REF2_OP:
      return QuestionRef2(e);
    case EFI_IFR_QUESTION_REF3_OP:
      return QuestionRef3(e, opcode);
    case EFI_IFR_RULE_REF_OP:
      return RuleRef(e, opcode);
    case EFI_IFR_STRING_REF1_OP:
      return e.Values->Push(StringValue(IfrU16(opcode, kReferenceIdOffset)));
    case EFI_IFR_STRING_REF2_OP:
      return StringRef2(e);
    case EFI_IFR_LENGTH_OP:
      return Length(e);
    case EFI_IFR_DUP_OP: {
      IFR_VALUE value;
      EFI_STATUS status = e.Values->Pop(&value);
      if (!EFI_ERROR(status)) status = e.Values->Push(value);
      return EFI_ERROR(status) ? status : e.Values->Push(value);
    }
    case EFI_IFR_CONDITIONAL_OP:
      return Conditional(e);
    case EFI_IFR_TO_BOOLEAN_OP:
      return ToBoolean(e);
    case EFI_IFR_TO_UINT_OP:
      return ToUint(e);
    case EFI_IFR_TO_STRING_OP:
      return ToString(e, opcode);
    case EFI_IFR_TO_LOWER_OP:
    case EFI_IFR_TO_UPPER_OP:
      return ChangeCase(e, op == EFI_IFR_TO_UPPER_OP);
    case EFI_IFR_CATENATE_OP:
      return Catenate(e);
    case EFI_IFR_MATCH_OP:
      return Match(e);
    case EFI_IFR_FIND_OP:
      return Find(e, opcode);
    case EFI_IFR_MID_OP:
      return Mid(e);
    case EFI_IFR_TOKEN_OP:
      return Token(e);
    case EFI_IFR_SPAN_OP:
      return Span(e, opcode);
    default:
      return EFI_UNSUPPORTED;
  }
}

bool IsExpressionOpening(UINT8 op) {
  return op == EFI_IFR_SUPPRESS_IF_OP || op == EFI_IFR_NO_SUBMIT_IF_OP || op == EFI_IFR_INCONSISTENT_IF_OP ||
         op == EFI_IFR_GRAY_OUT_IF_OP || op == EFI_IFR_DISABLE_IF_OP || op == EFI_IFR_VALUE_OP;
}

// The main loop over [start, package end): operands and operators push their results; END and any other opcode
// close a scope. The expression is over when the scope that `opening` opened closes.
EFI_STATUS Run(Evaluation &e, ExpressionStack *scopes, const UINT8 *opening, const UINT8 *start, IFR_VALUE *result,
               UINTN *length) {
  e.Values->Clear();
  scopes->Clear();
  EFI_STATUS status = scopes->Push(NumberValue(IfrOpCode(opening), 0));
  if (EFI_ERROR(status)) return status;
  const UINT8 *at = start;
  const UINT8 *ended = nullptr;
  while (scopes->Size() != 0) {
    if (!IfrIsOpcode(at)) return EFI_INVALID_PARAMETER;  // the expression runs past its package
    if (IsOperandOrOperator(IfrOpCode(at))) {
      status = Execute(e, at);
      if (EFI_ERROR(status)) return status;
    } else {
      IFR_VALUE closed;
      scopes->Pop(&closed);
      ended = at;
    }
    at += IfrLength(at);
  }
  if (e.Values->Size() != 1 || ended == nullptr) return EFI_INVALID_PARAMETER;
  e.Values->Pop(result);
  *length = static_cast<UINTN>(ended - opening) + (IfrOpCode(ended) == EFI_IFR_END_OP ? IfrLength(ended) : 0);
  return EFI_SUCCESS;
}

EFI_STATUS EvaluateOnOwnStacks(const CONTROL_INFO *request, const UINT8 *opening, const UINT8 *start, IFR_VALUE *result,
                               UINTN *length) {
  ExpressionStack values{};
  ExpressionStack scopes{};
  Evaluation e{request, &values};
  const EFI_STATUS status = Run(e, &scopes, opening, start, result, length);
  values.Release();
  scopes.Release();
  return status;
}

// A rule's expression runs from its first opcode to the RULE's END, on stacks of its own, so that the
// expression that refers to it keeps its own.
EFI_STATUS EvaluateRule(const CONTROL_INFO *rule, IFR_VALUE *result, UINTN *length) {
  if (rule->ConditionOpcode == nullptr) return EFI_NOT_FOUND;
  if (gRuleNesting >= kMaxRuleNesting) return EFI_INVALID_PARAMETER;
  ++gRuleNesting;
  const EFI_STATUS status = EvaluateOnOwnStacks(rule, rule->ConditionOpcode, rule->ConditionOpcode, result, length);
  --gRuleNesting;
  return status;
}

}  // namespace

UINT64 ValueNumber(const IFR_VALUE &value) {
  UINT64 number = 0;
  std::memcpy(&number, value.Value, sizeof(number));
  return number;
}

IFR_VALUE NumberValue(UINT8 type, UINT64 number) {
  IFR_VALUE value{};
  value.Type = type;
  std::memcpy(value.Value, &number, sizeof(number));
  return value;
}

bool BinaryNumberOp(UINT8 op, UINT64 left, UINT64 right, UINT64 *result) {
  const UINT64 right32 = right & 0xFFFFFFFFULL;
  switch (op) {
    case EFI_IFR_BITWISE_AND_OP:
      *result = left & right;
      return true;
    case EFI_IFR_BITWISE_OR_OP:
      *result = left | right;
      return true;
    case EFI_IFR_SHIFT_LEFT_OP:
      *result = left << (right % 64);
      return true;
    case EFI_IFR_SHIFT_RIGHT_OP:
      *result = left >> (right % 64);
      return true;
    case EFI_IFR_ADD_OP:
      *result = left + right;
      return true;
    case EFI_IFR_SUBTRACT_OP:
      *result = left - right;
      return true;
    case EFI_IFR_MULTIPLY_OP:
      *result = left * right32;
      return true;
    case EFI_IFR_DIVIDE_OP:
    case EFI_IFR_MODULO_OP:
      if (right32 == 0) return false;
      *result = op == EFI_IFR_DIVIDE_OP ? left / right32 : left % right32;
      return true;
    default:
      return false;
  }
}

EFI_STATUS CompareValues(const IFR_VALUE *Left, const IFR_VALUE *Right, EFI_HII_HANDLE HiiHandle, INTN *Result) {
  if (Left == nullptr || Right == nullptr || Result == nullptr) return EFI_INVALID_PARAMETER;
  if (Left->Type >= kValueUndefined || Right->Type >= kValueUndefined) return EFI_INVALID_PARAMETER;
  const bool leftString = Left->Type == EFI_IFR_TYPE_STRING;
  const bool rightString = Right->Type == EFI_IFR_TYPE_STRING;
  if (!leftString && !rightString) {
    const UINT64 a = ValueNumber(*Left);
    const UINT64 b = ValueNumber(*Right);
    *Result = a < b ? -1 : (a > b ? 1 : 0);
    return EFI_SUCCESS;
  }
  if (!leftString || !rightString) return EFI_INVALID_PARAMETER;
  const auto leftId = static_cast<UINT16>(ValueNumber(*Left));
  const auto rightId = static_cast<UINT16>(ValueNumber(*Right));
  if (leftId == 0 || rightId == 0) return EFI_INVALID_PARAMETER;
  if (leftId == rightId) {
    *Result = 0;
    return EFI_SUCCESS;
  }
  OwnedString a;
  OwnedString b;
  a.Text = HiiGetString(HiiHandle, leftId, nullptr);
  b.Text = HiiGetString(HiiHandle, rightId, nullptr);
  if (a.Text == nullptr || b.Text == nullptr) return EFI_INVALID_PARAMETER;
  UINTN i = 0;
  while (a.Text[i] != 0 && a.Text[i] == b.Text[i]) ++i;
  *Result = a.Text[i] < b.Text[i] ? -1 : (a.Text[i] > b.Text[i] ? 1 : 0);
  return EFI_SUCCESS;
}

EFI_STATUS EvaluateExpression(const CONTROL_INFO *Request, IFR_VALUE *Result, UINTN *Length) {
  if (Request == nullptr || Result == nullptr || Length == nullptr) return EFI_INVALID_PARAMETER;
  *Length = 0;
  *Result = UndefinedValue();
  const UINT8 *opening = Request->ConditionOpcode;
  if (!IfrIsOpcode(opening)) return EFI_INVALID_PARAMETER;
  if (Request->ControlType == kControlTypeRule) {
    const EFI_STATUS status = EvaluateRule(Request, Result, Length);
    if (EFI_ERROR(status)) *Length = 0;
    return status;
  }
  const UINT8 op = IfrOpCode(opening);
  if (!IsExpressionOpening(op)) return EFI_SUCCESS;

  const UINT8 *previousCheck = gCurrentCheck;
  if (op == EFI_IFR_INCONSISTENT_IF_OP || op == EFI_IFR_NO_SUBMIT_IF_OP) gCurrentCheck = opening;
  Evaluation e{Request, &gValueStack};
  const EFI_STATUS status = Run(e, &gScopeStack, opening, opening + IfrLength(opening), Result, Length);
  gCurrentCheck = previousCheck;
  if (EFI_ERROR(status)) *Length = 0;
  return status;
}

UINTN SkipConditionScope(const UINT8 *Opcode) {
  if (Opcode == nullptr || !IsIfrConditionOpcode(IfrOpCode(Opcode))) return 0;
  return IfrScopeLength(Opcode);
}

EFI_STATUS GetQuestionValue(UINT16 QuestionId, UINT32 PageIndex, UINT64 *Value) {
  if (Value == nullptr) return EFI_INVALID_PARAMETER;
  PAGE_INFO *page = nullptr;
  EFI_HII_HANDLE handle = nullptr;
  if (!EFI_ERROR(GetPageInfo(PageIndex, &page)) && page != nullptr) handle = page->HiiHandle;
  CONTROL_INFO request{};
  request.HiiHandle = handle;
  request.QuestionId = QuestionId;
  request.PageIndex = static_cast<UINT16>(PageIndex);
  Evaluation e{&request, &gValueStack};
  IFR_VALUE value;
  const EFI_STATUS status = QuestionValue(e, QuestionId, &value);
  if (EFI_ERROR(status)) return status;
  *Value = ValueNumber(value);
  return EFI_SUCCESS;
}

EFI_STATUS SetQuestionValue(UINT16 QuestionId, UINT32 PageIndex, UINT64 Value) {
  PAGE_INFO *page = nullptr;
  EFI_HII_HANDLE handle = nullptr;
  if (!EFI_ERROR(GetPageInfo(PageIndex, &page)) && page != nullptr) handle = page->HiiHandle;
  const CONTROL_INFO *control = FindQuestion(QuestionId, PageIndex, handle);
  if (control == nullptr || control->QuestionOpcode == nullptr) return EFI_NOT_FOUND;
  UINTN width = GetIfrStorageWidth(control->QuestionOpcode);
  if (width == 0) return EFI_UNSUPPORTED;
  if (width > sizeof(Value)) width = sizeof(Value);
  return SetCachedValue(control->VarIndex, GetIfrStorageOffset(control->QuestionOpcode, control), width, &Value);
}

void ReleaseExpressionStacks() {
  gValueStack.Release();
  gScopeStack.Release();
  gCurrentCheck = nullptr;
  gRuleNesting = 0;
  gCollation = nullptr;
}
