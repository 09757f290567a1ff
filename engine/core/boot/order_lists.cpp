#include "engine/core/boot/order_lists.h"

#include <cstring>

#include "engine/core/base/pool.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/base/variable.h"
#include "engine/core/boot/boot_options.h"
#include "engine/core/boot/legacy_order.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/screen/text_utils.h"
#include "engine/forms/cache/order_values.h"
#include "engine/forms/cache/variable_cache.h"
#include "engine/forms/ifr/ifr_walk.h"
#include "engine/forms/merge/formset_merge.h"
#include "engine/forms/storage/question.h"
#include "protocols/post_manager.h"
#include "uefi/global_variable.h"

namespace {

constexpr UINT16 kNoToken = 0xFFFF;
constexpr UINTN kOptionTokenOffset = 2;
constexpr UINTN kOptionFlagsOffset = 4;
constexpr UINTN kOptionValueOffset = 6;
// A template option must hold a 16-bit value and fit the clone's option slots.
constexpr UINTN kMinTemplateOption = kOptionValueOffset + sizeof(UINT16);
constexpr UINTN kMaxTemplateOption = 28;
constexpr UINTN kLanguageCodeChars = 16;
constexpr CHAR8 kFallbackLanguage[] = "en-US";

// --- Module state, reset in FreeOrderLists ---------------------------------------------------
LANGUAGE_INFO *gLanguages = nullptr;
UINTN gLanguageCount = 0;

// One name token per option, indexed like the option array; kNoToken until made.
struct TokenCache {
  UINT16 *Tokens = nullptr;
  UINTN Count = 0;
  EFI_HII_HANDLE Handle = nullptr;  // the package the tokens belong to
};
TokenCache gBootTokens;
TokenCache gDriverTokens;

void FreeLanguageArray(LANGUAGE_INFO **list, UINTN count) {
  for (UINTN i = 0; *list != nullptr && i < count; ++i) {
    FreePoolAndNull(&(*list)[i].AsciiCode);
    FreePoolAndNull(&(*list)[i].UnicodeCode);
    FreePoolAndNull(&(*list)[i].Name);
  }
  FreePoolAndNull(list);
}

void FreeLanguages() {
  FreeLanguageArray(&gLanguages, gLanguageCount);
  gLanguageCount = 0;
}

void BuildLanguageEntries();

// The list being replaced by a rebuild: an entry of the same code and name keeps its token, so a rebuild adds no
// second copy of a name the engine package already holds.
const LANGUAGE_INFO *gPreviousLanguages = nullptr;
UINTN gPreviousLanguageCount = 0;

UINT16 PreviousNameToken(const CHAR8 *code, const CHAR16 *name) {
  for (UINTN i = 0; i < gPreviousLanguageCount; ++i) {
    const LANGUAGE_INFO &old = gPreviousLanguages[i];
    if (old.AsciiCode == nullptr || old.Name == nullptr || name == nullptr || old.NameToken == 0 ||
        old.NameToken == kNoToken) {
      continue;
    }
    if (std::strcmp(old.AsciiCode, code) == 0 && StrCmp(old.Name, name) == 0) return old.NameToken;
  }
  return kNoToken;
}

// The tokens of another package name other strings there: a list built for a new package starts an empty cache.
void RememberHandle(TokenCache *cache, EFI_HII_HANDLE handle) {
  if (cache->Handle == handle) return;
  for (UINTN i = 0; i < cache->Count; ++i) cache->Tokens[i] = kNoToken;
  cache->Handle = handle;
}

void FreeTokens(TokenCache *cache) {
  FreePoolAndNull(&cache->Tokens);
  cache->Count = 0;
  cache->Handle = nullptr;
}

// Grows the cache with kNoToken to at least `count` entries; false when that fails.
bool GrowTokens(TokenCache *cache, UINTN count) {
  if (cache->Count >= count) return true;
  auto *tokens =
      static_cast<UINT16 *>(ReallocateZeroPool(cache->Tokens, cache->Count * sizeof(UINT16), count * sizeof(UINT16)));
  if (tokens == nullptr) return false;
  for (UINTN i = cache->Count; i < count; ++i) tokens[i] = kNoToken;
  cache->Tokens = tokens;
  cache->Count = count;
  return true;
}

bool SameText(const CHAR16 *a, const CHAR16 *b) {
  if (a == nullptr || b == nullptr) return a == b;
  while (*a != 0 && *a == *b) ++a, ++b;
  return *a == *b;
}

// The name token of option `index` in `handle`: cached for the package the last list was built
// for, else simply added. While a setup change is being recorded every call adds a new string.
UINT16 OptionToken(TokenCache *cache, EFI_HII_HANDLE handle, const CHAR16 *name, UINTN index) {
  if (name == nullptr) name = u"";
  if (handle != cache->Handle || gSetupModified || !GrowTokens(cache, index + 1)) {
    return AddStringAllLanguages(handle, name);
  }
  UINT16 &token = cache->Tokens[index];
  if (token != kNoToken) {
    CHAR16 *current = HiiGetString(handle, token, nullptr);
    if (!SameText(current, name)) SetStringInAllLanguages(handle, token, name);
    FreePoolAndNull(&current);
    return token;
  }
  token = AddStringAllLanguages(handle, name);
  return token;
}

// The first ONE_OF_OPTION inside the question's scope, when it can serve as the template of the
// written options (a 16-bit value, at most one option slot long).
const UINT8 *TemplateOption(const CONTROL_INFO *control) {
  const UINT8 *found = nullptr;
  if (control == nullptr || control->QuestionOpcode == nullptr) return nullptr;
  IfrWalkScope(control->QuestionOpcode, [&found](const UINT8 *at, UINTN depth) {
    if (depth == 1 && IfrOpCode(at) == EFI_IFR_ONE_OF_OPTION_OP) found = at;
    return found == nullptr;
  });
  if (found == nullptr) return nullptr;
  const UINTN length = IfrLength(found);
  if (length < kMinTemplateOption || length > kMaxTemplateOption) return nullptr;
  if (found[kOptionFlagsOffset + 1] != EFI_IFR_TYPE_NUM_SIZE_16) return nullptr;
  return found;
}

// Writes options behind a cloned question opcode, each a copy of the template.
class OptionWriter {
 public:
  // `options` options plus "Disabled" and the END; false when nothing can be written.
  bool Begin(CONTROL_INFO *control, UINTN options) {
    const UINT8 *model = TemplateOption(control);
    if (model == nullptr) return false;
    std::memcpy(template_, model, IfrLength(model));
    templateLength_ = IfrLength(model);
    UINT8 *question = CloneControlOpcodes(options + 2, control);
    if (question == nullptr) return false;
    at_ = question + IfrLength(question);
    return true;
  }
  void Add(UINT16 token, UINT8 flags, UINT16 value) {
    std::memcpy(at_, template_, templateLength_);
    std::memcpy(at_ + kOptionTokenOffset, &token, sizeof(token));
    at_[kOptionFlagsOffset] = flags;
    std::memcpy(at_ + kOptionValueOffset, &value, sizeof(value));
    at_ += templateLength_;
  }
  // The template option itself, as the formset wrote it.
  void AddModel() {
    std::memcpy(at_, template_, templateLength_);
    at_ += templateLength_;
  }
  void End() {
    at_[0] = EFI_IFR_END_OP;
    at_[1] = static_cast<UINT8>(kIfrHeaderSize | (template_[1] & kIfrScopeBit));
  }

 private:
  UINT8 template_[kMaxTemplateOption] = {};
  UINTN templateLength_ = 0;
  UINT8 *at_ = nullptr;
};

void AddDisabled(OptionWriter *writer, EFI_HII_HANDLE handle, UINT16 marker) {
  CHAR16 *text = HiiGetString(kEngineHiiHandleValue, kStrDisabled, nullptr);
  const UINT16 token = AddStringAllLanguages(handle, text != nullptr ? text : u"Disabled");
  FreePoolAndNull(&text);
  writer->Add(token, kOrderOptionFlags, marker);
}

// The question opcodes whose prompt a language list sets: every question but an action.
bool HasQuestionPrompt(const UINT8 *question) {
  const UINT8 opcode = IfrOpCode(question);
  return IsIfrQuestionOpcode(opcode) && opcode != EFI_IFR_ACTION_OP;
}

void TakeHelpToken(CONTROL_INFO *control) {
  control->HelpToken = IfrU16(control->QuestionOpcode, kIfrHelpOffset, control->HelpToken);
}

struct OptionArray {
  BOOT_OPTION_INFO *Options;
  UINTN Count;
  UINT16 Marker;
  TokenCache *Tokens;
};

void BuildOptionOrder(CONTROL_INFO *control, UINT16 position, const OptionArray &array, bool isDriver) {
  if (control == nullptr) return;
  UINTN visible = 0;
  for (UINTN i = 0; i < array.Count; ++i) visible += (array.Options[i].Attributes & kLoadOptionHidden) == 0;
  OptionWriter writer;
  const EFI_HII_HANDLE handle = control->HiiHandle;
  if (!writer.Begin(control, visible)) return;
  RememberHandle(array.Tokens, handle);
  for (UINTN i = 0; i < array.Count; ++i) {
    BOOT_OPTION_INFO *option = &array.Options[i];
    if ((option->Attributes & kLoadOptionHidden) != 0) continue;
    const UINT16 token = isDriver ? GetDriverOptionToken(handle, i) : GetBootOptionToken(handle, i);
    writer.Add(token, i == position ? kOrderOptionOwnPosition : kOrderOptionFlags, option->OptionNumber);
  }
  AddDisabled(&writer, handle, array.Marker);
  writer.End();
  TakeHelpToken(control);
}

// A deletion question lists "none" (its template option, entry 0) and then every option that can be deleted:
// hidden options too, legacy groups never (their devices belong to the legacy order).
void BuildDeletionList(CONTROL_INFO *control, const OptionArray &array, bool isDriver) {
  if (control == nullptr) return;
  UINTN deletable = 0;
  for (UINTN i = 0; i < array.Count; ++i) deletable += isDriver || !IsBbsBootOption(&array.Options[i]);
  OptionWriter writer;
  const EFI_HII_HANDLE handle = control->HiiHandle;
  if (!writer.Begin(control, deletable)) return;
  RememberHandle(array.Tokens, handle);
  writer.AddModel();
  for (UINTN i = 0; i < array.Count; ++i) {
    BOOT_OPTION_INFO *option = &array.Options[i];
    if (!isDriver && IsBbsBootOption(option)) continue;
    const UINT16 token = isDriver ? GetDriverOptionToken(handle, i) : GetBootOptionToken(handle, i);
    writer.Add(token, kOrderOptionFlags, option->OptionNumber);
  }
  writer.End();
  TakeHelpToken(control);
}

// The cached legacy order and the current option's group inside it.
struct LegacyGroup {
  UINT8 *Order = nullptr;  // a copy of the cached legacy order, owned
  UINTN Size = 0;
  UINTN Offset = 0;   // of the group
  UINTN Entries = 0;  // of the group
  UINT16 Entry(UINTN i) const { return LoadU16(Order + Offset + kLegacyGroupHeaderSize + 2 * i); }
  void SetEntry(UINTN i, UINT16 value) { StoreU16(Order + Offset + kLegacyGroupHeaderSize + 2 * i, value); }
};

// False when there is no current option, no cached order, or the group does not lie inside it.
bool LoadCurrentGroup(LegacyGroup *group) {
  if (gCurrentLegacyOption == nullptr) return false;
  group->Order = static_cast<UINT8 *>(CopyCachedVariable(kVarLegacyDevOrder, &group->Size));
  if (group->Order == nullptr) return false;
  const UINT64 offset = gCurrentLegacyOption->LegacyGroupOffset;
  if (offset > group->Size || group->Size - offset < kLegacyGroupHeaderSize) return false;
  const UINTN length = LoadU16(group->Order + offset + kLegacyGroupLengthOffset);
  if (length < 2 || length > group->Size - offset - kLegacyGroupLengthOffset) return false;
  group->Offset = static_cast<UINTN>(offset);
  group->Entries = length / 2 - 1;
  return true;
}

// The position of a storage offset inside the current group; false outside it.
bool PositionInGroup(const LegacyGroup &group, UINT32 storageOffset, UINTN *position) {
  const UINTN first = group.Offset + kLegacyGroupHeaderSize;
  if (storageOffset < first || (storageOffset - first) % 2 != 0) return false;
  *position = (storageOffset - first) / 2;
  return *position < group.Entries;
}

// The walk of boot menu items over the options (array order) or over the cached boot order, with
// the options missing from the order where its first marker stands.
UINTN FillMenuWalk(BOOLEAN inBootOrder, UINT16 *walk, bool *missingOrder) {
  UINTN count = 0;
  *missingOrder = false;
  if (!inBootOrder) {
    for (UINTN i = 0; i < gBootOptionCount; ++i) walk[count++] = gBootOptions[i].OptionNumber;
    return count;
  }
  UINTN size = 0;
  auto *cached = static_cast<UINT8 *>(CopyCachedVariable(kVarBootOrder, &size));
  if (cached == nullptr) {
    *missingOrder = true;
    return 0;
  }
  const UINTN cachedCount = size / sizeof(UINT16);
  for (UINTN i = 0; i < cachedCount && count < gBootOptionCount; ++i) {
    const UINT16 number = LoadU16(cached + 2 * i);
    if (number == gBootDisabledMarker) {
      for (UINTN r = 0; r < gBootOptionCount && count < gBootOptionCount; ++r) {
        bool listed = false;
        for (UINTN j = 0; j < i && !listed; ++j) listed = LoadU16(cached + 2 * j) == gBootOptions[r].OptionNumber;
        if (!listed) walk[count++] = gBootOptions[r].OptionNumber;
      }
      break;
    }
    walk[count++] = number;
  }
  FreePoolAndNull(&cached);
  return count;
}

bool InCachedOrder(UINT32 varIndex, UINT16 value, UINTN firstEntries) {
  UINTN size = 0;
  auto *cached = static_cast<UINT8 *>(CopyCachedVariable(varIndex, &size));
  if (cached == nullptr) return false;
  bool found = false;
  for (UINTN i = 0; i < size / 2 && i < firstEntries && !found; ++i) found = LoadU16(cached + 2 * i) == value;
  FreePoolAndNull(&cached);
  return found;
}

BOOLEAN IsEfiItemDisabled(const BOOT_OPTION_INFO *option, BOOLEAN checkOrder) {
  if (!checkOrder) return (option->Attributes & kLoadOptionActive) == 0;
  return !InCachedOrder(kVarBootOrder, option->OptionNumber, gBootOptionCount);
}

BOOLEAN IsLegacyItemDisabled(const BOOT_OPTION_INFO *option, UINTN device, BOOLEAN checkOrder) {
  if (IsEfiItemDisabled(option, checkOrder)) return TRUE;
  UINTN size = 0;
  auto *order = static_cast<UINT8 *>(CopyCachedVariable(kVarLegacyDevOrder, &size));
  if (order == nullptr) return TRUE;
  BOOLEAN disabled = TRUE;
  const UINT64 at = option->LegacyGroupOffset;
  if (at < size && size - at >= kLegacyGroupHeaderSize) {
    const UINTN length = LoadU16(order + at + kLegacyGroupLengthOffset);
    if (length >= 2 && length < size && length <= size - at - kLegacyGroupLengthOffset) {
      const UINTN entries = length / 2 - 1;
      const UINT8 *first = order + at + kLegacyGroupHeaderSize;
      if (!checkOrder) {
        disabled = device >= entries || LoadU16(first + 2 * device) == gBootDisabledMarker;
      } else if (option->LegacyDevices != nullptr && device < option->LegacyDeviceCount) {
        const UINT16 bbs = option->LegacyDevices[device].BbsIndex;
        disabled = TRUE;
        for (UINTN i = 0; i < entries && i < option->LegacyDeviceCount; ++i) {
          if (LoadU16(first + 2 * i) == bbs) disabled = FALSE;
        }
      }
    }
  }
  FreePoolAndNull(&order);
  return disabled;
}

CHAR16 *WideCopy(const CHAR8 *text) {
  const UINTN length = std::strlen(text);
  auto *wide = static_cast<CHAR16 *>(EfiLibAllocateZeroPool((length + 1) * sizeof(CHAR16)));
  if (wide == nullptr) return nullptr;
  for (UINTN i = 0; i < length; ++i) wide[i] = static_cast<UINT8>(text[i]);
  return wide;
}

// Appends one entry; false when memory runs out (the list keeps what it has).
bool AddLanguage(const CHAR8 *code, UINTN length) {
  auto *grown = static_cast<LANGUAGE_INFO *>(ReallocateZeroPool(gLanguages, gLanguageCount * sizeof(LANGUAGE_INFO),
                                                                (gLanguageCount + 1) * sizeof(LANGUAGE_INFO)));
  if (grown == nullptr) return false;
  gLanguages = grown;
  LANGUAGE_INFO &entry = gLanguages[gLanguageCount];
  entry.AsciiCode = static_cast<CHAR8 *>(EfiLibAllocateZeroPool(length + 1));
  if (entry.AsciiCode == nullptr) return false;
  std::memcpy(entry.AsciiCode, code, length);
  ++gLanguageCount;
  entry.UnicodeCode = WideCopy(entry.AsciiCode);
  entry.Name = HiiGetString(kEngineHiiHandleValue, kStrLanguageName, entry.UnicodeCode);
  // A new name gets its token only when a reader needs it (EnsureLanguageNameTokens): adding one name in every
  // language is the dearest part of the build, and the boot path reads only the codes.
  entry.NameToken = PreviousNameToken(entry.AsciiCode, entry.Name);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The language list.

void BuildLanguageList() {
  LANGUAGE_INFO *previous = gLanguages;
  gPreviousLanguages = previous;
  gPreviousLanguageCount = gLanguageCount;
  gLanguages = nullptr;
  gLanguageCount = 0;
  BuildLanguageEntries();
  gPreviousLanguages = nullptr;
  FreeLanguageArray(&previous, gPreviousLanguageCount);
  gPreviousLanguageCount = 0;
}

namespace {

void BuildLanguageEntries() {
  UINTN size = 0;
  auto *codes = static_cast<CHAR8 *>(GetVariableAlloc(u"PlatformLangCodes", &gEfiGlobalVariableGuid, nullptr, &size));
  bool any = false;
  for (UINTN start = 0; codes != nullptr && start < size;) {
    UINTN end = start;
    while (end < size && codes[end] != ';' && codes[end] != 0) ++end;
    if (end > start && end - start <= kLanguageCodeChars) {
      if (!AddLanguage(codes + start, end - start)) break;
      any = true;
    }
    if (end >= size || codes[end] == 0) break;
    start = end + 1;
  }
  FreePoolAndNull(&codes);
  if (any) return;
  auto *lang = static_cast<CHAR8 *>(GetVariableAlloc(u"PlatformLang", &gEfiGlobalVariableGuid, nullptr, &size));
  UINTN length = 0;
  while (lang != nullptr && length < size && length < kLanguageCodeChars && lang[length] != 0 && lang[length] != ';') {
    ++length;
  }
  if (length != 0) {
    AddLanguage(lang, length);
  } else {
    AddLanguage(kFallbackLanguage, sizeof(kFallbackLanguage) - 1);
  }
  FreePoolAndNull(&lang);
}

}  // namespace

void EnsureLanguageNameTokens() {
  for (UINTN i = 0; i < gLanguageCount; ++i) {
    LANGUAGE_INFO &entry = gLanguages[i];
    if (entry.NameToken != kNoToken && entry.NameToken != 0) continue;
    entry.NameToken =
        AddStringAllLanguages(kEngineHiiHandleValue, entry.Name != nullptr ? entry.Name : entry.UnicodeCode);
  }
}

UINTN GetLanguageCount() {
  return gLanguageCount;
}

const CHAR8 *GetLanguageCode(UINTN index) {
  return index < gLanguageCount ? gLanguages[index].AsciiCode : nullptr;
}

const LANGUAGE_INFO *EngineLanguages(UINTN *Count) {
  if (Count != nullptr) *Count = gLanguageCount;
  return gLanguages;
}

// The forms layer's view of the same list.
LANGUAGE_INFO *GetLanguageList(UINTN *Count) {
  if (Count != nullptr) *Count = gLanguageCount;
  return gLanguages;
}

void FreeOrderLists() {
  FreeLanguages();
  FreeTokens(&gBootTokens);
  FreeTokens(&gDriverTokens);
}

// ---------------------------------------------------------------------------------------------
// Option lists.

const UINT8 *GetSpecialConditionOpcode(const CONTROL_INFO *control, UINT32 *varIndex) {
  if (control == nullptr) return nullptr;
  if (varIndex != nullptr) *varIndex = GetConditionVarIndex(control);
  UINT32 ignored = 0;
  return FindSpecialCondition(control, &ignored, nullptr);
}

void BuildLanguageOptions(CONTROL_INFO *control) {
  if (control == nullptr || gLanguageCount == 0) return;
  const EFI_HII_HANDLE source = control->HiiHandle;
  OptionWriter writer;
  if (!writer.Begin(control, gLanguageCount)) return;
  for (UINTN i = 0; i < gLanguageCount; ++i) {
    LANGUAGE_INFO &entry = gLanguages[i];
    const CHAR16 *name = entry.Name != nullptr ? entry.Name : entry.UnicodeCode;
    const UINT16 token =
        SetStringInAllLanguages(kEngineHiiHandleValue, entry.NameToken == kNoToken ? 0 : entry.NameToken, name);
    if (token != 0 && token != kNoToken) entry.NameToken = token;
    writer.Add(entry.NameToken, kOrderOptionFlags, static_cast<UINT16>(i));
  }
  writer.End();
  // The prompt and help move into the engine's package with the options.
  UINT8 *question = control->QuestionOpcode;
  CHAR16 *prompt = HiiGetString(source, IfrU16(question, kIfrPromptOffset), nullptr);
  CHAR16 *help = HiiGetString(source, control->HelpToken, nullptr);
  const UINT16 promptToken = AddStringAllLanguages(kEngineHiiHandleValue, prompt != nullptr ? prompt : u"");
  const UINT16 helpToken = AddStringAllLanguages(kEngineHiiHandleValue, help != nullptr ? help : u"");
  FreePoolAndNull(&prompt);
  FreePoolAndNull(&help);
  if (promptToken != kNoToken && HasQuestionPrompt(question) &&
      IfrLength(question) >= kIfrPromptOffset + sizeof(UINT16)) {
    std::memcpy(question + kIfrPromptOffset, &promptToken, sizeof(promptToken));
  }
  if (helpToken != kNoToken) control->HelpToken = helpToken;
  control->HiiHandle = kEngineHiiHandleValue;
}

void BuildBootOrderOptions(CONTROL_INFO *control, UINT16 position) {
  BuildOptionOrder(control, position, {gBootOptions, gBootOptionCount, gBootDisabledMarker, &gBootTokens}, false);
}

void BuildDriverOrderOptions(CONTROL_INFO *control, UINT16 position) {
  BuildOptionOrder(control, position, {gDriverOptions, gDriverOptionCount, gDriverDisabledMarker, &gDriverTokens},
                   true);
}

void BuildDeleteBootOptionList(CONTROL_INFO *control) {
  BuildDeletionList(control, {gBootOptions, gBootOptionCount, gBootDisabledMarker, &gBootTokens}, false);
}

void BuildDeleteDriverOptionList(CONTROL_INFO *control) {
  BuildDeletionList(control, {gDriverOptions, gDriverOptionCount, gDriverDisabledMarker, &gDriverTokens}, true);
}

void BuildLegacyDevOrderOptions(CONTROL_INFO *control, UINT16 position) {
  // A boot-override page may select no legacy option: there is then no group to list.
  BOOT_OPTION_INFO *option = gCurrentLegacyOption;
  if (control == nullptr || option == nullptr) return;
  const UINTN devices = option->LegacyDevices != nullptr ? option->LegacyDeviceCount : 0;
  OptionWriter writer;
  const EFI_HII_HANDLE handle = control->HiiHandle;
  if (!writer.Begin(control, devices)) return;
  UINT8 *question = control->QuestionOpcode;
  if (IfrOpCode(question) == EFI_IFR_ONE_OF_OP) {
    const UINT64 moved = IfrU16(question, kIfrVarStoreInfoOffset) + option->LegacyGroupOffset + kLegacyGroupHeaderSize;
    const UINT16 offset = static_cast<UINT16>(moved);
    std::memcpy(question + kIfrVarStoreInfoOffset, &offset, sizeof(offset));
  }
  for (UINTN i = 0; i < devices; ++i) {
    const UINT16 token = AddStringAllLanguages(handle, option->LegacyDevices[i].Name);
    writer.Add(token, i == position ? kOrderOptionOwnPosition : kOrderOptionFlags, option->LegacyDevices[i].BbsIndex);
  }
  AddDisabled(&writer, handle, gBootDisabledMarker);
  writer.End();
  TakeHelpToken(control);
}

UINT16 GetBootOptionToken(EFI_HII_HANDLE handle, UINTN optionIndex) {
  if (optionIndex >= gBootOptionCount) return kNoToken;
  return OptionToken(&gBootTokens, handle, GetBootOptionName(&gBootOptions[optionIndex]), optionIndex);
}

UINT16 GetDriverOptionToken(EFI_HII_HANDLE handle, UINTN optionIndex) {
  if (optionIndex >= gDriverOptionCount) return kNoToken;
  return OptionToken(&gDriverTokens, handle, gDriverOptions[optionIndex].Description, optionIndex);
}

// ---------------------------------------------------------------------------------------------
// Boot menu items and legacy groups.

BOOLEAN IsBootMenuItemDisabled(UINT16 index, UINT8, BOOLEAN inBootOrder, BOOLEAN checkOrder) {
  if (gBootOptionCount == 0) {
    // No item at all: every index is past the last one, unless the cached order is missing.
    if (!inBootOrder) return FALSE;
    UINTN size = 0;
    VOID *cached = CopyCachedVariable(kVarBootOrder, &size);
    const BOOLEAN missing = cached == nullptr ? TRUE : FALSE;
    FreePoolAndNull(&cached);
    return missing;
  }
  auto *walk = static_cast<UINT16 *>(EfiLibAllocateZeroPool(gBootOptionCount * sizeof(UINT16)));
  if (walk == nullptr) return TRUE;
  bool missingOrder = false;
  const UINTN count = FillMenuWalk(inBootOrder, walk, &missingOrder);
  BOOLEAN disabled = missingOrder ? TRUE : FALSE;
  UINTN first = 0;
  for (UINTN i = 0; i < count && !missingOrder; ++i) {
    const BOOT_OPTION_INFO *option = FindBootOption(walk[i]);
    if (option == nullptr) break;
    const bool bbs = IsBbsBootOption(option);
    const UINTN covers = bbs ? option->LegacyDeviceCount : 1;
    if (index < first + covers) {
      disabled = bbs ? IsLegacyItemDisabled(option, index - first, checkOrder) : IsEfiItemDisabled(option, checkOrder);
      break;
    }
    first += covers;
  }
  FreePoolAndNull(&walk);
  return disabled;
}

EFI_STATUS GetAdjacentLegacyOrderValue(const CONTROL_INFO *control, BOOLEAN up, UINT16 *value) {
  if (control == nullptr || value == nullptr) return EFI_INVALID_PARAMETER;
  LegacyGroup group;
  UINTN position = 0;
  EFI_STATUS status = EFI_NOT_FOUND;
  if (LoadCurrentGroup(&group) &&
      PositionInGroup(group, GetIfrStorageOffset(control->QuestionOpcode, control), &position)) {
    const UINT16 own = group.Entry(position);
    if (own == gBootDisabledMarker) {
      *value = own;
    } else if (up) {
      *value = position == 0 ? own : group.Entry(position - 1);
    } else {
      const bool next = position + 1 < group.Entries && group.Entry(position + 1) != gBootDisabledMarker;
      *value = next ? group.Entry(position + 1) : own;
    }
    status = EFI_SUCCESS;
  }
  FreePoolAndNull(&group.Order);
  return status;
}

EFI_STATUS UpdateLegacyGroupOrder(UINT16 NewValue, UINT32 *Offset, UINTN *Size, VOID **Buffer) {
  if (Offset == nullptr || Size == nullptr || Buffer == nullptr) return EFI_INVALID_PARAMETER;
  LegacyGroup group;
  UINTN position = 0;
  if (!LoadCurrentGroup(&group) || !PositionInGroup(group, *Offset, &position)) {
    FreePoolAndNull(&group.Order);
    return EFI_NOT_FOUND;
  }
  const UINT16 marker = gBootDisabledMarker;
  const UINT16 old = group.Entry(position);
  const UINTN n = group.Entries;
  auto find = [&group, n](UINT16 value, UINTN skip) {
    for (UINTN i = 0; i < n; ++i) {
      if (i != skip && group.Entry(i) == value) return i;
    }
    return n;
  };
  if (NewValue == old) {
    // Nothing changes.
  } else if (NewValue == marker) {
    for (UINTN i = position; i + 1 < n; ++i) group.SetEntry(i, group.Entry(i + 1));
    group.SetEntry(n - 1, marker);
  } else if (old == marker) {
    const UINTN from = find(NewValue, n);
    if (from < n) {
      // Taken out of its place and written at the end of the enabled run.
      UINTN end = from;
      while (end + 1 < n && group.Entry(end + 1) != marker) {
        group.SetEntry(end, group.Entry(end + 1));
        ++end;
      }
      group.SetEntry(end, NewValue);
    } else {
      const UINTN free = find(marker, n);
      if (free < n) group.SetEntry(free, NewValue);
    }
  } else {
    const UINTN other = find(NewValue, position);
    group.SetEntry(position, NewValue);
    if (other < n) group.SetEntry(other, old);
  }
  *Buffer = group.Order;
  *Size = group.Size;
  *Offset = 0;
  return EFI_SUCCESS;
}
