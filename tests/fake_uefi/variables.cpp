#include "tests/fake_uefi/variables.h"

#include <algorithm>
#include <cstring>

#include "tests/fake_uefi/events.h"
#include "uefi/global_variable.h"

namespace fake_uefi {

namespace {

constexpr UINT32 kAccess = EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr UINT32 kKnownAttributes = EFI_VARIABLE_NON_VOLATILE | kAccess | EFI_VARIABLE_HARDWARE_ERROR_RECORD |
                                    EFI_VARIABLE_AUTHENTICATED_WRITE_ACCESS |
                                    EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS | EFI_VARIABLE_APPEND_WRITE |
                                    EFI_VARIABLE_ENHANCED_AUTHENTICATED_ACCESS;
constexpr UINTN kNoLimit = 0;
// Smallest load option: attributes, path length, an empty description and an end node.
constexpr UINTN kMinLoadOption = 4 + 2 + 2 + 4;
// Smallest key option: key data, the boot option's CRC and its number.
constexpr UINTN kMinKeyOption = 4 + 4 + 2;

constexpr GlobalVariableRule kGlobalRules[] = {
    {u"Boot", true, kEfiVariableNvBsRt, kMinLoadOption, kNoLimit, 1, false},
    {u"Driver", true, kEfiVariableNvBsRt, kMinLoadOption, kNoLimit, 1, false},
    {u"SysPrep", true, kEfiVariableNvBsRt, kMinLoadOption, kNoLimit, 1, false},
    {u"Key", true, kEfiVariableNvBsRt, kMinKeyOption, kNoLimit, 1, false},
    {u"PlatformRecovery", true, kEfiVariableBsRt, kMinLoadOption, kNoLimit, 1, true},
    {u"BootOrder", false, kEfiVariableNvBsRt, 0, kNoLimit, 2, false},
    {u"DriverOrder", false, kEfiVariableNvBsRt, 0, kNoLimit, 2, false},
    {u"SysPrepOrder", false, kEfiVariableNvBsRt, 0, kNoLimit, 2, false},
    {u"BootNext", false, kEfiVariableNvBsRt, 2, 2, 1, false},
    {u"BootCurrent", false, kEfiVariableBsRt, 2, 2, 1, true},
    {u"BootOptionSupport", false, kEfiVariableBsRt, 4, 4, 1, true},
    {u"Timeout", false, kEfiVariableNvBsRt, 2, 2, 1, false},
    {u"ConIn", false, kEfiVariableNvBsRt, 4, kNoLimit, 1, false},
    {u"ConOut", false, kEfiVariableNvBsRt, 4, kNoLimit, 1, false},
    {u"ErrOut", false, kEfiVariableNvBsRt, 4, kNoLimit, 1, false},
    {u"ConInDev", false, kEfiVariableBsRt, 4, kNoLimit, 1, true},
    {u"ConOutDev", false, kEfiVariableBsRt, 4, kNoLimit, 1, true},
    {u"ErrOutDev", false, kEfiVariableBsRt, 4, kNoLimit, 1, true},
    {u"PlatformLang", false, kEfiVariableNvBsRt, 1, kNoLimit, 1, false},
    {u"PlatformLangCodes", false, kEfiVariableBsRt, 1, kNoLimit, 1, true},
    {u"Lang", false, kEfiVariableNvBsRt, 3, kNoLimit, 1, false},
    {u"LangCodes", false, kEfiVariableBsRt, 3, kNoLimit, 1, true},
    {u"OsIndications", false, kEfiVariableNvBsRt, 8, 8, 1, false},
    {u"OsIndicationsSupported", false, kEfiVariableBsRt, 8, 8, 1, true},
    {u"HwErrRecSupport", false, kEfiVariableNvBsRt, 2, 2, 1, false},
    {u"SecureBoot", false, kEfiVariableBsRt, 1, 1, 1, true},
    {u"SetupMode", false, kEfiVariableBsRt, 1, 1, 1, true},
    {u"AuditMode", false, kEfiVariableBsRt, 1, 1, 1, true},
    {u"DeployedMode", false, kEfiVariableBsRt, 1, 1, 1, true},
    {u"VendorKeys", false, kEfiVariableBsRt, 1, 1, 1, true},
    {u"SignatureSupport", false, kEfiVariableBsRt, 16, kNoLimit, 16, true},
    {u"PK", false, kEfiVariableNvBsRt | EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS, 1, kNoLimit, 1, false},
    {u"KEK", false, kEfiVariableNvBsRt | EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS, 1, kNoLimit, 1, false},
    {u"PKDefault", false, kEfiVariableBsRt, 1, kNoLimit, 1, true},
    {u"KEKDefault", false, kEfiVariableBsRt, 1, kNoLimit, 1, true},
    {u"dbDefault", false, kEfiVariableBsRt, 1, kNoLimit, 1, true},
    {u"dbxDefault", false, kEfiVariableBsRt, 1, kNoLimit, 1, true},
    {u"dbtDefault", false, kEfiVariableBsRt, 1, kNoLimit, 1, true},
    {u"dbrDefault", false, kEfiVariableBsRt, 1, kNoLimit, 1, true},
};

bool IsUpperHex(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
}

// Bounded: a name without its terminator within the store's limit is not a name.
size_t NameLength(const CHAR16 *name, size_t limit) {
  size_t n = 0;
  while (n < limit && name[n] != 0) ++n;
  return n;
}

}  // namespace

const GlobalVariableRule *FindGlobalVariableRule(std::u16string_view name) {
  for (const GlobalVariableRule &rule : kGlobalRules) {
    if (!rule.Numbered) {
      if (name == rule.Name) return &rule;
      continue;
    }
    // Boot####: the prefix and four upper-case hexadecimal digits.
    if (name.size() == rule.Name.size() + 4 && name.substr(0, rule.Name.size()) == rule.Name &&
        std::all_of(name.begin() + rule.Name.size(), name.end(), IsUpperHex)) {
      return &rule;
    }
  }
  return nullptr;
}

VariableStore::VariableStore(EventCore &events, VariableLimits limits) : events_(events), limits_(limits) {}

UINTN VariableStore::Footprint(const Variable &variable) {
  return kHeaderSize + (variable.Name.size() + 1) * sizeof(CHAR16) + variable.Data.size();
}

UINTN VariableStore::UsedBytes(bool nonVolatile) const {
  UINTN used = 0;
  for (const Variable &variable : variables_) {
    if (((variable.Attributes & EFI_VARIABLE_NON_VOLATILE) != 0) == nonVolatile) used += Footprint(variable);
  }
  return used;
}

std::vector<VariableStore::Variable>::iterator VariableStore::Locate(std::u16string_view name, const EFI_GUID &guid) {
  return std::find_if(variables_.begin(), variables_.end(),
                      [&](const Variable &v) { return v.Name == name && v.Guid == guid; });
}

const VariableStore::Variable *VariableStore::Find(std::u16string_view name, const EFI_GUID &guid) const {
  auto it = std::find_if(variables_.begin(), variables_.end(),
                         [&](const Variable &v) { return v.Name == name && v.Guid == guid; });
  return it == variables_.end() ? nullptr : &*it;
}

std::vector<const VariableStore::Variable *> VariableStore::EnumerationOrder() const {
  // The volatile store is walked before the flash store.
  std::vector<const Variable *> order;
  for (const Variable &variable : variables_) {
    if ((variable.Attributes & EFI_VARIABLE_NON_VOLATILE) == 0) order.push_back(&variable);
  }
  for (const Variable &variable : variables_) {
    if ((variable.Attributes & EFI_VARIABLE_NON_VOLATILE) != 0) order.push_back(&variable);
  }
  return order;
}

std::vector<const VariableStore::Variable *> VariableStore::All() const {
  return EnumerationOrder();
}

EFI_STATUS VariableStore::Get(const CHAR16 *name, const EFI_GUID *guid, UINT32 *attributes, UINTN *size, VOID *data) {
  events_.RequireTplAtMost(TPL_CALLBACK, "GetVariable");
  if (name == nullptr || guid == nullptr || size == nullptr) return EFI_INVALID_PARAMETER;
  if (name[0] == 0) return EFI_NOT_FOUND;
  const Variable *variable = Find(std::u16string_view(name, NameLength(name, limits_.MaxVariableSize)), *guid);
  if (variable == nullptr) return EFI_NOT_FOUND;
  const UINTN needed = variable->Data.size();
  if (*size < needed) {
    *size = needed;
    if (attributes != nullptr) *attributes = variable->Attributes;
    return EFI_BUFFER_TOO_SMALL;
  }
  if (data == nullptr) return EFI_INVALID_PARAMETER;
  std::memcpy(data, variable->Data.data(), needed);
  *size = needed;
  if (attributes != nullptr) *attributes = variable->Attributes;
  return EFI_SUCCESS;
}

EFI_STATUS VariableStore::GetNextName(UINTN *nameSize, CHAR16 *name, EFI_GUID *guid) {
  events_.RequireTplAtMost(TPL_CALLBACK, "GetNextVariableName");
  if (nameSize == nullptr || name == nullptr || guid == nullptr) return EFI_INVALID_PARAMETER;
  // The name passed in must end within the buffer the caller says it has.
  const size_t capacity = *nameSize / sizeof(CHAR16);
  const size_t length = NameLength(name, capacity);
  if (length == capacity) return EFI_INVALID_PARAMETER;
  const std::vector<const Variable *> order = EnumerationOrder();
  size_t next = 0;
  if (length != 0) {
    const std::u16string_view current(name, length);
    auto it = std::find_if(order.begin(), order.end(),
                           [&](const Variable *v) { return v->Name == current && v->Guid == *guid; });
    if (it == order.end()) return EFI_INVALID_PARAMETER;
    next = static_cast<size_t>(it - order.begin()) + 1;
  }
  if (next >= order.size()) return EFI_NOT_FOUND;
  const Variable &found = *order[next];
  const UINTN needed = (found.Name.size() + 1) * sizeof(CHAR16);
  if (*nameSize < needed) {
    *nameSize = needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  std::memcpy(name, found.Name.c_str(), needed);
  *guid = found.Guid;
  *nameSize = needed;
  return EFI_SUCCESS;
}

EFI_STATUS VariableStore::Set(const CHAR16 *name, const EFI_GUID *guid, UINT32 attributes, UINTN size,
                              const VOID *data) {
  events_.RequireTplAtMost(TPL_CALLBACK, "SetVariable");
  if (name == nullptr || name[0] == 0 || guid == nullptr) return EFI_INVALID_PARAMETER;
  if (size != 0 && data == nullptr) return EFI_INVALID_PARAMETER;
  if ((attributes & ~kKnownAttributes) != 0) return EFI_INVALID_PARAMETER;
  // A variable the OS may read at runtime must be readable before it too.
  if ((attributes & EFI_VARIABLE_RUNTIME_ACCESS) != 0 && (attributes & EFI_VARIABLE_BOOTSERVICE_ACCESS) == 0) {
    return EFI_INVALID_PARAMETER;
  }
  // This store keeps no hardware error records.
  if ((attributes & EFI_VARIABLE_HARDWARE_ERROR_RECORD) != 0) return EFI_INVALID_PARAMETER;
  if ((attributes & (EFI_VARIABLE_AUTHENTICATED_WRITE_ACCESS | EFI_VARIABLE_ENHANCED_AUTHENTICATED_ACCESS)) != 0) {
    return EFI_UNSUPPORTED;
  }
  // The fake checks no signatures, so it cannot accept a signed write; tests preset such variables instead.
  if ((attributes & EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS) != 0) return EFI_SECURITY_VIOLATION;

  const size_t nameLength = NameLength(name, limits_.MaxVariableSize);
  const std::u16string_view key(name, nameLength);
  if (failCountdown_ != 0 && --failCountdown_ == 0) return failStatus_;

  auto existing = Locate(key, *guid);
  const bool exists = existing != variables_.end();
  if (exists && existing->ReadOnly) return EFI_WRITE_PROTECTED;
  const UINT32 stored = attributes & ~EFI_VARIABLE_APPEND_WRITE;
  const bool append = (attributes & EFI_VARIABLE_APPEND_WRITE) != 0;
  const bool erase = (attributes & kAccess) == 0 || (!append && size == 0);

  if (*guid == gEfiGlobalVariableGuid) {
    const GlobalVariableRule *rule = FindGlobalVariableRule(key);
    if (rule == nullptr) return EFI_INVALID_PARAMETER;  // the global GUID is for the standard names only
    if (rule->ReadOnly) return EFI_WRITE_PROTECTED;
    if (!erase) {
      const UINTN total = size + (append && exists ? existing->Data.size() : 0);
      if (stored != rule->Attributes) return EFI_INVALID_PARAMETER;
      if (total < rule->MinSize || (rule->MaxSize != kNoLimit && total > rule->MaxSize) ||
          total % rule->Multiple != 0) {
        return EFI_INVALID_PARAMETER;
      }
    }
  }
  // Rewriting with other attributes is refused; writing no access attributes deletes.
  if (exists && (attributes & kAccess) != 0 && stored != existing->Attributes) return EFI_INVALID_PARAMETER;

  if (erase) {
    if (!exists) return EFI_NOT_FOUND;
    variables_.erase(existing);
    ++writes_;
    return EFI_SUCCESS;
  }

  Variable updated{std::u16string(key), *guid, stored, {}, false};
  if (append && exists) updated.Data = existing->Data;
  const auto *bytes = static_cast<const UINT8 *>(data);
  updated.Data.insert(updated.Data.end(), bytes, bytes + size);
  if (exists && existing->Data == updated.Data) return EFI_SUCCESS;  // nothing to write

  if (Footprint(updated) > limits_.MaxVariableSize) return EFI_INVALID_PARAMETER;
  const bool nonVolatile = (stored & EFI_VARIABLE_NON_VOLATILE) != 0;
  const UINTN capacity = nonVolatile ? limits_.NonVolatileStoreSize : limits_.VolatileStoreSize;
  const UINTN used = UsedBytes(nonVolatile) - (exists ? Footprint(*existing) : 0);
  if (used + Footprint(updated) > capacity) return EFI_OUT_OF_RESOURCES;

  if (exists) variables_.erase(existing);
  variables_.push_back(std::move(updated));
  ++writes_;
  return EFI_SUCCESS;
}

EFI_STATUS VariableStore::QueryInfo(UINT32 attributes, UINT64 *storageSize, UINT64 *remaining,
                                    UINT64 *maxVariableSize) {
  events_.RequireTplAtMost(TPL_CALLBACK, "QueryVariableInfo");
  if (storageSize == nullptr || remaining == nullptr || maxVariableSize == nullptr) return EFI_INVALID_PARAMETER;
  if ((attributes & EFI_VARIABLE_BOOTSERVICE_ACCESS) == 0 || (attributes & ~kKnownAttributes) != 0) {
    return EFI_INVALID_PARAMETER;
  }
  if ((attributes & EFI_VARIABLE_HARDWARE_ERROR_RECORD) != 0) return EFI_UNSUPPORTED;
  const bool nonVolatile = (attributes & EFI_VARIABLE_NON_VOLATILE) != 0;
  const UINTN capacity = nonVolatile ? limits_.NonVolatileStoreSize : limits_.VolatileStoreSize;
  *storageSize = capacity;
  *remaining = capacity - UsedBytes(nonVolatile);
  *maxVariableSize = limits_.MaxVariableSize - kHeaderSize;
  return EFI_SUCCESS;
}

void VariableStore::Preset(std::u16string_view name, const EFI_GUID &guid, std::span<const UINT8> data,
                           UINT32 attributes, bool readOnly) {
  auto existing = Locate(name, guid);
  if (existing != variables_.end()) variables_.erase(existing);
  variables_.push_back(
      Variable{std::u16string(name), guid, attributes, std::vector<UINT8>(data.begin(), data.end()), readOnly});
}

bool VariableStore::Remove(std::u16string_view name, const EFI_GUID &guid) {
  auto existing = Locate(name, guid);
  if (existing == variables_.end()) return false;
  variables_.erase(existing);
  return true;
}

void VariableStore::DropVolatile() {
  variables_.erase(std::remove_if(variables_.begin(), variables_.end(),
                                  [](const Variable &v) { return (v.Attributes & EFI_VARIABLE_NON_VOLATILE) == 0; }),
                   variables_.end());
}

}  // namespace fake_uefi
