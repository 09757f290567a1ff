// Builds real IFR bytes for forms tests: one call per opcode, scopes opened by the opcodes that take
// them and closed with End(). Package() wraps the opcodes in a forms package, PackageList() in a
// package list with an optional string package and the end package. Offsets of opcodes (for
// pointers into a package copy) come from Mark().
#pragma once

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "uefi/hii.h"
#include "uefi/ifr.h"

namespace forms_test {

// The question header of an opcode.
struct Question {
  UINT16 Prompt = 0;
  UINT16 Help = 0;
  UINT16 QuestionId = 0;
  UINT16 VarStoreId = 0;
  UINT16 VarOffset = 0;  // or the name's string id of a name/value store
  UINT8 Flags = 0;
};

class IfrBuilder {
 public:
  // --- Formset level --------------------------------------------------------------------------
  IfrBuilder &FormSet(const EFI_GUID &guid, UINT16 title, UINT16 help,
                      const EFI_GUID &classGuid = gEfiHiiPlatformSetupFormsetGuid) {
    Bytes op = Header(EFI_IFR_FORM_SET_OP, true);
    Guid(&op, guid);
    U16(&op, title);
    U16(&op, help);
    op.push_back(1);  // one class GUID
    Guid(&op, classGuid);
    return Emit(op);
  }
  // A FORM_SET of the 23 bytes that hold no class GUID.
  IfrBuilder &BareFormSet(const EFI_GUID &guid, UINT16 title) {
    Bytes op = Header(EFI_IFR_FORM_SET_OP, true);
    Guid(&op, guid);
    U16(&op, title);
    U16(&op, 0);
    op.push_back(0);
    return Emit(op);
  }
  // The GUID extension opcodes for class (3) and subclass (4).
  IfrBuilder &ClassOpcode(UINT16 value) { return GuidExtension(3, value); }
  IfrBuilder &SubClassOpcode(UINT16 value) { return GuidExtension(4, value); }
  IfrBuilder &GuidExtension(UINT8 code, UINT16 value) {
    Bytes op = Header(EFI_IFR_GUID_OP, false);
    Guid(&op, EfiGuid("0F0B1735-87A0-4193-B266-538C38AF48CE"));
    op.push_back(code);
    U16(&op, value);
    return Emit(op);
  }
  IfrBuilder &GuidOpcode(const EFI_GUID &guid, std::initializer_list<UINT8> data = {}) {
    Bytes op = Header(EFI_IFR_GUID_OP, false);
    Guid(&op, guid);
    op.insert(op.end(), data.begin(), data.end());
    return Emit(op);
  }
  IfrBuilder &VarStore(const EFI_GUID &guid, UINT16 id, UINT16 size, const std::string &name) {
    Bytes op = Header(EFI_IFR_VARSTORE_OP, false);
    Guid(&op, guid);
    U16(&op, id);
    U16(&op, size);
    op.insert(op.end(), name.begin(), name.end());
    op.push_back(0);
    return Emit(op);
  }
  IfrBuilder &VarStoreEfi(const EFI_GUID &guid, UINT16 id, UINT32 attributes, UINT16 size, const std::string &name) {
    Bytes op = Header(EFI_IFR_VARSTORE_EFI_OP, false);
    U16(&op, id);
    Guid(&op, guid);
    U32(&op, attributes);
    U16(&op, size);
    op.insert(op.end(), name.begin(), name.end());
    op.push_back(0);
    return Emit(op);
  }
  IfrBuilder &VarStoreNameValue(const EFI_GUID &guid, UINT16 id) {
    Bytes op = Header(EFI_IFR_VARSTORE_NAME_VALUE_OP, false);
    U16(&op, id);
    Guid(&op, guid);
    return Emit(op);
  }
  IfrBuilder &DefaultStore(UINT16 name, UINT16 id) {
    Bytes op = Header(EFI_IFR_DEFAULTSTORE_OP, false);
    U16(&op, name);
    U16(&op, id);
    return Emit(op);
  }

  // --- Forms ----------------------------------------------------------------------------------
  IfrBuilder &Form(UINT16 formId, UINT16 title) {
    Bytes op = Header(EFI_IFR_FORM_OP, true);
    U16(&op, formId);
    U16(&op, title);
    return Emit(op);
  }
  IfrBuilder &FormMap(UINT16 formId, std::initializer_list<std::pair<UINT16, EFI_GUID>> methods) {
    Bytes op = Header(EFI_IFR_FORM_MAP_OP, true);
    U16(&op, formId);
    for (const auto &[title, guid] : methods) {
      U16(&op, title);
      Guid(&op, guid);
    }
    return Emit(op);
  }
  IfrBuilder &Subtitle(UINT16 prompt, bool scope = false) {
    Bytes op = Header(EFI_IFR_SUBTITLE_OP, scope);
    U16(&op, prompt);
    U16(&op, 0);
    op.push_back(0);
    return Emit(op);
  }
  IfrBuilder &Text(UINT16 prompt, UINT16 help, UINT16 textTwo = 0) {
    Bytes op = Header(EFI_IFR_TEXT_OP, false);
    U16(&op, prompt);
    U16(&op, help);
    U16(&op, textTwo);
    return Emit(op);
  }
  IfrBuilder &Locked() { return Emit(Header(EFI_IFR_LOCKED_OP, false)); }
  IfrBuilder &ModalTag() { return Emit(Header(EFI_IFR_MODAL_TAG_OP, false)); }

  // --- Questions (each opens a scope unless told otherwise) --------------------------------------
  IfrBuilder &OneOf(const Question &q, UINT8 flags = EFI_IFR_NUMERIC_SIZE_1) {
    Bytes op = QuestionOp(EFI_IFR_ONE_OF_OP, q, true);
    op.push_back(flags);
    MinMaxStep(&op, flags, 0, 0xFF, 1);
    return Emit(op);
  }
  IfrBuilder &Option(UINT16 text, UINT8 flags, UINT8 type, UINT64 value) {
    Bytes op = Header(EFI_IFR_ONE_OF_OPTION_OP, false);
    U16(&op, text);
    op.push_back(flags);
    op.push_back(type);
    const size_t width = type == EFI_IFR_TYPE_NUM_SIZE_16   ? 2
                         : type == EFI_IFR_TYPE_NUM_SIZE_32 ? 4
                         : type == EFI_IFR_TYPE_NUM_SIZE_64 ? 8
                                                            : 1;
    for (size_t i = 0; i < width; ++i) op.push_back(static_cast<UINT8>(value >> (8 * i)));
    return Emit(op);
  }
  IfrBuilder &Checkbox(const Question &q, UINT8 flags = 0, bool scope = true) {
    Bytes op = QuestionOp(EFI_IFR_CHECKBOX_OP, q, scope);
    op.push_back(flags);
    return Emit(op);
  }
  IfrBuilder &Numeric(const Question &q, UINT8 flags, UINT64 minimum, UINT64 maximum, UINT64 step, bool scope = true) {
    Bytes op = QuestionOp(EFI_IFR_NUMERIC_OP, q, scope);
    op.push_back(flags);
    MinMaxStep(&op, flags, minimum, maximum, step);
    return Emit(op);
  }
  IfrBuilder &Password(const Question &q, UINT16 minSize, UINT16 maxSize, bool scope = false) {
    Bytes op = QuestionOp(EFI_IFR_PASSWORD_OP, q, scope);
    U16(&op, minSize);
    U16(&op, maxSize);
    return Emit(op);
  }
  IfrBuilder &String(const Question &q, UINT8 minSize, UINT8 maxSize, bool scope = true) {
    Bytes op = QuestionOp(EFI_IFR_STRING_OP, q, scope);
    op.push_back(minSize);
    op.push_back(maxSize);
    op.push_back(0);
    return Emit(op);
  }
  IfrBuilder &OrderedList(const Question &q, UINT8 maxContainers) {
    Bytes op = QuestionOp(EFI_IFR_ORDERED_LIST_OP, q, true);
    op.push_back(maxContainers);
    op.push_back(0);
    return Emit(op);
  }
  IfrBuilder &Date(const Question &q, UINT8 flags, bool scope = false) {
    Bytes op = QuestionOp(EFI_IFR_DATE_OP, q, scope);
    op.push_back(flags);
    return Emit(op);
  }
  IfrBuilder &Time(const Question &q, UINT8 flags, bool scope = false) {
    Bytes op = QuestionOp(EFI_IFR_TIME_OP, q, scope);
    op.push_back(flags);
    return Emit(op);
  }
  IfrBuilder &Action(const Question &q, UINT16 config, bool scope = false) {
    Bytes op = QuestionOp(EFI_IFR_ACTION_OP, q, scope);
    U16(&op, config);
    return Emit(op);
  }
  IfrBuilder &ResetButton(UINT16 prompt, UINT16 help, UINT16 defaultId) {
    Bytes op = Header(EFI_IFR_RESET_BUTTON_OP, false);
    U16(&op, prompt);
    U16(&op, help);
    U16(&op, defaultId);
    return Emit(op);
  }
  // REF to a form of this formset; with a question id (REF2), a formset (REF3) and a device path
  // string (REF4) as given.
  IfrBuilder &Ref(const Question &q, UINT16 formId) {
    Bytes op = QuestionOp(EFI_IFR_REF_OP, q, false);
    U16(&op, formId);
    return Emit(op);
  }
  IfrBuilder &Ref2(const Question &q, UINT16 formId, UINT16 questionId) {
    Bytes op = QuestionOp(EFI_IFR_REF_OP, q, false);
    U16(&op, formId);
    U16(&op, questionId);
    return Emit(op);
  }
  IfrBuilder &Ref3(const Question &q, UINT16 formId, UINT16 questionId, const EFI_GUID &formSet) {
    Bytes op = QuestionOp(EFI_IFR_REF_OP, q, false);
    U16(&op, formId);
    U16(&op, questionId);
    Guid(&op, formSet);
    return Emit(op);
  }
  IfrBuilder &Ref4(const Question &q, UINT16 formId, UINT16 questionId, const EFI_GUID &formSet, UINT16 path) {
    Bytes op = QuestionOp(EFI_IFR_REF_OP, q, false);
    U16(&op, formId);
    U16(&op, questionId);
    Guid(&op, formSet);
    U16(&op, path);
    return Emit(op);
  }
  IfrBuilder &Ref5(const Question &q, bool scope = true) { return Emit(QuestionOp(EFI_IFR_REF_OP, q, scope)); }

  // --- Defaults, refresh and scope contents -------------------------------------------------------
  IfrBuilder &Default(UINT16 defaultId, UINT8 type, UINT64 value) {
    Bytes op = Header(EFI_IFR_DEFAULT_OP, false);
    U16(&op, defaultId);
    op.push_back(type);
    const size_t width = type == EFI_IFR_TYPE_NUM_SIZE_8 || type == EFI_IFR_TYPE_BOOLEAN ? 1
                         : type == EFI_IFR_TYPE_NUM_SIZE_32                              ? 4
                         : type == EFI_IFR_TYPE_NUM_SIZE_64                              ? 8
                         : type == EFI_IFR_TYPE_TIME                                     ? 3
                         : type == EFI_IFR_TYPE_DATE                                     ? 4
                                                                                         : 2;
    for (size_t i = 0; i < width; ++i) op.push_back(static_cast<UINT8>(value >> (8 * i)));
    return Emit(op);
  }
  IfrBuilder &DefaultBuffer(UINT16 defaultId, std::initializer_list<UINT8> bytes) {
    Bytes op = Header(EFI_IFR_DEFAULT_OP, false);
    U16(&op, defaultId);
    op.push_back(EFI_IFR_TYPE_BUFFER);
    op.insert(op.end(), bytes.begin(), bytes.end());
    return Emit(op);
  }
  // The default target of a REF5: an EFI_HII_REF.
  IfrBuilder &DefaultRef(UINT16 defaultId, const EFI_HII_REF &target) {
    Bytes op = Header(EFI_IFR_DEFAULT_OP, false);
    U16(&op, defaultId);
    op.push_back(EFI_IFR_TYPE_REF);
    const auto *raw = reinterpret_cast<const UINT8 *>(&target);
    op.insert(op.end(), raw, raw + sizeof(target));
    return Emit(op);
  }
  // A DEFAULT whose value is the expression in its scope (close it with End()).
  IfrBuilder &DefaultExpression(UINT16 defaultId, UINT8 type) {
    Bytes op = Header(EFI_IFR_DEFAULT_OP, true);
    U16(&op, defaultId);
    op.push_back(type);
    return Emit(op);
  }
  IfrBuilder &Value() { return Emit(Header(EFI_IFR_VALUE_OP, true)); }
  IfrBuilder &Refresh(UINT8 seconds) {
    Bytes op = Header(EFI_IFR_REFRESH_OP, false);
    op.push_back(seconds);
    return Emit(op);
  }
  IfrBuilder &RefreshId(const EFI_GUID &group) {
    Bytes op = Header(EFI_IFR_REFRESH_ID_OP, false);
    Guid(&op, group);
    return Emit(op);
  }
  IfrBuilder &VarStoreDevice(UINT16 path) {
    Bytes op = Header(EFI_IFR_VARSTORE_DEVICE_OP, false);
    U16(&op, path);
    return Emit(op);
  }
  IfrBuilder &Rule(UINT8 ruleId) {
    Bytes op = Header(EFI_IFR_RULE_OP, true);
    op.push_back(ruleId);
    return Emit(op);
  }

  // --- Conditions and expressions ---------------------------------------------------------------
  IfrBuilder &SuppressIf() { return Emit(Header(EFI_IFR_SUPPRESS_IF_OP, true)); }
  IfrBuilder &GrayOutIf() { return Emit(Header(EFI_IFR_GRAY_OUT_IF_OP, true)); }
  IfrBuilder &DisableIf() { return Emit(Header(EFI_IFR_DISABLE_IF_OP, true)); }
  IfrBuilder &InconsistentIf(UINT16 error) {
    Bytes op = Header(EFI_IFR_INCONSISTENT_IF_OP, true);
    U16(&op, error);
    return Emit(op);
  }
  IfrBuilder &NoSubmitIf(UINT16 error) {
    Bytes op = Header(EFI_IFR_NO_SUBMIT_IF_OP, true);
    U16(&op, error);
    return Emit(op);
  }
  IfrBuilder &EqIdVal(UINT16 questionId, UINT16 value) {
    Bytes op = Header(EFI_IFR_EQ_ID_VAL_OP, false);
    U16(&op, questionId);
    U16(&op, value);
    return Emit(op);
  }
  IfrBuilder &True() { return Emit(Header(EFI_IFR_TRUE_OP, false)); }
  IfrBuilder &False() { return Emit(Header(EFI_IFR_FALSE_OP, false)); }
  IfrBuilder &Not() { return Emit(Header(EFI_IFR_NOT_OP, false)); }
  IfrBuilder &Uint8(UINT8 value) {
    Bytes op = Header(EFI_IFR_UINT8_OP, false);
    op.push_back(value);
    return Emit(op);
  }
  IfrBuilder &Uint16(UINT16 value) {
    Bytes op = Header(EFI_IFR_UINT16_OP, false);
    U16(&op, value);
    return Emit(op);
  }
  IfrBuilder &Map() { return Emit(Header(EFI_IFR_MAP_OP, true)); }
  IfrBuilder &End() { return Emit(Header(EFI_IFR_END_OP, false)); }
  // Any bytes, as one opcode or many: malformed input.
  IfrBuilder &Raw(std::initializer_list<UINT8> bytes) {
    ifr_.insert(ifr_.end(), bytes.begin(), bytes.end());
    return *this;
  }

  // The offset the next opcode gets, counted from the package start (its 4-byte header included).
  size_t Mark() const { return ifr_.size() + sizeof(EFI_HII_PACKAGE_HEADER); }
  const std::vector<UINT8> &Ifr() const { return ifr_; }

  // A forms package: the header (24-bit length, type 2) then the opcodes.
  std::vector<UINT8> Package() const { return WrapPackage(EFI_HII_PACKAGE_FORMS, ifr_); }

  static std::vector<UINT8> WrapPackage(UINT8 type, const std::vector<UINT8> &body) {
    std::vector<UINT8> package(sizeof(EFI_HII_PACKAGE_HEADER));
    const UINT32 length = static_cast<UINT32>(body.size() + package.size());
    package[0] = static_cast<UINT8>(length);
    package[1] = static_cast<UINT8>(length >> 8);
    package[2] = static_cast<UINT8>(length >> 16);
    package[3] = type;
    package.insert(package.end(), body.begin(), body.end());
    return package;
  }

  // A package list: the 20-byte list header, the given packages, the end package.
  static std::vector<UINT8> PackageList(const EFI_GUID &listGuid, std::initializer_list<std::vector<UINT8>> packages) {
    std::vector<UINT8> list(sizeof(EFI_HII_PACKAGE_LIST_HEADER));
    std::memcpy(list.data(), &listGuid, sizeof(listGuid));
    for (const auto &package : packages) list.insert(list.end(), package.begin(), package.end());
    const std::vector<UINT8> end = WrapPackage(EFI_HII_PACKAGE_END, {});
    list.insert(list.end(), end.begin(), end.end());
    const UINT32 length = static_cast<UINT32>(list.size());
    std::memcpy(list.data() + sizeof(EFI_GUID), &length, sizeof(length));
    return list;
  }

 private:
  using Bytes = std::vector<UINT8>;

  static Bytes Header(UINT8 opcode, bool scope) { return {opcode, static_cast<UINT8>(scope ? 0x80 : 0)}; }
  static void U16(Bytes *op, UINT16 value) {
    op->push_back(static_cast<UINT8>(value));
    op->push_back(static_cast<UINT8>(value >> 8));
  }
  static void U32(Bytes *op, UINT32 value) {
    for (int i = 0; i < 4; ++i) op->push_back(static_cast<UINT8>(value >> (8 * i)));
  }
  static void Guid(Bytes *op, const EFI_GUID &guid) {
    const auto *raw = reinterpret_cast<const UINT8 *>(&guid);
    op->insert(op->end(), raw, raw + sizeof(guid));
  }
  static Bytes QuestionOp(UINT8 opcode, const Question &q, bool scope) {
    Bytes op = Header(opcode, scope);
    U16(&op, q.Prompt);
    U16(&op, q.Help);
    U16(&op, q.QuestionId);
    U16(&op, q.VarStoreId);
    U16(&op, q.VarOffset);
    op.push_back(q.Flags);
    return op;
  }
  static void MinMaxStep(Bytes *op, UINT8 flags, UINT64 minimum, UINT64 maximum, UINT64 step) {
    const size_t width = size_t{1} << (flags & EFI_IFR_NUMERIC_SIZE);
    for (UINT64 value : {minimum, maximum, step}) {
      for (size_t i = 0; i < width; ++i) op->push_back(static_cast<UINT8>(value >> (8 * i)));
    }
  }
  IfrBuilder &Emit(Bytes op) {
    op[1] = static_cast<UINT8>((op[1] & 0x80) | (op.size() & 0x7F));
    ifr_.insert(ifr_.end(), op.begin(), op.end());
    return *this;
  }

  std::vector<UINT8> ifr_;
};

}  // namespace forms_test
