// The IFR formset parser. Every walk is bounded by the package end and by the chain terminator of
// the package copy; a field an opcode is too short to hold counts as absent.
#include "engine/forms/ifr/formset_parser.h"

#include <cstring>

#include "engine/core/base/pool.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/forms/conditions/condition_calls.h"
#include "engine/forms/ifr/form_graph.h"
#include "engine/forms/ifr/ifr_accessors.h"
#include "engine/forms/ifr/ifr_walk.h"
#include "engine/forms/ifr/varstores.h"
#include "frontend.h"
#include "uefi/hii.h"

SEND_FORM_REQUEST gSendFormRequest;
UINT32 gRootEntryCount;

namespace {

constexpr UINTN kPackageHeaderSize = sizeof(EFI_HII_PACKAGE_HEADER);

// FORM_SET and GUID fields.
constexpr UINTN kFormSetGuidOffset = 2;
constexpr UINTN kFormSetTitleOffset = 18;
constexpr UINTN kFormSetClassGuidOffset = 23;
constexpr UINTN kGuidOpcodeGuidOffset = 2;
constexpr UINTN kGuidExtensionOffset = 18;
constexpr UINTN kGuidClassValueOffset = 19;
constexpr UINT8 kGuidExtensionClass = 3;
constexpr UINT8 kGuidExtensionSubClass = 4;

// Form fields.
constexpr UINTN kFormIdOffset = 2;
constexpr UINTN kFormTitleOffset = 4;
constexpr UINTN kFormMapMethodsOffset = 4;
constexpr UINTN kFormMapMethodSize = sizeof(EFI_IFR_FORM_MAP_METHOD);
constexpr UINTN kFormMapMinLength = kFormMapMethodsOffset + kFormMapMethodSize;

// Question and scope fields.
constexpr UINTN kRuleIdOffset = 2;
constexpr UINTN kRefFormIdOffset = 13;
constexpr UINTN kRefQuestionIdOffset = 15;
constexpr UINT8 kRef2MinLength = 17;
constexpr UINTN kCheckboxFlagsOffset = 13;
constexpr UINTN kDateTimeFlagsOffset = 13;
constexpr UINTN kOrderedListMaxContainersOffset = 13;
constexpr UINTN kOptionFlagsOffset = 4;
constexpr UINTN kOptionTypeOffset = 5;
constexpr UINTN kOptionValueOffset = 6;
constexpr UINTN kDefaultIdOffset = 2;
constexpr UINTN kDefaultTypeOffset = 4;
constexpr UINTN kDefaultValueOffset = 5;
constexpr UINTN kConstantValueOffset = 2;
constexpr UINTN kRefreshIntervalOffset = 2;
constexpr UINTN kVarStoreDevicePathOffset = 2;

constexpr UINT16 kManufacturingDefaultId = 0x0020;  // the build's manufacturing class, not UEFI's 1
constexpr UINT8 kDateTimeStorageMask = 0x30;
constexpr UINT8 kDateTimeStorageRtc = 0x10;
constexpr UINT32 kRtcRefreshUnits = 5;
constexpr UINT16 kActionRefreshSelector = 11;
constexpr UINT32 kActionRefreshUnits = 1;
constexpr UINT8 kRefreshIntervalLimit = 52;  // intervals from here on saturate
constexpr UINT32 kRefreshUnitsPerSecond = 5;
constexpr UINT32 kRefreshSaturated = 255;
constexpr UINT16 kHiiRefWidth = sizeof(EFI_HII_REF);
constexpr UINTN kMaxDefaultEntries = 255;
constexpr UINTN kEmptyPageRecordSize = 40;

const EFI_GUID *gStaticGuids;
UINTN gStaticGuidCount;

// --- Question scope -------------------------------------------------------------------------

// One default value read from an opcode.
struct DefaultValue {
  GrowBuffer Bytes{16};
  UINT16 Width = 0;
  bool Set = false;
  void Reset() {
    Bytes.Clear();
    Width = 0;
    Set = false;
  }
};

// What ReadQuestionScope learns of a question and its scope.
struct QuestionScope {
  UINT16 Width = 0;          // width of the last default read
  UINT16 QuestionWidth = 0;  // the question's own storage width, 0 when unknown
  DefaultValue Mfg;
  DefaultValue Std;
  GrowBuffer Entries{64};  // {UINT16 DefaultId, UINT16 width, bytes} per DEFAULT
  UINTN DefaultCount = 0;
  UINT32 Flags = 0;
  UINT8 QuestionFlags = 0;
  bool Locked = false;
  UINT16 DevicePathToken = 0;
  bool SpecialCheckbox = false;
  bool MapOpcode = false;
  bool Checks = false;
  UINT32 VarIndex = 0;
  bool OutOfResources = false;

  // Every question starts from here; the buffers keep their memory for the next one.
  void Reset() {
    Width = QuestionWidth = 0;
    Mfg.Reset();
    Std.Reset();
    Entries.Clear();
    DefaultCount = 0;
    Flags = 0;
    QuestionFlags = 0;
    Locked = SpecialCheckbox = MapOpcode = Checks = OutOfResources = false;
    DevicePathToken = 0;
    VarIndex = 0;
  }
  bool HasDefault() const { return Mfg.Set || Std.Set || DefaultCount != 0; }
  void Free() {
    Reset();
    Mfg.Bytes.Free();
    Std.Bytes.Free();
    Entries.Free();
    Value.Free();
    Record.Free();
  }
  GrowBuffer Value{16};    // a default value being read
  GrowBuffer Record{256};  // a control record being assembled
};

QuestionScope gScope;

bool StoreValue(DefaultValue *value, const UINT8 *bytes, UINT16 width) {
  value->Bytes.Clear();
  if (!value->Bytes.Append(bytes, width == 0 ? 1 : width)) return false;
  value->Width = width;
  value->Set = true;
  return true;
}

bool AddDefaultEntry(UINT16 defaultId, const UINT8 *bytes, UINT16 width) {
  if (gScope.DefaultCount >= kMaxDefaultEntries) return true;
  if (!gScope.Entries.Reserve(2 * sizeof(UINT16) + width)) return false;
  gScope.Entries.Append(&defaultId, sizeof(defaultId));
  gScope.Entries.Append(&width, sizeof(width));
  gScope.Entries.Append(bytes, width);
  ++gScope.DefaultCount;
  return true;
}

// An IFR value by its type into `out`; *width in: the width of BUFFER and REF values, out: the
// value's width. False when the opcode does not hold the value.
bool ReadTypedValue(UINT8 type, const UINT8 *op, UINTN valueOffset, UINT16 *width, GrowBuffer *out) {
  switch (type) {
    case EFI_IFR_TYPE_NUM_SIZE_8:
    case EFI_IFR_TYPE_BOOLEAN:
      *width = 1;
      break;
    case EFI_IFR_TYPE_NUM_SIZE_16:
    case EFI_IFR_TYPE_STRING:
      *width = 2;
      break;
    case EFI_IFR_TYPE_NUM_SIZE_32:
      *width = 4;
      break;
    case EFI_IFR_TYPE_NUM_SIZE_64:
      *width = 8;
      break;
    case EFI_IFR_TYPE_TIME:
      *width = sizeof(EFI_HII_TIME);
      break;
    case EFI_IFR_TYPE_DATE:
      *width = sizeof(EFI_HII_DATE);
      break;
    case EFI_IFR_TYPE_BUFFER:
    case EFI_IFR_TYPE_REF:
      break;  // the width already set
    default:
      *width = 0;
      return false;
  }
  if (valueOffset + *width > IfrLength(op)) return false;
  out->Clear();
  return out->Append(op + valueOffset, *width == 0 ? 1 : *width);
}

// A DEFAULT of type OTHER whose scope is VALUE holding one constant: that constant.
bool ReadSingleConstant(const UINT8 *defaultOp, GrowBuffer *out, UINT16 *width) {
  const UINT8 *value = IfrNext(defaultOp);
  if (value == nullptr || IfrOpCode(value) != EFI_IFR_VALUE_OP || !IfrOpensScope(value)) return false;
  const UINT8 *constant = IfrNext(value);
  if (constant == nullptr) return false;
  switch (IfrOpCode(constant)) {
    case EFI_IFR_UINT8_OP:
      *width = 1;
      break;
    case EFI_IFR_UINT16_OP:
      *width = 2;
      break;
    case EFI_IFR_UINT32_OP:
      *width = 4;
      break;
    case EFI_IFR_UINT64_OP:
      *width = 8;
      break;
    default:
      return false;
  }
  const UINT8 *end = IfrNext(constant);
  if (end == nullptr || IfrOpCode(end) != EFI_IFR_END_OP) return false;
  if (kConstantValueOffset + *width > IfrLength(constant)) return false;
  out->Clear();
  return out->Append(constant + kConstantValueOffset, *width);
}

// A STRING question's default: the text of the string id, zero-padded to the storage width.
bool ReadStringDefault(EFI_HII_HANDLE handle, UINT16 stringId, UINT16 storageWidth, GrowBuffer *out, UINT16 *width) {
  out->Clear();
  if (!out->Append(nullptr, storageWidth == 0 ? 1 : storageWidth)) return false;
  *width = storageWidth;
  CHAR16 *text = HiiGetString(handle, stringId, nullptr);
  if (text != nullptr) {
    const UINTN bytes = StrLen(text) * sizeof(CHAR16);
    std::memcpy(out->Data(), text, bytes < storageWidth ? bytes : storageWidth);
    FreePoolAndNull(&text);
  }
  return true;
}

void ReadDefaultOpcode(EFI_HII_HANDLE handle, const UINT8 *question, const UINT8 *op) {
  UINT16 defaultId = 0;
  UINT8 type = 0;
  if (!IfrField(op, kDefaultIdOffset, &defaultId) || !IfrField(op, kDefaultTypeOffset, &type)) return;
  GrowBuffer &value = gScope.Value;
  UINT16 width = 0;
  bool read = false;
  if (type == EFI_IFR_TYPE_OTHER) {
    read = ReadSingleConstant(op, &value, &width);
  } else if (IfrOpensScope(op) && type > EFI_IFR_TYPE_BUFFER) {
    read = false;
  } else if (type == EFI_IFR_TYPE_STRING && IfrOpCode(question) == EFI_IFR_STRING_OP) {
    read = kDefaultValueOffset + sizeof(UINT16) <= IfrLength(op) &&
           ReadStringDefault(handle, IfrU16(op, kDefaultValueOffset), GetIfrStorageWidth(question), &value, &width);
  } else {
    if (type == EFI_IFR_TYPE_BUFFER) width = static_cast<UINT16>(IfrLength(op) - kDefaultValueOffset);
    if (type == EFI_IFR_TYPE_REF) width = kHiiRefWidth;
    read = ReadTypedValue(type, op, kDefaultValueOffset, &width, &value);
  }
  if (!read) {
    // The value comes from the expression in the DEFAULT's scope (or is not there at all).
    if (IfrOpensScope(op) || type == EFI_IFR_TYPE_OTHER) gScope.Flags |= kControlFlagDefaultExpression;
    return;
  }
  bool ok = true;
  if (defaultId == EFI_HII_DEFAULT_CLASS_STANDARD) ok = StoreValue(&gScope.Std, value.Data(), width);
  if (defaultId == kManufacturingDefaultId) ok = ok && StoreValue(&gScope.Mfg, value.Data(), width);
  ok = ok && AddDefaultEntry(defaultId, value.Data(), width);
  if (!ok) gScope.OutOfResources = true;
  gScope.Width = gScope.QuestionWidth != 0 ? gScope.QuestionWidth : width;
}

void ReadOptionOpcode(const UINT8 *op) {
  const UINT8 flags = IfrU8(op, kOptionFlagsOffset);
  if ((flags & (EFI_IFR_OPTION_DEFAULT | EFI_IFR_OPTION_DEFAULT_MFG)) == 0) return;
  GrowBuffer &value = gScope.Value;
  UINT16 width = 0;
  if (!ReadTypedValue(IfrU8(op, kOptionTypeOffset), op, kOptionValueOffset, &width, &value)) return;
  bool ok = true;
  if ((flags & EFI_IFR_OPTION_DEFAULT) != 0) ok = StoreValue(&gScope.Std, value.Data(), width);
  if ((flags & EFI_IFR_OPTION_DEFAULT_MFG) != 0) ok = ok && StoreValue(&gScope.Mfg, value.Data(), width);
  if (!ok) gScope.OutOfResources = true;
  gScope.Width = width;
}

// The entry width of an ordered list: that of the first option in its scope.
UINT16 OrderedListEntryWidth(const UINT8 *question) {
  UINT16 width = 1;
  IfrWalkScope(question, [&](const UINT8 *at, UINTN) {
    if (IfrOpCode(at) != EFI_IFR_ONE_OF_OPTION_OP) return true;
    width = IfrOptionValueWidth(IfrU8(at, kOptionTypeOffset));
    return false;
  });
  return width;
}

void SetRefresh(UINT32 units) {
  gScope.Flags = (gScope.Flags & ~kControlRefreshMask) | ((units << kControlRefreshShift) & kControlRefreshMask);
}

// The question opcode itself: its store, width and flags.
void ReadQuestionOpcode(EFI_HII_HANDLE handle, const UINT8 *op, const UINT8 *condition) {
  const UINT8 opcode = IfrOpCode(op);
  const bool question = IsIfrQuestionOpcode(opcode);
  if (question) gScope.QuestionFlags = IfrU8(op, kIfrQuestionFlagsOffset);
  if (question && opcode != EFI_IFR_REF_OP) {
    gScope.VarIndex = GetQuestionVariable(IfrU16(op, kIfrVarStoreIdOffset), handle, op);
  }
  switch (opcode) {
    case EFI_IFR_ONE_OF_OP:
    case EFI_IFR_NUMERIC_OP:
    case EFI_IFR_PASSWORD_OP:
    case EFI_IFR_STRING_OP:
      gScope.QuestionWidth = GetIfrStorageWidth(op);
      break;
    case EFI_IFR_CHECKBOX_OP: {
      gScope.QuestionWidth = GetIfrStorageWidth(op);
      const UINT8 flags = IfrU8(op, kCheckboxFlagsOffset);
      const UINT8 one = 1;
      bool ok = true;
      if ((flags & EFI_IFR_CHECKBOX_DEFAULT) != 0) ok = StoreValue(&gScope.Std, &one, 1);
      if ((flags & EFI_IFR_CHECKBOX_DEFAULT_MFG) != 0) ok = ok && StoreValue(&gScope.Mfg, &one, 1);
      if (!ok) gScope.OutOfResources = true;
      if ((flags & (EFI_IFR_CHECKBOX_DEFAULT | EFI_IFR_CHECKBOX_DEFAULT_MFG)) != 0) gScope.Width = 1;
      break;
    }
    case EFI_IFR_ACTION_OP:
      if (GetSuppressIfValue(condition, op) == kActionRefreshSelector) SetRefresh(kActionRefreshUnits);
      break;
    case EFI_IFR_DATE_OP:
    case EFI_IFR_TIME_OP:
      gScope.QuestionWidth = GetIfrStorageWidth(op);
      if ((IfrU8(op, kDateTimeFlagsOffset) & kDateTimeStorageMask) == kDateTimeStorageRtc) SetRefresh(kRtcRefreshUnits);
      break;
    case EFI_IFR_ORDERED_LIST_OP:
      // The list's bytes are its containers times the width of one entry.
      gScope.QuestionWidth =
          static_cast<UINT16>(IfrU8(op, kOrderedListMaxContainersOffset) * OrderedListEntryWidth(op));
      break;
    default:
      break;
  }
}

// Reads a question's own fields and its scope. `secondPass` suppresses the marking of checks.
void ReadQuestionScope(EFI_HII_HANDLE handle, const UINT8 *question, const UINT8 *condition, bool scopeSkipped,
                       bool secondPass) {
  gScope.Reset();
  ReadQuestionOpcode(handle, question, condition);
  IfrWalkScope(question, [&](const UINT8 *at, UINTN) {
    if (at == question) return true;
    const UINT8 opcode = IfrOpCode(at);
    switch (opcode) {
      case EFI_IFR_ONE_OF_OPTION_OP:
        ReadOptionOpcode(at);
        break;
      case EFI_IFR_LOCKED_OP:
        gScope.Locked = true;
        break;
      case EFI_IFR_INCONSISTENT_IF_OP:
      case EFI_IFR_NO_SUBMIT_IF_OP:
        if (!secondPass && scopeSkipped) gScope.Checks = true;
        break;
      case EFI_IFR_REFRESH_OP: {
        const UINT8 interval = IfrU8(at, kRefreshIntervalOffset);
        SetRefresh(interval < kRefreshIntervalLimit ? interval * kRefreshUnitsPerSecond : kRefreshSaturated);
        break;
      }
      case EFI_IFR_REFRESH_ID_OP:
        if (IfrLength(at) >= sizeof(EFI_IFR_REFRESH_ID)) gScope.Flags |= kControlFlagRefreshEvent;
        break;
      case EFI_IFR_DEFAULT_OP:
        ReadDefaultOpcode(handle, question, at);
        break;
      case EFI_IFR_VARSTORE_DEVICE_OP:
        if (gScope.DevicePathToken == 0) gScope.DevicePathToken = IfrU16(at, kVarStoreDevicePathOffset);
        break;
      case EFI_IFR_GUID_OP: {
        EFI_GUID guid = {};
        if (IfrField(at, kGuidOpcodeGuidOffset, &guid) && guid == gSpecialCheckboxGuid) gScope.SpecialCheckbox = true;
        break;
      }
      case EFI_IFR_MAP_OP:
      case EFI_IFR_READ_OP:
      case EFI_IFR_WRITE_OP:
        if (scopeSkipped) gScope.MapOpcode = true;
        break;
      default:
        break;
    }
    return true;
  });
  if (gScope.HasDefault())
    gScope.Width = gScope.QuestionWidth != 0 ? gScope.QuestionWidth : gScope.Width;
  else
    gScope.Width = 0;
  gScope.Flags &= ~(kControlFlagResetRequired | kControlFlagReadOnly | kControlFlagInteractive);
  if ((gScope.QuestionFlags & EFI_IFR_FLAG_READ_ONLY) != 0 || gScope.Locked) gScope.Flags |= kControlFlagReadOnly;
  if ((gScope.QuestionFlags & EFI_IFR_FLAG_CALLBACK) != 0) gScope.Flags |= kControlFlagInteractive;
  if ((gScope.QuestionFlags & EFI_IFR_FLAG_RESET_REQUIRED) != 0) gScope.Flags |= kControlFlagResetRequired;
}

// --- Form body ----------------------------------------------------------------------------------

struct FormSetContext {
  FORMSET_ITEM *Item;
  EFI_HII_HANDLE Handle;
  UINT8 *End;
  EFI_GUID Guid;
  UINT16 Title;
  UINT16 Class;
  UINT16 SubClass;
  bool Known;        // a formset of the static pages
  UINT16 EntryPage;  // the page of its first top form, once parsed: the one its row leads to
  UINT8 *Inherited;  // formset-level condition in force, or null
  EFI_STATUS Result;
  bool OutOfResources;
};

struct BodyContext {
  FormSetContext *FormSet;
  GrowBuffer *Page;
  bool Locked;
  UINT16 Counter;    // opcodes walked in the form so far: a question's ordinal
  bool SecondPass;   // the checks inside one question's scope
  UINT8 *Condition;  // outermost condition open in the body, or null
  UINTN ConditionDepth;
  GrowBuffer Scopes{64};  // the opcode each open scope was opened by
};

PAGE_INFO *PageHeader(GrowBuffer *page) {
  return reinterpret_cast<PAGE_INFO *>(page->Data());
}

UINT16 ControlTypeOf(UINT8 opcode) {
  switch (opcode) {
    case EFI_IFR_SUBTITLE_OP:
      return kControlTypeSubtitle;
    case EFI_IFR_TEXT_OP:
      return kControlTypeText;
    case EFI_IFR_ONE_OF_OP:
      return kControlTypeOneOf;
    case EFI_IFR_CHECKBOX_OP:
      return kControlTypeCheckbox;
    case EFI_IFR_NUMERIC_OP:
      return kControlTypeNumeric;
    case EFI_IFR_PASSWORD_OP:
      return kControlTypePassword;
    case EFI_IFR_ACTION_OP:
      return kControlTypeAction;
    case EFI_IFR_RESET_BUTTON_OP:
      return kControlTypeResetButton;
    case EFI_IFR_REF_OP:
      return kControlTypeRef;
    case EFI_IFR_INCONSISTENT_IF_OP:
      return kControlTypeInconsistentIf;
    case EFI_IFR_NO_SUBMIT_IF_OP:
      return kControlTypeNoSubmitIf;
    case EFI_IFR_RULE_OP:
      return kControlTypeRule;
    case EFI_IFR_DATE_OP:
      return kControlTypeDate;
    case EFI_IFR_TIME_OP:
      return kControlTypeTime;
    case EFI_IFR_STRING_OP:
      return kControlTypeString;
    case EFI_IFR_ORDERED_LIST_OP:
      return kControlTypeOrderedList;
    default:
      return 0;
  }
}

bool IsCheckType(UINT16 type) {
  return type == kControlTypeInconsistentIf || type == kControlTypeNoSubmitIf;
}

bool HasEmptyScope(const UINT8 *op) {
  const UINT8 *next = IfrNext(op);
  return IfrOpensScope(op) && next != nullptr && IfrOpCode(next) == EFI_IFR_END_OP;
}

// Opcodes inside `op`'s scope, its END included.
UINT16 CountScopeOpcodes(const UINT8 *op) {
  UINTN count = 0;
  IfrWalkScope(op, [&](const UINT8 *, UINTN) {
    ++count;
    return true;
  });
  return static_cast<UINT16>(count - 1);
}

UINT8 *WalkBody(BodyContext *body, UINT8 *first, const UINT8 *stop);

// Builds, appends and lists the control of one opcode.
bool MakeControl(BodyContext *body, UINT8 *op, UINT16 type, bool scopeSkipped) {
  FormSetContext *formSet = body->FormSet;
  const UINT8 opcode = IfrOpCode(op);
  UINT8 *condition = formSet->Inherited != nullptr ? formSet->Inherited : body->Condition;
  const bool check = IsCheckType(type);

  if (check) {
    gScope.Reset();
  } else {
    ReadQuestionScope(formSet->Handle, op, condition, scopeSkipped, body->SecondPass);
  }
  if (gScope.OutOfResources) return false;

  CONTROL_INFO header = {};
  header.HiiHandle = formSet->Handle;
  header.VarIndex = gScope.VarIndex;
  if (IsIfrQuestionOpcode(opcode)) header.QuestionId = IfrU16(op, kIfrQuestionIdOffset);
  if (opcode == EFI_IFR_RULE_OP) header.QuestionId = IfrU8(op, kRuleIdOffset);
  header.DevicePathToken = IfrOpensScope(op) ? gScope.DevicePathToken : 0;
  header.ControlType = type;
  header.PageIndex = PageHeader(body->Page)->PageId;
  header.DestPage = kNoDestPage;
  if (opcode == EFI_IFR_REF_OP) {
    UINT16 formId = 0;
    header.DestPage = IfrField(op, kRefFormIdOffset, &formId) ? GetFormPage(formId) : 0;
    if (IfrLength(op) >= kRef2MinLength) header.DestQuestionId = IfrU16(op, kRefQuestionIdOffset);
  }
  header.Flags = gScope.Flags | kControlFlagCreatable;
  if (body->Locked) header.Flags |= kControlFlagReadOnly;
  if (opcode == EFI_IFR_SUBTITLE_OP) {
    header.PromptToken = IfrU16(op, kIfrPromptOffset);
  } else if (!check && opcode != EFI_IFR_RULE_OP) {
    header.HelpToken = IfrU16(op, kIfrHelpOffset);
    header.PromptToken = IfrU16(op, kIfrPromptOffset);
  }
  header.ScanCount = body->Counter;
  header.QuestionOpcode = check ? nullptr : op;
  header.ConditionOpcode = opcode == EFI_IFR_RULE_OP ? IfrNext(op) : condition;
  header.Width = header.DataWidth = gScope.Width;
  header.DefaultCount = static_cast<UINT8>(gScope.DefaultCount);
  if ((PageHeader(body->Page)->Flags & kPageFlagStandardMap) != 0 && gScope.MapOpcode) {
    header.Flags |= kControlFlagStandardMap;
  }
  if (type == kControlTypeCheckbox && gScope.SpecialCheckbox) header.ControlType = kControlTypeSpecialCheckbox;

  // The record: header, manufacturing and standard defaults, then the default list.
  const UINT16 width = header.DataWidth;
  const UINTN size = ControlRecordSize(width, header.DefaultCount);
  GrowBuffer &record = gScope.Record;
  record.Clear();
  if (!record.Append(nullptr, size)) return false;
  std::memset(record.Data(), 0, size);
  std::memcpy(record.Data(), &header, sizeof(header));
  auto *control = reinterpret_cast<CONTROL_INFO *>(record.Data());
  const auto copyValue = [width](UINT8 *to, const UINT8 *from, UINT16 fromWidth) {
    if (from != nullptr) std::memcpy(to, from, fromWidth < width ? fromWidth : width);
  };
  if (width != 0) {
    if (gScope.Mfg.Set) copyValue(ControlMfgDefault(control), gScope.Mfg.Bytes.Data(), gScope.Mfg.Width);
    if (gScope.Std.Set) copyValue(ControlStdDefault(control), gScope.Std.Bytes.Data(), gScope.Std.Width);
    const UINT8 *entry = gScope.Entries.Data();
    for (UINTN index = 0; index < header.DefaultCount; ++index) {
      UINT16 id = 0;
      UINT16 entryWidth = 0;
      std::memcpy(&id, entry, sizeof(id));
      std::memcpy(&entryWidth, entry + sizeof(id), sizeof(entryWidth));
      CONTROL_DEFAULT *target = ControlDefaultEntry(control, index);
      target->DefaultId = id;
      copyValue(target->Value, entry + 2 * sizeof(UINT16), entryWidth);
      entry += 2 * sizeof(UINT16) + entryWidth;
    }
  }
  UINT32 offset = 0;
  if (EFI_ERROR(AppendControl(control, size, &offset)) || EFI_ERROR(AppendControlToPage(body->Page, offset))) {
    return false;
  }
  CONTROL_INFO *appended = BuildControl(offset);
  if (appended != nullptr && (appended->Flags & kControlFlagRefreshEvent) != 0 && RegisterRefreshEvent != nullptr) {
    RegisterRefreshEvent(appended);
  }

  // Checks inside the question's scope become controls of their own, right behind it.
  if (gScope.Checks && !body->SecondPass) {
    BodyContext nested{};
    nested.FormSet = formSet;
    nested.Page = body->Page;
    nested.Locked = body->Locked;
    nested.Counter = static_cast<UINT16>(body->Counter + 1);
    nested.SecondPass = true;
    UINT8 *saved = formSet->Inherited;
    formSet->Inherited = nullptr;
    if (WalkBody(&nested, IfrNext(op), IfrSkipScope(op)) == nullptr) formSet->OutOfResources = true;
    formSet->Inherited = saved;
  }
  return !formSet->OutOfResources;
}

// Walks a form body from `first` to the END that closes it, or in the second pass to `stop`, the
// end of one question's scope. Returns the opcode behind the walk; null when the pool ran out.
UINT8 *WalkBody(BodyContext *body, UINT8 *first, const UINT8 *stop) {
  FormSetContext *formSet = body->FormSet;
  UINT8 *at = first;
  while (at != nullptr && at < formSet->End && at != stop) {
    const UINT8 length = IfrLength(at);
    if (length < kIfrHeaderSize || length > static_cast<UINTN>(formSet->End - at)) return formSet->End;
    const UINT8 opcode = IfrOpCode(at);
    if (opcode == EFI_IFR_END_OP) {
      if (body->Scopes.Size() == 0) return at + length;  // the END of the form or question
      const UINT8 closed = body->Scopes.Data()[body->Scopes.Size() - 1];
      body->Scopes.Shrink(1);
      if (IsIfrConditionOpcode(closed) && body->ConditionDepth > 0 && --body->ConditionDepth == 0) {
        body->Condition = nullptr;
      }
      ++body->Counter;
      at += length;
      continue;
    }
    const UINT16 type = ControlTypeOf(opcode);
    if (IsIfrConditionOpcode(opcode) && IfrOpensScope(at)) {
      if (body->ConditionDepth == 0) body->Condition = at;
      ++body->ConditionDepth;
    }
    // A question's scope is read by ReadQuestionScope and walked past; a SUBTITLE's scope only
    // when it is empty, for a SUBTITLE groups the statements in it.
    const bool skip =
        type != 0 && !IsCheckType(type) && IfrOpensScope(at) && (opcode != EFI_IFR_SUBTITLE_OP || HasEmptyScope(at));
    if (type != 0 && !MakeControl(body, at, type, skip)) {
      formSet->OutOfResources = true;
      return nullptr;
    }
    switch (opcode) {
      case EFI_IFR_LOCKED_OP:
        body->Locked = true;
        break;
      case EFI_IFR_VARSTORE_OP:
      case EFI_IFR_VARSTORE_NAME_VALUE_OP:
      case EFI_IFR_VARSTORE_EFI_OP:
        if (EFI_ERROR(ParseVarStore(at, formSet->Handle))) {
          formSet->OutOfResources = true;
          return nullptr;
        }
        break;
      case EFI_IFR_MODAL_TAG_OP:
        if (!body->SecondPass) PageHeader(body->Page)->Flags |= kPageFlagModal;
        break;
      default:
        break;
    }
    if (skip) {
      body->Counter = static_cast<UINT16>(body->Counter + 1 + CountScopeOpcodes(at));
      at = IfrSkipScope(at);
      continue;
    }
    if (IfrOpensScope(at) && !body->Scopes.Append(&opcode, sizeof(opcode))) {
      formSet->OutOfResources = true;
      return nullptr;
    }
    ++body->Counter;
    at += length;
  }
  return at != nullptr ? at : formSet->End;
}

bool IsRequestedAtTopLevel(const EFI_GUID &guid) {
  if (gSendFormRequest.HasFormSetGuid) return guid == gSendFormRequest.FormSetGuid;
  return !(guid == gEfiHiiDriverHealthFormsetGuid) && !(guid == gEfiHiiUserCredentialFormsetGuid);
}

// The title of a FORM_MAP: that of its standard method, else of its first.
UINT16 FormMapTitle(const UINT8 *op, bool *standard) {
  *standard = false;
  UINT16 first = 0;
  for (UINTN at = kFormMapMethodsOffset; at + kFormMapMethodSize <= IfrLength(op); at += kFormMapMethodSize) {
    EFI_IFR_FORM_MAP_METHOD method;
    std::memcpy(&method, op + at, sizeof(method));
    if (at == kFormMapMethodsOffset) first = method.MethodTitle;
    if (GuidBytesEqual(&method.MethodIdentifier, &gEfiHiiStandardFormGuid)) {
      *standard = true;
      return method.MethodTitle;
    }
  }
  return first;
}

// A page for a FORM or FORM_MAP: its record, its controls, then the page appended. *next receives
// the opcode behind the form.
EFI_STATUS ParsePage(FormSetContext *formSet, UINT8 *formOp, UINT8 **next) {
  const bool isMap = IfrOpCode(formOp) == EFI_IFR_FORM_MAP_OP;
  if (isMap && IfrLength(formOp) < kFormMapMinLength) return EFI_INVALID_PARAMETER;

  PAGE_INFO header = {};
  header.HiiHandle = formSet->Handle;
  header.FormId = IfrU16(formOp, kFormIdOffset);
  header.PageId = static_cast<UINT16>(BuildPageCount());
  const UINT32 guidInfo = FindOrAddGuidInfo(&formSet->Guid, formSet->Class, formSet->SubClass);
  if (guidInfo == kNoGuidInfo) return EFI_OUT_OF_RESOURCES;
  header.GuidInfoIndex = static_cast<UINT16>(guidInfo);
  header.ParentPage = GetFormParentPage(header.PageId);
  if (isMap) {
    bool standard = false;
    header.TitleToken = FormMapTitle(formOp, &standard);
    if (standard) header.Flags |= kPageFlagStandardMap;
  } else {
    header.TitleToken = IfrU16(formOp, kFormTitleOffset);
  }

  // A top form of a formset the build did not know.
  bool openedByRequest = false;
  if (!formSet->Known && header.ParentPage == 0) {
    const bool driverHealth = formSet->Guid == gEfiHiiDriverHealthFormsetGuid;
    const bool credential = formSet->Guid == gEfiHiiUserCredentialFormsetGuid;
    header.TitleToken = formSet->Title;
    if (!gSendFormRequest.Active) {
      // One row per formset lists the drivers' pages, and "DynamicPageCount" counts formsets: only
      // the first top form hangs under that list; the formset's other top forms (reached from its
      // driver's callbacks) go back to it.
      if (!driverHealth && !credential) {
        if (formSet->EntryPage == 0) {
          header.Flags |= kPageFlagDefaultParent;
          formSet->EntryPage = header.PageId;
        } else {
          header.ParentPage = formSet->EntryPage;
        }
      }
      if (driverHealth) formSet->Result = EFI_ABORTED;
    }
    header.Flags |= kPageFlagNotTopLevel;
    if ((header.Flags & kPageFlagDefaultParent) != 0) header.ParentPage = gDefaultParentPage;
    if (header.ParentPage == 0 && gSendFormRequest.Active && IsRequestedAtTopLevel(formSet->Guid)) {
      header.Flags &= ~kPageFlagNotTopLevel;
      openedByRequest = gSendFormRequest.HasFormSetGuid;
    }
  }

  GrowBuffer page(kEmptyPageRecordSize * 4);
  if (!page.Append(&header, sizeof(header)) || !page.Append(nullptr, kEmptyPageRecordSize - sizeof(header))) {
    return EFI_OUT_OF_RESOURCES;
  }
  if (IfrOpensScope(formOp)) {
    BodyContext body{};
    body.FormSet = formSet;
    body.Page = &page;
    body.Counter = 1;  // the FORM itself
    *next = WalkBody(&body, IfrNext(formOp), nullptr);
    if (*next == nullptr) return EFI_OUT_OF_RESOURCES;
  } else {
    *next = IfrNext(formOp);
  }
  const UINT32 count = PageHeader(&page)->ControlCount;
  if (count > kMaxPageControls) ReportSetupDataLimit(u"Reached QRX Maximum supported Controls");
  const EFI_STATUS appended = AppendPage(PageHeader(&page), PageRecordSize(count));
  UINT32 *opened = gSendFormRequest.OpenedPage;
  if (!EFI_ERROR(appended) && openedByRequest && opened != nullptr && *opened == 0) *opened = header.PageId;
  return appended;
}

bool IsKnownFormSet(const EFI_GUID &guid) {
  for (UINTN index = 0; index < gStaticGuidCount; ++index) {
    if (gStaticGuids[index] == guid) return true;
  }
  return false;
}

bool IsBrowsableClass(const UINT8 *formSetOp) {
  EFI_GUID classGuid = {};
  if (!IfrField(formSetOp, kFormSetClassGuidOffset, &classGuid)) return false;
  return classGuid == gEfiHiiPlatformSetupFormsetGuid || classGuid == gEfiHiiDriverHealthFormsetGuid;
}

// The FORM_SET opcode: the formset's default store, its form graph and its root entry.
EFI_STATUS OpenFormSet(FormSetContext *formSet, const UINT8 *op) {
  IfrField(op, kFormSetGuidOffset, &formSet->Guid);
  formSet->Title = IfrU16(op, kFormSetTitleOffset);
  formSet->Known = IsKnownFormSet(formSet->Guid);

  UINT32 setupIndex = 0;
  if (!FindSetupVariable(&formSet->Guid, &setupIndex)) {
    VARIABLE_INFO store = {};
    store.VendorGuid = formSet->Guid;
    StrCpy(store.Name, u"Setup");
    store.Attributes = kDefaultVariableAttributes;
    const EFI_STATUS status = AppendVariable(&store, &setupIndex);
    if (EFI_ERROR(status)) return status;
  }
  if (EFI_ERROR(MapVarStore(0, setupIndex, formSet->Handle))) return EFI_OUT_OF_RESOURCES;

  const auto firstPage = static_cast<UINT16>(BuildPageCount());
  EFI_STATUS status = BuildFormGraph(op, firstPage);
  if (EFI_ERROR(status)) return status;

  // The formset's entry on the root page, behind a blank (two before the eighth entry).
  if (EFI_ERROR(AppendControlToRootPage(0))) return EFI_OUT_OF_RESOURCES;
  if (gRootEntryCount == kRootEntriesBeforeGap && EFI_ERROR(AppendControlToRootPage(0))) return EFI_OUT_OF_RESOURCES;
  CONTROL_INFO entry = {};
  entry.HiiHandle = formSet->Handle;
  entry.ControlType = kControlTypeRef;
  entry.DestPage = firstPage;
  entry.Flags = kControlFlagCreatable;
  UINT32 offset = 0;
  status = AppendControl(&entry, sizeof(entry), &offset);
  if (EFI_ERROR(status)) return status;
  if (EFI_ERROR(AppendControlToRootPage(offset))) return EFI_OUT_OF_RESOURCES;
  ++gRootEntryCount;
  return EFI_SUCCESS;
}

}  // namespace

UINT32 FormsPackageLength(const UINT8 *package) {
  EFI_HII_PACKAGE_HEADER header;
  std::memcpy(&header, package, sizeof(header));
  return header.Length;
}

UINT8 FormsPackageType(const UINT8 *package) {
  EFI_HII_PACKAGE_HEADER header;
  std::memcpy(&header, package, sizeof(header));
  return static_cast<UINT8>(header.Type);
}

UINT8 *CopyFormsPackage(const UINT8 *package, UINTN length) {
  if (package == nullptr || length < kPackageHeaderSize) return nullptr;
  auto *copy = static_cast<UINT8 *>(EfiLibAllocateZeroPool(length + kIfrChainTerminatorSize));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, package, length);
  IfrTerminateChain(copy + kPackageHeaderSize, length - kPackageHeaderSize);
  return copy;
}

void SetStaticFormSetGuids(const EFI_GUID *guids, UINTN count) {
  gStaticGuids = guids;
  gStaticGuidCount = count;
}

EFI_STATUS ParseFormSet(FORMSET_ITEM *item) {
  if (item == nullptr || item->Package == nullptr) return EFI_INVALID_PARAMETER;
  if (FormsPackageType(item->Package) != EFI_HII_PACKAGE_FORMS) return EFI_UNSUPPORTED;
  const UINT32 length = FormsPackageLength(item->Package);
  if (length < kPackageHeaderSize) return EFI_UNSUPPORTED;

  FormSetContext formSet = {};
  formSet.Item = item;
  formSet.Handle = item->HiiHandle;
  formSet.End = item->Package + length;
  formSet.Result = EFI_SUCCESS;
  GrowBuffer scopes(64);
  EFI_STATUS status = EFI_SUCCESS;

  UINT8 *at = item->Package + kPackageHeaderSize;
  while (at < formSet.End && !EFI_ERROR(status)) {
    const UINT8 opLength = IfrLength(at);
    if (opLength < kIfrHeaderSize || opLength > static_cast<UINTN>(formSet.End - at)) break;
    const UINT8 opcode = IfrOpCode(at);
    UINT8 *next = at + opLength;
    switch (opcode) {
      case EFI_IFR_FORM_SET_OP:
        if (!IsBrowsableClass(at)) {
          formSet.Inherited = nullptr;
          formSet.Result = EFI_ABORTED;
          next = formSet.End;  // the rest of the package is skipped
          break;
        }
        status = OpenFormSet(&formSet, at);
        break;
      case EFI_IFR_VARSTORE_OP:
      case EFI_IFR_VARSTORE_NAME_VALUE_OP:
      case EFI_IFR_VARSTORE_EFI_OP:
        status = ParseVarStore(at, formSet.Handle);
        break;
      case EFI_IFR_GUID_OP: {
        const UINT8 extension = IfrU8(at, kGuidExtensionOffset);
        if (extension == kGuidExtensionClass) formSet.Class = IfrU16(at, kGuidClassValueOffset);
        if (extension == kGuidExtensionSubClass) formSet.SubClass = IfrU16(at, kGuidClassValueOffset);
        break;
      }
      case EFI_IFR_SUPPRESS_IF_OP:
      case EFI_IFR_GRAY_OUT_IF_OP:
      case EFI_IFR_DISABLE_IF_OP:
        if (formSet.Inherited == nullptr && IfrOpensScope(at)) formSet.Inherited = at;
        break;
      case EFI_IFR_FORM_OP:
      case EFI_IFR_FORM_MAP_OP:
        status = ParsePage(&formSet, at, &next);
        if (formSet.OutOfResources) status = EFI_OUT_OF_RESOURCES;
        break;
      case EFI_IFR_END_OP:
        if (scopes.Size() != 0) {
          const UINT8 closed = scopes.Data()[scopes.Size() - 1];
          scopes.Shrink(1);
          if (closed == EFI_IFR_FORM_SET_OP) {
            FreeFormGraph();
            next = formSet.End;  // the formset ends here
          } else if (closed == EFI_IFR_SUPPRESS_IF_OP || closed == EFI_IFR_GRAY_OUT_IF_OP ||
                     closed == EFI_IFR_DISABLE_IF_OP) {
            formSet.Inherited = nullptr;
          }
        }
        break;
      default:
        break;
    }
    if (opcode != EFI_IFR_END_OP && opcode != EFI_IFR_FORM_OP && opcode != EFI_IFR_FORM_MAP_OP && IfrOpensScope(at) &&
        next != formSet.End && !scopes.Append(&opcode, sizeof(opcode))) {
      status = EFI_OUT_OF_RESOURCES;
    }
    at = next;
  }
  FreeVarStoreMap();
  FreeFormGraph();
  gScope.Free();
  if (status == EFI_OUT_OF_RESOURCES) return status;
  item->State = kFormSetCovered;
  return EFI_ERROR(status) ? status : formSet.Result;
}
